// `ramwave save`, run in-process as the executable runs it.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/save_command.h"
#include "runtime/store/sqlite_store.h"
#include "tests/runtime/store/store_test_support.h"
#include "tests/support/unprivileged.h"

namespace rw::app {
namespace {

namespace fs = std::filesystem;
using runtime::testing::read_bytes;
using runtime::testing::RecordingReporter;
using runtime::testing::TempDir;
using runtime::testing::write_bytes;

// Each test hands an argument list to `run_save_command` with string streams as its console, then
// judges the exit code, both outputs and what is left on disk. The fixture seeds one save with an
// int and a float, `run` aims the command at it, and `listing` reads the result back through the
// store itself, so a wrong `list` cannot hide a wrong write. One-command behaviour sits in the
// table of cases. What needs several runs, prepared files, the environment or folder permissions
// has a test of its own. Whoever writes to a save closes it before the command runs.
constexpr const char* k_usage = "usage: ramwave save [--save PATH]";

// What one run leaves behind, copied out of the streams; on failure most tests print `err`, as it
// says why the code differs.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

/// A person at a terminal answers `reset`'s question with `answer`; without one, nobody is asked.
struct Terminal {
    std::string answer;
};

// Runs the command on exactly these arguments, "save" included. The answer gets its newline here,
// so `Terminal{""}` is a person pressing Enter, while no `Terminal` means empty input and a
// console that says it cannot ask.
Outcome save_command(const std::vector<std::string>& args, const std::optional<Terminal>& terminal = {}) {
    std::istringstream in(terminal ? terminal->answer + "\n" : "");
    std::ostringstream out;
    std::ostringstream err;
    const int code = run_save_command(args, SaveConsole{in, out, err, terminal.has_value()});
    return {code, out.str(), err.str()};
}

// Every key of the save as `list` would print it.
std::string listing(const fs::path& path) {
    // Floats go through `std::to_string`, which prints six decimals: a stored 0.5 reads "0.500000"
    // here but "0.5" in the command's own `list`. Expected texts for the two are therefore not
    // interchangeable.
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
    // The store is local, so it is closed when this returns and the command opens a file that
    // nobody else holds. Opening also creates the save, as the folder starts out empty.
    void SetUp() override {
        RecordingReporter report;
        auto store = runtime::SqliteStore::open(path_, report.reporter());
        store->set_int("Currency", 300);
        store->set_float("MusicVolume", 0.5f);
    }
    // `args` is taken by value because the prefix is inserted into it; a table row passed in stays
    // as it was. `run({"list"})` becomes `save --save <path> list`. Tests that need another path,
    // or none, call `save_command` directly.
    Outcome run(std::vector<std::string> args, const std::optional<Terminal>& terminal = {}) {
        args.insert(args.begin(), {"save", "--save", path_.string()});
        return save_command(args, terminal);
    }

    // Declared before `path_`, whose initialiser uses it, and so destroyed after it.
    TempDir dir_;
    const fs::path path_ = dir_ / "save.db";
};

TEST_F(SaveCommand, ListPrintsEveryKeySortedWithTypeAndARoundTrippingValue) {
    RecordingReporter report;
    {
        // The inner scope closes the store before the command reads the file. "Another" is written
        // last and must still come first, so the output cannot simply follow the order of writing.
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
    EXPECT_EQ(run({"set-float", "SteerSenstivity", "0.1"}).code, 0);
    // Bits are compared because 0.1 has no exact binary form: "0.1" must parse to the very float
    // that the literal `0.1f` gives, not to a neighbour that prints alike. The key is written
    // without `--force`, so its spelling has to be the one the setters accept.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(
                  runtime::SqliteStore::open(path_, report.reporter())->get_float("SteerSenstivity")),
              std::bit_cast<std::uint32_t>(0.1f));
}

// One row of the table. `out` and `listing` are compared whole, `err` is only searched for. `name`
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;      // part of stderr; a usage line is expected whenever the code is 2
    std::string listing;  // the save afterwards
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would be shown as raw bytes.
void PrintTo(const CommandCase& row, std::ostream* out) {
    *out << row.name;
}

// Adds `GetParam` to the fixture. Each row gets its own fixture object, hence a newly seeded save,
// so rows may run in any order and never see each other's writes.
class SaveCommandCases : public SaveCommand, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SaveCommandCases, ExitsPrintsAndLeavesTheSaveAsExpected) {
    const CommandCase& row = GetParam();
    const Outcome result = run(row.args);
    EXPECT_EQ(result.code, row.code) << result.err;
    EXPECT_EQ(result.out, row.out);
    // An empty `err` is found at position 0 of any text, so rows without an expected message put
    // no demand on stderr here.
    EXPECT_NE(result.err.find(row.err), std::string::npos) << result.err;
    if (row.code == 2) {
        EXPECT_NE(result.err.find(k_usage), std::string::npos) << result.err;
    }
    // Checked for refused commands too: a row with code 2 and `k_unchanged` shows that the refusal
    // came before any write.
    EXPECT_EQ(listing(path_), row.listing);
}

// The save as `SetUp` leaves it, in the form `listing` gives. Rows build on it by sort order:
// "SoundsVolume" goes after it, "Curency" before it ('e' sorts before 'r'), and "CustomRampTilt12"
// falls between its two lines, so that row spells the whole text out.
const std::string k_unchanged = "Currency int 300\nMusicVolume float 0.500000\n";

// The limits are tried from both sides: 2147483647 is stored and 2147483648 refused, while 1e39
// exceeds the largest 32-bit float, about 3.4e38. `--force` may stand before or after the
// operands; it lifts the checks on a key's name and type, but not those on an empty key or control
// characters. The position in that last message counts from one: "Currency 1" fills ten bytes, so
// the newline is byte 11. "-1" and "-inf" must be read as values, not as options. The lambda names
// each test after its row.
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
        CommandCase{"SetFloatAtAnIntKey",
                    {"set-float", "Currency", "2.5"},
                    2,
                    "",
                    "the game keeps an integer under \"Currency\", not a float; use set-int",
                    k_unchanged},
        CommandCase{"SetIntAtAFloatKey",
                    {"set-int", "MusicVolume", "1"},
                    2,
                    "",
                    "the game keeps a float under \"MusicVolume\", not an integer; use set-float",
                    k_unchanged},
        CommandCase{"ForcedOtherType",
                    {"set-float", "--force", "Currency", "2.5"},
                    0,
                    "",
                    "",
                    "Currency float 2.500000\nMusicVolume float 0.500000\n"},
        CommandCase{
            "UnknownKey",
            {"set-int", "Curency", "5000"},
            2,
            "",
            "the game has no key \"Curency\" (pass --force to write it anyway); its keys are CalledByNext "
            "(int), ConsentValue (int), Currency (int), MusicVolume (float),",
            k_unchanged},
        CommandCase{"ForcedUnknownKey",
                    {"set-int", "Curency", "5000", "--force"},
                    0,
                    "",
                    "",
                    "Curency int 5000\n" + k_unchanged},
        CommandCase{"CarOwnershipKey",
                    {"set-int", "SandviperShowcase(Clone)Owned", "1"},
                    0,
                    "",
                    "",
                    k_unchanged + "SandviperShowcase(Clone)Owned int 1\n"},
        CommandCase{"StoredRampTiltKey",
                    {"set-int", "CustomRampTilt12", "3"},
                    0,
                    "",
                    "",
                    "Currency int 300\nCustomRampTilt12 int 3\nMusicVolume float 0.500000\n"},
        CommandCase{"StoredRampTiltKeyWithoutItsIndex",
                    {"set-int", "CustomRampTiltX", "3"},
                    2,
                    "",
                    "the game has no key \"CustomRampTiltX\"",
                    k_unchanged},
        CommandCase{"FloatKey",
                    {"set-float", "SoundsVolume", "0.25"},
                    0,
                    "",
                    "",
                    k_unchanged + "SoundsVolume float 0.250000\n"},
        CommandCase{"NegativeInfinity",
                    {"set-float", "MusicVolume", "-inf"},
                    2,
                    "",
                    "X: must be a finite number (infinities and NaN are refused), got '-inf'",
                    k_unchanged},
        CommandCase{"NotANumberAtAll", {"set-float", "MusicVolume", "nan"}, 2, "", "got 'nan'", k_unchanged},
        CommandCase{"IntNegativeInfinity", {"set-int", "Currency", "-inf"}, 2, "", "got '-inf'", k_unchanged},
        CommandCase{
            "EmptyKey", {"set-int", "", "1", "--force"}, 2, "", "KEY: must not be empty", k_unchanged},
        CommandCase{"KeyWithANewline",
                    {"set-int", "Currency 1\nUnlockedLevels", "9", "--force"},
                    2,
                    "",
                    "KEY: must not contain control characters (byte 0x0A at position 11)",
                    k_unchanged},
        CommandCase{"ResetWithYes", {"reset", "--yes"}, 0, "", "", ""},
        CommandCase{"ResetUnconfirmedWithoutATerminal",
                    {"reset"},
                    2,
                    "",
                    "confirm with --yes (there is no terminal to ask on)",
                    k_unchanged},
        CommandCase{"Erase", {"erase", "Currency"}, 0, "", "", "MusicVolume float 0.500000\n"},
        CommandCase{"EraseAbsent", {"erase", "Nope"}, 0, "", "", k_unchanged},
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
    // One action that reads and one that writes, since both must refuse the file. The first
    // element spells out its type so that the list has one; the second converts to it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"set-int", "Currency", "1"}}) {
        const Outcome result = run(args);
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err.find(path_.string() + " is not a SQLite database"), std::string::npos)
            << result.err;
    }
    EXPECT_EQ(read_bytes(path_), "not a database at all, but somebody's notes");
    // One entry means the file itself and nothing else: no journal, and no copy set aside under
    // another name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// Nothing at the path, or a link to nothing: a mistyped path is named, and nothing is created there.
TEST_F(SaveCommand, NoSaveAtThePathIsSaidAndNothingIsCreated) {
    // The target's folder does not exist either, so following the link leads nowhere. Creating a
    // save through it would first need "elsewhere", which is checked at the end.
    fs::create_symlink(dir_ / "elsewhere" / "save.db", dir_ / "link.db");
    for (const fs::path& missing : {dir_ / "none" / "save.db", dir_ / "link.db"}) {
        // The setters are left out on purpose: they create a save where there is none, as the test
        // of the data directory shows. These four have nothing to work on without one, even
        // `reset` and `erase`.
        for (const std::vector<std::string>& action : {std::vector<std::string>{"list"},
                                                       {"get", "Currency"},
                                                       {"erase", "Currency"},
                                                       {"reset", "--yes"}}) {
            SCOPED_TRACE(missing.string() + " " + action.front());
            std::vector<std::string> args{"save", "--save", missing.string()};
            args.insert(args.end(), action.begin(), action.end());
            const Outcome result = save_command(args);
            EXPECT_EQ(result.code, 1);
            EXPECT_EQ(result.out, "");
            // The whole of stderr is compared, so no usage line may follow: the command was well
            // formed, which is also why the code is 1 and not 2.
            EXPECT_EQ(result.err, "ramwave save: no save at " + missing.string() + "\n");
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "none"));
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

// Keys come from object names and other programs too; `list` keeps one key to one line whatever they hold.
TEST_F(SaveCommand, ListQuotesKeysThatCouldBeMisread) {
    {
        auto store = runtime::SqliteStore::open(path_, {});
        // Drops the two keys from `SetUp`, so the expected output holds only the awkward ones.
        store->erase_all();
        // Printed raw, this key would break into two lines, and the second would pass for a key
        // "UnlockedLevels" holding 9.
        store->set_int("Currency 1\nUnlockedLevels", 9);
        store->set_int("", 1);
        store->set_int(" Padded", 2);
        store->set_int("\"Quoted\" \\ \x01", 3);
        store->set_int("Sports Car Owned", 4);
    }
    const Outcome result = run({"list"});
    EXPECT_EQ(result.code, 0) << result.err;
    // The order is that of the raw keys, not of the quoted text: the empty key, then space (0x20),
    // the quote (0x22), 'C' and 'S'. Sorted as printed, `" Padded"` would come before `""`. Inner
    // spaces alone need no quotes, so "Sports Car Owned" stays bare.
    EXPECT_EQ(result.out,
              "\"\" int 1\n"
              "\" Padded\" int 2\n"
              "\"\\\"Quoted\\\" \\\\ \\x01\" int 3\n"
              "\"Currency 1\\nUnlockedLevels\" int 9\n"
              "Sports Car Owned int 4\n");
}

// The accepted answer has to come last, because it empties the save that both refusals are
// compared against. A refusal exits with 1: nothing was wrong with the usage, but the reset did
// not happen.
TEST_F(SaveCommand, ResetOnATerminalAsksFirst) {
    const Outcome declined = run({"reset"}, Terminal{"n"});
    EXPECT_EQ(declined.code, 1);
    EXPECT_NE(declined.err.find("Remove every key from " + path_.string() + "? [y/N]"), std::string::npos)
        << declined.err;
    EXPECT_EQ(listing(path_), k_unchanged);
    // Just Enter takes the default, which the capital N in the prompt announces as no.
    EXPECT_EQ(run({"reset"}, Terminal{""}).code, 1);
    EXPECT_EQ(listing(path_), k_unchanged);
    const Outcome accepted = run({"reset"}, Terminal{"yes"});
    EXPECT_EQ(accepted.code, 0) << accepted.err;
    EXPECT_EQ(listing(path_), "");
}

// A run killed mid-write leaves its last writes in the journal: `list` shows them and writes nothing,
// not the save, not the journal, not a file beside them.
TEST_F(SaveCommand, InspectionShowsTheJournalsWritesAndChangesNoFile) {
    runtime::testing::leave_as_killed(path_, [](Store& store) { store.set_int("Currency", 450); });
    // Taken after the journal is in place and before the first inspection, so whatever the two
    // commands below change shows up as a difference.
    const auto before = runtime::testing::files_in(dir_.path());
    const Outcome list = run({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    // 450 exists only in the journal; reading the main file alone would give the 300 from `SetUp`.
    EXPECT_EQ(list.out, "Currency int 450\nMusicVolume float 0.5\n");
    EXPECT_EQ(run({"get", "Currency"}).out, "450\n");
    // `listing` would be the wrong tool here: it opens the save as the game does, and SQLite may
    // fold the journal into the file when the last connection closes.
    EXPECT_EQ(runtime::testing::files_in(dir_.path()), before);
}

TEST_F(SaveCommand, InspectionRefusesTheJournalOfAnotherSaveAndChangesNoFile) {
    const fs::path other = dir_ / "other.db";
    // The store is a temporary, closed at the end of this statement, so this save is complete
    // before the next line leaves a journal beside it.
    runtime::SqliteStore::open(other, {})->set_int("Currency", 1);
    runtime::testing::leave_as_killed(other, [](Store& store) { store.set_int("Currency", 999999); });
    // SQLite pairs a journal with a database by file name alone, so the rename is enough to put
    // this one beside a save it was not written for. Replayed there, it could bring in the 999999.
    fs::rename(other.string() + "-wal", path_.string() + "-wal");
    fs::remove(other);
    const auto before = runtime::testing::files_in(dir_.path());
    const Outcome list = run({"list"});
    EXPECT_EQ(list.code, 2);
    EXPECT_EQ(list.out, "");
    EXPECT_NE(list.err.find("its journal " + path_.string() + "-wal belongs to another save"),
              std::string::npos)
        << list.err;
    EXPECT_EQ(runtime::testing::files_in(dir_.path()), before);
}

// The keys the setters accept are the ones docs/save-file.md lists, each with the same type.
TEST_F(SaveCommand, EveryKeyTheSettersAcceptIsDocumentedWithItsType) {
    // The refusal of an unknown key lists the accepted ones, so the test gets them from the
    // command itself and needs no copy of the table.
    const Outcome refused = run({"set-int", "NoSuchKey", "1"});
    const std::size_t list = refused.err.find("its keys are ");
    ASSERT_NE(list, std::string::npos) << refused.err;
    std::ifstream file(fs::path(RAMWAVE_CONTENT_DIR).parent_path() / "docs" / "save-file.md");
    const std::string docs{std::istreambuf_iterator<char>(file), {}};
    // Group 1 is the key and group 3 its type. The name part excludes brackets, so the optional
    // group 2 is needed to take in keys ending in "(Clone)Owned". "Currency (int)" yields the row
    // "| `Currency` | int |".
    static const std::regex key(R"(([^ ,()]+(\(Clone\)Owned)?) \((int|float)\))");
    // Kept in a named string because the regex iterators point into it during the whole loop.
    const std::string keys = refused.err.substr(list);
    int found = 0;
    for (auto it = std::sregex_iterator(keys.begin(), keys.end(), key); it != std::sregex_iterator(); ++it) {
        const std::string row = "| `" + (*it)[1].str() + "` | " + (*it)[3].str() + " |";
        EXPECT_NE(docs.find(row), std::string::npos) << row;
        ++found;
    }
    // Without this, a change in the wording of the message would leave the loop with no matches
    // and the test would pass having compared nothing.
    EXPECT_GT(found, 0) << keys;
}

// Permissions: run as a user they stop, also when the tests run as root.
TEST(SaveCommandPermissions, ListInAReadOnlyFolderWorks) {
    // Root ignores permission bits, so the body runs as an ordinary user. The folder is made
    // inside it, not by a fixture, so that this user owns it and may change its mode.
    rw::test::run_unprivileged([] {
        TempDir dir;
        const fs::path path = dir / "save.db";
        runtime::SqliteStore::open(path, {})->set_int("Currency", 300);
        // Without write permission no file can be created beside the save, so `list` has to manage
        // without any side file.
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        const Outcome list = save_command({"save", "--save", path.string(), "list"});
        EXPECT_EQ(list.code, 0) << list.err;
        EXPECT_EQ(list.out, "Currency int 300\n");
    });
}

TEST(SaveCommandPermissions, NewSaveInAReadOnlyFolderSaysSo) {
    rw::test::run_unprivileged([] {
        TempDir dir;
        fs::create_directory(dir / "locked");
        // Only the inner folder is locked; it can be entered and listed, but nothing can be added
        // to it.
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const fs::path path = dir / "locked" / "save.db";
        const Outcome set = save_command({"save", "--save", path.string(), "set-int", "Currency", "1"});
        EXPECT_EQ(set.code, 1);
        // The message blames the folder, not the file, since the file never existed. The code is
        // 1, as the command line itself was correct.
        EXPECT_EQ(set.err, "ramwave save: save file " + path.string() + " cannot be created: the folder " +
                               (dir / "locked").string() + " is read-only\n");
        EXPECT_FALSE(fs::exists(path));
    });
}

TEST(SaveCommandPermissions, UnreadableSaveIsReportedAndLeftAlone) {
    rw::test::run_unprivileged([] {
        TempDir dir;
        const fs::path path = dir / "save.db";
        runtime::SqliteStore::open(path, {})->set_int("Currency", 300);
        fs::permissions(path, fs::perms::none);
        const Outcome list = save_command({"save", "--save", path.string(), "list"});
        // A save that exists but cannot be read gives 2, unlike a missing one, which gives 1.
        EXPECT_EQ(list.code, 2);
        EXPECT_NE(list.err.find(path.string() + " cannot be read (Permission denied)"), std::string::npos)
            << list.err;
        // The folder is still writable here, so a replacement or a copy could have been made; the
        // single entry shows that none was.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    });
}

TEST_F(SaveCommand, WithoutSaveOptionUsesTheSaveInTheDataDirectory) {
    // The variable belongs to the whole process, so it is removed right after the one run that
    // needs it; otherwise later tests would find their default save in this folder.
    ASSERT_EQ(setenv("XDG_DATA_HOME", dir_.path().c_str(), 1), 0);
    EXPECT_EQ(save_command({"save", "set-int", "Currency", "42"}).code, 0);
    unsetenv("XDG_DATA_HOME");
    // Only "Currency" is listed, so the write went to a new save and not to the fixture's, which
    // also holds "MusicVolume". The "ramwave" folder did not exist before and was made on the way.
    EXPECT_EQ(listing(dir_ / "ramwave" / "save.db"), "Currency int 42\n");
}

TEST_F(SaveCommand, SaveOptionMayFollowTheAction) {
    // Called directly because `run` would put its own `--save` in front.
    const Outcome result = save_command({"save", "get", "Currency", "--save", path_.string()});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "300\n");
}

// An empty path must not count as the option being left out: the command would then quietly work
// on the player's own save.
TEST_F(SaveCommand, EmptySavePathIsRefused) {
    const Outcome result = save_command({"save", "--save", "", "list"});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("--save"), std::string::npos) << result.err;
}

TEST_F(SaveCommand, HelpNamesEveryActionAndExitsZero) {
    const Outcome result = save_command({"save", "--help"});
    // Help that was asked for goes to stdout with code 0, whereas the usage line after a mistake
    // goes to stderr with code 2.
    EXPECT_EQ(result.code, 0);
    for (const char* action : {"list", "get", "set-int", "set-float", "erase", "reset", "--save PATH"}) {
        EXPECT_NE(result.out.find(action), std::string::npos) << action;
    }
}

}  // namespace
}  // namespace rw::app
