// The executable's last guard: a sub-command's exit code passes through; anything that escapes ends the
// run with exit code 1 and one line naming it, instead of aborting.

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "app/command.h"

namespace rw::app {
namespace {

TEST(RunGuarded, PassesTheExitCodeOnAndTurnsWhatEscapesIntoOneLineAndCodeOne) {
    struct Case {
        const char* what;
        CommandRunner body;
        int code;
        std::string errors;
    };
    const Case cases[] = {
        {"success", [] { return 0; }, 0, ""},
        {"bad usage", [] { return 2; }, 2, ""},
        {"an exception", []() -> int { throw std::runtime_error("disk on fire"); }, 1,
         "ramwave: disk on fire\n"},
        {"anything else", []() -> int { throw 42; }, 1, "ramwave: unknown error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream errors;
        EXPECT_EQ(run_guarded(c.body, errors), c.code);
        EXPECT_EQ(errors.str(), c.errors);
    }
}

}  // namespace
}  // namespace rw::app
