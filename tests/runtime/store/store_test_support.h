#pragma once
// Small helpers for the store tests: a scratch folder, file bytes, and a reporter that records.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "runtime/store/sqlite_store.h"
#include "runtime/store/store_reporter.h"
#include "tests/support/temp_dir.h"

namespace rw::runtime::testing {

using rw::test::TempDir;

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

/// Runs SQL on a database file with a plain SQLite connection, as a hand edit would.
inline void run_sql(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

/// The first column of the first row of `sql`, read through a read-only connection of its own, as
/// another process would see the file; "<error>" when there is none.
inline std::string query_text(const std::filesystem::path& path, const char* sql) {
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

/// Every file in `dir` with its bytes: a folder before and after an operation that must change nothing.
inline std::map<std::string, std::string> files_in(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files[entry.path().filename().string()] = read_bytes(entry.path());
    return files;
}

/// Leaves the save at `path` as a run killed right after `writes` leaves it: the database file and its
/// journal (`-wal`), with the last writes in the journal only.
inline void leave_as_killed(const std::filesystem::path& path, const std::function<void(Store&)>& writes) {
    const std::filesystem::path journal = path.string() + "-wal";
    std::string database;
    std::string pages;
    {
        auto store = SqliteStore::open(path, {});
        writes(*store);
        database = read_bytes(path);
        pages = read_bytes(journal);
    }
    write_bytes(path, database);
    write_bytes(journal, pages);
    std::filesystem::remove(path.string() + "-shm");
}

/// Keeps every reported line.
struct RecordingReporter {
    std::vector<std::string> lines;
    StoreReporter reporter() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

}  // namespace rw::runtime::testing
