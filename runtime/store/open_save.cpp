#include "runtime/store/open_save.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "runtime/store/data_dir.h"
#include "runtime/store/memory_store.h"
#include "runtime/store/sqlite_store.h"

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_not_kept = "progress of this run will not be kept";
// Files SQLite keeps beside a database; they belong to it and move with it.
constexpr const char* k_side_files[] = {"-wal", "-shm", "-journal"};

bool taken(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string utc_timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

fs::path free_broken_name(const fs::path& path) {
    const std::string base = path.string() + ".broken-" + utc_timestamp();
    auto free = [](const std::string& name) {
        if (taken(name)) return false;
        for (const char* side : k_side_files) {
            if (taken(name + side)) return false;
        }
        return true;
    };
    std::string name = base;
    for (int n = 2; !free(name); ++n) name = base + "-" + std::to_string(n);
    return name;
}

// The new name of the moved file, or why it could not be moved. The file itself may be missing when only
// its journal was left behind; then the journal's new name is the answer. With `journal_only` the save
// stays where it is and only the files beside it move.
std::variant<fs::path, std::string> move_aside(const fs::path& path, bool journal_only) {
    const fs::path broken = free_broken_name(path);
    const bool whole = !journal_only && taken(path);
    std::error_code error;
    if (whole) fs::rename(path, broken, error);
    if (error) return error.message();
    for (const char* side : k_side_files) {
        const fs::path from = path.string() + side;
        if (taken(from)) fs::rename(from, broken.string() + side, error);
        if (error && !whole) return error.message();
    }
    return whole ? broken : fs::path(broken.string() + "-wal");
}

std::unique_ptr<Store> in_memory(const StoreReporter& report, const std::string& line) {
    if (report) report(line);
    return std::make_unique<MemoryStore>();
}

// The values of a save that cannot be written, in memory, with the notice that says so; nothing when the
// save is readable but no save (the caller's own rules apply then). Throws when it cannot be read.
std::unique_ptr<Store> read_only(const fs::path& path, const StoreReporter& report, const std::string& told) {
    std::optional<MemoryStore> values;
    try {
        values = SqliteStore::read(path);
    } catch (const SaveFileError& problem) {
        if (problem.problem() != SaveProblem::NoPermission) return nullptr;
        throw SaveFileError(SaveProblem::NoPermission, path,
                            std::string(problem.what()) + "; the save is left as it is");
    }
    if (!values) return nullptr;
    if (report)
        report((told.empty() ? std::string() : told + "; ") + "progress will not be kept: " + path.string() +
               " is read-only");
    return std::make_unique<MemoryStore>(std::move(*values));
}

// A journal that does not belong to the save is moved away from it and the save opened again; that
// save may still turn out broken, so a few rounds are allowed, all told in one line.
std::unique_ptr<Store> open_or_recover(const fs::path& path, const StoreReporter& report) {
    std::string told;
    bool started_afresh = false;
    for (int round = 0;; ++round) {
        try {
            auto store = SqliteStore::open(path, report);
            if (!told.empty() && report)
                report(told +
                       (started_afresh ? " and started from defaults" : " and kept the save as it was"));
            return store;
        } catch (const SaveFileError& problem) {
            const std::string what =
                told.empty() ? std::string(problem.what()) : told + ", but " + problem.what();
            const SaveProblem kind = problem.problem();
            if (kind == SaveProblem::InUse) throw;
            // A save this user may read but not write (read-only, another user's, in a read-only folder)
            // is played from what it holds, and never moved: it is not damaged. One that cannot be read
            // at all ends the run, since starting from nothing would look like lost progress.
            if ((kind == SaveProblem::NoPermission || kind == SaveProblem::Unavailable) && taken(path) &&
                fs::is_regular_file(path)) {
                if (auto kept = read_only(path, report, told)) return kept;
            }
            const bool movable = kind == SaveProblem::NotASave || kind == SaveProblem::ForeignJournal;
            if (!movable || round == 2) return in_memory(report, what + "; " + k_not_kept);
            const bool journal_only = kind == SaveProblem::ForeignJournal;
            const auto moved = move_aside(path, journal_only);
            if (const auto* reason = std::get_if<std::string>(&moved)) {
                return in_memory(report,
                                 what + "; it cannot be moved aside (" + *reason + "), so " + k_not_kept);
            }
            started_afresh = started_afresh || !journal_only;
            told = what + (journal_only ? "; moved the journal to " : "; moved it to ") +
                   std::get<fs::path>(moved).string();
        }
    }
}

}  // namespace

std::optional<fs::path> default_save_path() {
    const std::optional<fs::path> dir = default_data_dir();
    if (!dir) return std::nullopt;
    return *dir / "save.db";
}

std::unique_ptr<Store> open_save(const fs::path& path, const StoreReporter& report) {
    fs::path target = path;
    try {
        if (target.empty()) {
            const std::optional<fs::path> fallback = default_save_path();
            if (!fallback)
                return in_memory(report,
                                 std::string("no home directory found for the save file; ") + k_not_kept);
            target = *fallback;
        }
        return open_or_recover(target, report);
    } catch (const SaveFileError&) {
        throw;
    } catch (const std::exception& failure) {
        return in_memory(
            report, "cannot open save file " + target.string() + " (" + failure.what() + "); " + k_not_kept);
    }
}

}  // namespace rw::runtime
