#pragma once
// Runs part of a test where file permissions apply, also when the tests run as root (as in CI), which
// permissions do not stop.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>

namespace rw::test {

/// Runs `body` as a user that file permissions stop: directly for a normal user; as root, in a forked
/// child that has become `nobody` (uid and gid 65534, no supplementary groups), whose failures fail the
/// test. `body` makes every file it needs itself (its TempDir included), so that they are nobody's.
/// Skips the test when root cannot give up its rights (a user namespace that maps no uid 65534).
inline void run_unprivileged(const std::function<void()>& body) {
    if (geteuid() != 0) {
        body();
        return;
    }
    constexpr uid_t k_nobody = 65534;
    constexpr int k_cannot_drop = 77;
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(k_nobody, k_nobody, k_nobody) != 0 ||
            setresuid(k_nobody, k_nobody, k_nobody) != 0) {
            _exit(k_cannot_drop);
        }
        try {
            body();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "exception as nobody: " << error.what();
        }
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == k_cannot_drop)
        GTEST_SKIP() << "root cannot become nobody here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as nobody failed (its failures are printed above)";
}

}  // namespace rw::test
