#pragma once
// How scenario scripts read vectors, and show values and names in their messages.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace rw::runtime::script {

/// A value as a script would write it: 3, 0.5, true, "text", [1.0, 2.0, 3.0], none, or an object by
/// its path ("/Canvas/Play", "/Canvas/Play:Button").
std::string show(const Value& value);

/// The components of a vector, or of a non-empty list of numbers; nothing for any other value.
std::optional<std::vector<double>> as_vector(const Value& value);

/// What kind of value it is, as messages name it: "a 2-vector" to "a 4-vector" for vectors and lists of
/// 2 to 4 numbers, else the value's kind name.
std::string kind_of(const Value& value);

/// " (did you mean 'x'?)" for the candidate closest to `name` when it is close enough, else empty.
std::string suggestion(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace rw::runtime::script
