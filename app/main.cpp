/*
 * Builds the root parser, lets the parse pick a command through `runner`, then runs it, all inside
 * run_guarded.
 */
#include "app/command.h"
#include "app/shot_command.h"
#include "app/window_play_command.h"

#include <CLI/CLI.hpp>
#include <iostream>

int main(int argc, char** argv) {
    return rw::app::run_guarded(
        [&] {
            CLI::App root{"ramwave: a vehicle-combat and stunt game"};
            root.require_subcommand(1);
            rw::app::CommandRunner runner;
            rw::app::add_play_command(root, runner);
            rw::app::add_save_command(root, runner);
            rw::app::add_script_command(root, runner);
            rw::app::add_shot_command(root, runner);
            rw::app::add_window_play_command(root, runner);
            try {
                root.parse(argc, argv);
            } catch (const CLI::ParseError& error) {
                // Help ends the parse with code 0; the parser's other codes all become 2.
                const int code = root.exit(error);
                return code == 0 ? 0 : 2;
            }
            // The command runs outside the `try`, so its exceptions reach run_guarded.
            return runner ? runner() : 2;
        },
        std::cerr);
}
