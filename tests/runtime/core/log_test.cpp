// The engine log: sinks that attach, detach or write while a line is being sent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/log.h"

namespace rw::runtime {
namespace {

TEST(Log, SinksChangedWhileALineIsOutTakeEffectForTheNextLine) {
    Log log;
    std::vector<std::string> seen;
    const auto note = [&seen](const char* who) {
        return [&seen, who](const LogLine& line) { seen.push_back(std::string(who) + ":" + line.text); };
    };
    int doomed_id = 0, self_id = 0;
    log.attach([&](const LogLine& line) {
        note("first")(line);
        if (line.text == "one") {
            log.attach(note("late"));
            log.detach(doomed_id);
            log.write(LogLevel::Warning, {"nested ", "line"});
        }
    });
    doomed_id = log.attach(note("doomed"));
    self_id = log.attach([&](const LogLine& line) {
        note("self")(line);
        log.detach(self_id);
        seen.push_back("self still here:" + line.text);
    });
    log.write(LogLevel::Info, {"o", "ne"});
    log.write(LogLevel::Info, "two");
    const std::vector<std::string> expected = {
        "first:one",
        // The nested line goes to the sinks still attached; the one attached meanwhile waits.
        "first:nested line", "self:nested line", "self still here:nested line",
        // The outer line carries on, its text whole; the detached sinks are not called again.
        "first:two", "late:two"};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace rw::runtime
