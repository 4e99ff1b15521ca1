#pragma once
// Running scenario scripts: each file in a fresh headless world, with a report of failed expectations
// and a closing `N passed, N failed` line. The language is documented in docs/scripting.md.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace rw::runtime::script {

/// A script file is at most this large (some 40,000 lines).
inline constexpr std::size_t k_max_script_bytes = std::size_t{1} << 20;

/// The default limits of a script's work: some four and a half hours of frames at 60 a second, and
/// an hour of simulated time.
inline constexpr std::int64_t k_default_max_frames = 1'000'000;
inline constexpr double k_default_max_sim_seconds = 3600.0;

struct ScriptOptions {
    /// The content folder the worlds load from.
    std::filesystem::path content_root;
    /// A save file to run on; empty for an empty store in memory for each file.
    std::string save;
    /// Also print each command, engine log line, analytics event, scene load and time-scale change.
    bool trace = false;
    /// The most frames, and simulated real seconds, one file may run; a command that would go past
    /// either stops the file.
    std::int64_t max_frames = k_default_max_frames;
    double max_sim_seconds = k_default_max_sim_seconds;
};

/// The random seed of a run until a script's `seed` changes it.
inline constexpr unsigned k_default_seed = 1;

/// Runs every file in order, each in a new world (class-wide values reset). Failed expectations, and
/// the line a script cannot run past, go to `out`; problems with the save file go to `err`. Returns 0
/// when every file passed, 1 when an expectation failed, 2 when a file could not be run.
int run_scripts(const std::vector<std::string>& files, const ScriptOptions& options, std::ostream& out,
                std::ostream& err);

}  // namespace rw::runtime::script
