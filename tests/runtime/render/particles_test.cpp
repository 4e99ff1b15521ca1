// The particle simulation: emitters' designer fields checked on load, emission by burst, rate and
// duration, game time (a pause holds everything), the caps that keep it bounded at every quality, the
// ground, and the same particles from the same seed without touching the game's random draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/particles.h"
#include "platform/system.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"
#include "runtime/core/values.h"
#include "runtime/render/particles.h"

namespace rw::test {
namespace {

// Each test builds emitters in a fresh world, hands the same list of them to a ParticleSimulation
// frame after frame, and checks the particles that are alive afterwards. The fixture's clock and
// emitter list are shared by every run() in a test, so designer fields are set before the first
// run() and a new simulation needs the clock and list reset if earlier emitters should not count.
// The table tests further down load a template with one bad field instead, and check the file,
// JSON pointer and message of the error. The last test calls the range check directly with a value
// JSON cannot write.
class Particles : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start();
    }
    // The component is added to the world and its address to the list, so whatever a test sets
    // through the returned reference is what the next update() reads.
    ParticleEmitter& emitter(Vec3 at = Vec3(0.0f, 5.0f, 0.0f)) {
        SceneObject& o = world->create_object("Emitter");
        o.transform().set_position(at);
        auto& e = o.add_component<ParticleEmitter>();
        emitters.push_back(&e);
        return e;
    }
    /// `n` frames of `dt` game seconds.
    void run(runtime::ParticleSimulation& sim, int n, float dt = 1.0f / 60.0f) {
        // The clock moves before each update and carries on from one call to the next: run(sim, 1)
        // and then run(sim, 29) end at half a second. With dt 0 the clock stands still while the
        // updates still happen, which is how a pause is played.
        for (int i = 0; i < n; ++i) {
            time += dt;
            sim.update(emitters, time, dt);
        }
    }
    // Clearing this list is enough to hide old emitters from a new simulation; their objects stay
    // in the world.
    std::vector<ParticleEmitter*> emitters;
    double time = 0.0;
};

TEST_F(Particles, BurstComesOnceThenRateForTheDurationAndEachParticleLivesItsLifetime) {
    ParticleEmitter& e = emitter();
    e.burst = 20;
    e.rate = 60.0f;
    e.duration = 0.5f;
    e.lifetime = 1.0f;
    runtime::ParticleSimulation sim;
    run(sim, 1);
    // 20 from the burst plus 60 a second × 1/60 s = 1 from the rate.
    EXPECT_EQ(sim.particles().size(), 21u);  // the burst and one frame's worth of the rate
    run(sim, 29);                            // to the end of the half second
    // Thirty frames make 0.5 s, so the rate has given 60 × 0.5 = 30 and the burst 20. The slack of
    // one allows for rounding on the frame where the duration ends.
    EXPECT_NEAR(static_cast<double>(sim.particles().size()), 50.0, 1.0);
    run(sim, 32);  // nothing more is emitted; the burst is past its second
    EXPECT_LT(sim.particles().size(), 30u);
    // This is frame 93, or 1.55 s. The last births came at about 0.5 s and live one second, so the
    // list must be empty by now.
    run(sim, 31);
    EXPECT_TRUE(sim.particles().empty());
}

TEST_F(Particles, APauseHoldsEveryParticleAndSwitchingOffStopsEmission) {
    ParticleEmitter& e = emitter();
    e.rate = 30.0f;
    e.speed = 5.0f;
    runtime::ParticleSimulation sim;
    run(sim, 10);
    // A copy, because the simulation's own list is what the paused frames could change.
    const std::vector<runtime::Particle> before(sim.particles().begin(), sim.particles().end());
    run(sim, 100, 0.0f);
    // An ASSERT, since the loop below indexes the live list by the size of the copy.
    ASSERT_EQ(sim.particles().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Compared exactly: a step of zero seconds must leave position and age bit for bit the
        // same, without any drift over 100 frames.
        EXPECT_EQ(sim.particles()[i].position, before[i].position);
        EXPECT_EQ(sim.particles()[i].age, before[i].age);
    }
    e.emitting = false;
    // The lifetime is left at its default, which has to run out within these 60 frames for the
    // list to end up empty.
    run(sim, 60);
    EXPECT_TRUE(sim.particles().empty());
}

TEST_F(Particles, SameSeedSameParticlesAndTheGameRandomStreamIsUntouched) {
    // Every call starts from nothing but the seed: the list is emptied, the clock set back and a
    // new simulation made. A leftover emitter or a later start time would make two runs differ for
    // reasons other than the seed.
    const auto positions = [this](std::uint64_t seed) {
        emitters.clear();
        time = 0.0;
        ParticleEmitter& e = emitter();
        e.burst = 50;
        e.cone = 180.0f;
        e.speed = 4.0f;
        e.speed_spread = 0.5f;
        e.radius = 1.0f;
        runtime::ParticleSimulation sim;
        sim.set_seed(seed);
        run(sim, 20);
        std::vector<Vec3> out;
        for (const auto& p : sim.particles()) out.push_back(p.position);
        return out;
    };
    // The first draw after reseed(7) is noted, the stream is set back, and four simulations run
    // before the draw is repeated. A single draw taken from the game's stream in between would
    // shift it and change the last comparison.
    world->reseed(7);
    const float game_draw = random::range(0.0f, 1.0f);
    world->reseed(7);
    EXPECT_EQ(positions(1), positions(1));
    EXPECT_NE(positions(1), positions(2));
    EXPECT_EQ(random::range(0.0f, 1.0f), game_draw);
}

TEST_F(Particles, CapsHoldPerEmitterPerFrameAndInTotalAndLowQualityThins) {
    struct Case {
        int quality;
        int max_particles;
        // The count expected over all eight emitters before the births of one frame are limited.
        // At quality 2 a cap of 100 gives 8 × 100 = 800; at quality 0 a cap of 20 gives 80, half
        // of 8 × 20.
        std::size_t alive;
    };
    // Bursts far beyond every cap: a burst of 4096 over 8 emitters.
    for (const Case c : {Case{2, 100, 800}, Case{2, 4096, 1024}, Case{0, 20, 80}, Case{0, 4096, 256}}) {
        SCOPED_TRACE(c.quality);
        emitters.clear();
        for (int i = 0; i < 8; ++i) {
            ParticleEmitter& e = emitter();
            e.burst = 4096;
            e.rate = 0.0f;
            // Far longer than the 31 frames run here, so no particle dies and the counts show
            // births alone.
            e.lifetime = 100.0f;
            e.max_particles = c.max_particles;
        }
        runtime::ParticleSimulation sim;
        sim.set_budget(runtime::particle_budget(c.quality));
        run(sim, 1);
        // The first frame is held to the births of one frame, and never past any emitter's cap.
        EXPECT_EQ(sim.particles().size(), std::min(c.alive, sim.budget().births_per_frame));
        EXPECT_GT(sim.refused(), 0u);
        run(sim, 30);
        EXPECT_LE(sim.particles().size(), sim.budget().total);
        EXPECT_LE(sim.particles().size(), static_cast<std::size_t>(8 * c.max_particles));
    }
}

TEST_F(Particles, ParticlesBounceOnTheGroundAndFlatOnesLieOnIt) {
    ParticleEmitter& sparks = emitter(Vec3(0.0f, 2.0f, 0.0f));
    sparks.burst = 40;
    sparks.rate = 0.0f;
    sparks.cone = 180.0f;
    sparks.speed = 8.0f;
    sparks.gravity = -20.0f;
    sparks.bounce = 0.4f;
    sparks.lifetime = 3.0f;
    ParticleEmitter& scorch = emitter(Vec3(0.0f, 3.0f, 0.0f));
    scorch.burst = 1;
    scorch.rate = 0.0f;
    // This one starts at height 3 with the ground at 0.5, so finding it near 0.5 shows it was laid
    // on the ground and not left at its emitter.
    scorch.shape = ParticleShape::Ground;
    scorch.lifetime = 3.0f;
    runtime::ParticleSimulation sim;
    sim.set_ground([](void*, Vec3) { return 0.5f; }, nullptr);
    // One frame at a time, so that a particle below the ground for a single frame is caught. The
    // 120 frames are 2 s, inside the 3 s lifetime, which keeps the flat particle alive for the
    // search below.
    for (int i = 0; i < 120; ++i) {
        run(sim, 1);
        for (const auto& p : sim.particles()) ASSERT_GE(p.position.y, 0.5f);
    }
    const auto flat =
        std::find_if(sim.particles().begin(), sim.particles().end(),
                     [](const runtime::Particle& p) { return p.shape == ParticleShape::Ground; });
    ASSERT_NE(flat, sim.particles().end());
    EXPECT_NEAR(flat->position.y, 0.5f, 0.1f);
}

TEST_F(Particles, AMovingEmitterLaysItsParticlesAlongItsPathAndAStillOneNeedingSpeedEmitsNone) {
    ParticleEmitter& e = emitter(Vec3(0.0f));
    e.rate = 600.0f;
    e.speed = 0.0f;
    e.min_speed = 30.0f;  // units a second: the ten units moved after standing 10 frames are 54
    runtime::ParticleSimulation sim;
    run(sim, 10);
    EXPECT_TRUE(sim.particles().empty());
    e.transform().set_position(Vec3(10.0f, 0.0f, 0.0f));
    // At 600 a second one frame of 1/60 s holds ten births, and with speed 0 they are not carried
    // along x after birth.
    run(sim, 1);
    // Ten births over the ten units moved, not ten in one place.
    float lo = 1e9f;
    // With no particle at all lo stays at 1e9 and hi at -1e9, so both checks fail on an empty list
    // instead of passing.
    float hi = -1e9f;
    for (const auto& p : sim.particles()) {
        lo = std::min(lo, p.position.x);
        hi = std::max(hi, p.position.x);
    }
    EXPECT_LT(lo, 1.0f);
    EXPECT_GT(hi, 9.0f);
}

TEST_F(Particles, TheDocumentedCampfireBurnsAndSmokes) {
    // The worked example of docs/effects.md, exactly as written there.
    std::ifstream doc(std::string(RAMWAVE_CONTENT_DIR) + "/../docs/effects.md");
    const std::string text((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
    const std::size_t open = text.find("```json\n");
    ASSERT_NE(open, std::string::npos);
    // Eight is the length of the opening fence with its newline, so open + 8 is the first
    // character of the JSON. The first such block in the document is the one used.
    const std::size_t close = text.find("```", open + 8);
    ContentDir content;
    content.build({"Main"});
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[]})");
    content.write("templates/Campfire.json", text.substr(open + 8, close - open - 8));
    start(content.root());
    auto& campfire = dynamic_cast<Template&>(world->content().load_asset("templates/Campfire.json"));
    SceneObject& fire = spawn(campfire, Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    emitters.clear();
    for (const char* name : {"Flames", "Smoke"})
        emitters.push_back(fire.find_child(name)->get_component<ParticleEmitter>());
    runtime::ParticleSimulation sim;
    // Four seconds of game time, for the smoke to climb.
    run(sim, 240);
    std::size_t flames = 0;
    float highest_smoke = 0.0f;
    // Particles of both emitters share one list, so flames are told apart by their blend and smoke
    // by its sprite.
    for (const auto& p : sim.particles()) {
        if (p.blend == ParticleBlend::Additive) ++flames;
        if (p.sprite == ParticleSprite::Smoke) highest_smoke = std::max(highest_smoke, p.position.y);
    }
    EXPECT_GT(flames, 10u);
    EXPECT_GT(highest_smoke, 3.0f);  // smoke rises well above the flames
}

// One row of the table: the test's name, the JSON text of the field at fault, the JSON pointer
// where the error must be placed, and a part of the message.
struct BadEmitter {
    const char* name;
    const char* fields;
    const char* pointer;
    const char* message;
};

class BadEmitters : public WorldTest, public ::testing::WithParamInterface<BadEmitter> {};

TEST_P(BadEmitters, AreRejectedWithThePlaceAndWhatWasExpected) {
    ContentDir content;
    content.build({"Main"});
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[]})");
    // The row's text is pasted in after "$type", giving for example
    // {"$type":"ParticleEmitter","rate":-1} as the first component, hence the pointers that begin
    // with /root/components/0.
    content.write("templates/T.json", std::string(R"({"kind":"template","root":{"name":"T","components":[)") +
                                          R"({"$type":"ParticleEmitter",)" + GetParam().fields + "}]}}");
    start(content.root());
    try {
        world->content().load_asset("templates/T.json");
        // Reached only when the load succeeds. Only a ContentError is caught below; an exception
        // of another type fails the test by escaping it.
        FAIL() << "expected a content error";
    } catch (const runtime::ContentError& error) {
        EXPECT_EQ(error.file(), "templates/T.json");
        EXPECT_EQ(error.pointer(), GetParam().pointer);
        EXPECT_NE(error.message().find(GetParam().message), std::string::npos) << error.message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadEmitters,
    ::testing::Values(
        BadEmitter{"NegativeRate", R"("rate":-1)", "/root/components/0/rate",
                   "expected a number from 0 to 10000, got -1"},
        BadEmitter{"ZeroLifetime", R"("lifetime":0)", "/root/components/0/lifetime", "from 0.001 to 600"},
        BadEmitter{"NegativeLifetime", R"("lifetime":-2)", "/root/components/0/lifetime",
                   "from 0.001 to 600"},
        BadEmitter{"HugeNumber", R"("speed":1e300)", "/root/components/0/speed", "32-bit float"},
        BadEmitter{"UnknownTexture", R"("texture":"fire")", "/root/components/0/texture", "smoke"},
        BadEmitter{"NoTextureGenerator", R"("texture":"")", "/root/components/0/texture", "soft"},
        BadEmitter{"NumberForTexture", R"("texture":3)", "/root/components/0/texture", "expected"},
        BadEmitter{"ZeroCap", R"("max_particles":0)", "/root/components/0/max_particles", "from 1 to 4096"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Each ordered comparison with NaN is false, so a check written as "value below the minimum" would
// let it pass. With only a minimum of 0 set, NaN must be outside and 1.0 inside.
TEST(ParticleRanges, NotANumberIsOutsideEveryRange) {
    FieldInfo field;
    field.minimum = 0.0;
    EXPECT_TRUE(detail::out_of_range(field, Value(std::numeric_limits<double>::quiet_NaN()), nullptr));
    EXPECT_FALSE(detail::out_of_range(field, Value(1.0), nullptr));
}

}  // namespace
}  // namespace rw::test
