#pragma once
// The analytics service: named events, sent as bare names.

#include <stdexcept>
#include <string_view>

namespace rw::analytics {

/// Thrown when the service cannot take an event (not initialised, cannot write). The game's analytics
/// front-end catches it; nothing else sees it.
class AnalyticsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Sends one event by name.
void log_event(std::string_view name);

}  // namespace rw::analytics
