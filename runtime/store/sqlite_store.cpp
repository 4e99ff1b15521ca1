#include "runtime/store/sqlite_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;

constexpr int k_busy_timeout_ms = 2000;  // rides out a `ramwave save` edit running beside the game
constexpr std::int64_t k_type_int = 0;
constexpr std::int64_t k_type_float = 1;

// The CHECKs make SQLite itself refuse a row this build could not read back.
constexpr const char* k_create_schema =
    "BEGIN IMMEDIATE;"
    "PRAGMA application_id = 1381454678;"  // SqliteStore::k_application_id
    "PRAGMA user_version = 1;"             // SqliteStore::k_format_version
    "CREATE TABLE ramwave_save ("
    "  key TEXT PRIMARY KEY NOT NULL CHECK (typeof(key) = 'text'),"
    "  type INTEGER NOT NULL CHECK (type IN (0, 1)),"
    "  value INTEGER NOT NULL CHECK (typeof(value) = 'integer' AND CASE type"
    "    WHEN 0 THEN value BETWEEN -2147483648 AND 2147483647"
    "    ELSE value BETWEEN 0 AND 4294967295 END)"
    ") WITHOUT ROWID;"
    "COMMIT;";
static_assert(SqliteStore::k_application_id == 1381454678 && SqliteStore::k_format_version == 1,
              "keep k_create_schema in step with the header constants");

std::string describe(const fs::path& path) {
    return "save file " + path.string();
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

// Turns a failed SQLite call into the error that tells the opener what kind of trouble the file is in.
[[noreturn]] void fail(sqlite3* db, int rc, const fs::path& path) {
    const std::string message = sqlite3_errmsg(db);
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
            throw SaveFileError(SaveProblem::NotASave, path, describe(path) + " is not a SQLite database");
        case SQLITE_CORRUPT:
            throw SaveFileError(SaveProblem::NotASave, path,
                                describe(path) + " is damaged (" + message + ")");
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            throw SaveFileError(SaveProblem::NoPermission, path,
                                describe(path) + " cannot be written (" + message + ")");
        default:
            throw SaveFileError(SaveProblem::Unavailable, path,
                                describe(path) + " cannot be used (" + message + ")");
    }
}

Statement prepare(sqlite3* db, const char* sql, const fs::path& path) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK) fail(db, rc, path);
    return statement;
}

void execute(sqlite3* db, const char* sql, const fs::path& path) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, path);
}

std::int64_t query_int(sqlite3* db, const char* sql, const fs::path& path) {
    const Statement statement = prepare(db, sql, path);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) fail(db, rc, path);
    return sqlite3_column_int64(statement.get(), 0);
}

// The file must already have passed the header checks; this reads the pages themselves.
void check_integrity(sqlite3* db, const fs::path& path) {
    const Statement statement = prepare(db, "PRAGMA quick_check(1)", path);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) fail(db, rc, path);
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    if (verdict == nullptr || std::strcmp(verdict, "ok") != 0) {
        throw SaveFileError(
            SaveProblem::NotASave, path,
            describe(path) + " is damaged (" + (verdict ? verdict : "integrity check failed") + ")");
    }
}

void bind_key(sqlite3_stmt* statement, std::string_view key) {
    // A default-constructed string_view has no data pointer, which SQLite would bind as NULL.
    sqlite3_bind_text(statement, 1, key.data() != nullptr ? key.data() : "", static_cast<int>(key.size()),
                      SQLITE_STATIC);
}

}  // namespace

// Members are destroyed in reverse order: the statements are finalized before the database closes.
struct SqliteStore::Connection {
    Database db;
    Statement upsert;
    Statement erase_one;
    Statement erase_every;
};

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& path, StoreReporter report) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    const bool existed = status.type() != fs::file_type::not_found;
    if (!existed) {
        // A journal without its database holds pages of a save that is gone; SQLite would replay them into
        // the new file.
        const fs::path journal = path.string() + "-wal";
        if (fs::is_regular_file(journal, error) && fs::file_size(journal, error) > 0 && !error) {
            throw SaveFileError(
                SaveProblem::NotASave, path,
                describe(path) + " is missing, but its journal " + journal.string() + " was left behind");
        }
        const fs::path parent = path.parent_path();
        if (!parent.empty() && !fs::is_directory(parent, error)) {
            fs::create_directories(parent, error);
            if (error) {
                throw SaveFileError(SaveProblem::Unavailable, path,
                                    describe(path) + " cannot be created: the directory " + parent.string() +
                                        " cannot be made (" + error.message() + ")");
            }
        }
    } else if (status.type() == fs::file_type::directory) {
        throw SaveFileError(SaveProblem::NotAFile, path, describe(path) + " is a directory, not a save file");
    } else if (status.type() != fs::file_type::regular) {
        if (error) {
            throw SaveFileError(SaveProblem::Unavailable, path,
                                describe(path) + " cannot be reached (" + error.message() + ")");
        }
        throw SaveFileError(SaveProblem::NotAFile, path, describe(path) + " is not a regular file");
    }

    sqlite3* raw = nullptr;
    const int open_rc = sqlite3_open_v2(
        path.c_str(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    Database db(raw);
    if (open_rc != SQLITE_OK) {
        const int system_error = db ? sqlite3_system_errno(db.get()) : 0;
        const std::string reason = system_error != 0 ? std::strerror(system_error)
                                                     : (db ? sqlite3_errmsg(db.get()) : "out of memory");
        // Denied on a file that is there is the file's own permission; denied creating one is the
        // directory's.
        const bool denied = existed && (system_error == EACCES || system_error == EPERM);
        throw SaveFileError(denied ? SaveProblem::NoPermission : SaveProblem::Unavailable, path,
                            describe(path) + " cannot be opened (" + reason + ")");
    }
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        throw SaveFileError(SaveProblem::NoPermission, path, describe(path) + " is read-only");
    }
    sqlite3_busy_timeout(db.get(), k_busy_timeout_ms);

    // Identify the file before changing anything in it: setting the journal mode rewrites the header.
    const std::int64_t application_id = query_int(db.get(), "PRAGMA application_id", path);
    const std::int64_t format_version = query_int(db.get(), "PRAGMA user_version", path);
    const std::int64_t schema_objects = query_int(db.get(), "SELECT count(*) FROM sqlite_schema", path);
    // An empty database is what a run killed while creating its save leaves behind: nothing to lose.
    const bool fresh = application_id == 0 && format_version == 0 && schema_objects == 0;
    if (!fresh) {
        if (application_id != k_application_id) {
            throw SaveFileError(
                SaveProblem::NotASave, path,
                describe(path) + " is not a ramwave save (it is another program's SQLite database)");
        }
        if (format_version > k_format_version) {
            throw SaveFileError(SaveProblem::NewerFormat, path,
                                describe(path) + " was written by a newer ramwave (save format " +
                                    std::to_string(format_version) + ", this build reads up to " +
                                    std::to_string(k_format_version) + ")");
        }
        if (format_version < 1) {
            throw SaveFileError(
                SaveProblem::NotASave, path,
                describe(path) + " is damaged (unknown save format " + std::to_string(format_version) + ")");
        }
        check_integrity(db.get(), path);
    }

    // WAL with synchronous=NORMAL: a commit is in the OS's hands when it returns (kill -9 safe) without an
    // fsync per write; the fsync happens at checkpoints.
    execute(db.get(), "PRAGMA journal_mode = WAL", path);
    execute(db.get(), "PRAGMA synchronous = NORMAL", path);
    if (fresh) execute(db.get(), k_create_schema, path);

    auto connection = std::make_unique<Connection>();
    MemoryStore cache;
    {
        const Statement rows = prepare(db.get(), "SELECT key, type, value FROM ramwave_save", path);
        cache.reserve(
            static_cast<std::size_t>(query_int(db.get(), "SELECT count(*) FROM ramwave_save", path)));
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            sqlite3_stmt* row = rows.get();
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
            const std::string_view key(text != nullptr ? text : "",
                                       static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
            const std::int64_t type = sqlite3_column_int64(row, 1);
            const std::int64_t value = sqlite3_column_int64(row, 2);
            const bool well_formed = sqlite3_column_type(row, 0) == SQLITE_TEXT &&
                                     sqlite3_column_type(row, 1) == SQLITE_INTEGER &&
                                     sqlite3_column_type(row, 2) == SQLITE_INTEGER;
            if (well_formed && type == k_type_int && value >= std::numeric_limits<std::int32_t>::min() &&
                value <= std::numeric_limits<std::int32_t>::max()) {
                cache.set_int(key, static_cast<std::int32_t>(value));
            } else if (well_formed && type == k_type_float && value >= 0 &&
                       value <= std::numeric_limits<std::uint32_t>::max()) {
                cache.set_float(key, std::bit_cast<float>(static_cast<std::uint32_t>(value)));
            } else {
                throw SaveFileError(SaveProblem::NotASave, path,
                                    describe(path) + " is damaged (key \"" + std::string(key) +
                                        "\" holds no valid integer or float)");
            }
        }
        if (rc != SQLITE_DONE) fail(db.get(), rc, path);
    }
    connection->upsert =
        prepare(db.get(), "INSERT OR REPLACE INTO ramwave_save (key, type, value) VALUES (?1, ?2, ?3)", path);
    connection->erase_one = prepare(db.get(), "DELETE FROM ramwave_save WHERE key = ?1", path);
    connection->erase_every = prepare(db.get(), "DELETE FROM ramwave_save", path);
    connection->db = std::move(db);

    struct stat identity {};
    if (::stat(path.c_str(), &identity) != 0) {
        throw SaveFileError(
            SaveProblem::Unavailable, path,
            describe(path) + " disappeared while being opened (" + std::strerror(errno) + ")");
    }

    auto store =
        std::unique_ptr<SqliteStore>(new SqliteStore(path, std::move(report), std::move(connection)));
    store->m_cache = std::move(cache);
    store->m_device = identity.st_dev;
    store->m_inode = identity.st_ino;
    return store;
}

SqliteStore::SqliteStore(fs::path path, StoreReporter report, std::unique_ptr<Connection> connection)
    : m_path(std::move(path)), m_report(std::move(report)), m_connection(std::move(connection)) {}

SqliteStore::~SqliteStore() = default;

void SqliteStore::set_int(std::string_view key, std::int32_t value) {
    m_cache.set_int(key, value);
    if (!m_persisting) return;
    sqlite3_stmt* statement = m_connection->upsert.get();
    bind_key(statement, key);
    sqlite3_bind_int64(statement, 2, k_type_int);
    sqlite3_bind_int64(statement, 3, value);
    write(statement);
}

void SqliteStore::set_float(std::string_view key, float value) {
    m_cache.set_float(key, value);
    if (!m_persisting) return;
    sqlite3_stmt* statement = m_connection->upsert.get();
    bind_key(statement, key);
    sqlite3_bind_int64(statement, 2, k_type_float);
    sqlite3_bind_int64(statement, 3, std::bit_cast<std::uint32_t>(value));
    write(statement);
}

void SqliteStore::erase(std::string_view key) {
    m_cache.erase(key);
    if (!m_persisting) return;
    bind_key(m_connection->erase_one.get(), key);
    write(m_connection->erase_one.get());
}

void SqliteStore::erase_all() {
    m_cache.erase_all();
    if (!m_persisting) return;
    write(m_connection->erase_every.get());
}

bool SqliteStore::file_in_place() const {
    struct stat now {};
    return ::stat(m_path.c_str(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode;
}

// One statement in autocommit mode is one committed transaction.
void SqliteStore::write(sqlite3_stmt* statement) {
    sqlite3* db = m_connection->db.get();
    // In WAL mode SQLite does not notice that its file was deleted or renamed: commits would land in a
    // journal that belongs to no file, or to the next file put at the path.
    if (!file_in_place()) {
        // Bring the moved file up to date with every write so far and empty the journal at the old name.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_clear_bindings(statement);
        stop_persisting("it was moved or deleted");
        return;
    }
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(statement);
        return;
    }
    const std::string reason = sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED
                                   ? "it was moved or deleted"
                                   : sqlite3_errmsg(db);
    sqlite3_reset(statement);
    stop_persisting(reason);
}

// Stopping at the first failure keeps the file a consistent record of every write up to it.
void SqliteStore::stop_persisting(const std::string& reason) {
    m_persisting = false;
    if (m_report)
        m_report("cannot write " + describe(m_path) + " (" + reason +
                 "); progress from now on will not be kept");
}

}  // namespace rw::runtime
