// Opening the game's save: clean opens, the default location, and every kind of file that is not a save.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "runtime/store/data_dir.h"
#include "runtime/store/memory_store.h"
#include "runtime/store/open_save.h"
#include "runtime/store/sqlite_store.h"
#include "tests/runtime/store/store_test_support.h"
#include "tests/support/unprivileged.h"

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;
using testing::leave_as_killed;
using testing::read_bytes;
using testing::RecordingReporter;
using testing::run_sql;
using testing::TempDir;
using testing::write_bytes;

// Builds saves that are damaged, foreign, locked or missing a part, opens them with open_save and
// checks what is left on disk, in the returned store and in the reported lines. The table rows
// make their bad state in a fresh TempDir with helpers such as make_save, run_sql and patch, and
// broken_files then tells what was moved aside. A save is closed before its file is altered or
// opened again, so stores are temporaries, live in an inner scope or are reset first. The last
// tests cover clean opens and the choice of the data directory.
void make_save(const fs::path& path, int keys) {
    RecordingReporter report;
    auto store = SqliteStore::open(path, report.reporter());
    for (int i = 0; i < keys; ++i)
        store->set_int("SomeRatherLongKeyNameForCar" + std::to_string(i) + "Owned", i);
}

// Overwrites bytes of a file in place, as a disk error or a hand edit would.
void patch(const fs::path& path, std::streamoff offset, const std::string& bytes) {
    // Opening for both input and output keeps the existing bytes; output alone would empty the
    // file before the patch. The file must already exist, as this mode does not create one.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names given to moved-aside saves in the directory (a journal moved alone counts under its save's name).
std::vector<fs::path> broken_files(const fs::path& dir) {
    // Group 1 is the name without the journal suffix, so a save moved together with its -wal file
    // yields the same path twice, and the duplicate is dropped below.
    static const std::regex name(R"((save\.db\.broken-\d{8}T\d{6}Z(-\d+)?)(-wal|-shm|-journal)?)");
    std::vector<fs::path> found;
    // With an error code, a directory that does not exist gives an empty range instead of an
    // exception. The ParentIsAFile row needs this, since the parent of its save path cannot be
    // made.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        std::smatch match;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, match, name)) found.push_back(dir / match[1].str());
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

struct BadFile {
    const char* name;
    // Puts the bad thing in `dir` and returns the save path to open.
    std::function<fs::path(const fs::path& dir)> make;
    // True: the file is renamed and a fresh save takes its place. False: nothing is moved and the
    // run goes on in a MemoryStore.
    bool moved_aside;
    const char* reason;                // part of the error line
    const char* preserved = "";        // suffix of the file whose bytes must survive ("-wal": the journal)
    bool permissions = false;          // a permission case: run as a user that permissions stop
    const char* misleading = nullptr;  // must not be part of the error line
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// the raw bytes of the struct.
void PrintTo(const BadFile& row, std::ostream* out) {
    *out << row.name;
}

class BadSaveFile : public ::testing::TestWithParam<BadFile> {};

void open_bad_file(const BadFile& row) {
    TempDir dir;
    const fs::path path = row.make(dir.path());
    // With an empty suffix this is the save itself; with -wal it is the journal, in a case where
    // no save exists at the path.
    const fs::path preserved = path.string() + row.preserved;
    const bool was_file = fs::is_regular_file(preserved);
    const std::string original = was_file ? read_bytes(preserved) : "";
    const std::uintmax_t original_size =
        was_file ? fs::file_size(preserved) : 0;  // readable without permission

    RecordingReporter report;
    auto store = open_save(path, report.reporter());

    ASSERT_EQ(report.lines.size(), 1u);
    const std::string& line = report.lines[0];
    // SQLite messages and keys can hold newlines; the rows DamagedPage and
    // KeyWithANewlineAndAnUnknownType check that these do not split the line.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_NE(line.find(path.string()), std::string::npos) << line;
    EXPECT_NE(line.find(row.reason), std::string::npos) << line;
    if (row.misleading != nullptr) {
        EXPECT_EQ(line.find(row.misleading), std::string::npos) << line;
    }
    EXPECT_TRUE(store->entries().empty());
    EXPECT_EQ(store->get_int("Currency"), 0);
    EXPECT_EQ(store->get_float("MusicVolume", 1.0f), 1.0f);

    const std::vector<fs::path> broken = broken_files(path.parent_path());
    if (row.moved_aside) {
        // ASSERT guards broken[0] below. That path carries no journal suffix, so row.preserved is
        // added again to name the file that really holds the bytes.
        ASSERT_EQ(broken.size(), 1u);
        EXPECT_NE(line.find(broken[0].string() + row.preserved), std::string::npos) << line;
        EXPECT_NE(line.find("started from defaults"), std::string::npos) << line;
        EXPECT_EQ(fs::file_size(broken[0].string() + row.preserved), original_size);
        EXPECT_EQ(read_bytes(broken[0].string() + row.preserved), original);
        // The game goes on with a real save in the old place.
        ASSERT_NE(dynamic_cast<SqliteStore*>(store.get()), nullptr);
        // The reset closes the save, so the 150 read next must come from the file. The count stays
        // 1 because the second open has nothing to report.
        store->set_int("Currency", 150);
        store.reset();
        EXPECT_EQ(open_save(path, report.reporter())->get_int("Currency"), 150);
        EXPECT_EQ(report.lines.size(), 1u);
    } else {
        EXPECT_TRUE(broken.empty());
        EXPECT_NE(line.find("progress of this run will not be kept"), std::string::npos) << line;
        EXPECT_NE(dynamic_cast<MemoryStore*>(store.get()), nullptr);
        store->set_int("Currency", 150);
        EXPECT_EQ(store->get_int("Currency"), 150);
        if (was_file) {
            EXPECT_EQ(read_bytes(preserved), original);
        }
    }
}

TEST_P(BadSaveFile, IsReportedOnceNeverOverwrittenAndTheGameStartsFromDefaults) {
    const BadFile& row = GetParam();
    // Root passes permission checks, so under root these files would open as if their mode bits
    // were not there.
    if (row.permissions) {
        rw::test::run_unprivileged([&] { open_bad_file(row); });
    } else {
        open_bad_file(row);
    }
}

const BadFile k_bad_files[] = {
    {"GarbageBytes",
     [](const fs::path& dir) {
         std::string bytes;
         for (int i = 0; i < 200; ++i) bytes += "not a database, just some text\n";
         write_bytes(dir / "save.db", bytes);
         return dir / "save.db";
     },
     true, "is not a SQLite database"},
    {"ForeignSqliteDatabase",
     [](const fs::path& dir) {
         run_sql(dir / "save.db",
                 "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);");
         return dir / "save.db";
     },
     true, "not a ramwave save"},
    {"TruncatedSave",
     [](const fs::path& dir) {
         // 400 keys of 33 to 35 bytes fill several pages of 4096 bytes, so cutting the file in
         // half removes pages that the database still refers to. make_save has closed the store by
         // then, which puts the rows in the main file rather than in its journal.
         make_save(dir / "save.db", 400);
         fs::resize_file(dir / "save.db", fs::file_size(dir / "save.db") / 2);
         return dir / "save.db";
     },
     true, "is damaged"},
    {"RowOfUnknownType",
     [](const fs::path& dir) {
         make_save(dir / "save.db", 1);
         run_sql(dir / "save.db",
                 "PRAGMA ignore_check_constraints = 1; INSERT INTO ramwave_save VALUES ('Currency', 7, 1);");
         return dir / "save.db";
     },
     true, "is damaged"},
    // SQLite's verdict on a damaged page takes two lines, and a key is the file's own text.
    {"DamagedPage",
     [](const fs::path& dir) {
         make_save(dir / "save.db", 3);
         // Pages count from 1 and are 4096 bytes long here, so page 2 starts at offset 4096. Byte
         // 7 of its header goes from 0 to 9, the two numbers in the expected reason.
         patch(dir / "save.db", 4096 + 7, "\x09");  // the fragmented bytes count of the table's page
         return dir / "save.db";
     },
     true, "is damaged (Fragmentation of 0 bytes reported as 9 on page 2)"},
    {"KeyWithANewlineAndAnUnknownType",
     [](const fs::path& dir) {
         // A table without the checks SQLite would apply, as a hand edit could leave it.
         run_sql(
             dir / "save.db",
             "PRAGMA application_id = 1381454678; PRAGMA user_version = 1; CREATE TABLE ramwave_save ("
             "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
             "INSERT INTO ramwave_save VALUES ('Cur' || char(10) || 'rency', 7, 1);");
         return dir / "save.db";
     },
     true, "key \"Cur\\x0arency\" holds no valid integer"},
    // An empty database is a new save only when it is sound: the progress written into it must open again.
    {"EmptyDatabaseWithADamagedFreeList",
     [](const fs::path& dir) {
         run_sql(dir / "save.db", "PRAGMA journal_mode = WAL;");
         // The field is four bytes, most significant first, so 00 00 01 00 is 256. The length 4 is
         // needed because a string built from the literal alone would stop at the first zero byte
         // and be empty.
         patch(dir / "save.db", 32, std::string("\0\0\x01\0", 4));  // the first free page: 256 of 1
         return dir / "save.db";
     },
     true, "is damaged (Main freelist: invalid page number 256)"},
    {"JournalWithoutItsSave",
     [](const fs::path& dir) {
         fs::path path = dir / "save.db";
         std::string journal;
         {
             // The journal is read while the store is open, because closing the last connection
             // copies it into the save and deletes it. The braces then close the store before the
             // save is removed, and only the journal is put back.
             RecordingReporter report;
             auto store = SqliteStore::open(path, report.reporter());
             store->set_int("Currency", 300);
             journal = read_bytes(path.string() + "-wal");
         }
         fs::remove(path);
         write_bytes(path.string() + "-wal", journal);
         return path;
     },
     true, "was left behind", "-wal"},
    {"DirectoryAtThePath",
     [](const fs::path& dir) {
         fs::create_directory(dir / "save.db");
         write_bytes(dir / "save.db" / "keep.txt", "mine");
         return dir / "save.db";
     },
     false, "is a directory"},
    {"SaveOfANewerBuild",
     [](const fs::path& dir) {
         make_save(dir / "save.db", 3);
         // 99 is above this build's format version. The save is sound, so it must stay in place
         // with its bytes unchanged while this run is kept in memory.
         run_sql(dir / "save.db", "PRAGMA user_version = 99;");
         return dir / "save.db";
     },
     false, "newer ramwave"},
    {"ParentIsAFile",
     [](const fs::path& dir) {
         write_bytes(dir / "data", "a file where the save directory should be");
         return dir / "data" / "ramwave" / "save.db";
     },
     false, "cannot be made"},
    {"ReadOnlyDirectory",
     [](const fs::path& dir) {
         fs::create_directory(dir / "locked");
         // Read and search without write: looking up save.db works and finds nothing, but creating
         // it is refused. A message of "No such file" would name the symptom, not the cause.
         fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
         return dir / "locked" / "save.db";
     },
     false, "locked is read-only", "", true, "No such file"},
    // Damage SQLite opens without complaint, but that leaves the file unusable as a save.
    {"SchemaFormatByte",
     [](const fs::path& dir) {
         make_save(dir / "save.db", 3);
         // Offset 44 of the header holds the schema format as four bytes, most significant first.
         // SQLite knows the formats 1 to 4, so it refuses 9.
         patch(dir / "save.db", 44, std::string("\0\0\0\x09", 4));
         return dir / "save.db";
     },
     true, "unsupported file format"},
    {"WriteVersionByte",
     [](const fs::path& dir) {
         make_save(dir / "save.db", 3);
         // Offset 18 is the write version. When only this one is too high, SQLite still reads the
         // file but treats it as read-only, so its own message would point to permissions that are
         // in fact fine.
         patch(dir / "save.db", 18, "\x09");
         return dir / "save.db";
     },
     true, "file format 9 for writing", "", false, "readonly"},
    {"SchemaTextWithoutAColumn",
     [](const fs::path& dir) {
         make_save(dir / "save.db", 3);
         run_sql(dir / "save.db",
                 "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE TABLE ramwave_save ("
                 "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL) WITHOUT ROWID' "
                 "WHERE name = 'ramwave_save';");
         return dir / "save.db";
     },
     true, "has the columns key (primary key), type;"},
    {"RenamedColumn",
     [](const fs::path& dir) {
         make_save(dir / "save.db", 3);
         run_sql(dir / "save.db", "ALTER TABLE ramwave_save RENAME COLUMN value TO amount;");
         return dir / "save.db";
     },
     true, "has the columns key (primary key), type, amount;"},
    // Values that read well in tables that would refuse the next write: every run would lose its progress.
    {"AlteredConstraint",
     [](const fs::path& dir) {
         make_save(dir / "save.db", 3);
         // The three rows are ints, stored with type 0, and still satisfy the altered check; a row
         // that needs the 1 would be refused.
         run_sql(dir / "save.db",
                 "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'IN (0, 1)', "
                 "'IN (0, 0)') WHERE name = 'ramwave_save';");
         return dir / "save.db";
     },
     true, "is damaged (its table ramwave_save is not the one ramwave makes)"},
    {"AddedTrigger",
     [](const fs::path& dir) {
         make_save(dir / "save.db", 3);
         // The trigger leaves tables and rows as they were and acts only when ramwave_id is
         // updated, so reading the values alone would not reveal it.
         run_sql(
             dir / "save.db",
             "CREATE TRIGGER no_writes BEFORE UPDATE ON ramwave_id BEGIN SELECT RAISE(ABORT, 'no'); END;");
         return dir / "save.db";
     },
     true, "is damaged (it holds the trigger no_writes, which ramwave does not make)"},
    {"ApplicationIdWithoutTheTable",
     [](const fs::path& dir) {
         run_sql(dir / "save.db", "PRAGMA application_id = 1381454678; PRAGMA user_version = 1;");
         return dir / "save.db";
     },
     true, "has no table ramwave_save"},
};

INSTANTIATE_TEST_SUITE_P(Table, BadSaveFile, ::testing::ValuesIn(k_bad_files),
                         [](const ::testing::TestParamInfo<BadFile>& row) { return row.param.name; });

// Two breakages within the same second must not share a name: the second would overwrite the first.
TEST(OpenSave, EveryBrokenFileIsKept) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    RecordingReporter report;
    for (const char* bytes : {"first broken save", "second broken save", "third broken save"}) {
        // Each open leaves a fresh save at the path, closed at the end of its statement; the next
        // round overwrites that one with its own text.
        write_bytes(path, bytes);
        open_save(path, report.reporter());
    }
    const std::vector<fs::path> broken = broken_files(dir.path());
    ASSERT_EQ(broken.size(), 3u);
    std::vector<std::string> contents;
    contents.reserve(broken.size());
    for (const fs::path& file : broken) contents.push_back(read_bytes(file));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents,
              (std::vector<std::string>{"first broken save", "second broken save", "third broken save"}));
    EXPECT_EQ(report.lines.size(), 3u);
}

// A journal copied in from another save (two machines' files mixed, a restore of one file of the two):
// SQLite would replay it into this save, which would then hold the other save's progress, or be damaged.
struct OtherSave {
    const char* name;
    int own_keys;
    bool own_made_before_ids;  // its id was added later, where the other save's pages hold no id
    int other_keys;
    const char* verdict;
    // The other save's last write came from another SQLite program, which does not count it in the id
    // row: replayed here, the journal leaves this save's id and counter as they were.
    bool written_by_another_program = false;
};

// The journal that another SQLite program leaves beside `path` after one UPDATE, read while it still
// holds the save open (closing would take the journal into the file).
std::string journal_of_outside_write(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::string journal = read_bytes(path.string() + "-wal");
    sqlite3_close(db);
    return journal;
}

void PrintTo(const OtherSave& row, std::ostream* out) {
    *out << row.name;
}

class ForeignJournal : public ::testing::TestWithParam<OtherSave> {};

TEST_P(ForeignJournal, IsMovedAsideAndTheSaveKeepsItsOwnProgress) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    const OtherSave& row = GetParam();
    make_save(path, row.own_keys);
    if (row.own_made_before_ids) run_sql(path, "DROP TABLE ramwave_id; VACUUM;");
    SqliteStore::open(path, {})->set_int("Currency", 300);
    const fs::path other = dir / "other.db";
    make_save(other, row.other_keys);
    std::string journal;
    if (row.written_by_another_program) {
        SqliteStore::open(other, {})->set_int("Currency", 300);
        journal = journal_of_outside_write(other, "UPDATE ramwave_save SET value = 9 WHERE key = 'Currency'");
    } else {
        leave_as_killed(other, [](Store& store) { store.set_int("Currency", 999); });
        journal = read_bytes(other.string() + "-wal");
    }
    write_bytes(path.string() + "-wal", journal);
    const std::string database = read_bytes(path);

    RecordingReporter report;
    auto store = open_save(path, report.reporter());

    ASSERT_EQ(report.lines.size(), 1u);
    const std::string& line = report.lines[0];
    EXPECT_NE(line.find("its journal " + path.string() + "-wal " + row.verdict), std::string::npos) << line;
    EXPECT_NE(line.find("kept the save as it was"), std::string::npos) << line;
    EXPECT_EQ(store->get_int("Currency"), 300);
    EXPECT_EQ(read_bytes(path), database);
    const std::vector<fs::path> broken = broken_files(dir.path());
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_NE(line.find(broken[0].string() + "-wal"), std::string::npos) << line;
    EXPECT_EQ(read_bytes(broken[0].string() + "-wal"), journal);
    EXPECT_FALSE(fs::exists(broken[0]));

    store->set_int("UnlockedLevels", 2);
    store.reset();
    auto next_run = open_save(path, report.reporter());
    EXPECT_EQ(next_run->get_int("Currency"), 300);
    EXPECT_EQ(next_run->get_int("UnlockedLevels"), 2);
    EXPECT_EQ(report.lines.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForeignJournal,
    ::testing::Values(OtherSave{"OfTheSameShape", 1, false, 1, "belongs to another save"},
                      OtherSave{"OfAnotherShape", 1, false, 400, "belongs to another save"},
                      OtherSave{"ThatDamagesIt", 400, true, 1, "does not fit it"},
                      OtherSave{"WrittenByAnotherProgram", 1, false, 1, "was not written by ramwave", true}),
    [](const ::testing::TestParamInfo<OtherSave>& row) { return row.param.name; });

// A save this user may not write (read-only, another user's, in a read-only folder) is not damaged: the
// game plays on what it holds and keeps nothing, and the file stays as it is. One it may not even read
// ends the run with the reason, since starting from nothing would look like lost progress.
TEST(OpenSave, ASaveThatCannotBeWrittenIsPlayedReadOnlyAndOneThatCannotBeReadEndsTheRun) {
    rw::test::run_unprivileged([] {
        const struct {
            const char* name;
            fs::perms file;
            fs::perms folder;
        } cases[] = {
            {"read-only file", fs::perms::owner_read, fs::perms::owner_all},
            {"read-only folder", fs::perms::owner_read | fs::perms::owner_write,
             fs::perms::owner_read | fs::perms::owner_exec},
        };
        for (const auto& row : cases) {
            SCOPED_TRACE(row.name);
            TempDir dir;
            const fs::path folder = dir / "saves";
            fs::create_directory(folder);
            const fs::path path = folder / "save.db";
            SqliteStore::open(path, {})->set_int("Currency", 300);
            const std::string bytes = read_bytes(path);
            fs::permissions(path, row.file);
            fs::permissions(folder, row.folder);
            RecordingReporter report;
            auto store = open_save(path, report.reporter());
            ASSERT_EQ(report.lines.size(), 1u);
            EXPECT_EQ(report.lines[0], "progress will not be kept: " + path.string() + " is read-only");
            EXPECT_EQ(store->get_int("Currency"), 300);
            store->set_int("Currency", 450);
            EXPECT_EQ(store->get_int("Currency"), 450);
            store.reset();
            fs::permissions(folder, fs::perms::owner_all);
            EXPECT_TRUE(broken_files(folder).empty());
            EXPECT_EQ(read_bytes(path), bytes);
        }

        TempDir dir;
        const fs::path path = dir / "save.db";
        SqliteStore::open(path, {})->set_int("Currency", 300);
        fs::permissions(path, fs::perms::none);
        RecordingReporter report;
        try {
            open_save(path, report.reporter());
            ADD_FAILURE() << "an unreadable save was opened";
        } catch (const SaveFileError& error) {
            EXPECT_EQ(error.problem(), SaveProblem::NoPermission);
            EXPECT_NE(std::string(error.what()).find("Permission denied"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
        }
        EXPECT_TRUE(report.lines.empty());
        EXPECT_TRUE(broken_files(dir.path()).empty());
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(SqliteStore::open(path, {})->get_int("Currency"), 300);
    });
}

// Two games on one save would mix their progress key by key: the second is refused and told which
// process has the save, while reading it (`ramwave save list`) still works.
TEST(OpenSave, ASaveAnotherGameHasOpenIsRefused) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    auto first = open_save(path, {});
    first->set_int("Currency", 300);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            open_save(path, {});
            ADD_FAILURE() << "a second game opened the save";
        } catch (const SaveFileError& error) {
            EXPECT_EQ(error.problem(), SaveProblem::InUse);
            EXPECT_NE(std::string(error.what())
                          .find("in use by another ramwave (process " + std::to_string(getpid()) + ")"),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(SqliteStore::read(path)->get_int("Currency"), 300);
    first->set_int("Currency", 450);
    first.reset();
    EXPECT_EQ(open_save(path, {})->get_int("Currency"), 450);
    EXPECT_TRUE(broken_files(dir.path()).empty());
}

// The journal of a run killed mid-write is the save's own: it is replayed, silently.
TEST(OpenSave, JournalOfAKilledRunIsReplayed) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    SqliteStore::open(path, {})->set_int("Currency", 300);
    // 300 is in the main file already, while these two writes are left in the journal. Reading 300
    // later would mean that the journal was dropped.
    leave_as_killed(path, [](Store& store) {
        store.set_int("Currency", 450);
        store.set_int("UnlockedLevels", 1);
    });
    RecordingReporter report;
    auto store = open_save(path, report.reporter());
    EXPECT_TRUE(report.lines.empty()) << report.lines.front();
    EXPECT_EQ(store->get_int("Currency"), 450);
    EXPECT_EQ(store->get_int("UnlockedLevels"), 1);
    EXPECT_TRUE(broken_files(dir.path()).empty());
}

TEST(OpenSave, CleanOpenReportsNothingAndKeepsProgress) {
    TempDir dir;
    RecordingReporter report;
    open_save(dir / "save.db", report.reporter())->set_int("UnlockedLevels", 3);
    EXPECT_EQ(open_save(dir / "save.db", report.reporter())->get_int("UnlockedLevels"), 3);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_TRUE(broken_files(dir.path()).empty());
}

TEST(OpenSave, EmptyPathOpensTheSaveInTheDataDirectory) {
    TempDir dir;
    ASSERT_EQ(setenv("XDG_DATA_HOME", dir.path().c_str(), 1), 0);
    RecordingReporter report;
    open_save({}, report.reporter())->set_int("Currency", 300);
    EXPECT_TRUE(report.lines.empty());
    // Opening the expected path directly shows where the 300 went; asking open_save again would
    // only show that it agrees with itself.
    EXPECT_EQ(SqliteStore::open(dir / "ramwave/save.db", report.reporter())->get_int("Currency"), 300);
    unsetenv("XDG_DATA_HOME");
}

// A null pointer stands for an unset variable, and an expected value of nullopt means that no
// directory can be named.
struct DataDirCase {
    const char* name;
    const char* xdg_data_home;
    const char* home;
    std::optional<fs::path> expected;
};

void PrintTo(const DataDirCase& row, std::ostream* out) {
    *out << row.name;
}

class DataDir : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DataDir, FollowsTheXdgRule) {
    EXPECT_EQ(data_dir_from(GetParam().xdg_data_home, GetParam().home), GetParam().expected);
}

// An absolute XDG_DATA_HOME wins: /data gives /data/ramwave. When it is unset, empty or relative,
// HOME is used with .local/share/ramwave added; if HOME is missing or relative too, there is no
// directory.
INSTANTIATE_TEST_SUITE_P(
    Table, DataDir,
    ::testing::Values(DataDirCase{"XdgDataHome", "/data", "/home/p", fs::path("/data/ramwave")},
                      DataDirCase{"XdgUnset", nullptr, "/home/p", fs::path("/home/p/.local/share/ramwave")},
                      DataDirCase{"XdgEmpty", "", "/home/p", fs::path("/home/p/.local/share/ramwave")},
                      DataDirCase{"XdgRelativeIsIgnored", "data", "/home/p",
                                  fs::path("/home/p/.local/share/ramwave")},
                      DataDirCase{"NoHome", nullptr, nullptr, std::nullopt},
                      DataDirCase{"RelativeHome", nullptr, "home", std::nullopt}),
    [](const ::testing::TestParamInfo<DataDirCase>& row) { return row.param.name; });

}  // namespace
}  // namespace rw::runtime
