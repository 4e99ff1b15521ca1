#include "app/command.h"

#include <CLI/CLI.hpp>

namespace rw::app {

void add_save_command(CLI::App& root, CommandRunner& runner) {
    CLI::App* save = root.add_subcommand("save", "Inspect and edit a save file");
    save->callback([&runner] { runner = [] { return 0; }; });
}

}  // namespace rw::app
