#pragma once
// The analytics service's local backend: every event is appended to an event log, one JSON object per
// line: {"time": "2026-01-02T13:54:00.123Z", "event": "level_started_OnPlay_MainMenu"}. Events stay on
// the machine.

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "runtime/core/world.h"

namespace rw::analytics {

/// Thrown by an analytics backend that cannot take an event. rw::analytics::log_event turns it into its
/// result; the game never sees it.
class AnalyticsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace rw::analytics

namespace rw::runtime {

class EventLog final : public AnalyticsBackend {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// Appends to `file` (created with its folder on the first event). `clock` stamps each event.
    explicit EventLog(std::filesystem::path file, Clock clock = &std::chrono::system_clock::now);

    /// Appends one line; throws rw::analytics::AnalyticsError when the log cannot be written.
    void send(const std::string& event) override;

    const std::filesystem::path& file() const { return m_file; }

    /// The event log of the save at `save`: beside it and named after it ("a.db" -> "a.analytics.jsonl"),
    /// so two saves in one folder keep their events apart.
    static std::filesystem::path beside_save(const std::filesystem::path& save);

private:
    std::filesystem::path m_file;
    Clock m_clock;
};

/// UTC time with milliseconds, ISO 8601: "2026-01-02T13:54:00.123Z".
std::string utc_timestamp(std::chrono::system_clock::time_point time);

}  // namespace rw::runtime
