#pragma once

namespace rw::app {

/// Registers every reflected class of the engine and the game (once per process).
void register_all_types();

}  // namespace rw::app
