// What the SQLite store writes, and how it behaves when the file goes away under it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "runtime/store/sqlite_store.h"
#include "tests/runtime/store/store_test_support.h"

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;

std::string query_text(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    std::string result = "<error>";
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

TEST(SqliteStore, NewSaveIsAVersionedWalDatabaseInNewDirectories) {
    testing::TempDir dir;
    const fs::path path = dir / "deep/er/save.db";
    testing::RecordingReporter report;
    SqliteStore::open(path, report.reporter())->set_int("Currency", 300);
    EXPECT_TRUE(report.lines.empty());
    EXPECT_EQ(query_text(path, "PRAGMA application_id"), std::to_string(SqliteStore::k_application_id));
    EXPECT_EQ(query_text(path, "PRAGMA user_version"), std::to_string(SqliteStore::k_format_version));
    EXPECT_EQ(query_text(path, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(query_text(path, "SELECT type || ' ' || value FROM ramwave_save WHERE key = 'Currency'"),
              "0 300");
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
        store->set_int("Currency", 300);
        store->set_int("SelectedLevelIndex", 2);
        EXPECT_EQ(store->get_int("Currency"), 300);
        EXPECT_EQ(report.lines.size(), 1u);
    }
    auto reopened = SqliteStore::open(moved, report.reporter());
    EXPECT_EQ(reopened->get_int("Currency"), 150);
    EXPECT_EQ(reopened->get_int("UnlockedLevels"), 1);
    EXPECT_FALSE(reopened->has_key("SelectedLevelIndex"));
    EXPECT_EQ(report.lines.size(), 1u);
}

}  // namespace
}  // namespace rw::runtime
