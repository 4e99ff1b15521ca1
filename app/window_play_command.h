#pragma once
// `ramwave play`: the game in a window, played with the mouse and the keyboard.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/command.h"

namespace rw::app {

struct WindowPlayOptions {
    std::string save;        ///< save file; empty for the default one
    std::string content;     ///< content folder; empty for the shipped content
    std::uint64_t seed = 0;  ///< random seed; 0 picks one from the clock
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
};

/// Opens the window and plays until it is closed. Returns 0 when the player closed it or quit, 1 when
/// no window can be opened here (one line on `err` says why), 2 on bad content.
int run_window_play(const WindowPlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rw::app
