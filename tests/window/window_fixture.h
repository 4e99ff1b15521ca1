#pragma once
// A world drawn by the window backend offscreen, frame by frame: the renderer and the UI painter as the
// game's window uses them, on the test content of tests/window/content.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/register_all_types.h"
#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/store/memory_store.h"
#include "runtime/window/gl_context.h"
#include "runtime/window/gl_renderer.h"
#include "runtime/window/ui_painter.h"

namespace rw::test {

class WindowTest : public ::testing::Test {
protected:
    /// Loads a test scene (or one of the content folder given) and draws it at the given size.
    void open(const std::string& scene, int width = 320, int height = 180,
              const std::string& content = std::string(RAMWAVE_TEST_WINDOW_DIR) + "/content") {
        app::register_all_types();
        runtime::WorldOptions options;
        options.content_root = content;
        options.store = &store;
        options.seed = 1;
        world = std::make_unique<runtime::World>(std::move(options));
        window::ContextOptions context_options;
        context_options.visible = false;
        context_options.width = width;
        context_options.height = height;
        std::string error;
        context = window::GlContext::open(context_options, error);
        ASSERT_TRUE(context) << error;
        renderer = window::GlRenderer::create(*world, error);
        ASSERT_TRUE(renderer) << error;
        renderer->use_offscreen(width, height);
        ui = std::make_unique<window::UiPainter>(*renderer);
        driver = std::make_unique<runtime::HeadlessDriver>(*world);
        ASSERT_TRUE(world->load_scene_now(scene));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            driver->step();
            ui->paint(*world);
        }
    }
    void TearDown() override {
        ui.reset();
        renderer.reset();
        context.reset();
        driver.reset();
        world.reset();
    }

    runtime::MemoryStore store;
    std::unique_ptr<runtime::World> world;
    std::unique_ptr<window::GlContext> context;
    std::unique_ptr<window::GlRenderer> renderer;
    std::unique_ptr<window::UiPainter> ui;
    std::unique_ptr<runtime::HeadlessDriver> driver;
};

}  // namespace rw::test
