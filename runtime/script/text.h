#pragma once
// How scenario scripts read vectors, and show values and names in their messages.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"
#include "runtime/core/message_text.h"  // suggestion, printable

namespace rw::runtime::script {

/// A value as a script would write it: 3, 0.5, true, "text", [1.0, 2.0, 3.0], none, or an object by
/// its path ("/Canvas/Play", "/Canvas/Play:Button").
std::string show(const Value& value);

/// The components of a vector, or of a non-empty list of numbers; nothing for any other value.
std::optional<std::vector<double>> as_vector(const Value& value);

/// What kind of value it is, as messages name it: "a 2-vector" to "a 4-vector" for vectors and lists of
/// 2 to 4 numbers, else the value's kind name.
std::string kind_of(const Value& value);

/// About how much memory a value takes: lists item by item, strings by their length.
std::size_t footprint(const Value& value);
/// How deeply lists nest in a value: 0 for a value that is not a list, 1 for a list of plain values.
int nesting(const Value& value);

/// Text as written, for messages: cut short past 200 characters, so that what a long line repeats in
/// its expressions and references costs neither memory nor time in proportion to its length.
std::string clipped(std::string_view written);

}  // namespace rw::runtime::script
