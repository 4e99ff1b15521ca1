#pragma once
// Sub-commands of the `ramwave` executable.

#include <functional>

namespace CLI {
class App;
}

namespace rw::app {

/// Runs the chosen sub-command after parsing and returns the process exit code:
/// 0 success, 1 a failed check or run, 2 bad usage or input.
using CommandRunner = std::function<int()>;

/// Each sub-command adds itself to the root parser and sets `runner` when it is chosen.
void add_save_command(CLI::App& root, CommandRunner& runner);
void add_play_command(CLI::App& root, CommandRunner& runner);
void add_script_command(CLI::App& root, CommandRunner& runner);

}  // namespace rw::app
