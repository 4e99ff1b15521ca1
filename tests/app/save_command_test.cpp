// `ramwave save`, run in-process as the executable runs it.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/save_command.h"
#include "runtime/store/sqlite_store.h"
#include "tests/runtime/store/store_test_support.h"

namespace rw::app {
namespace {

namespace fs = std::filesystem;
using runtime::testing::read_bytes;
using runtime::testing::RecordingReporter;
using runtime::testing::TempDir;
using runtime::testing::write_bytes;

constexpr const char* k_usage = "usage: ramwave save [--save PATH]";

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome save_command(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = run_save_command(args, out, err);
    return {code, out.str(), err.str()};
}

// Every key of the save as `list` would print it.
std::string listing(const fs::path& path) {
    RecordingReporter report;
    std::string text;
    for (const StoreEntry& entry : runtime::SqliteStore::open(path, report.reporter())->entries()) {
        text += entry.key +
                (entry.type == StoreType::Int ? " int " + std::to_string(entry.int_value)
                                              : " float " + std::to_string(entry.float_value)) +
                "\n";
    }
    return text;
}

class SaveCommand : public ::testing::Test {
protected:
    void SetUp() override {
        RecordingReporter report;
        auto store = runtime::SqliteStore::open(path_, report.reporter());
        store->set_int("Currency", 300);
        store->set_float("MusicVolume", 0.5f);
    }
    Outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), {"save", "--save", path_.string()});
        return save_command(args);
    }

    TempDir dir_;
    const fs::path path_ = dir_ / "save.db";
};

TEST_F(SaveCommand, ListPrintsEveryKeySortedWithTypeAndARoundTrippingValue) {
    RecordingReporter report;
    {
        auto store = runtime::SqliteStore::open(path_, report.reporter());
        store->set_float("SoundsVolume", 0.1f);
        store->set_int("Sports Car Owned", 1);
        store->set_int("Another", -7);
    }
    const Outcome result = run({"list"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out,
              "Another int -7\n"
              "Currency int 300\n"
              "MusicVolume float 0.5\n"
              "SoundsVolume float 0.1\n"
              "Sports Car Owned int 1\n");
    // The printed float is the exact value, not a rounding of it.
    EXPECT_EQ(run({"set-float", "Copy", "0.1"}).code, 0);
    EXPECT_EQ(
        std::bit_cast<std::uint32_t>(runtime::SqliteStore::open(path_, report.reporter())->get_float("Copy")),
        std::bit_cast<std::uint32_t>(0.1f));
}

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;      // part of stderr; a usage line is expected whenever the code is 2
    std::string listing;  // the save afterwards
};

void PrintTo(const CommandCase& row, std::ostream* out) {
    *out << row.name;
}

class SaveCommandCases : public SaveCommand, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SaveCommandCases, ExitsPrintsAndLeavesTheSaveAsExpected) {
    const CommandCase& row = GetParam();
    const Outcome result = run(row.args);
    EXPECT_EQ(result.code, row.code) << result.err;
    EXPECT_EQ(result.out, row.out);
    EXPECT_NE(result.err.find(row.err), std::string::npos) << result.err;
    if (row.code == 2) {
        EXPECT_NE(result.err.find(k_usage), std::string::npos) << result.err;
    }
    EXPECT_EQ(listing(path_), row.listing);
}

const std::string k_unchanged = "Currency int 300\nMusicVolume float 0.500000\n";

INSTANTIATE_TEST_SUITE_P(
    Table, SaveCommandCases,
    ::testing::Values(
        CommandCase{"GetInt", {"get", "Currency"}, 0, "300\n", "", k_unchanged},
        CommandCase{"GetFloat", {"get", "MusicVolume"}, 0, "0.5\n", "", k_unchanged},
        CommandCase{"GetAbsent", {"get", "Nope"}, 1, "", "no key \"Nope\"", k_unchanged},
        CommandCase{"SetIntNegative",
                    {"set-int", "Seleced_Vehicle_cars", "-1"},
                    0,
                    "",
                    "",
                    k_unchanged + "Seleced_Vehicle_cars int -1\n"},
        CommandCase{"SetIntLimit",
                    {"set-int", "Currency", "2147483647"},
                    0,
                    "",
                    "",
                    "Currency int 2147483647\nMusicVolume float 0.500000\n"},
        CommandCase{"SetFloatReplacesAnInt",
                    {"set-float", "Currency", "2.5"},
                    0,
                    "",
                    "",
                    "Currency float 2.500000\nMusicVolume float 0.500000\n"},
        CommandCase{"Erase", {"erase", "Currency"}, 0, "", "", "MusicVolume float 0.500000\n"},
        CommandCase{"EraseAbsent", {"erase", "Nope"}, 0, "", "", k_unchanged},
        CommandCase{"Reset", {"reset"}, 0, "", "", ""},
        CommandCase{"IntOutOfRange",
                    {"set-int", "Currency", "2147483648"},
                    2,
                    "",
                    "from -2147483648 to 2147483647",
                    k_unchanged},
        CommandCase{"IntNotANumber", {"set-int", "Currency", "12abc"}, 2, "", "got '12abc'", k_unchanged},
        CommandCase{"IntGivenAFloat", {"set-int", "Currency", "1.5"}, 2, "", "got '1.5'", k_unchanged},
        CommandCase{
            "FloatNotANumber", {"set-float", "MusicVolume", "loud"}, 2, "", "got 'loud'", k_unchanged},
        CommandCase{"FloatOutOfRange", {"set-float", "MusicVolume", "1e39"}, 2, "", "32-bit", k_unchanged},
        CommandCase{"MissingKey", {"get"}, 2, "", "KEY is required", k_unchanged},
        CommandCase{"MissingValue", {"set-int", "Currency"}, 2, "", "N is required", k_unchanged},
        CommandCase{"UnknownAction", {"frobnicate"}, 2, "", "unknown action 'frobnicate'", k_unchanged},
        CommandCase{"NoAction", {}, 2, "", "an action is required", k_unchanged},
        CommandCase{
            "ExtraArgument", {"erase", "Currency", "MusicVolume"}, 2, "", "MusicVolume", k_unchanged}),
    [](const ::testing::TestParamInfo<CommandCase>& row) { return row.param.name; });

// The inspection tool names the problem and leaves the file exactly as it found it.
TEST_F(SaveCommand, FileThatIsNotASaveIsReportedAndLeftUntouched) {
    write_bytes(path_, "not a database at all, but somebody's notes");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"set-int", "Currency", "1"}}) {
        const Outcome result = run(args);
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err.find(path_.string() + " is not a SQLite database"), std::string::npos)
            << result.err;
    }
    EXPECT_EQ(read_bytes(path_), "not a database at all, but somebody's notes");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(SaveCommand, ReadingASaveThatDoesNotExistCreatesNothing) {
    const fs::path missing = dir_ / "none" / "save.db";
    const Outcome list = save_command({"save", "--save", missing.string(), "list"});
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(save_command({"save", "--save", missing.string(), "get", "Currency"}).code, 1);
    EXPECT_EQ(save_command({"save", "--save", missing.string(), "reset"}).code, 0);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

TEST_F(SaveCommand, WithoutSaveOptionUsesTheSaveInTheDataDirectory) {
    ASSERT_EQ(setenv("XDG_DATA_HOME", dir_.path().c_str(), 1), 0);
    EXPECT_EQ(save_command({"save", "set-int", "Currency", "42"}).code, 0);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(listing(dir_ / "ramwave" / "save.db"), "Currency int 42\n");
}

TEST_F(SaveCommand, SaveOptionMayFollowTheAction) {
    const Outcome result = save_command({"save", "get", "Currency", "--save", path_.string()});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "300\n");
}

TEST_F(SaveCommand, EmptySavePathIsRefused) {
    const Outcome result = save_command({"save", "--save", "", "list"});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("--save"), std::string::npos) << result.err;
}

TEST_F(SaveCommand, HelpNamesEveryActionAndExitsZero) {
    const Outcome result = save_command({"save", "--help"});
    EXPECT_EQ(result.code, 0);
    for (const char* action : {"list", "get", "set-int", "set-float", "erase", "reset", "--save PATH"}) {
        EXPECT_NE(result.out.find(action), std::string::npos) << action;
    }
}

}  // namespace
}  // namespace rw::app
