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

namespace rw::test {

/// A content folder under the test's temporary directory.
class ContentDir {
public:
    ContentDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        m_root = std::filesystem::temp_directory_path() / "ramwave-tests" / name;
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    ~ContentDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    void write(const std::string& path, const std::string& text) const {
        const auto full = m_root / path;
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
    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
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
        capture.reset();
        world.reset();
        runtime::WorldOptions options;
        options.content_root = content;
        options.store = &store;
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
