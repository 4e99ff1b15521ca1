/*
 * Picks the data folder from environment variables, asking the account database only when HOME is
 * unusable.
 */
#include "runtime/store/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace rw::runtime {
namespace {

std::string account_home() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no fixed limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // An account without an entry is no error: the call returns 0 and leaves found null.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

}  // namespace

std::optional<std::filesystem::path> data_dir_from(const char* xdg_data_home, const char* home) {
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/')
        return std::filesystem::path(xdg_data_home) / "ramwave";
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share" / "ramwave";
    return std::nullopt;
}

std::optional<std::filesystem::path> default_data_dir() {
    const char* home = std::getenv("HOME");
    std::string fallback_home;
    if (home == nullptr || home[0] != '/') {
        // The string is declared outside this block because home points into it. An empty result
        // fails the leading slash test, like an unset HOME.
        fallback_home = account_home();
        home = fallback_home.c_str();
    }
    return data_dir_from(std::getenv("XDG_DATA_HOME"), home);
}

}  // namespace rw::runtime
