#pragma once
// Which links the game may open, and the system's link opener for the window build: xdg-open, started
// without a shell.

#include <string>
#include <string_view>

namespace rw::runtime {

/// Whether `url` is a link the game may hand to a link opener: http:// or https:// only.
bool is_web_link(std::string_view url);

/// Runs `program url` (found on PATH, argv passed as is, no shell) and waits for it; true when it exited
/// with status 0. Only web links (is_web_link) are handed over.
bool open_link_with(const std::string& program, const std::string& url);

/// `open_link_with("xdg-open", url)`; fits WorldOptions::link_opener.
bool open_link_with_system(const std::string& url);

}  // namespace rw::runtime
