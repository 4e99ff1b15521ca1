// `ramwave play` in a build without the window game: one line that says so and names the bot instead.
// The window build defines add_play_command itself and drops this file.

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/command.h"

namespace rw::app {

void add_play_command(CLI::App& root, CommandRunner& runner) {
    CLI::App* play = root.add_subcommand("play", "Play the game in a window (not in this build)");
    play->allow_extras();
    play->callback([&runner] {
        runner = [] {
            std::cerr
                << "ramwave play: this build has no window game; `ramwave autoplay` plays it headless\n";
            return 1;
        };
    });
}

}  // namespace rw::app
