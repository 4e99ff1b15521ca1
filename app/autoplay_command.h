#pragma once
// `ramwave autoplay`: the game, headless, played by the autoplay bot.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/command.h"

namespace rw::app {

struct AutoplayOptions {
    std::string save;             ///< save file; empty for the default one
    std::string content;          ///< content folder; empty for the shipped content
    std::uint64_t seed = 1;       ///< random seed; the same seed replays the same game
    double max_seconds = 1200.0;  ///< stop after this much real (simulated) time
    bool realtime = false;        ///< pace frames on the real clock instead of simulating time
    bool verbose = false;         ///< also print every engine log line
};

/// Runs the game; returns 0 when the bot played through, 1 when the run failed, 2 on bad input.
int run_autoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err);

void add_autoplay_command(CLI::App& root, CommandRunner& runner);

}  // namespace rw::app
