#pragma once
// `ramwave script`: runs scenario scripts headless (docs/scripting.md).

#include "app/command.h"

namespace rw::app {

void add_script_command(CLI::App& root, CommandRunner& runner);

}  // namespace rw::app
