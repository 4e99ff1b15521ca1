#pragma once

namespace menu {

/// Registers this folder's reflected classes, records and enumerations with rw::TypeRegistry.
void register_types();

}  // namespace menu
