#include "app/save_command.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "runtime/store/memory_store.h"
#include "runtime/store/open_save.h"
#include "runtime/store/sqlite_store.h"

namespace rw::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_usage =
    "usage: ramwave save [--save PATH] list | get KEY | set-int KEY N | set-float KEY X | erase KEY | reset";

enum class Action { List, Get, SetInt, SetFloat, Erase, Reset };

struct SaveArguments {
    std::string path;
    Action action = Action::List;
    std::string key;
    std::string value;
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

const CLI::Validator k_int32_check(
    [](std::string& text) {
        return parse_int(text) ? std::string{}
                               : "must be a whole number from -2147483648 to 2147483647, got '" + text + "'";
    },
    "INT32");

const CLI::Validator k_float_check(
    [](std::string& text) {
        return parse_float(text) ? std::string{}
                                 : "must be a 32-bit floating-point number, got '" + text + "'";
    },
    "FLOAT");

std::string failure_with_usage(const CLI::App*, const CLI::Error& error) {
    return std::string("ramwave save: ") + error.what() + "\n" + k_usage + "\n";
}

int run_save(const SaveArguments& arguments, std::ostream& out, std::ostream& err) {
    fs::path path = arguments.path;
    if (path.empty()) {
        const std::optional<fs::path> fallback = runtime::default_save_path();
        if (!fallback) {
            err << "ramwave save: no home directory found for the default save file; pass --save PATH\n";
            return 2;
        }
        path = *fallback;
    }

    // Reading or removing from a save that does not exist needs no file; only the setters create one.
    const bool creates = arguments.action == Action::SetInt || arguments.action == Action::SetFloat;
    std::error_code error;
    const bool missing = fs::symlink_status(path, error).type() == fs::file_type::not_found;
    std::unique_ptr<Store> store;
    const runtime::SqliteStore* file = nullptr;
    if (missing && !creates) {
        store = std::make_unique<runtime::MemoryStore>();
    } else {
        // The save command reports a bad file and leaves it exactly as it is; moving it aside is the
        // game's recovery, not an inspection tool's.
        try {
            auto opened = runtime::SqliteStore::open(
                path, [&err](const std::string& line) { err << "ramwave save: " << line << '\n'; });
            file = opened.get();
            store = std::move(opened);
        } catch (const runtime::SaveFileError& problem) {
            err << "ramwave save: " << problem.what() << '\n';
            return problem.problem() == runtime::SaveProblem::Unavailable ? 1 : 2;
        }
    }
    const auto written = [file] { return file == nullptr || file->persisting() ? 0 : 1; };

    switch (arguments.action) {
        case Action::List:
            for (const StoreEntry& entry : store->entries()) {
                out << entry.key << (entry.type == StoreType::Int ? " int " : " float ")
                    << format_value(entry) << '\n';
            }
            return 0;
        case Action::Get: {
            for (const StoreEntry& entry : store->entries()) {
                if (entry.key == arguments.key) {
                    out << format_value(entry) << '\n';
                    return 0;
                }
            }
            err << "ramwave save: no key \"" << arguments.key << "\" in " << path.string() << '\n';
            return 1;
        }
        case Action::SetInt:
            store->set_int(arguments.key, *parse_int(arguments.value));
            return written();
        case Action::SetFloat:
            store->set_float(arguments.key, *parse_float(arguments.value));
            return written();
        case Action::Erase:
            store->erase(arguments.key);
            return written();
        case Action::Reset:
            store->erase_all();
            return written();
    }
    return 2;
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

void add_save_command(CLI::App& root, CommandRunner& runner, std::ostream& out, std::ostream& err) {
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
    CLI::App* set_int = action("set-int", "Store the 32-bit integer N under KEY", Action::SetInt);
    set_int->add_option("KEY", arguments->key, "Key to write")->required();
    set_int->add_option("N", arguments->value, "Integer value")->required()->check(k_int32_check);
    CLI::App* set_float = action("set-float", "Store the 32-bit float X under KEY", Action::SetFloat);
    set_float->add_option("KEY", arguments->key, "Key to write")->required();
    set_float->add_option("X", arguments->value, "Floating-point value")->required()->check(k_float_check);
    action("erase", "Remove KEY", Action::Erase)
        ->add_option("KEY", arguments->key, "Key to remove")
        ->required();
    action("reset", "Remove every key", Action::Reset);

    save->callback([save, &runner, arguments, &out, &err] {
        const std::vector<std::string> extras = save->remaining();
        if (save->get_subcommands().empty()) {
            throw CLI::ValidationError(extras.empty() ? std::string("an action is required")
                                                      : "unknown action '" + extras.front() + "'");
        }
        if (!extras.empty()) throw CLI::ExtrasError(extras);
        runner = [arguments, &out, &err] { return run_save(*arguments, out, err); };
    });
}

void add_save_command(CLI::App& root, CommandRunner& runner) {
    add_save_command(root, runner, std::cout, std::cerr);
}

int run_save_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App root{"ramwave: a vehicle-combat and stunt game", "ramwave"};
    root.require_subcommand(1);
    CommandRunner runner;
    add_save_command(root, runner, out, err);
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        root.parse(reversed);
    } catch (const CLI::ParseError& error) {
        const int code = root.exit(error, out, err);
        return code == 0 ? 0 : 2;
    }
    return runner ? runner() : 2;
}

}  // namespace rw::app
