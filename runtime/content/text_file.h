#pragma once
// Reading a content or script file whole: regular files only, never waiting on a FIFO or a device, and
// never more than a size cap, so a hostile path costs neither a hang nor the memory of a huge file.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace rw::runtime {

/// Content files (scenes, templates, resources, assets) are at most this large.
inline constexpr std::size_t k_max_content_file_bytes = std::size_t{16} << 20;

/// The text of the regular file at `path`, of at most `limit` bytes; nothing when it cannot be read, with
/// `why` saying what the path is instead: "does not exist", "is a folder, not a file", "is a FIFO (a named
/// pipe), not a regular file", "is larger than 16 MiB", "cannot be read: Permission denied".
std::optional<std::string> read_text_file(const std::filesystem::path& path, std::size_t limit,
                                          std::string& why);

/// A byte count as limits are written: "16 MiB", "1 MiB", "512 KiB", "100 bytes".
std::string describe_size(std::size_t bytes);

}  // namespace rw::runtime
