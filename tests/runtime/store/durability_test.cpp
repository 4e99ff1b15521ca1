// A write that has returned survives `kill -9`: a child process writes a counter and reports each value
// after set_int returned; it is killed at random moments and the save must open cleanly and hold at
// least the last reported value every time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "runtime/store/open_save.h"
#include "tests/runtime/store/store_test_support.h"

extern char** environ;

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int k_rounds = 50;

class Writer {
public:
    explicit Writer(const fs::path& save) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string program = RAMWAVE_STORE_WRITER_CHILD;
        std::string argument = save.string();
        char* argv[] = {program.data(), argument.data(), nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        output_fd_ = fds[0];
        if (rc != 0) throw std::runtime_error("cannot start " + program);
    }
    ~Writer() {
        if (output_fd_ >= 0) close(output_fd_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Collects output until `deadline`, or until the first complete line when `until_first_line`.
    void read_until(Clock::time_point deadline, bool until_first_line) {
        while (!(until_first_line && last_reported())) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return;
            pollfd poll_fd{output_fd_, POLLIN, 0};
            if (poll(&poll_fd, 1, static_cast<int>(left)) <= 0) continue;
            if (!read_some()) return;
        }
    }

    // Returns true when the child died of the signal (not of its own accord).
    bool kill_and_reap() {
        kill(pid_, SIGKILL);
        while (read_some()) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The last value printed on a complete line; a line cut off by the kill does not count.
    std::optional<std::int32_t> last_reported() const {
        const std::size_t end = output_.rfind('\n');
        if (end == std::string::npos) return std::nullopt;
        const std::size_t start = output_.rfind('\n', end - 1);
        return std::stoi(output_.substr(start == std::string::npos ? 0 : start + 1, end));
    }

private:
    bool read_some() {
        char buffer[4096];
        const ssize_t count = read(output_fd_, buffer, sizeof buffer);
        if (count <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    pid_t pid_ = -1;
    int output_fd_ = -1;
    std::string output_;
};

TEST(Durability, WriteThatReturnedSurvivesKillNine) {
    testing::TempDir dir;
    const fs::path path = dir / "save.db";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_us(0, 20000);

    std::int32_t stored = 0;
    float stored_half = 0.0f;
    for (int round = 0; round < k_rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Writer writer(path);
        // Even rounds count from the start, so some kills land while the save is being opened or created;
        // odd rounds count from the first reported write.
        const bool from_first_write = round % 2 == 1;
        if (from_first_write) writer.read_until(Clock::now() + std::chrono::seconds(10), true);
        writer.read_until(Clock::now() + std::chrono::microseconds(delay_us(random)), false);
        ASSERT_TRUE(writer.kill_and_reap()) << "the writer stopped before it was killed";
        const std::optional<std::int32_t> reported = writer.last_reported();
        if (from_first_write) {
            ASSERT_TRUE(reported.has_value()) << "the writer never reported a write";
        }

        testing::RecordingReporter report;
        auto store = open_save(path, report.reporter());
        ASSERT_TRUE(report.lines.empty()) << report.lines.front();
        const std::int32_t counter = store->get_int("Counter");
        // The child may have committed one more value than it lived to print.
        const std::int32_t floor = reported.value_or(stored);
        EXPECT_GE(counter, floor);
        EXPECT_LE(counter, floor + 1);
        // "Half" is written right after "Counter". Once this run wrote one, it belongs to this Counter or the
        // one before; if it did not, this run got at most one Counter in.
        const float half = store->get_float("Half");
        if (half != stored_half) {
            EXPECT_TRUE(half * 2.0f == static_cast<float>(counter) ||
                        half * 2.0f == static_cast<float>(counter - 1))
                << "Half " << half << " next to Counter " << counter;
        } else {
            EXPECT_LE(counter, stored + 1) << "Counter " << counter << " without its Half";
        }
        stored = counter;
        stored_half = half;
    }
    EXPECT_GT(stored, k_rounds) << "too few writes for the kills to mean anything";
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".broken-"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace rw::runtime
