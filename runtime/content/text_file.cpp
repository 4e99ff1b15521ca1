#include "runtime/content/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace rw::runtime {

std::string describe_size(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (std::size_t{1} << 10) && bytes % (std::size_t{1} << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

namespace {

/// What a path that is not a regular file is.
const char* kind_of_special(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a FIFO (a named pipe), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::optional<std::string> read_text_file(const std::filesystem::path& path, std::size_t limit,
                                          std::string& why) {
    // Opening without blocking: a FIFO with no writer would otherwise wait for one for ever. What the
    // path is gets decided on the open file, so it cannot change between the check and the read.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        why = error == ENOENT || error == ENOTDIR ? "does not exist"
                                                  : std::string("cannot be read: ") + std::strerror(error);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        why = kind_of_special(info.st_mode);
        return std::nullopt;
    }
    const std::string too_large = "is larger than " + describe_size(limit);
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        why = too_large;
        return std::nullopt;
    }
    std::string text;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t size = 0;
    while (true) {
        // The file may have grown since fstat: read on to the end, up to one byte past the limit.
        if (size == text.size()) text.resize(std::min(limit + 1, std::max<std::size_t>(4096, size * 2)));
        if (size == text.size()) break;
        const ssize_t got = ::read(fd.get(), text.data() + size, text.size() - size);
        if (got < 0) {
            if (errno == EINTR) continue;
            why = std::string("cannot be read: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    if (size > limit) {
        why = too_large;
        return std::nullopt;
    }
    text.resize(size);
    return text;
}

}  // namespace rw::runtime
