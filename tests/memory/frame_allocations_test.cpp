// A frame of the shipped game in steady state allocates nothing: the level scene, free drive among ten
// enemies in contact, and the main menu. And the counter that says so counts.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/register_all_types.h"
#include "combat/double_power_hit.h"
#include "game/keys.h"
#include "platform/health_bar.h"
#include "platform/particles.h"
#include "runtime/audio/mixer_audio.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"
#include "runtime/render/particles.h"
#include "tests/support/alloc_counter.h"

namespace rw::test {
namespace {

// Keeps the compiler from leaving out an allocation whose block is never used (new and delete of a block
// that goes nowhere may be dropped).
void* volatile g_sink = nullptr;

TEST(AllocationCounterTest, CountsOperatorNewAndMallocAndTellsTheProgramsOwnFromALibrarys) {
    AllocationCounter counter;
    auto number = std::make_unique<int>(1);
    g_sink = number.get();
    g_sink = std::malloc(100);
    std::free(g_sink);
    std::vector<int> values(1000);
    g_sink = values.data();
    std::string text(100, 'x');  // grown inside the C++ runtime, on the program's behalf
    const std::uint64_t all = counter.allocations(), own = counter.own_allocations(), bytes = counter.bytes();
    EXPECT_EQ(all, 4u);
    EXPECT_EQ(own, 4u);
    EXPECT_GE(bytes, sizeof(int) + 100 + 1000 * sizeof(int) + 100);

    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    std::uint64_t from_sqlite = 0, own_of_those = 0;
    {
        AllocationCounter library;
        g_sink = sqlite3_malloc64(64);  // SQLite allocates inside itself
        sqlite3_free(g_sink);
        from_sqlite = library.allocations();
        own_of_those = library.own_allocations();
    }
    EXPECT_EQ(from_sqlite, 1u);
    EXPECT_EQ(own_of_those, 0u);

    AllocationCounter nothing;
    values.assign(10, 2);  // within the capacity
    *number = 3;
    EXPECT_EQ(nothing.allocations(), 0u);
}

TEST(AllocationCounterTest, LiveHeapRisesAndFallsWithWhatIsHeld) {
    const std::int64_t before = live_heap_bytes();
    auto held = std::make_unique<std::array<char, 1 << 20>>();
    g_sink = held.get();
    EXPECT_GE(live_heap_bytes() - before, 1 << 20);
    held.reset();
    EXPECT_LT(live_heap_bytes() - before, 4096);
}

struct SteadyScene {
    const char* name;
    const char* scene;
    int level;           // SelectedLevelIndex
    int enemies;         // Seleced_Vehicle_cars: the free drive spawns slots 0 to this
    int frames;          // counted
    bool rams;           // whether the counted frames must include enemies rammed (each hit writes log lines)
    bool sound = false;  // with the window game's audio device (SDL's dummy output): engines, rams, squeals
};

class SteadyFrame : public WorldTest, public ::testing::WithParamInterface<SteadyScene> {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        app::register_all_types();
    }
};

TEST_P(SteadyFrame, AllocatesNothing) {
    const SteadyScene& c = GetParam();
    store.set_int(game::keys::SelectedLevelIndex, c.level);
    store.set_int(game::keys::Seleced_Vehicle_cars, c.enemies);
    start(RAMWAVE_CONTENT_DIR);
    std::unique_ptr<runtime::MixerAudio> audio;
    if (c.sound) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio = runtime::open_mixer_audio(world->log());
        ASSERT_TRUE(audio->is_open());
        world->set_audio_device(audio.get());
    }
    ASSERT_TRUE(world->load_scene_now(c.scene)) << capture->last();
    // Long enough for every one-off (first frames, the typewriter, the enemies reaching the player).
    seconds(12.0);
    // The test's own log capture copies every line; in the counted frames only the ram hits are counted.
    capture.reset();
    std::size_t rams = 0;
    const int counting = world->log().attach([&rams](const runtime::LogLine& line) {
        if (line.text.starts_with(" Enemy ")) ++rams;
    });
    std::vector<std::uint64_t> own(static_cast<std::size_t>(c.frames));
    std::uint64_t libraries = 0;
    for (std::uint64_t& count : own) {
        const AllocationCounter counter;
        frames(1);
        count = counter.own_allocations();
        libraries += counter.allocations() - count;
    }
    std::string listed;
    std::uint64_t total = 0;
    for (const std::uint64_t count : own) {
        total += count;
        listed += std::to_string(count) + " ";
    }
    EXPECT_EQ(total, 0u) << "allocations per frame: " << listed;
    // Bullet may still grow its pools for a bigger pile now and then; that is its own affair.
    RecordProperty("library_allocations", std::to_string(libraries));
    EXPECT_EQ(world->active_scene_name(), c.scene);
    world->log().detach(counting);
    if (c.rams) {
        EXPECT_GT(rams, 0u) << "no enemy was rammed in the counted frames";
    }
    if (audio) {
        EXPECT_GT(audio->engine_voices(), 0);
        world->set_audio_device(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SteadyFrame,
    ::testing::Values(SteadyScene{"Level0", "GamePlay", 0, 0, 120, false},
                      SteadyScene{"Level9", "GamePlay", 9, 0, 120, false},
                      SteadyScene{"FreeDriveTenEnemies", "FreeModeScene", 0, 9, 1200, true},
                      SteadyScene{"FreeDriveTenEnemiesWithSound", "FreeModeScene", 0, 9, 1200, true, true},
                      SteadyScene{"MainMenu", "MainMenu", 0, 0, 120, false}),
    [](const auto& test) { return std::string(test.param.name); });

// The window's particle pass runs this simulation once a frame; here it runs beside a level's frames, with a
// blast, a smoking and burning car and the smoke of its trail.
TEST_F(SteadyFrame, AFightFrameWithABlastAndSmokeAllocatesNothing) {
    store.set_int(game::keys::SelectedLevelIndex, 0);
    start(RAMWAVE_CONTENT_DIR);
    ASSERT_TRUE(world->load_scene_now("GamePlay")) << capture->last();
    seconds(12.0);  // past the level's one-offs, as above
    capture.reset();
    SceneObject* player = find_object("Ironhide(Clone)");
    std::vector<SceneObject*> tagged;
    find_all_with_tag("Player", tagged);
    if (player == nullptr && !tagged.empty()) player = tagged.front();
    ASSERT_NE(player, nullptr);
    auto* health = player->get_component_in_parent<HealthBar>();
    ASSERT_NE(health, nullptr);
    health->SetValue(health->maximum / 20);  // smoke, dark smoke and flames
    // Shielded, so that no ram ends the car (a wreck is spawned once, and spawning allocates).
    auto* powers = player->get_component_in_parent<DoublePowerHit>();
    ASSERT_NE(powers, nullptr);
    powers->playerShield = true;
    auto& blast = dynamic_cast<Template&>(world->content().load_asset("templates/combat/Explosion.json"));
    spawn(blast, player->transform().position() + Vec3(4.0f, 0.0f, 4.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));

    runtime::ParticleSimulation particles;
    std::vector<ParticleEmitter*> emitters;
    emitters.reserve(256);
    const auto frame = [&] {
        frames(1);
        emitters.clear();
        world->walk(
            [&emitters](SceneObject& o) {
                for (const auto& c : o.components())
                    if (auto* e = dynamic_cast<ParticleEmitter*>(c.get())) emitters.push_back(e);
                return true;
            },
            true);
        particles.update(emitters, world->game_time(), world->delta());
    };
    for (int i = 0; i < 10; ++i) frame();  // the blast goes off, the car's damage shows
    std::string listed;
    std::uint64_t total = 0;
    for (int i = 0; i < 120; ++i) {
        const AllocationCounter counter;
        frame();
        total += counter.own_allocations();
        listed += std::to_string(counter.own_allocations()) + " ";
    }
    EXPECT_GT(particles.particles().size(), 50u);
    EXPECT_EQ(total, 0u) << "allocations per frame: " << listed;
}

}  // namespace
}  // namespace rw::test
