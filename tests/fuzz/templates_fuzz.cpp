// Fuzz target: templates that hold copies of each other. The input's bytes describe up to eight
// templates T0 ... T7, each with up to sixteen children, every child either a plain object (a byte with
// its top bit set) or an instance of one of the templates (itself and later ones included, so chains, cycles
// and exponential nests all come up); a scene holds one instance of T0. A fresh world loads the scene and
// runs a frame. Beyond running without a crash, a hang or an exception: memory stays bounded (libFuzzer's RSS
// limit), a scene that fails leaves nothing live, and a content error names a file in the folder.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/register_all_types.h"
#include "runtime/content/content.h"
#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/store/memory_store.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using rw::fuzz::require;

constexpr int k_max_templates = 8;
constexpr int k_max_children = 16;

struct Setup {
    rw::test::TempDir dir;
    fs::path content = dir / "content";

    Setup() {
        rw::app::register_all_types();
        fs::create_directories(content / "scenes");
        fs::create_directories(content / "templates");
        rw::fuzz::write_file(content / "build.json",
                             R"({"scenes": [{"name": "Chain", "file": "scenes/Chain.json"}]})");
        rw::fuzz::write_file(content / "scenes" / "Chain.json",
                             R"({"kind": "scene", "objects": [{"template": "asset:templates/T0.json"}]})");
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& s = setup();
    std::size_t at = 0;
    const auto next = [&]() -> int { return at < size ? data[at++] : 0; };
    const int templates = 1 + next() % k_max_templates;
    for (int t = 0; t < k_max_templates; ++t)
        fs::remove(s.content / "templates" / ("T" + std::to_string(t) + ".json"));
    for (int t = 0; t < templates; ++t) {
        nlohmann::json children = nlohmann::json::array();
        const int count = next() % (k_max_children + 1);
        for (int c = 0; c < count; ++c) {
            const int pick = next();
            if ((pick & 0x80) != 0)
                children.push_back({{"name", "Plain"}});
            else
                children.push_back(
                    {{"template", "asset:templates/T" + std::to_string(pick % templates) + ".json"}});
        }
        const nlohmann::json file = {{"kind", "template"}, {"root", {{"name", "T"}, {"children", children}}}};
        rw::fuzz::write_file(s.content / "templates" / ("T" + std::to_string(t) + ".json"), file.dump());
    }

    rw::runtime::MemoryStore store;
    rw::runtime::WorldOptions options;
    options.content_root = s.content;
    options.store = &store;
    rw::runtime::World world(std::move(options));
    const std::string folder = s.content.string() + "/";
    std::string last_error;
    world.log().attach([&](const rw::runtime::LogLine& line) {
        if (line.level == rw::runtime::LogLevel::Error) last_error = line.text;
    });
    if (!world.load_scene_now("Chain")) {
        require(world.scene_roots().empty(), "a scene that failed to load left objects live");
        require(last_error.find(folder) != std::string::npos,
                "a content error names no file in the folder: " + last_error);
    }
    rw::runtime::HeadlessDriver driver(world);
    driver.run_frames(1);
    return 0;
}
