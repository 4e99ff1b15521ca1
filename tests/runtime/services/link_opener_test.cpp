// The system link opener: the link reaches the program as one argument, with no shell in between.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/services/link_opener.h"
#include "tests/support/temp_dir.h"

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;

class LinkOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A stand-in opener that records its arguments, one per line, and exits with `status`.
        program = (dir / "opener").string();
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << (dir / "args").string()
                               << "'\nexit $STATUS\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    std::string recorded() const {
        std::ifstream in(dir / "args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    test::TempDir dir;
    std::string program;
};

TEST_F(LinkOpenerTest, TheLinkIsOneArgumentHoweverItLooks) {
    setenv("STATUS", "0", 1);
    const std::string url = "https://store.example.com/a b;rm -rf ~ $(id) `id` 'q' \"q\"";
    EXPECT_TRUE(open_link_with(program, url));
    EXPECT_EQ(recorded(), "1\n" + url + "\n");
}

TEST_F(LinkOpenerTest, FailuresAndOtherSchemesReportFalse) {
    setenv("STATUS", "0", 1);
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "-https://x.example", ""}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(open_link_with(program, url));
        EXPECT_FALSE(fs::exists(dir / "args")) << "the program must not run";
    }
    EXPECT_FALSE(open_link_with((dir / "no-such-opener").string(), "https://x.example"));
    setenv("STATUS", "3", 1);
    EXPECT_FALSE(open_link_with(program, "https://x.example"));
    unsetenv("STATUS");
}

}  // namespace
}  // namespace rw::runtime
