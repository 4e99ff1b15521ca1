#pragma once
// Generic reads and writes of reflected values.

#include <string>

#include "platform/reflect.h"

namespace rw::detail {

/// Writes a value into data of the given type: leaves directly, lists element by element from a list
/// value. Returns false (and leaves the data as it was for leaves) when the value does not fit.
bool assign_value(void* data, const TypeDesc& type, const Value& value);
/// Reads data of the given type as a value (lists as list values; records are not values).
Value read_value(const void* data, const TypeDesc& type);
/// The names of a type as content and scripts show it ("integer", "list of float", "SceneObject reference").
std::string describe(const TypeDesc& type);
/// The registered class of an object (component, scene object, transform or asset), or null.
const ClassInfo* class_of(const Object& object);

}  // namespace rw::detail
