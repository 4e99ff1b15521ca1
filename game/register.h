#pragma once

namespace game {

/// Registers this folder's reflected classes with rw::TypeRegistry.
void register_types();

}  // namespace game
