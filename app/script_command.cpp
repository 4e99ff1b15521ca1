/*
 * Adds the `script` sub-command, which works in two stages. Parsing writes the option values into
 * one shared ScriptArguments, and the callback then only stores a closure in `runner`. When the
 * caller invokes that closure, it settles the content folder, registers the types, copies the
 * values into ScriptOptions and hands the files to run_scripts, whose result becomes the exit
 * code. Without a usable content folder it returns 2 before a script starts.
 */
#include "app/command.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/content_folder.h"
#include "app/register_all_types.h"
#include "app/save_command.h"
#include "runtime/script/runner.h"

namespace rw::app {

namespace {
// An empty `save` or `content` means the option was not given. The two limits must hold their
// defaults before the options are added, because capture_default_str reads them for the help text.
struct ScriptArguments {
    std::vector<std::string> files;
    std::string save;
    std::string content;
    bool trace = false;
    std::int64_t max_frames = runtime::script::k_default_max_frames;
    double max_sim_seconds = runtime::script::k_default_max_sim_seconds;
};
}  // namespace

void add_script_command(CLI::App& root, CommandRunner& runner) {
    // Shared because the parser writes into these fields, and the runner reads them, after this
    // function has returned.
    auto arguments = std::make_shared<ScriptArguments>();
    CLI::App* script = root.add_subcommand(
        "script", "Run scenario scripts headless, each in a fresh world (docs/scripting.md)");
    script->footer(
        "The store is in memory, fresh for each script, unless --save is given. Exit codes: 0 all "
        "passed, 1 an expectation failed, 2 a script could not be run or bad usage.");
    add_save_option(*script, arguments->save);
    // The shared option's own text promises the default save file, which is not what this command
    // falls back to.
    script->get_option("--save")->description(
        "Save file to run every script on; default: a fresh store in memory for each script, "
        "written nowhere");
    add_content_option(*script, arguments->content);
    script->add_flag(
        "--trace", arguments->trace,
        "Also print each command, engine log line, analytics event, scene load and time-scale change");
    script
        ->add_option("--max-frames", arguments->max_frames,
                     "Most frames one file may run; a command that would run more stops the file")
        ->type_name("N")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1'000'000'000}))
        ->capture_default_str();
    script
        ->add_option(
            "--max-sim-seconds", arguments->max_sim_seconds,
            "Most simulated seconds one file may run; a command that would run longer stops the file")
        ->type_name("SECONDS")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // strtod stops at the first character it cannot use, so `5s` leaves `end` on the
                // `s` and is refused, as is `abc`, where `end` never moves. `inf` converts but
                // fails the upper bound.
                char* end = nullptr;
                const double seconds = std::strtod(text.c_str(), &end);
                // Written so that a NaN, which compares false with everything, is refused too.
                if (end == text.c_str() || *end != '\0' || !(seconds >= 0.001 && seconds <= 1e7))
                    return "expected a number of seconds from 0.001 to 10000000, got " + text;
                return {};
            },
            "in 0.001 to 10000000"))
        ->capture_default_str();
    script->add_option("files", arguments->files, "Scenario scripts to run (see docs/scripting.md)")
        ->type_name("FILE")
        ->required();
    script->callback([&runner, arguments] {
        runner = [arguments] {
            std::string problem;
            const auto content = content_folder(arguments->content, problem);
            if (!content) {
                std::cerr << "ramwave script: " << problem << "\n";
                return 2;
            }
            register_all_types();
            runtime::script::ScriptOptions options;
            options.content_root = *content;
            options.save = arguments->save;
            options.trace = arguments->trace;
            options.max_frames = arguments->max_frames;
            options.max_sim_seconds = arguments->max_sim_seconds;
            return runtime::script::run_scripts(arguments->files, options, std::cout, std::cerr);
        };
    });
}

}  // namespace rw::app
