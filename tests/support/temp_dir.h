#pragma once
// A scratch folder for one test.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace rw::test {

/// A fresh folder under the system temp folder, made with mkdtemp so that no other test or run shares
/// it, and removed with everything in it at the end of the test (permissions a test took away are
/// given back first).
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ramwave-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder like " + pattern);
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code error;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(m_path, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}  // namespace rw::test
