#pragma once

namespace combat {

/// Registers this folder's reflected classes, records and enumerations with rw::TypeRegistry.
void register_types();

}  // namespace combat
