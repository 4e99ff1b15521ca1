#pragma once
// A headless world for tests: a memory store, optional content written into a temporary folder, a log
// capture and a frame driver.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/register_engine_types.h"
#include "runtime/store/memory_store.h"
#include "tests/support/temp_dir.h"

namespace rw::test {

/// A content folder of the test's own, removed at its end.
class ContentDir {
public:
    void write(const std::string& path, const std::string& text) const {
        const auto full = m_dir / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full) << text;
    }
    /// A build list naming each scene file scenes/<name>.json.
    void build(std::initializer_list<std::string> scenes) const {
        std::string list;
        for (const auto& s : scenes)
            list += std::string(list.empty() ? "" : ",") + R"({"name":")" + s + R"(","file":"scenes/)" + s +
                    R"(.json"})";
        write("build.json", R"({"scenes":[)" + list + "]}");
    }
    const std::filesystem::path& root() const { return m_dir.path(); }

private:
    TempDir m_dir;
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { runtime::register_engine_types(); }
    void TearDown() override {
        capture.reset();
        world.reset();
    }

    /// Starts a fresh world on `content` (none when empty).
    runtime::World& start(const std::filesystem::path& content = {}) {
        runtime::WorldOptions options;
        options.content_root = content;
        return start(std::move(options));
    }
    /// Starts a fresh world with `options`; the test's memory store serves when they name no store.
    runtime::World& start(runtime::WorldOptions options) {
        capture.reset();
        world.reset();
        if (options.store == nullptr) options.store = &store;
        world = std::make_unique<runtime::World>(std::move(options));
        capture = std::make_unique<runtime::LogCapture>(world->log());
        driver = std::make_unique<runtime::HeadlessDriver>(*world);
        return *world;
    }
    void frames(long n) { driver->run_frames(n); }
    void seconds(double s) { driver->run_seconds(s); }

    runtime::MemoryStore store;
    std::unique_ptr<runtime::World> world;
    std::unique_ptr<runtime::LogCapture> capture;
    std::unique_ptr<runtime::HeadlessDriver> driver;
};

}  // namespace rw::test
