/*
 * Opens a world on the content folder and goes through the content twice: first by the build list,
 * staging each distinct scene and dropping what was built, then by the files on disk, parsing
 * scripts and loading other JSON as assets. Trouble arrives as a message from open_world, as Error
 * lines in the world's log or as exceptions, and ends up in one Problems collector that writes
 * into the CheckReport. run_check turns that report into text and an exit code. The command's
 * callback merely stores the call to run_check in the runner, so nothing is loaded while arguments
 * are still being parsed.
 */
#include "app/check_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include "app/content_folder.h"
#include "app/register_all_types.h"
#include "runtime/content/content.h"
#include "runtime/core/world.h"
#include "runtime/script/ast.h"
#include "runtime/store/memory_store.h"

namespace rw::app {

namespace fs = std::filesystem;

namespace {

/// Collects problems in the order found, each once.
class Problems {
public:
    // Keeps a reference, so the report must outlive the collector.
    explicit Problems(CheckReport& report) : m_report(report) {}
    void add(const std::string& line) {
        // Compares the whole text: two lines that differ in one character are two problems. The
        // vector keeps the order, the set only remembers what was seen.
        if (m_seen.insert(line).second) m_report.errors.push_back(line);
    }

private:
    CheckReport& m_report;
    std::set<std::string> m_seen;
};

/// Every regular file under `folder`, as content paths ("scenes/GamePlay.json"), sorted.
std::vector<std::string> files_under(const fs::path& folder) {
    std::vector<std::string> files;
    // The error_code overloads keep the walk from throwing; a folder that cannot be opened gives
    // an empty list.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Kept apart from `error`, so a file whose status cannot be read is skipped without ending
        // the walk.
        std::error_code status;
        if (it->is_regular_file(status))
            files.push_back(it->path().lexically_relative(folder).generic_string());
    }
    // Directory iteration has no set order; sorting makes two runs over the same folder report
    // alike.
    std::sort(files.begin(), files.end());
    return files;
}

void check_script(const fs::path& file, Problems& problems) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The copy above reads the buffer directly and leaves the state of `in` alone, so this catches
    // a file that did not open. An empty file goes on to the parser as empty text.
    if (!in && !in.eof()) {
        problems.add(file.string() + ": cannot be read");
        return;
    }
    try {
        // The parsed script is dropped; only a thrown ScriptError matters.
        runtime::script::parse_script(text.str());
    } catch (const runtime::script::ScriptError& error) {
        problems.add(file.string() + ":" + std::to_string(error.line()) + ": " + error.what());
    }
}

}  // namespace

CheckReport check_content(const fs::path& folder) {
    register_all_types();
    CheckReport report;
    Problems problems(report);
    // The world gets a pointer to this store, and the log callback below refers to `problems`.
    // Both are declared before the world, so they are still alive when it is destroyed.
    runtime::MemoryStore store;
    runtime::WorldOptions options;
    options.content_root = folder;
    options.store = &store;
    report.files = 1;  // build.json
    std::string problem;
    const std::unique_ptr<runtime::World> world = open_world(std::move(options), problem);
    // Without a world nothing else can be loaded: the report then holds this one error and a count
    // of 1.
    if (!world) {
        problems.add(problem);
        return report;
    }
    // Loaders report some problems to the log instead of throwing (a scene that cannot be built).
    world->log().attach([&](const runtime::LogLine& line) {
        if (line.level == runtime::LogLevel::Error) problems.add(line.text);
    });

    runtime::Content& content = world->content();
    std::set<std::string> scene_files;
    for (std::size_t i = 0; i < content.build_list().size(); ++i) {
        // A scene file listed twice is staged and counted once, under its first index.
        if (!scene_files.insert(content.build_list()[i].file).second) continue;
        ++report.files;
        // Built into the staging area and dropped again: no object of it becomes live, no hook runs.
        auto& staging = world->staging();
        // Only what this scene appends is dropped. With 3 objects staged before and 5 added, slots
        // 3 to 7 are reset and the size goes back to 3. `roots` then points at destroyed objects
        // and must not be read.
        const std::size_t first = staging.size();
        std::vector<SceneObject*> roots;
        world->content_source().stage_scene(static_cast<int>(i), roots);
        for (std::size_t j = first; j < staging.size(); ++j) staging[j].reset();
        staging.resize(first);
    }

    for (const std::string& file : files_under(folder)) {
        if (file == "build.json" || scene_files.contains(file)) continue;
        if (file.ends_with(".script")) {
            ++report.files;
            check_script(folder / file, problems);
            continue;
        }
        if (!file.ends_with(".json")) continue;
        ++report.files;
        if (file.starts_with("scenes/")) {
            // A note, not an error: it leaves the exit code alone.
            report.notes.push_back((folder / file).string() +
                                   ": not in the build list, so nothing loads it (not checked)");
            continue;
        }
        try {
            content.load_asset(file);
        } catch (const runtime::ContentError& error) {
            // Caught per file, so one bad asset does not keep the rest from being checked.
            problems.add(error.what());
        }
    }
    return report;
}

int run_check(const std::string& option, std::ostream& out, std::ostream& err) {
    std::string problem;
    const auto folder = content_folder(option, problem);
    if (!folder) {
        err << "ramwave check: " << problem << "\n";
        return 2;
    }
    const CheckReport report = check_content(*folder);
    for (const std::string& line : report.errors) out << line << "\n";
    for (const std::string& line : report.notes) out << "note: " << line << "\n";
    out << "checked " << report.files << " files in " << folder->string() << ": ";
    if (report.errors.empty())
        out << "no errors\n";
    else
        out << report.errors.size() << (report.errors.size() == 1 ? " error\n" : " errors\n");
    return report.errors.empty() ? 0 : 1;
}

void add_check_command(CLI::App& root, CommandRunner& runner) {
    // Shared because the string is needed after this function returns: parsing fills it in and the
    // stored action reads it later.
    auto content = std::make_shared<std::string>();
    CLI::App* check = root.add_subcommand(
        "check",
        "Check the content: load every scene, template, resource, asset and script without running them");
    check->footer(
        "Reports each error with its file, JSON pointer (or script line) and what was expected. "
        "Exit codes: 0 no errors, 1 errors, 2 bad usage or no content folder.");
    add_content_option(*check, *content);
    // Holds `runner` by reference, so the runner must outlive the parse.
    check->callback(
        [&runner, content] { runner = [content] { return run_check(*content, std::cout, std::cerr); }; });
}

}  // namespace rw::app
