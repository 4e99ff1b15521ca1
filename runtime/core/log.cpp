#include "runtime/core/log.h"

#include <algorithm>

namespace rw::runtime {

int Log::attach(Sink sink) {
    const int id = m_next_id++;
    // While a line is out the list is being walked: growing it would move the sink that is running.
    (m_sending > 0 ? m_attached : m_sinks).emplace_back(id, std::move(sink));
    return id;
}

void Log::detach(int id) {
    const auto match = [id](const auto& s) { return s.first == id; };
    std::erase_if(m_attached, match);
    if (m_sending == 0) {
        std::erase_if(m_sinks, match);
        return;
    }
    // The sink may be the one running: it is dropped once no line is out, and not called till then.
    for (auto& s : m_sinks)
        if (s.first == id) s.first = 0;
}

void Log::write(LogLevel level, std::initializer_list<std::string_view> parts) {
    // A line a sink writes is built apart from the one it is being sent.
    LogLine nested;
    LogLine& line = m_sending == 0 ? m_line : nested;
    line.level = level;
    line.text.clear();
    for (const std::string_view part : parts) line.text += part;
    struct Sending {
        Log& log;
        explicit Sending(Log& l) : log(l) { ++log.m_sending; }
        ~Sending() {
            if (--log.m_sending == 0) log.settle();
        }
        Sending(const Sending&) = delete;
        Sending& operator=(const Sending&) = delete;
    } sending(*this);
    for (const auto& [id, sink] : m_sinks)
        if (id != 0) sink(line);
}

void Log::settle() {
    std::erase_if(m_sinks, [](const auto& s) { return s.first == 0; });
    for (auto& s : m_attached) m_sinks.push_back(std::move(s));
    m_attached.clear();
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
