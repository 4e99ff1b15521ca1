#include "runtime/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/assert.h"
#include "runtime/core/message_text.h"

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;

constexpr int k_busy_timeout_ms = 2000;  // rides out a `ramwave save` edit running beside the game
constexpr std::int64_t k_type_int = 0;
constexpr std::int64_t k_type_float = 1;

// The CHECKs make SQLite itself refuse a row this build could not read back.
constexpr const char* k_header =
    "PRAGMA application_id = 1381454678;"  // SqliteStore::k_application_id
    "PRAGMA user_version = 1;";            // SqliteStore::k_format_version
static_assert(SqliteStore::k_application_id == 1381454678 && SqliteStore::k_format_version == 1,
              "keep k_header in step with the header constants");
// The tables, each statement as SQLite keeps it in sqlite_schema (every save ever written has this text).
constexpr const char* k_save_table =
    "CREATE TABLE ramwave_save ("
    "  key TEXT PRIMARY KEY NOT NULL CHECK (typeof(key) = 'text'),"
    "  type INTEGER NOT NULL CHECK (type IN (0, 1)),"
    "  value INTEGER NOT NULL CHECK (typeof(value) = 'integer' AND CASE type"
    "    WHEN 0 THEN value BETWEEN -2147483648 AND 2147483647"
    "    ELSE value BETWEEN 0 AND 4294967295 END)"
    ") WITHOUT ROWID";
constexpr std::string_view k_save_columns = "key (primary key), type, value";
// One row, drawn when the save is created; every transaction counts itself in it (see the class comment).
constexpr const char* k_id_table = "CREATE TABLE ramwave_id (id TEXT NOT NULL, commits INTEGER NOT NULL)";
constexpr const char* k_draw_id = "INSERT INTO ramwave_id VALUES (lower(hex(randomblob(16))), 0)";
constexpr std::string_view k_id_columns = "id, commits";

std::string describe(const fs::path& path) {
    return "save file " + path.string();
}

// `what` may quote the file (a key): shown printable, so that the message stays one line.
SaveFileError damaged(const fs::path& path, const std::string& what) {
    return SaveFileError(SaveProblem::NotASave, path,
                         describe(path) + " is damaged (" + printable(what) + ")");
}

fs::path journal_of(const fs::path& path) {
    return path.string() + "-wal";
}

// A journal worth replaying: SQLite leaves an empty one behind after a clean checkpoint.
bool has_journal(const fs::path& path) {
    std::error_code error;
    const fs::path journal = journal_of(path);
    return fs::is_regular_file(journal, error) && fs::file_size(journal, error) > 0 && !error;
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

// Fixed SQL on an open save, with failures turned into the error that tells the opener what kind of
// trouble the file is in. While the file is being read to see whether it is a save (`reading`), an SQL
// error means its schema or format is not one this build wrote: damage. Later it is the path's trouble.
struct Sql {
    sqlite3* db;
    const fs::path& path;
    bool reading;

    [[noreturn]] void fail(int rc) const {
        const std::string message = sqlite3_errmsg(db);
        const int primary = rc & 0xff;
        if (primary == SQLITE_NOTADB)
            throw SaveFileError(SaveProblem::NotASave, path, describe(path) + " is not a SQLite database");
        if (primary == SQLITE_CORRUPT || (reading && primary == SQLITE_ERROR)) throw damaged(path, message);
        if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH) {
            throw SaveFileError(SaveProblem::NoPermission, path,
                                describe(path) + " cannot be written (" + message + ")");
        }
        throw SaveFileError(SaveProblem::Unavailable, path,
                            describe(path) + " cannot be used (" + message + ")");
    }

    Statement prepare(const char* text) const {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        Statement statement(raw);
        if (rc != SQLITE_OK) fail(rc);
        return statement;
    }

    void execute(const char* text) const {
        const int rc = sqlite3_exec(db, text, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(rc);
    }

    std::int64_t query_int(const char* text) const {
        const Statement statement = prepare(text);
        const int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW) fail(rc);
        return sqlite3_column_int64(statement.get(), 0);
    }

    // The first column of the first row as text; nothing when there is no row or it is not text.
    std::optional<std::string> query_text(const char* text) const {
        const Statement statement = prepare(text);
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) fail(rc);
        if (sqlite3_column_type(statement.get(), 0) != SQLITE_TEXT) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0)));
    }
};

// What the file's first page says, checked before SQLite or a copy touches it: a file that is not
// SQLite or belongs to another program is refused without copying it (it could be anything, of any size),
// and a header that forbids writing (a write version above 2) is damage, which SQLite would only report
// as "attempt to write a readonly database" at the first write.
void check_header(const fs::path& file, const fs::path& path) {
    std::array<unsigned char, 72> header{};
    std::ifstream in(file, std::ios::binary);
    // Short or unreadable: SQLite says what is wrong.
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return;
    if (std::memcmp(header.data(), "SQLite format 3", 16) != 0)
        throw SaveFileError(SaveProblem::NotASave, path, describe(path) + " is not a SQLite database");
    const int write_version = header[18];
    const int read_version = header[19];
    const auto known = [](int version) { return version == 1 || version == 2; };
    if (!known(write_version) || !known(read_version)) {
        throw damaged(path, "its header gives file format " + std::to_string(write_version) +
                                " for writing and " + std::to_string(read_version) +
                                " for reading; SQLite files have 1 or 2");
    }
    // Zero in a database that is new, or whose header is still in its journal.
    const std::uint32_t application_id = std::uint32_t{header[68]} << 24 | std::uint32_t{header[69]} << 16 |
                                         std::uint32_t{header[70]} << 8 | std::uint32_t{header[71]};
    if (application_id != 0 && application_id != static_cast<std::uint32_t>(SqliteStore::k_application_id)) {
        throw SaveFileError(
            SaveProblem::NotASave, path,
            describe(path) + " is not a ramwave save (it is another program's SQLite database)");
    }
}

// Opens `file` for reading and writing; errors name `path`, the save it stands for.
Database open_database(const fs::path& file, const fs::path& path, bool existed) {
    if (existed && file == path) check_header(file, path);
    sqlite3* raw = nullptr;
    const int open_rc = sqlite3_open_v2(
        file.c_str(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    Database db(raw);
    if (open_rc != SQLITE_OK) {
        const int system_error = db ? sqlite3_system_errno(db.get()) : 0;
        const std::string reason = system_error != 0 ? std::strerror(system_error)
                                                     : (db ? sqlite3_errmsg(db.get()) : "out of memory");
        // Denied on a file that is there is the file's own permission; denied creating one is the
        // folder's.
        const bool denied = existed && (system_error == EACCES || system_error == EPERM);
        throw SaveFileError(denied ? SaveProblem::NoPermission : SaveProblem::Unavailable, path,
                            describe(path) + " cannot be opened (" + reason + ")");
    }
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        throw SaveFileError(SaveProblem::NoPermission, path, describe(path) + " is read-only");
    }
    sqlite3_busy_timeout(db.get(), k_busy_timeout_ms);
    return db;
}

// The file must already have passed the header checks; this reads the pages themselves.
void check_integrity(const Sql& sql) {
    std::optional<std::string> verdict = sql.query_text("PRAGMA quick_check(1)");
    if (verdict == "ok") return;
    if (!verdict) throw damaged(sql.path, "integrity check failed");
    // SQLite heads a finding in the page structure with a line of its own; the message is one line.
    constexpr std::string_view k_heading = "*** in database main ***\n";
    if (verdict->starts_with(k_heading)) verdict->erase(0, k_heading.size());
    for (std::size_t at; (at = verdict->find('\n')) != std::string::npos;) verdict->replace(at, 1, "; ");
    throw damaged(sql.path, *verdict);
}

// Reads and writes name the columns: a table renamed, dropped or rebuilt differently is damage.
void check_columns(const Sql& sql, const std::string& table, std::string_view expected) {
    const std::string query =
        "SELECT group_concat(name || CASE pk WHEN 0 THEN '' ELSE ' (primary key)' END, ', ') "
        "FROM pragma_table_xinfo('" +
        table + "')";
    const std::optional<std::string> columns = sql.query_text(query.c_str());
    if (!columns) throw damaged(sql.path, "it has no table " + table);
    if (*columns != expected) {
        throw damaged(sql.path, "its table " + table + " has the columns " + *columns + "; expected " +
                                    std::string(expected));
    }
}

// A constraint, index or trigger altered or added by hand can refuse writes to a save that reads well, and
// every run on it would lose its progress: the schema must be exactly the one ramwave makes (SQLite's own
// sqlite_ objects aside).
void check_schema(const Sql& sql) {
    const Statement objects =
        sql.prepare("SELECT type, name, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
        const auto column = [&](int i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(objects.get(), i));
            return std::string(text != nullptr ? text : "",
                               static_cast<std::size_t>(sqlite3_column_bytes(objects.get(), i)));
        };
        const std::string type = column(0);
        const std::string name = column(1);
        const char* expected = name == "ramwave_save" ? k_save_table
                               : name == "ramwave_id" ? k_id_table
                                                      : nullptr;
        if (type != "table" || expected == nullptr)
            throw damaged(sql.path, "it holds the " + type + " " + name + ", which ramwave does not make");
        if (column(2) != expected)
            throw damaged(sql.path, "its table " + name + " is not the one ramwave makes");
    }
    if (rc != SQLITE_DONE) sql.fail(rc);
}

// What an open database holds, once it has passed every check.
struct Inspection {
    bool fresh = false;             // an empty database: a new save
    std::optional<std::string> id;  // none in a fresh save or one made before saves had ids
    std::int64_t commits = 0;       // the save's transaction count (0 without an id)
    std::int64_t id_page = 0;       // the page that holds the id row (0 without an id)
    MemoryStore values;
};

Inspection inspect(sqlite3* db, const fs::path& path) {
    const Sql sql{db, path, true};
    Inspection found;
    // Identify the file before changing anything in it: setting the journal mode rewrites the header.
    const std::int64_t application_id = sql.query_int("PRAGMA application_id");
    const std::int64_t format_version = sql.query_int("PRAGMA user_version");
    const std::int64_t schema_objects = sql.query_int("SELECT count(*) FROM sqlite_schema");
    // An empty database is what a run killed while creating its save leaves behind: nothing to lose. It
    // must be sound all the same, or the progress written into it would be lost at the next start.
    found.fresh = application_id == 0 && format_version == 0 && schema_objects == 0;
    if (found.fresh) {
        check_integrity(sql);
        return found;
    }
    if (application_id != SqliteStore::k_application_id) {
        throw SaveFileError(
            SaveProblem::NotASave, path,
            describe(path) + " is not a ramwave save (it is another program's SQLite database)");
    }
    if (format_version > SqliteStore::k_format_version) {
        throw SaveFileError(SaveProblem::NewerFormat, path,
                            describe(path) + " was written by a newer ramwave (save format " +
                                std::to_string(format_version) + ", this build reads up to " +
                                std::to_string(SqliteStore::k_format_version) + ")");
    }
    if (format_version < 1) throw damaged(path, "unknown save format " + std::to_string(format_version));
    check_integrity(sql);
    check_columns(sql, "ramwave_save", k_save_columns);

    if (sql.query_int("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'ramwave_id'") >
        0) {
        check_columns(sql, "ramwave_id", k_id_columns);
        if (sql.query_int("SELECT count(*) FROM ramwave_id") != 1 ||
            !(found.id = sql.query_text("SELECT id FROM ramwave_id"))) {
            throw damaged(path, "its table ramwave_id does not hold exactly one id");
        }
        found.commits = sql.query_int("SELECT commits FROM ramwave_id");
        found.id_page = sql.query_int("SELECT rootpage FROM sqlite_schema WHERE name = 'ramwave_id'");
    }

    const Statement rows = sql.prepare("SELECT key, type, value FROM ramwave_save");
    found.values.reserve(static_cast<std::size_t>(sql.query_int("SELECT count(*) FROM ramwave_save")));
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
            found.values.set_int(key, static_cast<std::int32_t>(value));
        } else if (well_formed && type == k_type_float && value >= 0 &&
                   value <= std::numeric_limits<std::uint32_t>::max()) {
            found.values.set_float(key, std::bit_cast<float>(static_cast<std::uint32_t>(value)));
        } else {
            throw damaged(path, "key \"" + std::string(key) + "\" holds no valid integer or float");
        }
    }
    if (rc != SQLITE_DONE) sql.fail(rc);
    check_schema(sql);
    return found;
}

// A private folder in the temporary folder for copies of a save, removed with them.
class Scratch {
public:
    explicit Scratch(const fs::path& path) : m_path(path) {
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "ramwave-save-XXXXXX").string();
        if (!error && mkdtemp(pattern.data()) == nullptr)
            error = std::error_code(errno, std::generic_category());
        if (error) {
            throw SaveFileError(SaveProblem::Unavailable, path,
                                describe(path) +
                                    " cannot be checked: no private folder can be made in the "
                                    "temporary folder (" +
                                    error.message() + ")");
        }
        m_dir = pattern;
    }
    ~Scratch() {
        std::error_code error;
        fs::remove_all(m_dir, error);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Copies `from` (the save or its journal) to `name` in the folder, writable whatever `from` was. With
    // `missing`, a `from` that is not there is no error: `*missing` says so instead.
    fs::path copy(const fs::path& from, const char* name, bool* missing = nullptr) const {
        fs::path to = m_dir / name;
        std::error_code error;
        fs::copy_file(from, to, error);
        if (missing != nullptr) *missing = error == std::errc::no_such_file_or_directory;
        if (missing != nullptr && *missing) return to;
        if (!error) fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, error);
        if (error) {
            const bool denied =
                error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
            const std::string what =
                from == m_path ? describe(m_path) : describe(m_path) + ": its journal " + from.string();
            throw SaveFileError(denied ? SaveProblem::NoPermission : SaveProblem::Unavailable, m_path,
                                what + " cannot be read (" + error.message() + ")");
        }
        return to;
    }

private:
    fs::path m_path;
    fs::path m_dir;
};

// What a copy of the database file alone holds, when it is a sound save with an id; any trouble reading
// it means nothing (a run killed in the middle of a checkpoint can leave the file alone unreadable until
// its journal is replayed).
std::optional<Inspection> inspect_file_alone(const fs::path& copy, const fs::path& path) {
    try {
        const Database db = open_database(copy, path, true);
        Inspection found = inspect(db.get(), path);
        if (found.id) return found;
    } catch (const SaveFileError&) {
    }
    return std::nullopt;
}

std::uint32_t big_endian_32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           std::uint32_t{bytes[3]};
}

// Whether every transaction that SQLite would replay from the journal at `journal` wrote the page
// `id_page`. The journal's format is SQLite's documented WAL format: a 32-byte header, then frames of a
// 24-byte header and a page; a frame counts while its salts match the header's and the running checksum
// holds, and a transaction is the frames up to one whose header gives the database size (a commit).
bool every_transaction_writes(const fs::path& journal, std::int64_t id_page) {
    std::ifstream in(journal, std::ios::binary);
    std::array<unsigned char, 32> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return true;  // SQLite ignores it
    const std::uint32_t magic = big_endian_32(header.data());
    if (magic != 0x377f0682 && magic != 0x377f0683) return true;
    const bool big_endian_sums = (magic & 1) != 0;
    const std::uint32_t page_size = big_endian_32(header.data() + 8);
    if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return true;

    std::uint32_t sum0 = 0;
    std::uint32_t sum1 = 0;
    const auto add = [&](const unsigned char* bytes, std::size_t size) {
        for (std::size_t at = 0; at + 8 <= size; at += 8) {
            std::uint32_t a = big_endian_32(bytes + at);
            std::uint32_t b = big_endian_32(bytes + at + 4);
            if (!big_endian_sums) {
                a = __builtin_bswap32(a);
                b = __builtin_bswap32(b);
            }
            sum0 += a + sum1;
            sum1 += b + sum0;
        }
    };
    add(header.data(), 24);
    if (sum0 != big_endian_32(header.data() + 24) || sum1 != big_endian_32(header.data() + 28)) return true;

    std::vector<unsigned char> frame(24 + page_size);
    bool wrote_id = false;
    while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
        if (std::memcmp(frame.data() + 8, header.data() + 16, 8) != 0) break;  // another generation's
        add(frame.data(), 8);
        add(frame.data() + 24, page_size);
        if (sum0 != big_endian_32(frame.data() + 16) || sum1 != big_endian_32(frame.data() + 20)) break;
        wrote_id = wrote_id || big_endian_32(frame.data()) == static_cast<std::uint32_t>(id_page);
        if (big_endian_32(frame.data() + 4) != 0) {  // a commit
            if (!wrote_id) return false;
            wrote_id = false;
        }
    }
    return true;
}

// The journal was there when looked for and gone when copied: a writer's checkpoint took it in between.
struct JournalVanished {};

// One look at the save and its journal through private copies (see `inspect_copy`).
Inspection inspect_copy_once(const fs::path& path) {
    check_header(path, path);
    const Scratch scratch(path);
    const bool journal = has_journal(path);
    const std::optional<Inspection> own =
        journal ? inspect_file_alone(scratch.copy(path, "alone.db"), path) : std::nullopt;
    const fs::path copy = scratch.copy(path, "save.db");
    fs::path copied_journal;
    if (journal) {
        bool missing = false;
        copied_journal = scratch.copy(journal_of(path), "save.db-wal", &missing);
        if (missing) throw JournalVanished{};
    }
    const Database db = open_database(copy, path, true);
    if (!journal) return inspect(db.get(), path);

    const std::string refused = describe(path) + ": its journal " + journal_of(path).string();
    std::optional<Inspection> replayed;
    try {
        replayed = inspect(db.get(), path);
    } catch (const SaveFileError& problem) {
        if (!own || problem.problem() != SaveProblem::NotASave) throw;
        throw SaveFileError(SaveProblem::ForeignJournal, path,
                            refused + " does not fit it (replayed onto it: " + problem.what() + ")");
    }
    if (own && replayed->id != own->id)
        throw SaveFileError(SaveProblem::ForeignJournal, path, refused + " belongs to another save");
    // Each of the save's own transactions counts itself in the id row: a transaction that did not was
    // written by another program, and its changes are not the game's progress. (A journal of a save from
    // before ids existed has no id page to look for.)
    if (replayed->id && !every_transaction_writes(copied_journal, replayed->id_page)) {
        throw SaveFileError(SaveProblem::ForeignJournal, path,
                            refused +
                                " was not written by ramwave (a transaction in it changes the save "
                                "without counting itself)");
    }
    // A journal that leaves no save at all holds no transaction of ours (the first one makes the tables
    // and the id): whatever it committed is another program's. (Page 0 is in no transaction.)
    if (replayed->fresh && !every_transaction_writes(copied_journal, 0)) {
        throw SaveFileError(SaveProblem::ForeignJournal, path,
                            refused + " was not written by ramwave (it leaves no save)");
    }
    return std::move(*replayed);
}

// The save at `path` with its journal replayed, read from private copies, so that nothing at the path
// is written or created. SQLite cannot tell whose journal it replays: when the database file alone is a
// sound save, the replayed copy must be a sound save with the same id, and every transaction in the
// journal must have counted itself in the id row, or the journal is refused. A journal that a running
// game's checkpoint takes away while it is being copied was no journal: the save is looked at again.
Inspection inspect_copy(const fs::path& path) {
    // A few rounds: a game that writes seldom takes its journal away at most once in a while.
    constexpr int k_rounds = 4;
    for (int round = 1;; ++round) {
        try {
            return inspect_copy_once(path);
        } catch (const JournalVanished&) {
            if (round == k_rounds) {
                throw SaveFileError(SaveProblem::Unavailable, path,
                                    describe(path) + ": its journal " + journal_of(path).string() +
                                        " kept vanishing while it was read (another program is writing "
                                        "the save)");
            }
        }
    }
}

// A directory, a device or a FIFO at the path is no save, and is never opened (a FIFO would block).
void require_regular_file(const fs::file_status& status, const std::error_code& error, const fs::path& path) {
    if (status.type() == fs::file_type::regular) return;
    if (status.type() == fs::file_type::directory)
        throw SaveFileError(SaveProblem::NotAFile, path, describe(path) + " is a directory, not a save file");
    if (error) {
        throw SaveFileError(SaveProblem::Unavailable, path,
                            describe(path) + " cannot be reached (" + error.message() + ")");
    }
    throw SaveFileError(SaveProblem::NotAFile, path, describe(path) + " is not a regular file");
}

// WAL mode keeps its journal beside the save: without the right to write the folder the save cannot be
// used, and SQLite would only say "unable to open database file" or "No such file or directory".
void check_folder_writable(const fs::path& path, bool existed) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
    const int error = errno;
    const std::string why = error == EACCES || error == EPERM || error == EROFS
                                ? " is read-only"
                                : std::string(" cannot be written (") + std::strerror(error) + ")";
    throw SaveFileError(
        SaveProblem::Unavailable, path,
        describe(path) + (existed ? " cannot be written: its folder " : " cannot be created: the folder ") +
            folder.string() + why);
}

void bind_key(sqlite3_stmt* statement, std::string_view key) {
    // A default-constructed string_view has no data pointer, which SQLite would bind as NULL.
    sqlite3_bind_text(statement, 1, key.data() != nullptr ? key.data() : "", static_cast<int>(key.size()),
                      SQLITE_STATIC);
}

// The process that holds a lock on the file with device `device` and inode `inode`, from the kernel's
// list of locks; 0 when it cannot be told.
long lock_holder(dev_t device, ino_t inode) {
    std::ifstream locks("/proc/locks");
    const std::string wanted = [&] {
        char text[64];
        std::snprintf(text, sizeof text, "%02x:%02x:%lu", major(device), minor(device),
                      static_cast<unsigned long>(inode));
        return std::string(text);
    }();
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 4242 fd:01:123456 0 EOF"
        std::istringstream words(line);
        std::string number, kind, mode, access, pid, file;
        if (words >> number >> kind >> mode >> access >> pid >> file && kind == "FLOCK" && file == wanted)
            return std::strtol(pid.c_str(), nullptr, 10);
    }
    return 0;
}

// An advisory lock on the save for as long as a game has it open, so that two games never mix their
// progress in one file. SQLite's own locks are of another kind (fcntl) and do not see it; the lock's
// descriptor is closed only after SQLite's, so that closing it cannot drop SQLite's locks.
class SaveLock {
public:
    SaveLock() = default;
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    ~SaveLock() {
        if (m_fd >= 0) ::close(m_fd);
    }

    void take(const fs::path& path) {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        // A file that cannot be opened or locked here is reported by the opening itself.
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
        struct stat identity {};
        const long holder = ::fstat(m_fd, &identity) == 0 ? lock_holder(identity.st_dev, identity.st_ino) : 0;
        throw SaveFileError(SaveProblem::InUse, path,
                            describe(path) + " is in use by another ramwave" +
                                (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                                "; quit it first (ramwave save list and get still read it)");
    }

private:
    int m_fd = -1;
};

}  // namespace

// Members are destroyed in reverse order: the statements are finalized before the database closes, and
// the lock is given up after that.
struct SqliteStore::Connection {
    SaveLock lock;
    Database db;
    Statement begin;
    Statement count_commit;
    Statement commit;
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
        if (has_journal(path)) {
            throw SaveFileError(SaveProblem::NotASave, path,
                                describe(path) + " is missing, but its journal " + journal_of(path).string() +
                                    " was left behind");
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
    } else {
        require_regular_file(status, error, path);
    }
    check_folder_writable(path, existed);
    auto connection = std::make_unique<Connection>();
    if (existed) connection->lock.take(path);
    // Opening the save itself would replay its journal into it: check the journal on copies first.
    if (existed && has_journal(path)) inspect_copy(path);

    Database db = open_database(path, path, existed);
    if (!existed) connection->lock.take(path);
    Inspection found = inspect(db.get(), path);

    const Sql sql{db.get(), path, false};
    // WAL with synchronous=NORMAL: a commit is in the OS's hands when it returns (kill -9 safe) without an
    // fsync per write; the fsync happens at checkpoints.
    sql.execute("PRAGMA journal_mode = WAL");
    sql.execute("PRAGMA synchronous = NORMAL");
    // A journal replayed at this open is taken into the file now, so that this run's transactions start a
    // journal of their own: one that a save from before ids carried is never mixed with them.
    if (existed) sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (found.fresh || !found.id) {
        sql.execute("BEGIN IMMEDIATE");
        if (found.fresh) {
            sql.execute(k_header);
            sql.execute(k_save_table);
        }
        sql.execute(k_id_table);
        sql.execute(k_draw_id);
        sql.execute("COMMIT");
    }

    connection->begin = sql.prepare("BEGIN IMMEDIATE");
    connection->count_commit = sql.prepare("UPDATE ramwave_id SET commits = commits + 1");
    connection->commit = sql.prepare("COMMIT");
    connection->upsert =
        sql.prepare("INSERT OR REPLACE INTO ramwave_save (key, type, value) VALUES (?1, ?2, ?3)");
    connection->erase_one = sql.prepare("DELETE FROM ramwave_save WHERE key = ?1");
    connection->erase_every = sql.prepare("DELETE FROM ramwave_save");
    connection->db = std::move(db);

    struct stat identity {};
    if (::stat(path.c_str(), &identity) != 0) {
        throw SaveFileError(
            SaveProblem::Unavailable, path,
            describe(path) + " disappeared while being opened (" + std::strerror(errno) + ")");
    }

    auto store =
        std::unique_ptr<SqliteStore>(new SqliteStore(path, std::move(report), std::move(connection)));
    store->m_cache = std::move(found.values);
    store->m_device = identity.st_dev;
    store->m_inode = identity.st_ino;
    return store;
}

std::optional<MemoryStore> SqliteStore::read(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    require_regular_file(status, error, path);
    return std::move(inspect_copy(path).values);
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

void SqliteStore::atomic_group(const std::function<void()>& writes) {
    if (m_group_depth == 0 && m_persisting) begin();
    ++m_group_depth;
    // Leaving by an exception commits too: what the group wrote so far is in memory, and the file follows
    // what the game sees.
    const auto leave = [this] {
        RW_ASSERT(m_group_depth > 0, "an atomic group left more often than entered");
        if (--m_group_depth == 0 && m_persisting) commit();
    };
    try {
        writes();
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

bool SqliteStore::file_in_place() const {
    struct stat now {};
    return ::stat(m_path.c_str(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode;
}

// One write: a transaction of its own, or a part of the atomic group that is open.
void SqliteStore::write(sqlite3_stmt* statement) {
    const bool alone = m_group_depth == 0;
    if (alone && !begin()) return;
    if (step(statement) && alone) commit();
}

bool SqliteStore::begin() {
    // In WAL mode SQLite does not notice that its file was deleted or renamed: commits would land in a
    // journal that belongs to no file, or to the next file put at the path.
    if (!file_in_place()) {
        // Bring the moved file up to date with every write so far and empty the journal at the old name.
        sqlite3_wal_checkpoint_v2(m_connection->db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                  nullptr);
        stop_persisting("it was moved or deleted");
        return false;
    }
    return step(m_connection->begin.get());
}

// Every transaction updates the id row, so that each one in the journal carries the save's id.
void SqliteStore::commit() {
    if (step(m_connection->count_commit.get())) step(m_connection->commit.get());
}

bool SqliteStore::step(sqlite3_stmt* statement) {
    sqlite3* db = m_connection->db.get();
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(statement);
        return true;
    }
    const std::string reason = sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED
                                   ? "it was moved or deleted"
                                   : sqlite3_errmsg(db);
    sqlite3_reset(statement);
    stop_persisting(reason);
    return false;
}

// Stopping at the first failure keeps the file a consistent record of every write up to it; a group cut
// off halfway is undone, so the file has all of it or none.
void SqliteStore::stop_persisting(const std::string& reason) {
    sqlite3* db = m_connection->db.get();
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_persisting = false;
    if (m_report)
        m_report("cannot write " + describe(m_path) + " (" + reason +
                 "); progress from now on will not be kept");
}

}  // namespace rw::runtime
