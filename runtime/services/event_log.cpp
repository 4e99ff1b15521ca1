#include "runtime/services/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

#include "runtime/store/sqlite_store.h"

namespace rw::runtime {

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& why) {
    throw analytics::AnalyticsError("cannot write the event log " + file.string() + ": " + why);
}

}  // namespace

std::string utc_timestamp(std::chrono::system_clock::time_point time) {
    const auto since_epoch = time.time_since_epoch();
    // Floor rounds towards the past, which keeps the milliseconds within 0 to 999 for times before
    // 1970 too: -1 ms becomes second -1 plus 999 ms, printed as 23:59:59.999.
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

EventLog::EventLog(std::filesystem::path file, Clock clock, std::uintmax_t max_bytes)
    : m_file(std::move(file)), m_clock(std::move(clock)), m_max_bytes(max_bytes) {}

std::unique_ptr<EventLog> EventLog::for_save(const Store& store, Clock clock) {
    // Only a SqliteStore has a file path to name the log after; for another kind of store the cast
    // gives null.
    const auto* file = dynamic_cast<const SqliteStore*>(&store);
    if (file == nullptr) return nullptr;
    return std::make_unique<EventLog>(path_for_save(file->path()), std::move(clock));
}

std::filesystem::path EventLog::path_for_save(const std::filesystem::path& save) {
    return save.parent_path() / (save.stem().string() + ".analytics.jsonl");
}

void EventLog::send(const std::string& event) {
    // Bytes that are not UTF-8 become U+FFFD, so every line stays valid JSON.
    const nlohmann::ordered_json record{{"time", utc_timestamp(m_clock())}, {"event", event}};
    const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    try {
        append(line);
        ++m_written;
    } catch (const analytics::AnalyticsError& error) {
        if (!m_report_loss) throw;
        if (m_lost++ == 0) m_report_loss(error.what());
    }
}

void EventLog::append(const std::string& line) {
    if (m_file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(m_file.parent_path(), ec);
        if (ec) fail(m_file, ec.message());
    }
    // One write of the whole line to a file opened for appending: lines never interleave. A link is not
    // followed (it could point anywhere), and a FIFO without a reader fails at once instead of blocking.
    const auto open_log = [this](struct stat& kind) {
        const int fd =
            ::open(m_file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0) {
            const int error = errno;
            if (error == ELOOP) fail(m_file, "it is a symbolic link, which is not followed");
            fail(m_file,
                 error == ENXIO ? "it is not a regular file" : std::strerror(error));  // ENXIO: a FIFO
        }
        if (::fstat(fd, &kind) != 0 || !S_ISREG(kind.st_mode)) {
            ::close(fd);
            fail(m_file, "it is not a regular file");
        }
        return fd;
    };
    struct stat kind {};
    int fd = open_log(kind);
    // A full log moves aside whole, between two lines, before this line is written: no line is split
    // between the two files or lost.
    if (kind.st_size > 0 && static_cast<std::uintmax_t>(kind.st_size) + line.size() > m_max_bytes) {
        ::close(fd);
        const std::filesystem::path older = m_file.string() + ".1";
        if (::rename(m_file.c_str(), older.c_str()) != 0)
            fail(m_file, "it cannot be moved to " + older.string() + " (" + std::strerror(errno) + ")");
        fd = open_log(kind);
    }
    // A last line without its newline (a write cut short by a full disk in an earlier run) is ended, so
    // that this event does not join it.
    std::string text = line;
    char last = '\n';
    if (kind.st_size > 0 && ::pread(fd, &last, 1, kind.st_size - 1) == 1 && last != '\n')
        text.insert(0, "\n");
    const ssize_t written = ::write(fd, text.data(), text.size());
    const int write_error = errno;
    // A short write leaves half a line: cut it off again, so the log ends on a whole line.
    if (written >= 0 && static_cast<std::size_t>(written) != text.size()) (void)::ftruncate(fd, kind.st_size);
    const bool closed = ::close(fd) == 0;
    if (written < 0) fail(m_file, std::strerror(write_error));
    if (static_cast<std::size_t>(written) != text.size())
        fail(m_file, "only part of the line was written (is the disk full?)");
    if (!closed) fail(m_file, std::strerror(errno));
}

}  // namespace rw::runtime
