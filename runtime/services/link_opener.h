#pragma once
// The system's link opener for the window build: xdg-open, started without a shell.

#include <string>

namespace rw::runtime {

/// Runs `program url` (found on PATH, argv passed as is, no shell) and waits for it; true when it exited
/// with status 0. Only http:// and https:// links are handed over.
bool open_link_with(const std::string& program, const std::string& url);

/// `open_link_with("xdg-open", url)`; fits WorldOptions::link_opener.
bool open_link_with_system(const std::string& url);

}  // namespace rw::runtime
