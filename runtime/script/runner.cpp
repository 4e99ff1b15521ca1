#include "runtime/script/runner.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "runtime/content/content.h"
#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/script/session.h"
#include "runtime/store/memory_store.h"
#include "runtime/store/open_save.h"

namespace rw::runtime::script {

namespace {

enum class Outcome { Passed, Failed, Error };

Outcome run_file(const std::string& file, const ScriptOptions& options, std::ostream& out,
                 std::ostream& err) {
    // A folder opens like a file and reads as empty, which would pass as a script without commands.
    std::error_code status;
    if (std::filesystem::is_directory(file, status)) {
        out << file << ": is a folder, not a script file\n";
        return Outcome::Error;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream source;
    if (in) source << in.rdbuf();
    if (!in || in.bad()) {
        out << file << ": cannot read the file\n";
        return Outcome::Error;
    }
    Script script;
    try {
        script = parse_script(source.str());
    } catch (const ScriptError& error) {
        out << file << ":" << error.line() << ": " << error.what() << "\n";
        return Outcome::Error;
    }

    std::unique_ptr<Store> store;
    if (options.save.empty())
        store = std::make_unique<MemoryStore>();
    else
        store = open_save(options.save, [&](const std::string& line) { err << "ramwave: " << line << "\n"; });
    WorldOptions world_options;
    world_options.content_root = options.content_root;
    world_options.store = store.get();
    world_options.seed = k_default_seed;
    std::unique_ptr<World> world;
    try {
        world = std::make_unique<World>(std::move(world_options));
    } catch (const ContentError& error) {
        out << file << ": the content cannot be used: " << error.what() << "\n";
        return Outcome::Error;
    }
    HeadlessDriver driver(*world);
    Session session(*world, driver, file, out, options.trace);
    try {
        session.run(script);
    } catch (const ScriptError& error) {
        out << file << ":" << error.line() << ": " << error.what() << "\n";
        return Outcome::Error;
    }
    return session.failures() > 0 ? Outcome::Failed : Outcome::Passed;
}

}  // namespace

int run_scripts(const std::vector<std::string>& files, const ScriptOptions& options, std::ostream& out,
                std::ostream& err) {
    int passed = 0;
    int failed = 0;
    bool any_error = false;
    for (const std::string& file : files) {
        const Outcome outcome = run_file(file, options, out, err);
        if (outcome == Outcome::Passed)
            ++passed;
        else
            ++failed;
        any_error = any_error || outcome == Outcome::Error;
    }
    out << passed << " passed, " << failed << " failed\n";
    return any_error ? 2 : failed > 0 ? 1 : 0;
}

}  // namespace rw::runtime::script
