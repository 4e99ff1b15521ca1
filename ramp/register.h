#pragma once

namespace ramp {

/// Registers this folder's reflected classes with rw::TypeRegistry.
void register_types();

}  // namespace ramp
