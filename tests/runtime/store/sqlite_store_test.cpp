// What the SQLite store writes, and how it behaves when the file goes away under it.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "runtime/store/sqlite_store.h"
#include "tests/runtime/store/store_test_support.h"

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;

using testing::query_text;

// Writes saves through SqliteStore and then looks at the file with query_text, read_bytes or a
// fresh open, so the checks rest on what is on disk. The first tests fix the format: the header
// marks, the row layout and the random id. The later ones watch a group of writes from outside,
// and remove or rename the file under an open store, which must report once and go on in memory.
// Stores held as temporaries close at the end of their statement, before the next look at the
// file.
TEST(SqliteStore, NewSaveIsAVersionedWalDatabaseInNewDirectories) {
    testing::TempDir dir;
    const fs::path path = dir / "deep/er/save.db";
    testing::RecordingReporter report;
    SqliteStore::open(path, report.reporter())->set_int("Currency", 300);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_EQ(query_text(path, "PRAGMA application_id"), std::to_string(SqliteStore::k_application_id));
    EXPECT_EQ(query_text(path, "PRAGMA user_version"), std::to_string(SqliteStore::k_format_version));
    EXPECT_EQ(query_text(path, "PRAGMA journal_mode"), "wal");
    // Type 0 marks an int, and the number itself is the value.
    EXPECT_EQ(query_text(path, "SELECT type || ' ' || value FROM ramwave_save WHERE key = 'Currency'"),
              "0 300");
}

// The id tells a save's own journal from another save's: it is random, and it stays.
TEST(SqliteStore, EverySaveGetsItsOwnRandomIdWhenItIsCreated) {
    testing::TempDir dir;
    SqliteStore::open(dir / "a.db", {})->set_int("Currency", 1);
    SqliteStore::open(dir / "b.db", {})->set_int("Currency", 1);
    const std::string id = query_text(dir / "a.db", "SELECT id FROM ramwave_id");
    EXPECT_EQ(id.size(), 32u) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_NE(query_text(dir / "b.db", "SELECT id FROM ramwave_id"), id);
    // A later open that writes must not renew the id; a journal left by an earlier run would then
    // look like another save's.
    SqliteStore::open(dir / "a.db", {})->set_int("Currency", 2);
    EXPECT_EQ(query_text(dir / "a.db", "SELECT id FROM ramwave_id"), id);
}

TEST(SqliteStore, SaveFromBeforeIdsKeepsItsKeysAndGetsAnIdWhenOpenedForWriting) {
    testing::TempDir dir;
    const fs::path path = dir / "save.db";
    SqliteStore::open(path, {})->set_int("Currency", 300);
    // Dropping the table gives a save as it was before ids. Its bytes are kept to show that read
    // adds nothing, while the later open for writing adds the id.
    testing::run_sql(path, "DROP TABLE ramwave_id;");
    const std::string before = testing::read_bytes(path);

    const std::optional<MemoryStore> read = SqliteStore::read(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->get_int("Currency"), 300);
    EXPECT_EQ(testing::read_bytes(path), before) << "reading wrote the save";

    testing::RecordingReporter report;
    EXPECT_EQ(SqliteStore::open(path, report.reporter())->get_int("Currency"), 300);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_EQ(query_text(path, "SELECT length(id) FROM ramwave_id"), "32");
}

// Nobody reading the file, not even another process, sees part of a group.
TEST(SqliteStore, AtomicGroupReachesTheFileAsOneTransaction) {
    testing::TempDir dir;
    const fs::path path = dir / "save.db";
    testing::RecordingReporter report;
    auto store = SqliteStore::open(path, report.reporter());
    store->set_int("Currency", 1000);
    store->atomic_group([&] {
        store->set_int("Currency", 400);
        // The inner group must not commit when it ends: the queries below still find 1000 and a
        // single row, the state before the outer group, while the store itself already answers
        // 400.
        store->atomic_group([&] { store->set_int("SandviperShowcase(Clone)Owned", 1); });
        EXPECT_EQ(query_text(path, "SELECT value FROM ramwave_save WHERE key = 'Currency'"), "1000");
        EXPECT_EQ(query_text(path, "SELECT count(*) FROM ramwave_save"), "1");
        EXPECT_EQ(store->get_int("Currency"), 400);
    });
    EXPECT_EQ(query_text(path, "SELECT value FROM ramwave_save WHERE key = 'Currency'"), "400");
    EXPECT_EQ(query_text(path, "SELECT value FROM ramwave_save WHERE key = 'SandviperShowcase(Clone)Owned'"),
              "1");
    EXPECT_TRUE(report.lines.empty());
}

// A run killed while creating its save leaves an empty database file; so does `touch`.
TEST(SqliteStore, EmptyFileIsTakenAsANewSave) {
    testing::TempDir dir;
    const fs::path path = dir / "save.db";
    testing::write_bytes(path, "");
    testing::RecordingReporter report;
    SqliteStore::open(path, report.reporter())->set_int("Currency", 5);
    EXPECT_EQ(SqliteStore::open(path, report.reporter())->get_int("Currency"), 5);
    EXPECT_TRUE(report.lines.empty());
}

TEST(SqliteStore, FileDeletedMidRunIsReportedOnceAndTheRunGoesOn) {
    testing::TempDir dir;
    const fs::path path = dir / "save.db";
    testing::RecordingReporter report;
    auto store = SqliteStore::open(path, report.reporter());
    store->set_int("Currency", 150);
    // On POSIX systems an open file outlives its name, so writes could go on without an error into
    // a file that nobody can open again. The store has to notice this at the next write and keep
    // the values in memory.
    fs::remove(path);

    store->set_int("Currency", 300);
    store->set_float("MusicVolume", 0.5f);
    store->erase("Currency");
    store->set_int("Currency", 450);

    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_NE(report.lines[0].find(path.string()), std::string::npos) << report.lines[0];
    EXPECT_NE(report.lines[0].find("will not be kept"), std::string::npos) << report.lines[0];
    EXPECT_FALSE(store->persisting());
    EXPECT_EQ(store->get_int("Currency"), 450);
    EXPECT_EQ(store->get_float("MusicVolume"), 0.5f);

    // What the player deleted stays deleted: nothing left behind revives it in the next run.
    store.reset();
    // A journal left beside the deleted save could bring the 150 back; this run must start empty
    // and without a new report.
    auto next_run = SqliteStore::open(path, report.reporter());
    EXPECT_TRUE(next_run->entries().empty());
    EXPECT_EQ(report.lines.size(), 1u);
}

// After a failed write the store writes nothing more, so the file holds exactly the writes before it.
TEST(SqliteStore, FileMovedMidRunKeepsEveryWriteBeforeTheFailureAndNoneAfter) {
    testing::TempDir dir;
    const fs::path path = dir / "save.db";
    const fs::path moved = dir / "moved.db";
    testing::RecordingReporter report;
    {
        auto store = SqliteStore::open(path, report.reporter());
        store->set_int("Currency", 150);
        store->set_int("UnlockedLevels", 1);
        fs::rename(path, moved);
        // This write fails and is reported; the one after it adds no second line. Both values can
        // be read only from the running store.
        store->set_int("Currency", 300);
        store->set_int("SelectedLevelIndex", 2);
        EXPECT_EQ(store->get_int("Currency"), 300);
        EXPECT_EQ(report.lines.size(), 1u);
    }
    // The first store is closed by now. SQLite looks for a journal under the database's own name,
    // so one named after save.db is not used here, and the 150 and the 1 must be in the moved file
    // itself.
    auto reopened = SqliteStore::open(moved, report.reporter());
    EXPECT_EQ(reopened->get_int("Currency"), 150);
    EXPECT_EQ(reopened->get_int("UnlockedLevels"), 1);
    EXPECT_FALSE(reopened->has_key("SelectedLevelIndex"));
    EXPECT_EQ(report.lines.size(), 1u);
}

}  // namespace
}  // namespace rw::runtime
