/*
 * Runs script files one after another and turns their outcomes into a summary line and an exit
 * code. For each file the text is read and parsed first, then a store, a world, a driver and a
 * session are built on top of each other, and the session executes the commands. The objects are
 * locals of one function, so nothing built for one file is carried in memory to the next, though a
 * save file named in the options is opened again for each.
 */
#include "runtime/script/runner.h"

#include <exception>
#include <memory>
#include <optional>
#include <ostream>

#include "runtime/content/content.h"
#include "runtime/content/text_file.h"
#include "runtime/core/frame_driver.h"
#include "runtime/core/message_text.h"
#include "runtime/core/world.h"
#include "runtime/script/session.h"
#include "runtime/store/memory_store.h"
#include "runtime/store/open_save.h"
#include "runtime/store/save_file_error.h"

namespace rw::runtime::script {

namespace {

enum class Outcome { Passed, Failed, Error };

Outcome run_file(const std::string& file, const ScriptOptions& options, std::ostream& out,
                 std::ostream& err) {
    // Only messages use the printable form; the file itself is opened by its raw name.
    const std::string shown = printable(file);
    std::string why;
    const std::optional<std::string> source = read_text_file(file, k_max_script_bytes, why);
    if (!source) {
        out << shown << ": " << why << (why.starts_with("is larger") ? ", the most a script may be" : "")
            << "\n";
        return Outcome::Error;
    }
    Script script;
    try {
        script = parse_script(*source);
    } catch (const ScriptError& error) {
        out << shown << ":" << error.line() << ": " << printable(error.message()) << "\n";
        return Outcome::Error;
    }

    // Declared before the world, which gets only a raw pointer to it, so the store is destroyed
    // after the world.
    std::unique_ptr<Store> store;
    if (options.save.empty())
        store = std::make_unique<MemoryStore>();
    else {
        try {
            store =
                open_save(options.save, [&](const std::string& line) { err << "ramwave: " << line << "\n"; });
        } catch (const SaveFileError& problem) {
            err << "ramwave: " << problem.what() << "\n";
            return Outcome::Error;
        }
    }
    WorldOptions world_options;
    world_options.content_root = options.content_root;
    world_options.store = store.get();
    world_options.seed = k_default_seed;
    std::unique_ptr<World> world;
    try {
        world = std::make_unique<World>(std::move(world_options));
    } catch (const ContentError& error) {
        out << shown << ": the content cannot be used: " << error.what() << "\n";
        return Outcome::Error;
    }
    HeadlessDriver driver(*world);
    RunLimits limits;
    limits.max_frames = options.max_frames;
    limits.max_seconds = options.max_sim_seconds;
    // Declared last so that it is destroyed first: its destructor detaches from the world, which
    // must still exist.
    Session session(*world, driver, shown, out, options.trace, limits);
    try {
        session.run(script);
    } catch (const ScriptError& error) {
        out << shown << ":" << error.line() << ": " << printable(error.message()) << "\n";
        return Outcome::Error;
    }
    // The run also returns normally when a script stops early through StopFile, so the failure
    // count alone decides here.
    return session.failures() > 0 ? Outcome::Failed : Outcome::Passed;
}

}  // namespace

int run_scripts(const std::vector<std::string>& files, const ScriptOptions& options, std::ostream& out,
                std::ostream& err) {
    int passed = 0;
    int failed = 0;
    bool any_error = false;
    for (const std::string& file : files) {
        // Stays Error if run_file throws, so the file still counts as failed.
        Outcome outcome = Outcome::Error;
        try {
            outcome = run_file(file, options, out, err);
        } catch (const std::exception& error) {
            // Nothing a script or its content does may end the run of the others.
            out << printable(file) << ": cannot be run: " << printable(error.what()) << "\n";
        }
        if (outcome == Outcome::Passed)
            ++passed;
        else
            ++failed;
        any_error = any_error || outcome == Outcome::Error;
    }
    out << passed << " passed, " << failed << " failed\n";
    // An error outranks a failed expectation: one file passed, one failed and one in error print
    // "1 passed, 2 failed" and return 2.
    return any_error ? 2 : failed > 0 ? 1 : 0;
}

}  // namespace rw::runtime::script
