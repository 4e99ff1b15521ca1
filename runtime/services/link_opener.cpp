/*
 * Hands web links to an external program: the scheme check comes first, then the program is
 * spawned and waited for, blocking the caller until it exits.
 */
#include "runtime/services/link_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it to the program

namespace rw::runtime {

bool is_web_link(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

bool open_link_with(const std::string& program, const std::string& url) {
    if (!is_web_link(url)) return false;
    // argv needs non-const char pointers, hence these local copies.
    std::string program_arg = program;
    std::string url_arg = url;
    std::vector<char*> argv{program_arg.data(), url_arg.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // A signal can interrupt the wait; retrying on EINTR still reaps the child.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool open_link_with_system(const std::string& url) {
    return open_link_with("xdg-open", url);
}

}  // namespace rw::runtime
