#pragma once
// Which content folder a command runs on, the `--content DIR` option that chooses it, and the world made
// on it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "runtime/core/world.h"

namespace CLI {
class App;
}

namespace rw::app {

/// Adds `--content DIR` to `command`; `folder` stays empty when it is not given.
void add_content_option(CLI::App& command, std::string& folder);

/// The content folder to run on: `option` (--content) when given; else $RAMWAVE_CONTENT when set and not
/// empty; else share/ramwave beside the executable (`../share/ramwave` from the folder of the
/// executable's real path, or wherever the build's BINDIR and DATADIR put it: the installed content, or
/// in a build tree a link to the source content).
/// Nothing when the folder chosen is not a folder; `problem` then says which one was tried and why.
std::optional<std::filesystem::path> content_folder(const std::string& option, std::string& problem);

/// `../share/ramwave` from the folder of the running executable's real path; empty when it is unknown.
std::filesystem::path installed_content_folder();

/// A world on `options`, or nothing when its content cannot be used (build.json missing or wrong);
/// `problem` then names the file and what was expected.
std::unique_ptr<runtime::World> open_world(runtime::WorldOptions options, std::string& problem);

}  // namespace rw::app
