// A drawn frame of the shipped game in steady state allocates nothing of our own: the world's frame, the
// renderer's draw submission and the UI painter's text and widgets, on a real GL context offscreen.
// What Mesa and SDL allocate inside themselves is theirs and not counted.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numeric>
#include <string>

#include "app/register_all_types.h"
#include "combat/double_power_hit.h"
#include "game/keys.h"
#include "platform/health_bar.h"
#include "play/drivers.h"
#include "runtime/content/content.h"
#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/render/render_system.h"
#include "runtime/store/memory_store.h"
#include "runtime/window/gl_context.h"
#include "runtime/window/gl_renderer.h"
#include "runtime/window/ui_painter.h"
#include "tests/support/alloc_counter.h"

namespace rw::test {
namespace {

struct DrawnScene {
    const char* name;
    const char* scene;
    int enemies;  // Seleced_Vehicle_cars: the free drive spawns slots 0 to this
    int quality;
    bool blast = false;  // a blast goes off beside the player's car, which smokes and burns
    // The enemies hold back: level 0's Rattler rams the car round, and a crate that comes into view for
    // the first time is uploaded then, once (what the game does meanwhile, tests/memory counts).
    bool hold_enemies = false;
};

class DrawnFrame : public ::testing::TestWithParam<DrawnScene> {};

TEST_P(DrawnFrame, AllocatesNothingOfOurOwn) {
    const DrawnScene& c = GetParam();
    app::register_all_types();
    runtime::MemoryStore store;
    store.set_int(game::keys::Seleced_Vehicle_cars, c.enemies);
    runtime::WorldOptions options;
    options.content_root = RAMWAVE_CONTENT_DIR;
    options.store = &store;
    options.seed = 1;
    runtime::World world(std::move(options));
    window::ContextOptions context_options;
    context_options.visible = false;
    context_options.width = 320;
    context_options.height = 180;
    std::string error;
    const auto context = window::GlContext::open(context_options, error);
    if (!context) GTEST_SKIP() << "no GL context: " << error;
    auto renderer = window::GlRenderer::create(world, error);
    ASSERT_TRUE(renderer) << error;
    renderer->use_offscreen(320, 180);
    window::UiPainter ui(*renderer);
    runtime::HeadlessDriver driver(world);
    ASSERT_TRUE(world.load_scene_now(c.scene));
    rw::quality::set_level(c.quality);
    auto frame = [&] {
        driver.step();
        ui.paint(world);
    };
    // Past every one-off of the game, as the headless frame test waits (tests/memory): the typewriter, the
    // level's opening animation, the enemies closing in; undrawn, which is quicker. Then a second of drawn
    // frames for the renderer's and the painter's own (uploads, the font, their scratch lists).
    auto& render_system = runtime::RenderSystem::of(world);
    render_system.set_backend(nullptr);
    driver.step();  // the level spawns its enemies
    if (c.hold_enemies)
        for (EnemyDriver* enemy : find_all<EnemyDriver>()) enemy->brake_distance = 1.0e5f;
    driver.run_seconds(12.0);
    render_system.set_backend(renderer.get());
    if (c.blast) {
        std::vector<SceneObject*> players;
        find_all_with_tag("Player", players);
        ASSERT_FALSE(players.empty());
        SceneObject& car = *players.front();
        auto* health = car.get_component_in_parent<HealthBar>();
        ASSERT_NE(health, nullptr);
        health->SetValue(health->maximum / 20);
        // Shielded, so that no ram ends the car in the counted frames (its wreck is spawned once).
        car.get_component_in_parent<DoublePowerHit>()->playerShield = true;
        auto& blast = dynamic_cast<Template&>(world.content().load_asset("templates/combat/Explosion.json"));
        spawn(blast, car.transform().position() + car.transform().forward() * 8.0f,
              Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    for (int i = 0; i < 60; ++i) frame();
    constexpr int k_frames = 60;
    std::array<std::uint64_t, k_frames> own{};
    for (std::uint64_t& count : own) {
        const AllocationCounter counter;
        frame();
        renderer->finish();
        count = counter.own_allocations();
    }
    EXPECT_EQ(std::accumulate(own.begin(), own.end(), std::uint64_t{0}), 0u)
        << "allocations per frame: " << ::testing::PrintToString(own);
    EXPECT_GT(renderer->stats().draws, 0);
    renderer.reset();
}

INSTANTIATE_TEST_SUITE_P(Table, DrawnFrame,
                         ::testing::Values(DrawnScene{"LevelMedium", "GamePlay", 0, 2, false, true},
                                           DrawnScene{"LevelLow", "GamePlay", 0, 0, false, true},
                                           DrawnScene{"LevelMediumWithABlast", "GamePlay", 0, 2, true, true},
                                           DrawnScene{"FreeDriveTenEnemies", "FreeModeScene", 9, 2},
                                           DrawnScene{"MainMenu", "MainMenu", 0, 2}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace rw::test
