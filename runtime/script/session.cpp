// One script running in one world: attaching to the world's log and hooks, and the run, command by
// command.

#include "runtime/script/session.h"

#include <exception>
#include <ostream>
#include <string>
#include <utility>

#include "runtime/content/text_file.h"
#include "runtime/script/text.h"

namespace rw::runtime::script {

// The starting time and time scale are taken from the world as it stands, so later changes are
// measured against that state rather than against zero or one.
Session::Session(World& world, HeadlessDriver& driver, std::string file, std::ostream& out, bool trace,
                 RunLimits limits)
    : m_world(world),
      m_driver(driver),
      m_file(std::move(file)),
      m_out(out),
      m_trace(trace),
      m_limits(limits),
      m_start_time(world.real_time()),
      m_last_scale(world.time_scale()) {
    // The callbacks capture this, so they must be removed before the session goes away. Log lines
    // are stored whether or not tracing is on; tracing only adds the printed copy.
    m_log_sink = m_world.log().attach([this](const LogLine& line) {
        m_log.push_back(line.text);
        if (!m_trace) return;
        const char* level = line.level == LogLevel::Error     ? "error"
                            : line.level == LogLevel::Warning ? "warning"
                                                              : "log";
        note(std::string(level) + ": " + line.text);
    });
    m_world.on_scene_loaded = [this](const std::string& name) {
        ++m_scene_loads;
        if (m_trace)
            note("scene \"" + name + "\" (build index " + std::to_string(m_world.active_build_index()) + ")");
    };
    m_world.on_time_scale_changed = [this](float scale) {
        // A repeated report of the same scale is dropped, so the trace shows real changes only.
        if (scale == m_last_scale) return;
        m_last_scale = scale;
        if (m_trace) note("time scale " + show(Value(scale)));
    };
    m_world.on_analytics_event = [this](const std::string& event) {
        if (m_trace) note("analytics event " + event);
    };
}

// Clears the hooks rather than restoring earlier handlers, so a world serves one session at a
// time.
Session::~Session() {
    m_world.log().detach(m_log_sink);
    m_world.on_scene_loaded = nullptr;
    m_world.on_time_scale_changed = nullptr;
    m_world.on_analytics_event = nullptr;
}

// Reports the line that run() stored in m_line before executing the current command.
void Session::fail(const std::string& message) const {
    throw ScriptError(m_line, message);
}

void Session::note(const std::string& line) {
    m_out << "  " << printable(line) << "\n";
}

// The old value under the same name is subtracted before the check. With 10 MiB kept, replacing a
// 4 MiB value by one of 8 MiB gives 14 MiB, which fits the limit of 16. When the total is too
// large, fail() throws before anything changes, so the old value and the count remain.
void Session::keep_value(const std::string& name, Value value) {
    const std::size_t bytes = footprint(value);
    auto it = m_values.find(name);
    const std::size_t replaced = it != m_values.end() ? footprint(it->second) : 0;
    if (m_kept_bytes - replaced + bytes > k_max_kept_bytes)
        fail("the values kept with let, -> and as would take more than " + describe_size(k_max_kept_bytes) +
             " together ($" + name + " takes " + describe_size(bytes) + ")");
    m_kept_bytes = m_kept_bytes - replaced + bytes;
    m_values[name] = std::move(value);
}

void Session::run(const Script& script) {
    for (const Command& command : script.commands) {
        m_line = command.line;
        if (m_trace) m_out << m_file << ":" << command.line << ": " << printable(command.text) << "\n";
        try {
            execute(command);
        } catch (const StopFile&) {
            return;
        } catch (const ScriptError&) {
            throw;
        } catch (const std::exception& error) {
            // The engine refused something the script asked for; the script cannot go on past it.
            fail(error.what());
        }
    }
}

}  // namespace rw::runtime::script
