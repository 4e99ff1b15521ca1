#pragma once
// The analytics service's local backend: every event is appended to an event log, one JSON object per
// line: {"time": "2026-01-02T13:54:00.123Z", "event": "level_started_OnPlay_MainMenu"}. Events stay on
// the machine.

#include <chrono>
#include <cstdint>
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

/// The event log grows to at most this many bytes; then it is moved to the one older log beside it
/// (`NAME.analytics.jsonl.1`, replacing what was there) and begun anew.
inline constexpr std::uintmax_t k_max_event_log_bytes = std::uintmax_t{1} << 20;

class EventLog final : public AnalyticsBackend {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// Appends to `file` (created with its folder on the first event). `clock` stamps each event.
    explicit EventLog(std::filesystem::path file, Clock clock = &std::chrono::system_clock::now,
                      std::uintmax_t max_bytes = k_max_event_log_bytes);

    /// The log that belongs to the save `store` writes: `path_for_save` of its file. Nothing when the store
    /// keeps no file (an in-memory store, also the one a run falls back to when its save path is refused):
    /// then the run's events are written nowhere, and never beside a path that was not a usable save.
    static std::unique_ptr<EventLog> for_save(const Store& store,
                                              Clock clock = &std::chrono::system_clock::now);

    /// The log beside `save`, named after it so that two saves in one folder never share one: `a.db` logs to
    /// `a.analytics.jsonl`, `save.db` to `save.analytics.jsonl`.
    static std::filesystem::path path_for_save(const std::filesystem::path& save);

    /// Told the first time an event cannot be appended, with the reason.
    using LossReporter = std::function<void(const std::string& reason)>;

    /// Appends one line; throws rw::analytics::AnalyticsError when the log cannot be written, unless a
    /// loss reporter is set: then a lost event is counted and only the first loss is told. A link or
    /// anything but a regular file at the log's path is refused, not followed or waited on. A line that
    /// an earlier run left without its end (a full disk) is ended first, and a line that comes out short
    /// is cut off again, so that every line of the log is one whole event.
    void send(const std::string& event) override;

    /// Losses are counted and told once instead of thrown.
    void report_losses_to(LossReporter reporter) { m_report_loss = std::move(reporter); }

    const std::filesystem::path& file() const { return m_file; }
    /// Events appended and lost by this log so far.
    std::size_t written() const { return m_written; }
    std::size_t lost() const { return m_lost; }

private:
    void append(const std::string& line);

    std::filesystem::path m_file;
    Clock m_clock;
    std::uintmax_t m_max_bytes;
    LossReporter m_report_loss;
    std::size_t m_written = 0;
    std::size_t m_lost = 0;
};

/// UTC time with milliseconds, ISO 8601: "2026-01-02T13:54:00.123Z".
std::string utc_timestamp(std::chrono::system_clock::time_point time);

}  // namespace rw::runtime
