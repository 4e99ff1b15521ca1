#pragma once
// `ramwave autoplay`: the game, headless, played by the autoplay bot.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/command.h"
#include "game/options.h"

namespace rw::app {

struct AutoplayOptions {
    /// Save file to play on; empty: a throwaway save in memory, and the analytics events go nowhere but
    /// the play-by-play.
    std::string save;
    std::string content;          ///< content folder; empty: the default (see content_folder)
    std::uint32_t seed = 1;       ///< the game's and the bot's random draws; the same seed replays the run
    double max_seconds = 3600.0;  ///< stop after this much (simulated) real time
    int levels = 10;        ///< end the run after this many levels won; 10: all, then the ramp and free drive
    bool realtime = false;  ///< pace frames on the real clock instead of simulating time
    bool verbose = false;   ///< also print every engine log line
    /// How hard the enemies fight.
    game::Difficulty difficulty = game::Difficulty::Normal;
    /// A slower bot: it reacts 250 ms late and aims its rams at where an enemy is, not where it will be.
    bool handicapped = false;
};

/// The largest --max-seconds, a day.
inline constexpr double k_max_seconds_limit = 86400.0;

/// Runs the game; returns 0 when the run reached its end (free drive driven after the levels), 1 when the
/// bot got stuck (a level lost too often, no outcome within max_seconds) or the game logged an error, 2
/// when the content or the save cannot be used (a scene that fails to load ends the run at once).
int run_autoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rw::app
