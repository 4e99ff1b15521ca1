// The `ramwave` command line as a user meets it: the help with no arguments, "did you mean" for a
// misspelled command or option, an option written before its command, ranges in plain numbers; and
// README's tables of commands and options say what the parser takes, no more and no less.

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>

#include "app/cli.h"

namespace rw::app {
namespace {

/// Sends what `stream` prints to `to` while it lives: commands print to the process's streams.
class Redirect {
public:
    // rdbuf(new) installs the new buffer and returns the one it replaces, so one call both
    // redirects and saves the old buffer for the destructor. The target stream must outlive this
    // object.
    Redirect(std::ostream& stream, std::ostream& to) : m_stream(stream), m_old(stream.rdbuf(to.rdbuf())) {}
    // Without this the process's stream would go on writing to the buffer of a string stream that
    // has been destroyed.
    ~Redirect() { m_stream.rdbuf(m_old); }
    // A copy would put the old buffer back when it died, ending the redirection while the first
    // object still lives.
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    std::ostream& m_stream;
    std::streambuf* m_old;
};

struct Printed {
    int code;
    std::string out;
    std::string err;
};

// Runs one command line in this process and returns its exit code with both outputs. The string
// streams are passed to run_cli and also stand in for std::cout and std::cerr, so text written by
// either way ends up in the same string. They are declared before the redirects and so are
// destroyed after them.
Printed run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const Redirect to_out(std::cout, out), to_err(std::cerr, err);
    const int code = run_cli(args, out, err);
    return {code, out.str(), err.str()};
}

struct CliCase {
    const char* what;
    std::vector<std::string> args;
    int code;
    bool on_stdout;    // where `text` is expected
    std::string text;  // a part of what is printed
};

TEST(Cli, AnswersEachMistakeWithWhatToWriteInstead) {
    // 100002 characters with the dashes. Its case expects only the start of the message, and the
    // loop below also checks that no suggestion was made for it.
    const std::string long_option = "--" + std::string(100000, 'x');
    const CliCase cases[] = {
        {"no arguments", {}, 0, true, "Usage: ramwave [OPTIONS] [SUBCOMMAND]"},
        {"a misspelled command",
         {"chekc"},
         2,
         false,
         "ramwave: unknown command 'chekc' (did you mean 'check'?)"},
        {"a command far from any",
         {"dance"},
         2,
         false,
         "unknown command 'dance'; the commands are play, autoplay, script, check, save and shot"},
        {"an option before its command",
         {"--save", "x", "autoplay", "--seed", "3"},
         2,
         false,
         "ramwave: options go after the command: ramwave autoplay --save x --seed 3"},
        {"an option=value before its command",
         {"--save=x", "autoplay"},
         2,
         false,
         "options go after the command: ramwave autoplay --save=x"},
        {"an option before a command without it",
         {"--save", "x", "check"},
         2,
         false,
         "--save is not an option of check; it is an option of play, autoplay, script and save and goes "
         "after "
         "the command: ramwave play --save PATH"},
        {"an option and no command",
         {"--seed", "3"},
         2,
         false,
         "--seed needs a command: it is an option of play and autoplay and goes after the command: ramwave "
         "play --seed N"},
        {"a misspelled option before the command",
         {"--sav", "x", "autoplay"},
         2,
         false,
         "ramwave: unknown option --sav (did you mean '--save'?)"},
        {"a misspelled option",
         {"autoplay", "--sed", "3"},
         2,
         false,
         "ramwave autoplay: unknown option --sed (did you mean '--seed'?)"},
        {"a misspelled flag",
         {"autoplay", "--verbos"},
         2,
         false,
         "unknown option --verbos (did you mean '--verbose'?)"},
        {"another command's option",
         {"check", "--seed", "3"},
         2,
         false,
         "ramwave check: --seed is not an option of check (it is one of play and autoplay)"},
        {"a huge option is not compared", {"autoplay", long_option}, 2, false, "unknown option --xxx"},
        {"no seconds",
         {"autoplay", "--max-seconds", "0"},
         2,
         false,
         "--max-seconds: must be a number of seconds from 1 to 86400, got '0'"},
        {"too many seconds",
         {"autoplay", "--max-seconds", "1e400"},
         2,
         false,
         "--max-seconds: must be a number of seconds from 1 to 86400, got '1e400'"},
        {"a negative seed",
         {"autoplay", "--seed", "-1"},
         2,
         false,
         "--seed: must be a whole number from 0 to 4294967295, got '-1'"},
        {"a seed past 32 bits",
         {"autoplay", "--seed", "4294967296"},
         2,
         false,
         "--seed: must be a whole number from 0 to 4294967295, got '4294967296'"},
        {"a difficulty the game has not",
         {"autoplay", "--difficulty", "brutal"},
         2,
         false,
         "ramwave autoplay: --difficulty: brutal not in {easy,normal,hard}"},
        {"a content folder that is not there",
         {"check", "--content", "/nonexistent/ramwave"},
         2,
         false,
         "ramwave check: the content folder /nonexistent/ramwave (--content) is not a folder"},
        {"a window too small",
         {"play", "--size", "3x3"},
         2,
         false,
         "ramwave play: --size: expected WxH with each from 16 to 8192, got 3x3"},
        {"the bot's help", {"autoplay", "--help"}, 0, true, "--max-seconds S=3600"},
        {"the scripts' help",
         {"script", "--help"},
         0,
         true,
         "The store is in memory, fresh for each script, unless --save is given."},
    };
    for (const CliCase& c : cases) {
        // Names the case in each failure message; the expectations do not stop the loop, so one
        // run shows every case that fails.
        SCOPED_TRACE(c.what);
        const Printed r = run(c.args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_NE((c.on_stdout ? r.out : r.err).find(c.text), std::string::npos) << r.out << r.err;
        // The size test comes first because some cases have no args[1] to read.
        if (c.args.size() == 2 && c.args[1] == long_option) {
            EXPECT_EQ(r.err.find("did you mean"), std::string::npos);
        }
    }
}

// README's command-line section -------------------------------------------------------------------

std::vector<std::vector<std::string>> readme_rows(const std::string& first_cell_start) {
    // README.md is looked for beside the content folder. The path must not end in a slash, since
    // parent_path() would then give the content folder itself.
    std::ifstream in(std::filesystem::path(RAMWAVE_CONTENT_DIR).parent_path() / "README.md");
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        // Keeps only rows whose first cell opens with the given text, which also drops the table's
        // heading and its dashed line.
        if (!line.starts_with("| " + first_cell_start)) continue;
        std::vector<std::string> cells;
        std::string cell;
        // Starting at 1 skips the opening bar, which would otherwise yield an empty first cell,
        // and keeps line[i - 1] in range.
        for (std::size_t i = 1; i < line.size(); ++i) {
            // A bar written as \| belongs to the cell and keeps its backslash: "| `-a` | x \| y |"
            // gives the two cells " `-a` " and " x \| y ". A cell is stored only when its closing
            // bar is met, so text after the last bar is dropped.
            if (line[i] == '|' && line[i - 1] != '\\') {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += line[i];
            }
        }
        rows.push_back(cells);
    }
    return rows;
}

std::set<std::string> flags_in(const std::string& text) {
    // The first group demands the start of the text or a character that cannot be part of a word,
    // so "in-memory" does not yield "-memory". The second group is the flag itself:
    // "`--max-seconds S=3600`" yields "--max-seconds".
    static const std::regex flag("(^|[^a-zA-Z0-9-])(--?[a-z][a-z0-9-]*)");
    std::set<std::string> flags;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), flag); it != std::sregex_iterator(); ++it)
        flags.insert((*it)[2]);
    return flags;
}

// CLI11 keeps names without their dashes; they are put back here so that the names compare equal
// to those flags_in finds in README.
std::vector<std::string> names_of(const CLI::Option& option) {
    std::vector<std::string> names;
    for (const std::string& n : option.get_snames()) names.push_back("-" + n);
    for (const std::string& n : option.get_lnames()) names.push_back("--" + n);
    return names;
}

/// "COMMAND --option" for each option of each command (and of its actions), and "ramwave --option" for
/// the root's; the help flags aside. `defaults` gets each option's default as the help shows it.
void parser_options(const CLI::App& app, const std::string& command, std::set<std::string>& pairs,
                    std::map<std::string, std::string>& defaults) {
    for (const CLI::Option* option : app.get_options()) {
        // Positional arguments have no flag to list. The help option is skipped here just as
        // README's "every command" row is skipped in the test below, so the two sets stay
        // comparable.
        if (!option->nonpositional() || option == app.get_help_ptr()) continue;
        for (const std::string& name : names_of(*option)) {
            pairs.insert(command + " " + name);
            // An option without a default gets no entry, so README is not asked to state one.
            if (!option->get_default_str().empty())
                defaults[command + " " + name] = option->get_default_str();
        }
    }
    // The filter that accepts everything is needed because get_subcommands() without one returns
    // only the subcommands parsed, and nothing is parsed here. Below the root the command name is
    // passed on unchanged, so an option of an action is recorded under the command that owns the
    // action.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        parser_options(*sub, command == "ramwave" ? sub->get_name() : command, pairs, defaults);
}

TEST(Readme, ItsOptionTableListsEveryOptionOfEveryCommandWithItsDefault) {
    CommandRunner runner;
    const auto root = make_cli(runner);
    std::set<std::string> parser;
    std::map<std::string, std::string> defaults;
    parser_options(*root, "ramwave", parser, defaults);

    std::set<std::string> readme;
    std::map<std::string, std::string> meaning;
    for (const auto& row : readme_rows("`-")) {
        // Guards row[1] and row[2], the cells for commands and meaning, read below.
        ASSERT_GE(row.size(), 3u) << row.front();
        std::stringstream commands(row[1]);
        for (std::string command; std::getline(commands, command, ',');) {
            // Trims the spaces left by splitting at commas: " play, autoplay " becomes "play" and
            // "autoplay". For a blank piece both searches return npos: the first erase empties the
            // string and the second, at npos + 1 = 0, does nothing.
            command.erase(0, command.find_first_not_of(' '));
            command.erase(command.find_last_not_of(' ') + 1);
            if (command == "every command") continue;  // the help flags
            // A row stands for every pairing of its flags and commands: two flags for two commands
            // add four entries, all sharing the row's meaning.
            for (const std::string& flag : flags_in(row[0])) {
                readme.insert(command + " " + flag);
                meaning[command + " " + flag] = row[2];
            }
        }
    }
    // Equality of the sets works both ways: an option missing from README fails, and so does a
    // README row for an option the parser lacks.
    EXPECT_EQ(readme, parser) << "README's option table and the parser differ";
    for (const auto& [option, value] : defaults)
        EXPECT_NE(meaning[option].find("default " + value), std::string::npos)
            << option << ": README does not give its default " << value;
}

TEST(Readme, ItsCommandTableNamesEveryCommandWithOptionsItTakes) {
    CommandRunner runner;
    const auto root = make_cli(runner);
    std::set<std::string> parser;
    std::map<std::string, std::string> defaults;
    parser_options(*root, "ramwave", parser, defaults);

    std::set<std::string> commands;
    for (const CLI::App* command : root->get_subcommands([](const CLI::App*) { return true; }))
        commands.insert(command->get_name());
    std::set<std::string> listed;
    for (const auto& row : readme_rows("`ramwave ")) {
        // 8 is the length of "ramwave ", which readme_rows has ensured is there. From " `ramwave
        // check [--content DIR]` " the usage is "check [--content DIR]` ", and the name, cut at
        // the first space or backtick, is "check".
        const std::string usage = row.front().substr(row.front().find("ramwave ") + 8);
        const std::string name = usage.substr(0, usage.find_first_of(" `"));
        if (name.starts_with("-")) continue;  // `ramwave --version`
        // A set, so a command may fill several rows and still count once.
        listed.insert(name);
        // Checked one way only: a usage may leave options out, but each flag it shows must be one
        // the command takes. The option table's test covers completeness.
        for (const std::string& flag : flags_in(usage))
            EXPECT_TRUE(parser.contains(name + " " + flag)) << "README shows " << flag << " for " << name;
    }
    // Fails for a command without a row as well as for a row whose command does not exist.
    EXPECT_EQ(listed, commands);
}

}  // namespace
}  // namespace rw::app
