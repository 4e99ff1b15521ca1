#pragma once

namespace ocean {

/// Registers this folder's reflected classes, records and enumerations with rw::TypeRegistry.
void register_types();

}  // namespace ocean
