// Combat: the ramming contact handlers on their own and as the engine delivers a contact; and one level
// frame with ten enemies pushing into the player's car, rockets in flight and a live blast, measured
// with the combat components and, side by side, with the same bodies and cars but none of them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/register_all_types.h"
#include "combat/bomb_blast.h"
#include "combat/bomb_detection1.h"
#include "combat/double_power_hit.h"
#include "combat/enemy_collision.h"
#include "combat/player_collision.h"
#include "combat/ra_cast_in.h"
#include "combat/rocket_colision_checker.h"
#include "combat/rocket_fire.h"
#include "game/level_host.h"
#include "platform/health_bar.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "play/drivers.h"
#include "runtime/core/access.h"
#include "runtime/core/world.h"
#include "runtime/register_engine_types.h"
#include "tests/support/bench_world.h"

namespace {

using namespace rw;

/// A level that takes the reports and does nothing with them.
class BenchLevel final : public game::LevelHost {
public:
    void on_create() override { instance = this; }
    void Enemy_Count() override {}
    void OnFail() override {}
    static void reflect(Reflect<BenchLevel>& r) { r.base<game::LevelHost>(); }
};

constexpr float k_frame = 1.0f / 60.0f;
constexpr float k_step_frame = 0.02f;
/// Nobody dies: the frame stays the same frame however long it is measured.
constexpr std::int32_t k_endless_health = 1'000'000'000;

/// The game's types and the bench level; the contacts the player's ramming component hears counted.
struct CombatWorld : test::BenchWorld {
    long contacts = 0;

    CombatWorld() : BenchWorld(register_types) {
        // Each contact the player's ramming component hears writes " Enemy <name>".
        world->log().attach([this](const runtime::LogLine& line) {
            if (line.text.rfind(" Enemy ", 0) == 0) ++contacts;
        });
    }
    static void register_types() {
        app::register_all_types();
        TypeRegistry::instance().component<BenchLevel>("BenchLevel");
    }
    /// A car body: chassis box, body, raycast wheels and an endless health bar on the collision object.
    SceneObject& car(const std::string& name, const std::string& tag, Vec3 position, float yaw) {
        SceneObject& o = tagged(name, tag, position);
        o.transform().set_rotation(math::euler(0.0f, yaw, 0.0f));
        o.add_component<RigidBody>().mass = 1200.0f;
        auto& chassis = o.add_component<BoxCollider>();
        chassis.size = {1.8f, 0.8f, 4.0f};
        chassis.center = {0.0f, 0.4f, 0.0f};
        o.add_component<VehicleController>();
        auto& health = o.add_component<HealthBar>();
        health.maximum = k_endless_health;
        health.SetValue(k_endless_health);
        return o;
    }
    SceneObject& trigger(const std::string& name, Vec3 position, float size) {
        SceneObject& o = object(name, position);
        auto& box = o.add_component<BoxCollider>();
        box.size = {size, 4.0f, size};
        box.is_trigger = true;
        return o;
    }
};

/// The player's car and an enemy nose to nose, with their ramming components, and the contact between
/// them at 30 units per second as each of them hears it. Neither health ever runs out.
struct Duel {
    CombatWorld bench;
    SceneObject& player = bench.car("Player", "Player", {0.0f, 0.5f, 0.0f}, 0.0f);
    SceneObject& enemy = bench.car("Enemy", "EnemyCollider", {0.0f, 0.5f, 4.0f}, 180.0f);
    EnemyCollision& ramming = player.add_component<EnemyCollision>();
    PlayerCollision& rammed = enemy.add_component<PlayerCollision>();
    Contact on_player = heard_by(player, enemy, 1.0f);
    Contact on_enemy = heard_by(enemy, player, -1.0f);

    Duel() {
        player.add_component<DoublePowerHit>();
        bench.world->frame(k_frame);
    }
    static Contact heard_by(SceneObject& self, SceneObject& other, float towards) {
        return {&other,
                other.get_component<Collider>(),
                self.get_component<Collider>(),
                Vec3{0.0f, 0.0f, 30.0f * towards},
                Vec3{0.0f, 0.5f, 2.0f},
                Vec3{0.0f, 0.0f, -towards}};
    }
};

// The contact handlers, called directly.
void BM_RammingContactHandler(benchmark::State& state) {
    Duel duel;
    const bool enemy_side = state.range(0) == 1;
    for (auto _ : state) {
        if (enemy_side)
            duel.rammed.on_contact_begin(duel.on_enemy);
        else
            duel.ramming.on_contact_begin(duel.on_player);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(enemy_side ? "PlayerCollision" : "EnemyCollision");
}
BENCHMARK(BM_RammingContactHandler)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// The same contact as the engine hands it to both parties: each party's hooks, guarded.
void BM_RammingContactDelivered(benchmark::State& state) {
    Duel duel;
    for (auto _ : state) {
        duel.bench.world->deliver_contact(duel.player, duel.on_player);
        duel.bench.world->deliver_contact(duel.enemy, duel.on_enemy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RammingContactDelivered)->Unit(benchmark::kNanosecond);

/// The level frame: the player's car on a ground with ten enemies in a ring around it, touching it and
/// driving into it; three rockets flying off into the sky; a live blast and a fuse that nobody reaches.
/// With `combat`, the combat components are on them; without, the same objects carry none.
struct LevelFrame {
    CombatWorld bench;
    /// The combat components, to switch off and on.
    std::vector<Component*> combat_parts;
    explicit LevelFrame(bool combat) {
        SceneObject& ground = bench.object("Ground", {0.0f, -0.5f, 0.0f});
        ground.add_component<BoxCollider>().size = {400.0f, 1.0f, 400.0f};
        SceneObject& hud = bench.object("HUD", {0.0f, 0.0f, 0.0f});
        SceneObject& fire = bench.object("Fire", {0.0f, 0.0f, 0.0f}, &hud);
        fire.add_component<Button>();
        SceneObject& fuse_bar = bench.object("FuseBar", {0.0f, 0.0f, 0.0f}, &hud);
        fuse_bar.add_component<Image>();
        SceneObject& power_bar = bench.object("PowerBar", {0.0f, 0.0f, 0.0f}, &hud);
        power_bar.add_component<Image>().set_fill_amount(0.0f);

        SceneObject& player = bench.car("Player", "Player", {0.0f, 0.5f, 0.0f}, 0.0f);
        bench.object("Body", {0.0f, 0.0f, 0.0f}, &player);
        SceneObject& shield = bench.object("Shield", {0.0f, 0.0f, 0.0f}, &player);
        shield.set_active(false);
        SceneObject& muzzle = bench.object("Muzzle", {0.0f, 0.4f, 4.8f}, &player);
        SceneObject& aim = bench.object("Aim", {0.0f, 2.6f, 2.4f}, &player);
        SceneObject& crosshair = bench.object("Crosshair", {0.0f, 0.0f, 10.0f}, &aim);
        SceneObject& crosshair1 = bench.object("Crosshair1", {0.0f, 0.0f, 16.0f}, &aim);
        crosshair.add_component<SpriteRenderer>();
        crosshair1.add_component<SpriteRenderer>();

        for (int i = 0; i < 10; ++i) {
            const float angle = 36.0f * static_cast<float>(i);
            const Vec3 out{glm::sin(glm::radians(angle)), 0.0f, glm::cos(glm::radians(angle))};
            SceneObject& enemy = bench.car("Enemy" + std::to_string(i), "EnemyCollider",
                                           out * 6.0f + Vec3{0.0f, 0.5f, 0.0f}, angle + 180.0f);
            enemy.add_component<EnemyDriver>();
            SceneObject& target = bench.object("Target", {0.0f, 2.6f, 0.0f}, &enemy);
            detail::EngineAccess::set_tag(target, "tank");
            auto& body = target.add_component<RigidBody>();
            body.is_kinematic = true;
            body.use_gravity = false;
            target.add_component<BoxCollider>().size = {2.0f, 2.0f, 4.0f};
            if (combat) enemy.add_component<PlayerCollision>();
        }
        std::vector<SceneObject*> rockets;
        for (int i = 0; i < 3; ++i) {
            SceneObject& rocket = bench.object("Rocket" + std::to_string(i),
                                               {-60.0f + 10.0f * static_cast<float>(i), 30.0f, -60.0f});
            auto& body = rocket.add_component<RigidBody>();
            body.mass = 5.0f;
            body.use_gravity = false;
            body.set_velocity({0.0f, 120.0f, -160.0f});
            rocket.add_component<BoxCollider>().size = {0.4f, 0.4f, 4.2f};
            rockets.push_back(&rocket);
        }
        SceneObject& blast = bench.trigger("Blast", {60.0f, 2.0f, 60.0f}, 9.0f);
        SceneObject& fuse = bench.trigger("Fuse", {60.0f, 1.0f, 40.0f}, 3.0f);
        if (!combat) return;

        bench.object("Level", {0.0f, 0.0f, 0.0f}).add_component<BenchLevel>();
        auto& powers = player.add_component<DoublePowerHit>();
        powers.power = power_bar.get_component<Image>();
        powers.powerBar = power_bar;
        player.add_component<EnemyCollision>();
        auto& launcher = player.add_component<RocketFire>();
        launcher.muzzlePoint = muzzle.transform();
        auto& aiming = aim.add_component<RaCastIn>();
        aiming.Aim = crosshair;
        aiming.Aim1 = crosshair1;
        aiming.btnfire = launcher;
        launcher.cast = aiming;
        for (SceneObject* rocket : rockets)
            combat_parts.push_back(&rocket->add_component<RocketColisionChecker>());
        auto& pad = fuse.add_component<BombDetection1>();
        pad.bombObj = blast;
        pad.bombBar = fuse_bar.get_component<Image>();
        pad.firebutton = fire;
        combat_parts.insert(combat_parts.end(), {&powers, player.get_component<EnemyCollision>(), &launcher,
                                                 &aiming, &blast.add_component<BombBlast>(), &pad});
        for (int i = 0; i < 10; ++i)
            combat_parts.push_back(
                bench.world->find_path("/Enemy" + std::to_string(i))->get_component<PlayerCollision>());
    }
    void set_combat(bool on) {
        for (Component* part : combat_parts) part->set_enabled(on);
    }
};

// Frames of 1/60 s (a physics step in five of six); the scene is rebuilt every 240 frames, well inside
// the blast's 5 s and before the rockets are far away.
void BM_LevelFrameTenEnemiesInContact(benchmark::State& state) {
    const bool combat = state.range(0) == 1;
    std::unique_ptr<LevelFrame> level;
    long frames = 0, contacts = 0;
    for (auto _ : state) {
        if (frames % 240 == 0) {
            state.PauseTiming();
            if (level) contacts += level->bench.contacts;
            level.reset();
            level = std::make_unique<LevelFrame>(combat);
            for (int i = 0; i < 30; ++i) level->bench.world->frame(k_frame);  // the ring closes in
            level->bench.contacts = 0;
            state.ResumeTiming();
        }
        level->bench.world->frame(k_frame);
        ++frames;
    }
    contacts += level->bench.contacts;
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(combat ? "with combat" : "without combat");
    if (combat)
        state.counters["contacts_begun_per_frame"] =
            static_cast<double>(contacts) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LevelFrameTenEnemiesInContact)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The two measured together, so that the machine's load falls on both alike: frames alternate between
// the combat components on and switched off (their hooks do not run), each frame timed on its own. Frames
// are 0.02 s long here, one physics step each, so that the steps do not fall on one side of the
// alternation. One iteration is one frame of each; `added_us` is the mean difference.
void BM_LevelFrameCombatAddedCost(benchmark::State& state) {
    std::unique_ptr<LevelFrame> level;
    long iterations = 0, contacts = 0;
    double with = 0.0, without = 0.0;
    const auto timed_frame = [&] {
        const auto begin = std::chrono::steady_clock::now();
        level->bench.world->frame(k_step_frame);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    for (auto _ : state) {
        if (iterations % 100 == 0) {
            if (level) contacts += level->bench.contacts;
            level.reset();
            level = std::make_unique<LevelFrame>(true);
            for (int i = 0; i < 30; ++i) level->bench.world->frame(k_frame);
            level->bench.contacts = 0;
        }
        level->set_combat(true);
        const double a = timed_frame();
        level->set_combat(false);
        const double b = timed_frame();
        with += a;
        without += b;
        state.SetIterationTime(a + b);
        ++iterations;
    }
    contacts += level->bench.contacts;
    const double n = static_cast<double>(iterations);
    state.counters["with_us"] = with / n * 1e6;
    state.counters["without_us"] = without / n * 1e6;
    state.counters["added_us"] = (with - without) / n * 1e6;
    // Contacts are heard only in the frames with combat on.
    state.counters["contacts_begun_per_frame"] = static_cast<double>(contacts) / n;
}
// What the combat components do every frame of that level, their hooks called directly: the aim's ray
// and crosshair, the power-up bars and the fuse.
void BM_CombatFrameHooks(benchmark::State& state) {
    LevelFrame level(true);
    for (int i = 0; i < 30; ++i) level.bench.world->frame(k_frame);
    auto& aim = *level.bench.world->find_path("/Player/Aim")->get_component<RaCastIn>();
    auto& powers = *level.bench.world->find_path("/Player")->get_component<DoublePowerHit>();
    auto& fuse = *level.bench.world->find_path("/Fuse")->get_component<BombDetection1>();
    for (auto _ : state) {
        aim.on_update();
        powers.on_update();
        fuse.on_update();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CombatFrameHooks)->Unit(benchmark::kNanosecond);

BENCHMARK(BM_LevelFrameCombatAddedCost)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// What the enemies' driving costs a frame: the level frame of ten enemies ramming the player (a live blast
// in the arena), run as the game runs it; each frame, every EnemyDriver's update is called once more and
// only those calls are timed. Their phases go round as in play (runs, contacts, break-aways, their looks
// for the water's edge and for blasts). One iteration is one frame; `us_per_enemy` is the mean cost of
// one enemy's update.
void BM_EnemyDriving(benchmark::State& state) {
    std::unique_ptr<LevelFrame> level;
    std::vector<EnemyDriver*> drivers;
    long iterations = 0;
    double timed = 0.0;
    for (auto _ : state) {
        if (iterations % 600 == 0) {
            level.reset();
            level = std::make_unique<LevelFrame>(true);
            level->bench.world->frame(k_frame);
            drivers = find_all<EnemyDriver>();
        }
        level->bench.world->frame(k_frame);
        const auto begin = std::chrono::steady_clock::now();
        for (EnemyDriver* driver : drivers) driver->on_update();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        timed += seconds;
        state.SetIterationTime(seconds);
        ++iterations;
    }
    state.counters["us_per_enemy"] = timed / static_cast<double>(iterations) /
                                     static_cast<double>(std::max<std::size_t>(drivers.size(), 1)) * 1e6;
}
BENCHMARK(BM_EnemyDriving)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
