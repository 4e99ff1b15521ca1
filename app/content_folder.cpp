/*
 * Works out which content folder a command uses and opens a world on it. The string filled while
 * the options are parsed goes to content_folder, which settles on one source and checks it;
 * callers put the path it returns into the WorldOptions for open_world. Both report failure by an
 * empty result plus a text in `problem`, which they leave alone on success.
 */
#include "app/content_folder.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <system_error>

#include "runtime/content/content.h"

namespace rw::app {

namespace fs = std::filesystem;

void add_content_option(CLI::App& command, std::string& folder) {
    command
        .add_option("--content", folder,
                    "Content folder (default: $RAMWAVE_CONTENT, else share/ramwave beside the executable)")
        ->type_name("DIR")
        ->check(CLI::Validator(
            [](std::string& text) { return text.empty() ? std::string("needs a folder") : std::string{}; },
            ""));
}

fs::path installed_content_folder() {
    std::error_code error;
    // Linux keeps /proc/self/exe as a link to the running program, so resolving it leads to the
    // real install even when the program was started through a symlink. This overload reports a
    // failure in `error` instead of throwing.
    const fs::path executable = fs::canonical("/proc/self/exe", error);
    if (error) return {};
    // The install's relation of BINDIR to DATADIR/ramwave, fixed when the build was configured.
    return (executable.parent_path() / RAMWAVE_CONTENT_FROM_BINDIR).lexically_normal();
}

// The first source that is set decides alone: `--content /nope` fails even when RAMWAVE_CONTENT
// names a good folder.
std::optional<fs::path> content_folder(const std::string& option, std::string& problem) {
    fs::path folder;
    std::string source;
    if (!option.empty()) {
        folder = option;
        source = "--content";
    } else if (const char* variable = std::getenv("RAMWAVE_CONTENT");
               variable != nullptr && *variable != '\0') {
        folder = variable;
        source = "RAMWAVE_CONTENT";
    } else {
        folder = installed_content_folder();
        source = "the folder beside the executable";
        if (folder.empty()) {
            problem =
                "no content folder: the executable's own path is unknown; pass --content DIR or set "
                "RAMWAVE_CONTENT";
            return std::nullopt;
        }
    }
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        problem = "the content folder " + folder.string() + " (" + source + ") is not a folder";
        if (source != "--content") problem += "; pass --content DIR or set RAMWAVE_CONTENT";
        return std::nullopt;
    }
    return folder;
}

std::unique_ptr<runtime::World> open_world(runtime::WorldOptions options, std::string& problem) {
    try {
        return std::make_unique<runtime::World>(std::move(options));
    } catch (const runtime::ContentError& error) {
        problem = error.what();
        return nullptr;
    }
}

}  // namespace rw::app
