#include "runtime/services/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

namespace rw::runtime {

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& why) {
    throw analytics::AnalyticsError("cannot write the event log " + file.string() + ": " + why);
}

}  // namespace

std::string utc_timestamp(std::chrono::system_clock::time_point time) {
    const auto since_epoch = time.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - seconds).count();
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return buffer;
}

std::filesystem::path EventLog::beside_save(const std::filesystem::path& save) {
    return save.parent_path() / (save.stem().string() + ".analytics.jsonl");
}

EventLog::EventLog(std::filesystem::path file, Clock clock)
    : m_file(std::move(file)), m_clock(std::move(clock)) {}

void EventLog::send(const std::string& event) {
    // Bytes that are not UTF-8 become U+FFFD, so every line stays valid JSON.
    const nlohmann::ordered_json record{{"time", utc_timestamp(m_clock())}, {"event", event}};
    const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (m_file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(m_file.parent_path(), ec);
        if (ec) fail(m_file, ec.message());
    }
    // One write of the whole line to a file opened for appending: lines never interleave or tear.
    const int fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fail(m_file, std::strerror(errno));
    const ssize_t written = ::write(fd, line.data(), line.size());
    const int write_error = errno;
    const bool closed = ::close(fd) == 0;
    if (written < 0) fail(m_file, std::strerror(write_error));
    if (static_cast<std::size_t>(written) != line.size())
        fail(m_file, "only part of the line was written (is the disk full?)");
    if (!closed) fail(m_file, std::strerror(errno));
}

}  // namespace rw::runtime
