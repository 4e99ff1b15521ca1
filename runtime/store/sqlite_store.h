#pragma once
// The persistent store: one SQLite database file, read through a write-through cache.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/store.h"
#include "runtime/store/memory_store.h"
#include "runtime/store/save_file_error.h"
#include "runtime/store/store_reporter.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rw::runtime {

/// A ramwave save file. Every write is one committed SQLite transaction (WAL journal,
/// synchronous=NORMAL), so a write that has returned survives the process being killed at any instant;
/// it is not guaranteed to survive a power loss. `atomic_group` makes several writes one transaction.
/// Reads come from an in-memory copy and never touch the file. A write that fails (disk full, the file
/// deleted or moved away) is reported once; the value stays readable for the rest of the run, and from
/// then on the store stops writing, so the file keeps every write up to the failure and nothing after it.
/// Nothing here throws into the game after `open`. Not thread-safe: one thread (the game's) uses a store.
///
/// Format: table `ramwave_save(key TEXT PRIMARY KEY, type INTEGER, value INTEGER)` where type 0 holds a
/// 32-bit integer and type 1 the IEEE-754 bit pattern of a 32-bit float (0 to 2^32-1), so floats read
/// back bit for bit (REAL would turn -0.0 into 0 and NaN into NULL). The header carries
/// `application_id` = `k_application_id` and `user_version` = `k_format_version`. Table
/// `ramwave_id(id TEXT, commits INTEGER)` holds one row: the save's random id, drawn when the save is
/// created, and a count of its transactions. Every transaction updates that row, so every transaction in
/// a journal carries the id of the save it was written to: that is how a journal that belongs to another
/// save is told apart (SQLite itself cannot tell). Saves made before the id existed get one on their
/// first open for writing.
class SqliteStore final : public Store {
public:
    static constexpr std::int32_t k_application_id = 0x52575356;  // "RWSV"
    static constexpr std::int32_t k_format_version = 1;

    /// Opens the save at `path` for reading and writing, creating it (and missing parent directories)
    /// when nothing is there. A journal left beside it by a run that was killed is first replayed into a
    /// private copy: one that changes the save's id or damages it is refused (SaveProblem::ForeignJournal).
    /// Never modifies a file that turns out not to be a ramwave save. Throws SaveFileError.
    static std::unique_ptr<SqliteStore> open(const std::filesystem::path& path, StoreReporter report);

    /// Every key of the save at `path`, read without writing anything: neither the save nor its journal
    /// is opened for writing and nothing is created beside them (the save and its journal are read from
    /// a private copy in the temporary folder, so a read-only folder is fine). Nothing when no file is at
    /// the path (a link to nothing included). The checks and errors are those of `open`.
    static std::optional<MemoryStore> read(const std::filesystem::path& path);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::int32_t get_int(std::string_view key, std::int32_t default_value = 0) const override {
        return m_cache.get_int(key, default_value);
    }
    float get_float(std::string_view key, float default_value = 0.0f) const override {
        return m_cache.get_float(key, default_value);
    }
    bool has_key(std::string_view key) const override { return m_cache.has_key(key); }
    std::vector<StoreEntry> entries() const override { return m_cache.entries(); }

    void set_int(std::string_view key, std::int32_t value) override;
    void set_float(std::string_view key, float value) override;
    void erase(std::string_view key) override;
    void erase_all() override;
    void atomic_group(const std::function<void()>& writes) override;

    /// False once a write has failed: later writes are kept in memory only.
    bool persisting() const noexcept { return m_persisting; }
    const std::filesystem::path& path() const noexcept { return m_path; }

private:
    struct Connection;

    SqliteStore(std::filesystem::path path, StoreReporter report, std::unique_ptr<Connection> connection);
    void write(sqlite3_stmt* statement);
    bool begin();
    void commit();
    bool step(sqlite3_stmt* statement);
    bool file_in_place() const;
    void stop_persisting(const std::string& reason);

    std::filesystem::path m_path;
    StoreReporter m_report;
    std::unique_ptr<Connection> m_connection;
    MemoryStore m_cache;
    bool m_persisting = true;
    int m_group_depth = 0;  // atomic groups entered and not yet left; the transaction is open while > 0
    dev_t m_device = 0;     // identity of the file opened, to notice it being deleted or replaced
    ino_t m_inode = 0;
};

}  // namespace rw::runtime
