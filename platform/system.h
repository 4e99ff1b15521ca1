#pragma once
// Random numbers, logging, quitting and opening links.

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace rw {

namespace random {
/// A float drawn uniformly from [min, max] (both ends included).
float range(float min, float max);
/// An integer drawn uniformly from [min, max); `min` when the range is empty.
int range(int min, int max);
}  // namespace random

/// Writes a diagnostic line to the engine log.
void log(std::string_view line);
/// One line of the parts joined, without building the line first (`log({"Enemy ", name})`).
void log(std::initializer_list<std::string_view> parts);
void log_warning(std::string_view line);
void log_error(std::string_view line);

namespace application {
/// Asks the application to quit at the end of this frame.
void quit();
bool quit_requested();
/// Opens an http or https link with the system's link opener (no shell). Other links are refused and
/// logged. Returns whether the link was handed over.
bool open_link(std::string_view url);
}  // namespace application

}  // namespace rw
