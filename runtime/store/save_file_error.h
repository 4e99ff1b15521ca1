#pragma once
// Why a file could not be opened as a save.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace rw::runtime {

/// What is wrong with the file at a save path. It decides whether the game may move the file aside.
enum class SaveProblem {
    NotASave,        ///< not SQLite, another program's database, damaged or truncated
    ForeignJournal,  ///< the save is fine, but the journal beside it (`-wal`) belongs to another save
                     ///< or does not fit it; moving the journal aside keeps the save as it is
    NoPermission,    ///< the file exists but may not be read or written
    NewerFormat,     ///< a ramwave save in a format newer than this build reads; left untouched
    NotAFile,        ///< a directory or another non-regular file sits at the path
    Unavailable,     ///< the path cannot be used at all (missing parent, read-only folder, I/O error)
    InUse,           ///< another running game has the save open; this run must not play on it
};

/// Thrown by `SqliteStore::open`; `what()` is one line naming the file and what was wrong.
class SaveFileError : public std::runtime_error {
public:
    SaveFileError(SaveProblem problem, std::filesystem::path path, const std::string& message)
        : std::runtime_error(message), m_problem(problem), m_path(std::move(path)) {}

    SaveProblem problem() const noexcept { return m_problem; }
    const std::filesystem::path& path() const noexcept { return m_path; }

private:
    SaveProblem m_problem;
    std::filesystem::path m_path;
};

}  // namespace rw::runtime
