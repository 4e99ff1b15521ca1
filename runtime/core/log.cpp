#include "runtime/core/log.h"

#include <algorithm>

namespace rw::runtime {

int Log::attach(Sink sink) {
    const int id = m_next_id++;
    m_sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::detach(int id) {
    m_sinks.erase(
        std::remove_if(m_sinks.begin(), m_sinks.end(), [id](const auto& s) { return s.first == id; }),
        m_sinks.end());
}

void Log::write(LogLevel level, std::string_view text) {
    const LogLine line{level, std::string(text)};
    // A sink may attach or detach others while it runs; walk a snapshot.
    const auto sinks = m_sinks;
    for (const auto& [id, sink] : sinks) sink(line);
}

LogCapture::LogCapture(Log& log)
    : m_log(log), m_id(log.attach([this](const LogLine& line) { m_lines.push_back(line); })) {}

LogCapture::~LogCapture() {
    m_log.detach(m_id);
}

std::size_t LogCapture::count(std::string_view text) const {
    return static_cast<std::size_t>(std::count_if(m_lines.begin(), m_lines.end(), [&](const LogLine& line) {
        return line.text.find(text) != std::string::npos;
    }));
}

}  // namespace rw::runtime
