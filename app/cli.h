#pragma once
// The `ramwave` command line: the root with --help and --version, every command, and the messages a
// mistake gets (a misspelled command or option, an option written before its command).

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.h"

namespace rw::app {

/// The root parser with every command added, as the executable has it; `runner` is set by the command
/// that a parse chooses.
std::unique_ptr<CLI::App> make_cli(CommandRunner& runner);

/// Parses `args` (without the program name) and runs the chosen command; returns the exit code. No
/// arguments print the help.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// " (did you mean 'x'?)" for the candidate nearest to `word` when it is close enough, else empty. Words
/// longer than any option or command name are not compared.
std::string did_you_mean(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace rw::app
