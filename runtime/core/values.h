#pragma once
// Generic reads and writes of reflected values.

#include <cstddef>
#include <optional>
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
/// The first number in `value` outside the field's range: the value itself, or the first item of a list
/// (its index in `item`); nothing when every number keeps the range.
std::optional<Value> out_of_range(const FieldInfo& field, const Value& value, std::size_t* item = nullptr);
/// What a field with a range takes, as messages write it: "a 32-bit integer of at least 1", "a number
/// from 0 to 1" (for a list, what each item takes).
std::string describe_ranged(const FieldInfo& field);
/// The registered class of an object (component, scene object, transform or asset), or null.
const ClassInfo* class_of(const Object& object);

}  // namespace rw::detail
