#pragma once
// The analytics service's local backend: every event is appended to an event log, one JSON object per
// line: {"time": "2026-01-02T13:54:00.123Z", "event": "level_started_OnPlay_MainMenu"}. Events stay on
// the machine.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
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

    /// The log that belongs to the save `store` writes: `path_for_save` of its file. Nothing when the store
    /// keeps no file (an in-memory store, also the one a run falls back to when its save path is refused):
    /// then the run's events are written nowhere, and never beside a path that was not a usable save.
    static std::unique_ptr<EventLog> for_save(const Store& store,
                                              Clock clock = &std::chrono::system_clock::now);

    /// The log beside `save`, named after it so that two saves in one folder never share one: `a.db` logs to
    /// `a.analytics.jsonl`, `save.db` to `save.analytics.jsonl`.
    static std::filesystem::path path_for_save(const std::filesystem::path& save);

    /// Appends one line; throws rw::analytics::AnalyticsError when the log cannot be written. A link or
    /// anything but a regular file at the log's path is refused, not followed or waited on.
    void send(const std::string& event) override;

    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
    Clock m_clock;
};

/// UTC time with milliseconds, ISO 8601: "2026-01-02T13:54:00.123Z".
std::string utc_timestamp(std::chrono::system_clock::time_point time);

}  // namespace rw::runtime
