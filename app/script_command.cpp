#include "app/script_command.h"

#include <CLI/CLI.hpp>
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
struct ScriptArguments {
    std::vector<std::string> files;
    std::string save;
    std::string content;
    bool trace = false;
};
}  // namespace

void add_script_command(CLI::App& root, CommandRunner& runner) {
    auto arguments = std::make_shared<ScriptArguments>();
    CLI::App* script = root.add_subcommand(
        "script", "Run scenario scripts headless, each in a fresh world (docs/scripting.md)");
    script->footer(
        "The store is in memory, fresh for each script, unless --save is given. Exit codes: 0 all "
        "passed, 1 an expectation failed, 2 a script could not be run or bad usage.");
    add_save_option(*script, arguments->save);
    script->get_option("--save")->description(
        "Save file to run every script on; default: a fresh store in memory for each script, "
        "written nowhere");
    add_content_option(*script, arguments->content);
    script->add_flag(
        "--trace", arguments->trace,
        "Also print each command, engine log line, analytics event, scene load and time-scale change");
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
            return runtime::script::run_scripts(arguments->files, options, std::cout, std::cerr);
        };
    });
}

}  // namespace rw::app
