// Fuzz target: the content loader. The input is a scene file and an object template, split at the first
// NUL byte (no NUL: a scene alone), placed as scenes/Fuzz.json and templates/Fuzz.json in a copy of the
// shipped content, so that they can name every shipped asset and each other. A fresh world loads the
// scene, then the template, spawns it and runs two frames. Beyond running without a crash, a hang or an
// exception: a scene that fails to load leaves nothing live, a content error names a file in the folder,
// and no control character of the input reaches the log.

#include <cstdint>
#include <filesystem>
#include <memory>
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

constexpr const char* k_scene = "Fuzz";

struct Setup {
    rw::test::TempDir dir;
    fs::path content = dir / "content";
    fs::path scene = content / "scenes" / "Fuzz.json";
    fs::path templ = content / "templates" / "Fuzz.json";

    Setup() {
        rw::app::register_all_types();
        fs::copy(RAMWAVE_CONTENT_DIR, content, fs::copy_options::recursive);
        // The shipped build list, indexes unchanged, and the input's scene after it.
        const fs::path build = content / "build.json";
        nlohmann::json list = nlohmann::json::parse(rw::fuzz::read_file(build));
        list["scenes"].push_back({{"name", k_scene}, {"file", "scenes/Fuzz.json"}});
        rw::fuzz::write_file(build, list.dump());
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

bool printable(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& s = setup();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    rw::fuzz::write_file(s.scene, input.substr(0, split));
    if (split == std::string_view::npos)
        fs::remove(s.templ);
    else
        rw::fuzz::write_file(s.templ, input.substr(split + 1));

    rw::runtime::MemoryStore store;
    rw::runtime::WorldOptions options;
    options.content_root = s.content;
    options.store = &store;
    rw::runtime::World world(std::move(options));
    world.log().attach([](const rw::runtime::LogLine& line) {
        require(printable(line.text), "a control character reached the log: " + line.text);
    });
    const std::string folder = s.content.string() + "/";

    if (!world.load_scene_now(k_scene)) {
        require(world.scene_roots().empty() && world.active_scene_name().empty(),
                "a scene that failed to load left objects live");
    }
    try {
        auto* original = dynamic_cast<rw::Template*>(&world.content().load_asset("templates/Fuzz.json"));
        if (original != nullptr) {
            const rw::Vec3 position(0.0f, 1.0f, 0.0f);
            world.spawn(original->root(), &position, nullptr, nullptr);
        }
    } catch (const rw::runtime::ContentError& error) {
        require(std::string_view(error.what()).starts_with(folder),
                std::string("a content error names no file in the folder: ") + error.what());
        require(printable(error.what()),
                std::string("a control character reached an error: ") + error.what());
    }
    rw::runtime::HeadlessDriver driver(world);
    driver.run_frames(2);
    return 0;
}
