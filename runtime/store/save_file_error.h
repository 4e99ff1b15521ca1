#pragma once
// Why a file could not be opened as a save.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace rw::runtime {

/// What is wrong with the file at a save path. It decides whether the game may move the file aside.
enum class SaveProblem {
    not_a_save,     ///< not SQLite, another program's database, damaged or truncated
    no_permission,  ///< the file exists but may not be read or written
    newer_format,   ///< a ramwave save in a format newer than this build reads; left untouched
    not_a_file,     ///< a directory or another non-regular file sits at the path
    unavailable,    ///< the path cannot be used at all (missing parent, read-only directory, I/O error)
};

/// Thrown by `SqliteStore::open`; `what()` is one line naming the file and what was wrong.
class SaveFileError : public std::runtime_error {
public:
    SaveFileError(SaveProblem problem, std::filesystem::path path, const std::string& message)
        : std::runtime_error(message), problem_(problem), path_(std::move(path)) {}

    SaveProblem problem() const noexcept { return problem_; }
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    SaveProblem problem_;
    std::filesystem::path path_;
};

}  // namespace rw::runtime
