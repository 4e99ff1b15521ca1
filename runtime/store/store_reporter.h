#pragma once
// The callback through which the store reports problems with the save file.

#include <functional>
#include <string>

namespace rw::runtime {

/// Receives one complete, human-readable line (no trailing newline) per problem. The caller decides where
/// it goes (engine log, stderr).
using StoreReporter = std::function<void(const std::string& line)>;

}  // namespace rw::runtime
