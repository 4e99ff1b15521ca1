#pragma once
// Running scenario scripts: each file in a fresh headless world, with a report of failed expectations
// and a closing `N passed, N failed` line. The language is documented in docs/scripting.md.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace rw::runtime::script {

struct ScriptOptions {
    /// The content folder the worlds load from.
    std::filesystem::path content_root;
    /// A save file to run on; empty for an empty store in memory for each file.
    std::string save;
    /// Also print each command, engine log line, analytics event, scene load and time-scale change.
    bool trace = false;
};

/// The random seed of a run until a script's `seed` changes it.
inline constexpr unsigned k_default_seed = 1;

/// Runs every file in order, each in a new world (class-wide values reset). Failed expectations, and
/// the line a script cannot run past, go to `out`; problems with the save file go to `err`. Returns 0
/// when every file passed, 1 when an expectation failed, 2 when a file could not be run.
int run_scripts(const std::vector<std::string>& files, const ScriptOptions& options, std::ostream& out,
                std::ostream& err);

}  // namespace rw::runtime::script
