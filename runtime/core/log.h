#pragma once
// The engine log: every line goes to the sinks that are attached (console, capture, traces).

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rw::runtime {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

/// Sinks attached while a line is being sent see the next line; sinks detached meanwhile are not called
/// again. A line allocates nothing once the log's line buffer has grown to it.
class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    /// Attaches a sink; returns an id for detach.
    int attach(Sink sink);
    void detach(int id);
    void write(LogLevel level, std::string_view text) { write(level, {text}); }
    /// One line of the parts joined.
    void write(LogLevel level, std::initializer_list<std::string_view> parts);

private:
    void settle();

    std::vector<std::pair<int, Sink>> m_sinks;     // id 0: detached while lines were out
    std::vector<std::pair<int, Sink>> m_attached;  // attached while lines are out
    LogLine m_line;                                // the outermost line's buffer
    int m_sending = 0;                             // lines being sent (a sink may write one)
    int m_next_id = 1;
};

/// Collects log lines, for tests and the scenario runner.
class LogCapture {
public:
    explicit LogCapture(Log& log);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return m_lines; }
    /// Lines whose text contains `text`.
    std::size_t count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    /// The text of the last line, or empty.
    std::string last() const { return m_lines.empty() ? std::string() : m_lines.back().text; }
    void clear() { m_lines.clear(); }

private:
    Log& m_log;
    int m_id;
    std::vector<LogLine> m_lines;
};

}  // namespace rw::runtime
