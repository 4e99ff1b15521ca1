#pragma once
// Content error texts as a test expects them in its own content folder.

#include <filesystem>
#include <string>

namespace rw::test {

/// `text` with each "content/" replaced by `root` and a slash: messages name the folder a world was given,
/// so a table of expected texts can be written for "content/" once.
inline std::string in_folder(const std::filesystem::path& root, std::string text) {
    const std::string folder = root.string() + "/";
    for (std::size_t at = text.find("content/"); at != std::string::npos;
         at = text.find("content/", at + folder.size()))
        text.replace(at, 8, folder);
    return text;
}

}  // namespace rw::test
