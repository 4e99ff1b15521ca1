#pragma once
// The analytics service: named events, sent as bare names.

#include <string>
#include <string_view>

namespace rw::analytics {

/// The outcome of sending an event: `ok()` when the service took it; otherwise `error` says why, as the
/// kind of failure and its message ("rw::analytics::AnalyticsError: cannot write the event log ...").
struct SendResult {
    std::string error;

    bool ok() const { return error.empty(); }
};

/// Sends one event by name. Never throws: a service that cannot take the event (not initialised,
/// cannot write) is reported in the result.
[[nodiscard]] SendResult log_event(std::string_view name);

}  // namespace rw::analytics
