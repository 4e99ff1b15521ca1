#pragma once

namespace rw::runtime {

/// Registers the engine's own reflected classes (objects, widgets, audio, rendering data) and content
/// kinds. Safe to call more than once.
void register_engine_types();

}  // namespace rw::runtime
