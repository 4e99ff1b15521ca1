#pragma once
// `ramwave save`: inspect and edit a save file, and the `--save PATH` option shared by every
// sub-command that uses the store.

#include <iosfwd>
#include <string>
#include <vector>

#include "app/command.h"

namespace rw::app {

/// Adds `--save PATH` to `command`: the save file to use instead of the default one. `path` stays empty
/// when the option is not given (meaning: the default save); an empty argument is rejected.
void add_save_option(CLI::App& command, std::string& path);

/// Where the save command talks: its output, its errors, and where `reset` asks for confirmation (only
/// when `terminal` says a person is there to answer).
struct SaveConsole {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;
};

/// `add_save_command` talking to `console`.
void add_save_command(CLI::App& root, CommandRunner& runner, const SaveConsole& console);

/// Parses and runs `ramwave <args>` (args without the program name) with the save command alone, exactly
/// as the executable does; returns the exit code: 0 done, 1 no save, key absent, not confirmed or write
/// failed, 2 bad usage or a file that is not a usable save.
int run_save_command(const std::vector<std::string>& args, const SaveConsole& console);

}  // namespace rw::app
