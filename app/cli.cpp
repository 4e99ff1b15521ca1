/*
 * Turns the arguments into one action and runs it. make_cli builds a CLI11 tree whose commands are
 * handed the runner to fill; run_cli checks the words up to the command by hand, lets CLI11 parse
 * everything, and calls the runner only once that succeeded. The hand check of what follows the
 * command runs only when CLI11 reports leftover arguments, to explain them better. Both checks
 * look names up in the same tree, so they need no option table of their own. Bad usage returns 2;
 * otherwise the action's own result is returned.
 */
#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>

#include "runtime/core/message_text.h"

#ifndef RAMWAVE_VERSION
#error "RAMWAVE_VERSION comes from project(ramwave VERSION ...) in CMakeLists.txt"
#endif

namespace rw::app {

namespace {

constexpr std::size_t k_longest_compared = 64;  // the longest name is far shorter

constexpr const char* k_footer =
    "Exit codes: 0 success, 1 a failed check or run, 2 bad usage or input.\n"
    "`ramwave COMMAND --help` describes a command and its options.\n";

bool is_option(const std::string& arg) {
    // An empty word and a lone "-" are values. "--" passes as an option here, so callers that
    // treat it specially must test for it first. "-5" and "-.5" are values, "-v" is an option.
    if (arg.size() < 2 || arg.front() != '-') return false;
    // A negative number is a value, not an option.
    return !(std::isdigit(static_cast<unsigned char>(arg[1])) != 0 || arg[1] == '.');
}

/// "--save" of "--save=x".
std::string option_name(const std::string& arg) {
    // Cuts at the first "=", so "--save=a=b" gives "--save". Short options are returned whole.
    const std::size_t equals = arg.find('=');
    return arg.starts_with("--") && equals != std::string::npos ? arg.substr(0, equals) : arg;
}

/// Every command of `app` (or action of a command), parsed or not.
std::vector<const CLI::App*> commands_of(const CLI::App& app) {
    // The filter matters: get_subcommands without one returns just the commands seen in the parse,
    // and the checks before parsing would find none.
    return app.get_subcommands([](const CLI::App*) { return true; });
}

/// The option `name` ("--save", "-v") of `app` itself, or null.
const CLI::Option* own_option(const CLI::App& app, const std::string& name) {
    for (const CLI::Option* option : app.get_options()) {
        if (!option->nonpositional()) continue;
        const auto& names = name.starts_with("--") ? option->get_lnames() : option->get_snames();
        // CLI11 stores names without their dashes, so two are cut from a long name and one from a
        // short one.
        const std::string bare = name.substr(name.starts_with("--") ? 2 : 1);
        if (std::find(names.begin(), names.end(), bare) != names.end()) return option;
    }
    return nullptr;
}

/// The option `name` of `command` or of its own sub-commands (`save list`), or null.
const CLI::Option* find_option(const CLI::App& command, const std::string& name) {
    // The command's own option wins over one of the same name deeper down.
    if (const CLI::Option* option = own_option(command, name)) return option;
    for (const CLI::App* sub : commands_of(command))
        if (const CLI::Option* option = find_option(*sub, name)) return option;
    return nullptr;
}

/// Every option name of `command` and of its sub-commands (of every command, for the root), as written:
/// "--save", "-v".
void option_names(const CLI::App& command, std::vector<std::string>& names) {
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& n : option->get_lnames()) names.push_back("--" + n);
        for (const std::string& n : option->get_snames()) names.push_back("-" + n);
    }
    for (const CLI::App* sub : commands_of(command)) option_names(*sub, names);
}

std::vector<std::string> command_names(const CLI::App& root) {
    std::vector<std::string> names;
    for (const CLI::App* command : commands_of(root)) names.push_back(command->get_name());
    return names;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    // Gives "a", "a and b", "a, b and c".
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    return text;
}

/// The option as a user writes it: "--save PATH", "--realtime".
std::string usage_of(const CLI::Option& option, const std::string& name) {
    // A maximum type size of 0 marks a flag, which takes no value.
    if (option.get_type_size_max() == 0) return name;
    const std::string type = option.get_type_name();
    return name + " " + (type.empty() ? "VALUE" : type);
}

/// What is wrong before the command word: an option of a command written before it, an unknown option,
/// an unknown command. Nothing when the arguments up to the command are right.
std::optional<std::string> check_before_command(const CLI::App& root, const std::vector<std::string>& args) {
    const std::vector<std::string> commands = command_names(root);
    std::size_t i = 0;
    std::optional<std::string> misplaced;  // the first option of a command found before it
    std::vector<std::string> moved;        // that option with its value, to show where it goes
    // Leaves `i` on the command word, or at args.size() when there is none.
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") return "`--` cannot come before the command";
        if (!is_option(arg)) break;
        const std::string name = option_name(arg);
        if (own_option(root, name) != nullptr) continue;  // --help, --version
        // Only the first misplaced option is explained.
        if (misplaced) continue;
        // Any command that has the option will do here: it shows that the name exists and whether
        // a value follows.
        const CLI::Option* known = nullptr;
        for (const CLI::App* command : commands_of(root))
            if ((known = find_option(*command, name)) != nullptr) break;
        if (known == nullptr) {
            // The command is not known yet, so the suggestion draws on the options of all of them.
            std::vector<std::string> names;
            option_names(root, names);
            return "unknown option " + name + did_you_mean(name, names) + "; options go after the command";
        }
        misplaced = name;
        moved.push_back(arg);
        // A value written as its own word is stepped over, or it would be taken for the command.
        // For "--save x play", `moved` becomes "--save", "x" and the loop goes on at "play";
        // "--save=x" already carries its value.
        if (arg == name && known->get_type_size_max() > 0 && i + 1 < args.size()) moved.push_back(args[++i]);
    }
    // Lists each command that has the option, with the usage line of the first. The list cannot be
    // empty for `misplaced`, which was found in some command above.
    const auto takers_of = [&](const std::string& name) {
        std::vector<std::string> takers;
        std::string usage;
        for (const CLI::App* c : commands_of(root)) {
            if (const CLI::Option* option = find_option(*c, name)) {
                takers.push_back(c->get_name());
                if (usage.empty()) usage = "ramwave " + c->get_name() + " " + usage_of(*option, name);
            }
        }
        return "it is an option of " + joined(takers) + " and goes after the command: " + usage;
    };
    if (i == args.size()) {
        if (!misplaced) return std::nullopt;  // only --help or --version
        return *misplaced + " needs a command: " + takers_of(*misplaced);
    }
    const std::string& word = args[i];
    const CLI::App* command = nullptr;
    for (const CLI::App* c : commands_of(root))
        if (c->check_name(word)) command = c;
    if (command == nullptr)
        return "unknown command '" + word + "'" + did_you_mean(word, commands) + "; the commands are " +
               joined(commands);
    if (!misplaced) return std::nullopt;
    // The option exists, but moving it behind this command would not help, so its real owners are
    // named instead.
    if (find_option(*command, *misplaced) == nullptr)
        return *misplaced + " is not an option of " + word + "; " + takers_of(*misplaced);
    // Shows the line put right: "--save x play --realtime" becomes "ramwave play --save x
    // --realtime".
    std::string fixed = "ramwave " + word;
    for (const std::string& part : moved) fixed += " " + part;
    for (std::size_t j = i + 1; j < args.size(); ++j) fixed += " " + args[j];
    return "options go after the command: " + fixed;
}

/// An option after the command that the command does not have, with the nearest it does have, or what
/// command it belongs to. Nothing when every option is the command's.
std::optional<std::string> check_after_command(const CLI::App& root, const std::vector<std::string>& args) {
    const CLI::App* command = nullptr;
    std::size_t i = 0;
    // The increment still runs after a match, so `i` ends just past the command word.
    for (; i < args.size() && command == nullptr; ++i)
        if (!is_option(args[i]))
            for (const CLI::App* c : commands_of(root))
                if (c->check_name(args[i])) command = c;
    if (command == nullptr) return std::nullopt;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") break;
        if (!is_option(arg)) continue;
        const std::string name = option_name(arg);
        if (const CLI::Option* option = find_option(*command, name)) {
            // Skipping the value keeps one that starts with "-" from being reported as an unknown
            // option.
            if (arg == name && option->get_type_size_max() > 0) ++i;  // its value
            continue;
        }
        // An option of the root is not explained here; CLI11's own message stands.
        if (own_option(root, name) != nullptr) continue;
        std::vector<std::string> takers;
        for (const CLI::App* c : commands_of(root))
            if (find_option(*c, name) != nullptr) takers.push_back(c->get_name());
        if (!takers.empty())
            return name + " is not an option of " + command->get_name() + " (it is one of " + joined(takers) +
                   ")";
        // The command is known by now, so only its own options are suggested.
        std::vector<std::string> names;
        option_names(*command, names);
        return "unknown option " + name + did_you_mean(name, names);
    }
    // The leftover was no option, such as a surplus word; run_cli then falls back on CLI11's
    // message.
    return std::nullopt;
}

std::string failure(const CLI::App* root, const CLI::Error& error) {
    std::string who = "ramwave";
    std::string help = "ramwave --help";
    // Without a filter this gives the commands that were parsed, so the hint names the command's
    // own help. It stays at the top level: an error in `save list` points to `ramwave save
    // --help`.
    for (const CLI::App* command : root->get_subcommands()) {
        who += " " + command->get_name();
        help = "ramwave " + command->get_name() + " --help";
    }
    return who + ": " + error.what() + "\n(`" + help + "` lists what it takes)\n";
}

}  // namespace

std::string did_you_mean(std::string_view word, const std::vector<std::string>& candidates) {
    // The word comes from the user and can have any length; past the limit the result is empty,
    // and callers append it without a special case.
    if (word.size() > k_longest_compared) return {};
    return runtime::suggestion(word, candidates);
}

// The commands may keep a reference to `runner`, as `check` does, so it must outlive the parse.
std::unique_ptr<CLI::App> make_cli(CommandRunner& runner) {
    auto root =
        std::make_unique<CLI::App>("ramwave " RAMWAVE_VERSION ": a vehicle-combat and stunt game", "ramwave");
    root->set_version_flag("--version", "ramwave " RAMWAVE_VERSION, "Print the version and exit");
    // Zero commands are allowed; run_cli answers that case with the help text.
    root->require_subcommand(0, 1);
    // CLI11 calls this from exit() to word an error.
    root->failure_message(failure);
    // The order of registration is also the order in which messages list the commands.
    add_play_command(*root, runner);
    add_autoplay_command(*root, runner);
    add_script_command(*root, runner);
    add_check_command(*root, runner);
    add_save_command(*root, runner);
    add_shot_command(*root, runner);
    root->footer(k_footer);  // after the commands, which would inherit it
    return root;
}

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandRunner runner;
    const std::unique_ptr<CLI::App> root = make_cli(runner);
    if (args.empty()) {
        out << root->help();
        return 0;
    }
    // Comes before the parse so that a misplaced option gets the corrected command line instead of
    // a CLI11 error.
    if (const auto problem = check_before_command(*root, args)) {
        err << "ramwave: " << *problem << "\n";
        return 2;
    }
    // CLI11 takes a vector of arguments last first, since it pops them off the back.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        root->parse(reversed);
    } catch (const CLI::ParseError& error) {
        // Only leftover arguments get the second check; a missing or malformed value keeps CLI11's
        // wording.
        if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
            if (const auto problem = check_after_command(*root, args)) {
                const auto chosen = root->get_subcommands();
                err << "ramwave" << (chosen.empty() ? std::string() : " " + chosen.front()->get_name())
                    << ": " << *problem << "\n";
                return 2;
            }
        }
        // --help and --version also arrive as ParseError, with code 0, and are printed to `out`.
        // CLI11's various error codes are folded into 2.
        const int code = root->exit(error, out, err);
        return code == 0 ? 0 : 2;
    }
    if (!runner) {
        out << root->help();
        return 0;
    }
    // Outside the try block, so what the action throws is not handled as a parse error.
    return runner();
}

}  // namespace rw::app
