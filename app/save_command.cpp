#include "app/save_command.h"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "game/keys.h"
#include "runtime/store/open_save.h"
#include "runtime/store/sqlite_store.h"

namespace rw::app {
namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;

constexpr const char* k_usage =
    "usage: ramwave save [--save PATH] list | get KEY | set-int [--force] KEY N | set-float [--force] KEY X "
    "| erase KEY | reset [--yes]";

/// The keys the game reads and writes, with the type it keeps under each (docs/save-file.md lists them
/// with their defaults and meaning).
struct KnownKey {
    std::string_view name;
    StoreType type;
};
constexpr KnownKey k_known_keys[] = {
    {keys::CalledByNext, StoreType::Int},
    {keys::ConsentValue, StoreType::Int},
    {keys::Currency, StoreType::Int},
    {keys::MusicVolume, StoreType::Float},
    {keys::RecomendedTiltSenstivity, StoreType::Int},
    {keys::Seleced_Vehicle_cars, StoreType::Int},
    {keys::SelectedLevelIndex, StoreType::Int},
    {keys::SelectedModeIndex, StoreType::Int},
    {keys::SelectedPlayerCarIndex, StoreType::Int},
    {keys::SelectedTrackIndex, StoreType::Int},
    {keys::SessionCurrency, StoreType::Int},
    {keys::SoundsVolume, StoreType::Float},
    {keys::SteerSenstivity, StoreType::Float},
    {keys::UnlockedLevels, StoreType::Int},
    {keys::CustomRampPieces, StoreType::Int},
};
/// A car's ownership flag is its garage showcase copy's name followed by "Owned"; a copy's name is its
/// template's root name followed by "(Clone)".
constexpr std::string_view k_ownership_suffix = "(Clone)Owned";

enum class Action { List, Get, SetInt, SetFloat, Erase, Reset };

struct SaveArguments {
    std::string path;
    Action action = Action::List;
    std::string key;
    std::string value;
    bool force = false;
    bool yes = false;
};

std::optional<std::int32_t> parse_int(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> parse_float(std::string_view text) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Shortest text that reads back as the same float.
std::string format_float(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string format_value(const StoreEntry& entry) {
    return entry.type == StoreType::Int ? std::to_string(entry.int_value) : format_float(entry.float_value);
}

bool is_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// A key as `list` prints it: as it is, unless it could be misread (empty, a control character that
// would break or forge a line, a leading quote, or a space at either end); then in double quotes with
// C escapes.
std::string shown_key(std::string_view key) {
    const bool plain = !key.empty() && key.front() != '"' && key.front() != ' ' && key.back() != ' ' &&
                       std::none_of(key.begin(), key.end(), is_control);
    if (plain) return std::string(key);
    std::string shown = "\"";
    for (const char c : key) {
        switch (c) {
            case '"':
                shown += "\\\"";
                break;
            case '\\':
                shown += "\\\\";
                break;
            case '\n':
                shown += "\\n";
                break;
            case '\t':
                shown += "\\t";
                break;
            case '\r':
                shown += "\\r";
                break;
            default:
                if (is_control(c)) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
                    shown += escape;
                } else {
                    shown += c;
                }
        }
    }
    return shown + "\"";
}

std::optional<StoreType> type_the_game_keeps(std::string_view key) {
    for (const KnownKey& known : k_known_keys)
        if (known.name == key) return known.type;
    if (key.size() > k_ownership_suffix.size() && key.ends_with(k_ownership_suffix)) return StoreType::Int;
    if (key.size() > keys::CustomRampTilt.size() && key.starts_with(keys::CustomRampTilt) &&
        key.find_first_not_of("0123456789", keys::CustomRampTilt.size()) == std::string_view::npos)
        return StoreType::Int;
    return std::nullopt;
}

std::string known_key_list() {
    std::string list;
    for (const KnownKey& known : k_known_keys)
        list += std::string(known.name) + (known.type == StoreType::Int ? " (int), " : " (float), ");
    return list +
           "CustomRampTiltN (int) for each piece of the stored ramp, and NAME(Clone)Owned (int) for each "
           "car, "
           "e.g. SandviperShowcase(Clone)Owned";
}

const char* type_name(StoreType type) {
    return type == StoreType::Int ? "an integer" : "a float";
}

// A key being written must read back and list as one unambiguous line.
const CLI::Validator k_key_check(
    [](std::string& key) {
        if (key.empty()) return std::string("must not be empty");
        const auto control = std::find_if(key.begin(), key.end(), is_control);
        if (control == key.end()) return std::string{};
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*control));
        return "must not contain control characters (byte " + std::string(byte) + " at position " +
               std::to_string(control - key.begin() + 1) + ")";
    },
    "KEY");

std::string int_problem(const std::string& text) {
    return parse_int(text) ? std::string{}
                           : "must be a whole number from -2147483648 to 2147483647, got '" + text + "'";
}

// Infinities and NaN are refused: no value of the game is meant to hold one, and a NaN volume or
// sensitivity would spread through every sum it enters.
std::string float_problem(const std::string& text) {
    const std::optional<float> value = parse_float(text);
    if (!value) return "must be a 32-bit floating-point number, got '" + text + "'";
    if (!std::isfinite(*value))
        return "must be a finite number (infinities and NaN are refused), got '" + text + "'";
    return {};
}

std::string failure_with_usage(const CLI::App*, const CLI::Error& error) {
    return std::string("ramwave save: ") + error.what() + "\n" + k_usage + "\n";
}

// Nothing at the path, or a link to nothing.
bool no_save_at(const fs::path& path) {
    std::error_code error;
    return fs::status(path, error).type() == fs::file_type::not_found;
}

// Runs the checks a write needs that the parser cannot: the key is one the game keeps, with that type.
void check_write(const SaveArguments& arguments) {
    if (arguments.force) return;
    const StoreType writing = arguments.action == Action::SetInt ? StoreType::Int : StoreType::Float;
    const std::optional<StoreType> kept = type_the_game_keeps(arguments.key);
    if (!kept) {
        throw CLI::ValidationError("KEY", "the game has no key \"" + arguments.key +
                                              "\" (pass --force to write it anyway); its keys are " +
                                              known_key_list());
    }
    if (*kept != writing) {
        throw CLI::ValidationError("KEY", "the game keeps " + std::string(type_name(*kept)) + " under \"" +
                                              arguments.key + "\", not " + type_name(writing) + "; use " +
                                              (*kept == StoreType::Int ? "set-int" : "set-float") +
                                              " (or pass --force to write it anyway)");
    }
}

bool confirmed_reset(const fs::path& path, const SaveConsole& console) {
    console.err << "Remove every key from " << path.string() << "? [y/N] " << std::flush;
    std::string answer;
    std::getline(console.in, answer);
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "y" || answer == "yes";
}

int list_or_get(const SaveArguments& arguments, const fs::path& path, const SaveConsole& console) {
    // Inspection writes nothing: not the save, not its journal, nothing beside it.
    std::optional<runtime::MemoryStore> saved;
    try {
        saved = runtime::SqliteStore::read(path);
    } catch (const runtime::SaveFileError& problem) {
        console.err << "ramwave save: " << problem.what() << '\n';
        return problem.problem() == runtime::SaveProblem::Unavailable ? 1 : 2;
    }
    if (!saved) {
        console.err << "ramwave save: no save at " << path.string() << '\n';
        return 1;
    }
    for (const StoreEntry& entry : saved->entries()) {
        if (arguments.action == Action::List) {
            console.out << shown_key(entry.key) << (entry.type == StoreType::Int ? " int " : " float ")
                        << format_value(entry) << '\n';
        } else if (entry.key == arguments.key) {
            console.out << format_value(entry) << '\n';
            return 0;
        }
    }
    if (arguments.action == Action::List) return 0;
    console.err << "ramwave save: no key \"" << arguments.key << "\" in " << path.string() << '\n';
    return 1;
}

int run_save(const SaveArguments& arguments, const SaveConsole& console) {
    fs::path path = arguments.path;
    if (path.empty()) {
        const std::optional<fs::path> fallback = runtime::default_save_path();
        if (!fallback) {
            console.err
                << "ramwave save: no home directory found for the default save file; pass --save PATH\n";
            return 2;
        }
        path = *fallback;
    }
    if (arguments.action == Action::List || arguments.action == Action::Get)
        return list_or_get(arguments, path, console);

    // Only the setters create a save; removing from one that is not there is a mistake worth naming.
    const bool creates = arguments.action == Action::SetInt || arguments.action == Action::SetFloat;
    if (!creates && no_save_at(path)) {
        console.err << "ramwave save: no save at " << path.string() << '\n';
        return 1;
    }
    if (arguments.action == Action::Reset && !arguments.yes) {
        if (!console.terminal) {
            console.err << "ramwave save: reset removes every key from " << path.string()
                        << "; confirm with --yes (there is no terminal to ask on)\n"
                        << k_usage << '\n';
            return 2;
        }
        if (!confirmed_reset(path, console)) {
            console.err << "ramwave save: nothing removed\n";
            return 1;
        }
    }

    // The save command reports a bad file and leaves it exactly as it is; moving it aside is the game's
    // recovery, not an inspection tool's.
    std::unique_ptr<runtime::SqliteStore> store;
    try {
        store = runtime::SqliteStore::open(
            path, [&console](const std::string& line) { console.err << "ramwave save: " << line << '\n'; });
    } catch (const runtime::SaveFileError& problem) {
        console.err << "ramwave save: " << problem.what() << '\n';
        const runtime::SaveProblem kind = problem.problem();
        return kind == runtime::SaveProblem::Unavailable || kind == runtime::SaveProblem::InUse ? 1 : 2;
    }
    switch (arguments.action) {
        case Action::SetInt:
            store->set_int(arguments.key, *parse_int(arguments.value));
            break;
        case Action::SetFloat:
            store->set_float(arguments.key, *parse_float(arguments.value));
            break;
        case Action::Erase:
            store->erase(arguments.key);
            break;
        case Action::Reset:
            store->erase_all();
            break;
        case Action::List:
        case Action::Get:
            break;
    }
    return store->persisting() ? 0 : 1;
}

}  // namespace

void add_save_option(CLI::App& command, std::string& path) {
    command
        .add_option("--save", path, "Save file to use instead of the default $XDG_DATA_HOME/ramwave/save.db")
        ->type_name("PATH")
        ->check(CLI::Validator(
            [](std::string& text) { return text.empty() ? std::string("needs a file path") : std::string{}; },
            ""));
}

void add_save_command(CLI::App& root, CommandRunner& runner, const SaveConsole& console) {
    auto arguments = std::make_shared<SaveArguments>();
    CLI::App* save = root.add_subcommand("save", "Inspect and edit a save file");
    add_save_option(*save, arguments->path);
    // Taking the action as optional lets an unknown word be named in the error instead of a bare
    // "subcommand required".
    save->require_subcommand(0, 1);
    save->allow_extras();
    save->footer(k_usage);
    // Whoever parses the root, a mistake after `save` ends with this command's usage line.
    save->preparse_callback([&root](std::size_t) { root.failure_message(failure_with_usage); });

    const auto action = [&](const char* name, const char* description, Action chosen) {
        CLI::App* command = save->add_subcommand(name, description);
        command->fallthrough();  // `--save PATH` may also follow the action
        command->callback([arguments, chosen] { arguments->action = chosen; });
        return command;
    };
    action("list", "Print every key with its type and value, one per line, sorted by key", Action::List);
    action("get", "Print the value of KEY; exit 1 when it is absent", Action::Get)
        ->add_option("KEY", arguments->key, "Key to read")
        ->required();
    // The values are not `required` for the parser: a value like -inf looks like an option to it and
    // would be reported as missing; the save callback finds it and says what is wrong with it.
    CLI::App* set_int = action("set-int", "Store the 32-bit integer N under KEY", Action::SetInt);
    set_int->add_option("KEY", arguments->key, "Key to write")->required()->check(k_key_check);
    set_int->add_option("N", arguments->value, "Integer value");
    set_int->add_flag("--force", arguments->force, "Write a key the game does not use, or the other type");
    CLI::App* set_float =
        action("set-float", "Store the 32-bit float X (finite) under KEY", Action::SetFloat);
    set_float->add_option("KEY", arguments->key, "Key to write")->required()->check(k_key_check);
    set_float->add_option("X", arguments->value, "Floating-point value");
    set_float->add_flag("--force", arguments->force, "Write a key the game does not use, or the other type");
    action("erase", "Remove KEY", Action::Erase)
        ->add_option("KEY", arguments->key, "Key to remove")
        ->required();
    action("reset", "Remove every key (asks first unless --yes)", Action::Reset)
        ->add_flag("-y,--yes", arguments->yes, "Do not ask for confirmation");

    save->callback([save, set_int, set_float, &runner, arguments, console] {
        std::vector<std::string> extras = save->remaining();
        if (save->get_subcommands().empty()) {
            throw CLI::ValidationError(extras.empty() ? std::string("an action is required")
                                                      : "unknown action '" + extras.front() + "'");
        }
        const bool sets_int = arguments->action == Action::SetInt;
        if (sets_int || arguments->action == Action::SetFloat) {
            const char* name = sets_int ? "N" : "X";
            if ((sets_int ? set_int : set_float)->get_option(name)->count() == 0) {
                // Only a word that starts with '-' gets here instead of into the value.
                if (extras.empty()) throw CLI::RequiredError(name);
                if (extras.front().starts_with("--")) throw CLI::ExtrasError(extras);
                arguments->value = extras.front();
                extras.erase(extras.begin());
            }
            const std::string problem =
                sets_int ? int_problem(arguments->value) : float_problem(arguments->value);
            if (!problem.empty()) throw CLI::ValidationError(name, problem);
        }
        if (!extras.empty()) throw CLI::ExtrasError(extras);
        if (sets_int || arguments->action == Action::SetFloat) check_write(*arguments);
        runner = [arguments, console] { return run_save(*arguments, console); };
    });
}

void add_save_command(CLI::App& root, CommandRunner& runner) {
    add_save_command(root, runner, SaveConsole{std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1});
}

int run_save_command(const std::vector<std::string>& args, const SaveConsole& console) {
    CLI::App root{"ramwave: a vehicle-combat and stunt game", "ramwave"};
    root.require_subcommand(1);
    CommandRunner runner;
    add_save_command(root, runner, console);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        root.parse(reversed);
    } catch (const CLI::ParseError& error) {
        const int code = root.exit(error, console.out, console.err);
        return code == 0 ? 0 : 2;
    }
    return runner ? runner() : 2;
}

}  // namespace rw::app
