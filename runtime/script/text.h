#pragma once
// How scenario scripts show values and names in their messages.

#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace rw::runtime::script {

/// A value as a script would write it: 3, 0.5, true, "text", [1.0, 2.0, 3.0], none, or an object by
/// its path ("/Canvas/Play", "/Canvas/Play:Button").
std::string show(const Value& value);

/// " (did you mean 'x'?)" for the candidate closest to `name` when it is close enough, else empty.
std::string suggestion(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace rw::runtime::script
