#pragma once
// Sub-commands of the `ramwave` executable.

#include <functional>
#include <iosfwd>

namespace CLI {
class App;
}

namespace rw::app {

/// Runs the chosen sub-command after parsing and returns the process exit code:
/// 0 success, 1 a failed check or run, 2 bad usage or input.
using CommandRunner = std::function<int()>;

/// Runs `body` (the whole of `main`) and returns its exit code. Anything that escapes it ends the run
/// with exit code 1 and one line "ramwave: <what>" on `errors`, instead of aborting.
int run_guarded(const CommandRunner& body, std::ostream& errors);

/// Each sub-command adds itself to the root parser and sets `runner` when it is chosen. The list of them
/// is make_cli (app/cli.cpp).
void add_save_command(CLI::App& root, CommandRunner& runner);
void add_check_command(CLI::App& root, CommandRunner& runner);
void add_autoplay_command(CLI::App& root, CommandRunner& runner);
/// `ramwave play`, the game in a window (app/window_play_command.cpp).
void add_play_command(CLI::App& root, CommandRunner& runner);
/// `ramwave shot`, a picture rendered offscreen (app/shot_command.cpp).
void add_shot_command(CLI::App& root, CommandRunner& runner);
void add_script_command(CLI::App& root, CommandRunner& runner);

}  // namespace rw::app
