#include "app/script_command.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/register_all_types.h"
#include "app/save_command.h"
#include "runtime/script/runner.h"

#ifndef RAMWAVE_CONTENT_DIR
#define RAMWAVE_CONTENT_DIR "content"
#endif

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
        "script",
        "Run scenario scripts headless, each in a fresh world; exit 0 all passed, 1 an expectation failed, "
        "2 a script could not be run");
    add_save_option(*script, arguments->save);
    script->add_option("--content", arguments->content, "Content folder (default: the shipped content)")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
    script->add_flag(
        "--trace", arguments->trace,
        "Also print each command, engine log line, analytics event, scene load and time-scale change");
    script->add_option("files", arguments->files, "Scenario scripts to run (see docs/scripting.md)")
        ->type_name("FILE")
        ->required();
    script->callback([&runner, arguments] {
        runner = [arguments] {
            register_all_types();
            runtime::script::ScriptOptions options;
            options.content_root =
                arguments->content.empty() ? std::string(RAMWAVE_CONTENT_DIR) : arguments->content;
            options.save = arguments->save;
            options.trace = arguments->trace;
            return runtime::script::run_scripts(arguments->files, options, std::cout, std::cerr);
        };
    });
}

}  // namespace rw::app
