#pragma once
// A helper program run as a child process for kill -9 tests: started with arguments, its output read
// line by line, killed at a chosen moment.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it to the program

namespace rw::test {

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    /// Starts `program` with `arguments`; its standard output comes back through a pipe.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_output_fd = fds[0];
        if (rc != 0) throw std::runtime_error("cannot start " + program);
    }
    ~ChildProcess() {
        if (!m_reaped) kill_and_reap();
        if (m_output_fd >= 0) close(m_output_fd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Collects output until `deadline`, or until the first complete line when `until_first_line`.
    void read_until(Clock::time_point deadline, bool until_first_line) {
        while (!(until_first_line && !lines().empty())) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return;
            pollfd poll_fd{m_output_fd, POLLIN, 0};
            if (poll(&poll_fd, 1, static_cast<int>(left)) <= 0) continue;
            if (!read_some()) return;
        }
    }

    /// Kills the child with SIGKILL and waits for it; true when it died of the signal (not of its own
    /// accord before).
    bool kill_and_reap() {
        kill(m_pid, SIGKILL);
        while (read_some()) {
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    /// Every complete line printed so far; a line cut off by the kill does not count.
    std::vector<std::string> lines() const {
        std::vector<std::string> complete;
        std::size_t start = 0;
        for (std::size_t end; (end = m_output.find('\n', start)) != std::string::npos; start = end + 1)
            complete.push_back(m_output.substr(start, end - start));
        return complete;
    }

private:
    bool read_some() {
        char buffer[4096];
        const ssize_t count = read(m_output_fd, buffer, sizeof buffer);
        if (count <= 0) return false;
        m_output.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    pid_t m_pid = -1;
    int m_output_fd = -1;
    bool m_reaped = false;
    std::string m_output;
};

}  // namespace rw::test
