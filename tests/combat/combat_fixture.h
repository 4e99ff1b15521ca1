/*
 * Tests run against a real world built from JSON: write_arena writes the templates and the scene,
 * and CombatTest loads them afresh for each case. A case spawns cars from the templates, then
 * either runs frames and lets physics find the contacts, or hands one event to one receiver
 * through contact or enter. What the fight does comes back by two routes: kills and failures reach
 * ReportLog through LevelHost::instance, and named sounds reach SoundLog. The report list is
 * static and outlives a world, so SetUp has to clear it, and types must be registered before the
 * scene that names them is loaded.
 */
#pragma once
// A small arena for the combat components: flat ground, a HUD with the power, shield and fuse bars and
// the fire button, a level that records the reports it gets, and templates for a player car (power-ups,
// ramming, launcher and aim), an enemy (ramming, a "tank" target above it), a rocket and an explosion.
// Cars are boxes resting on the ground, so physics events come as the game's would.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/register_all_types.h"
#include "combat/double_power_hit.h"
#include "game/level_host.h"
#include "platform/engine.h"
#include "platform/health_bar.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"

namespace combat::test {

using nlohmann::json;

/// The level of the arena: records each report with the game time it arrived at.
class ReportLog final : public game::LevelHost {
public:
    // `what` is "kill" when an enemy is counted and "fail" when the level is lost.
    struct Report {
        std::string what;
        double at = 0.0;
    };
    // The scene loader creates the component, so a static list lets a test read the reports
    // without finding that instance first.
    static std::vector<Report>& reports() {
        static std::vector<Report> list;
        return list;
    }
    // Makes this the level that combat code reports to; level() may be used only after this has
    // run.
    void on_create() override { instance = this; }
    void Enemy_Count() override { reports().push_back({"kill", rw::time::time()}); }
    void OnFail() override { reports().push_back({"fail", rw::time::time()}); }
    static void reflect(rw::Reflect<ReportLog>& r) { r.base<game::LevelHost>(); }
};

// The fill starts at 0, so any value a test reads above that was set by the component under test.
inline json image(const std::string& name, bool active = true) {
    return {
        {"name", name}, {"active", active}, {"components", json::array({{{"$type", "Image"}, {"fill", 0}}})}};
}

// Gravity is the opposite of `kinematic`: a kinematic body stays where it is put instead of
// falling.
inline json box_body(float mass, bool kinematic = false) {
    return {{"$type", "RigidBody"}, {"mass", mass}, {"is_kinematic", kinematic}, {"use_gravity", !kinematic}};
}

// The box is 0.8 high and centred at 0.4, so its underside is at the car's origin and a car
// spawned at y = 0 rests on the ground.
inline json chassis() {
    return {{"$type", "BoxCollider"}, {"size", {1.8, 0.8, 4.0}}, {"center", {0, 0.4, 0}}};
}

// Maximum and start value are equal, so a car begins at full health. The death effect names a
// template that write_arena must have written.
inline json health(int value) {
    return {{"$type", "HealthBar"},
            {"maximum", value},
            {"start_value", value},
            {"death_effect", "asset:templates/Explosion.json"}};
}

inline void write_arena(const rw::test::ContentDir& content) {
    content.build({"Arena"});
    // A bare root is enough here: the health bars and the rocket only need a template that their
    // references can resolve to.
    content.write("templates/Explosion.json", R"({"kind":"template","root":{"name":"Explosion"}})");
    json rocket = {{"name", "Rocket"},
                   {"components", json::array({{{"$type", "RigidBody"}, {"mass", 5}, {"use_gravity", false}},
                                               {{"$type", "BoxCollider"}, {"size", {0.4, 0.4, 4.2}}},
                                               {{"$type", "RocketColisionChecker"},
                                                {"BulletRocket", "asset:templates/Explosion.json"}}})}};
    content.write("templates/Rocket.json", json{{"kind", "template"}, {"root", rocket}}.dump());
    // The paths below begin with the root's own name, so renaming the car means changing them too.
    // The muzzle sits at z = 4.8 because the chassis ends at 2.0 and the rocket is 4.2 long: one
    // centred on the muzzle reaches back to 2.7 and clears the car that fires it. Aim is at y =
    // 2.6, the height of the enemy's Target.
    json car = {
        {"name", "Car"},
        {"tag", "Player"},
        {"components", json::array({box_body(1200),
                                    chassis(),
                                    health(100),
                                    {{"$type", "DoublePowerHit"}},
                                    {{"$type", "EnemyCollision"}},
                                    {{"$type", "RocketFire"},
                                     {"bullet", "asset:templates/Rocket.json"},
                                     {"muzzlePoint", "/Car/Muzzle"},
                                     {"cast", "/Car/Aim"}}})},
        {"children",
         json::array({{{"name", "Body"}},
                      {{"name", "Shield"}, {"active", false}},
                      {{"name", "Muzzle"}, {"position", {0, 0.4, 4.8}}},
                      {{"name", "Aim"},
                       {"position", {0, 2.6, 2.4}},
                       {"components", json::array({{{"$type", "RaCastIn"},
                                                    {"Aim", "/Car/Aim/Crosshair"},
                                                    {"Aim1", "/Car/Aim/Crosshair1"},
                                                    {"btnfire", "/Car"}}})},
                       {"children",
                        json::array({{{"name", "Crosshair"},
                                      {"position", {0, 0, 8}},
                                      {"components", json::array({{{"$type", "SpriteRenderer"}}})}},
                                     {{"name", "Crosshair1"},
                                      {"position", {0, 0, 14}},
                                      {"components", json::array({{{"$type", "SpriteRenderer"}}})}}})}}})}};
    content.write("templates/Car.json", json{{"kind", "template"}, {"root", car}}.dump());
    // Target spans y from 1.6 to 3.6, well above the chassis top at 0.8, so something at Aim's
    // height meets the "tank" collider and not the car below it. Its own kinematic body keeps it
    // from falling.
    json enemy = {
        {"name", "Enemy"},
        {"tag", "EnemyCollider"},
        {"components", json::array({box_body(1200), chassis(), health(100), {{"$type", "PlayerCollision"}}})},
        {"children",
         json::array(
             {{{"name", "Body"}},
              {{"name", "Target"},
               {"tag", "tank"},
               {"position", {0, 2.6, 0}},
               {"components",
                json::array({box_body(1, true), {{"$type", "BoxCollider"}, {"size", {2.0, 2.0, 4.0}}}})}}})}};
    content.write("templates/Enemy.json", json{{"kind", "template"}, {"root", enemy}}.dump());

    // All bars start hidden, but in two ways: PowerBar, ShieldBar and FuseIcon are inactive
    // objects, while FuseBar is an active object whose Image is disabled. Tests must therefore
    // check the bar's component and the icon's object.
    json hud = {
        {"name", "HUD"},
        {"children",
         json::array({{{"name", "PowerBar"}, {"active", false}, {"children", json::array({image("Fill")})}},
                      {{"name", "ShieldBar"}, {"active", false}, {"children", json::array({image("Fill")})}},
                      {{"name", "FuseIcon"}, {"active", false}},
                      {{"name", "FuseBar"},
                       {"components", json::array({{{"$type", "Image"}, {"$enabled", false}, {"fill", 0}}})}},
                      {{"name", "Fire"}, {"components", json::array({{{"$type", "Button"}}})}}})}};
    // Two bomb sites far from where the other cases drive: a fuse with its blast around it, and a re-arming
    // fuse whose blast lies 40 units away.
    const auto volume = [](const std::string& name, rw::Vec3 at, float size, const json& component,
                           bool active = true) {
        // The box is 4 high, so one centred at y = 1 reaches from -1 to 3 and takes in a chassis
        // standing on the ground.
        return json{{"name", name},
                    {"active", active},
                    {"position", {at.x, at.y, at.z}},
                    {"components",
                     json::array({{{"$type", "BoxCollider"}, {"is_trigger", true}, {"size", {size, 4, size}}},
                                  component})}};
    };
    // Both fuses drive the same icon and bar, so a test can read the HUD for only one burning fuse
    // at a time.
    const json hud_fuse = {{"bombImg", "/HUD/FuseIcon"}, {"bombBar", "/HUD/FuseBar"}};
    json fuse = hud_fuse;
    fuse.update({{"$type", "BombDetection"}, {"bombObj", "/Bombs/Blast"}});
    json rearm = hud_fuse;
    rearm.update(
        {{"$type", "BombDetection1"}, {"bombObj", "/Bombs/RearmBlast"}, {"firebutton", "/HUD/Fire"}});
    // The blasts start inactive, as a live one would act on whatever stands in it before its fuse
    // was lit. Blast is 16 wide around its 3 wide fuse, so whoever lights that fuse is inside;
    // RearmBlast starts at z = 135, clear of a car at 100.
    json bombs = {{"name", "Bombs"},
                  {"children",
                   json::array({volume("Fuse", {100, 1, 100}, 3, fuse),
                                volume("Blast", {100, 1, 100}, 16, {{"$type", "BombBlast"}}, false),
                                volume("Rearm", {-100, 1, 100}, 3, rearm),
                                volume("RearmBlast", {-100, 1, 140}, 10, {{"$type", "BombBlast"}}, false)})}};
    // The ground's top face is at y = 0, since it is 1 thick and centred at -0.5. It reaches 200
    // units each way, which leaves room for the bomb sites at x = 100 and -100.
    json objects = json::array({
        {{"name", "Ground"},
         {"components",
          json::array({{{"$type", "BoxCollider"}, {"size", {400, 1, 400}}, {"center", {0, -0.5, 0}}}})}},
        {{"name", "Level"}, {"components", json::array({{{"$type", "ReportLog"}}})}},
        hud,
        bombs,
    });
    content.write("scenes/Arena.json", json{{"kind", "scene"}, {"objects", objects}}.dump());
}

/// The named sounds the fight asks for, in order (the window game's device would play them).
class SoundLog final : public rw::runtime::AudioDevice {
public:
    // `held` tells whether the caller named an owning component for the sound; the position passed
    // along is not kept.
    struct Sound {
        std::string name;
        float strength = 0.0f;
        bool held = false;
    };
    std::vector<Sound> sounds;

    // Sounds played from an asset are ignored, so only named ones count in the tests.
    void play(const rw::Component&, const rw::Asset&, float, bool) override {}
    void stop(const rw::Component&) override {}
    void sound(std::string_view name, const rw::Component* owner, const rw::Vec3*, float strength) override {
        sounds.push_back({std::string(name), strength, owner != nullptr});
    }
    /// How many times `name` was asked for.
    std::size_t count(std::string_view name) const {
        return static_cast<std::size_t>(
            std::count_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.name == name; }));
    }
};

class CombatTest : public rw::test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        rw::app::register_all_types();
        // The scene names ReportLog as a "$type", so it has to be registered before the load
        // below.
        rw::TypeRegistry::instance().component<ReportLog>("ReportLog");
        ReportLog::reports().clear();
        write_arena(content);
        start(content.root());
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown; the
        // message shows the last captured log line.
        ASSERT_TRUE(world->load_scene_now("Arena")) << capture->last();
        // The device is attached after the load, so sounds asked for while the scene loads are not
        // in the log.
        world->set_audio_device(&audio);
    }
    void TearDown() override {
        // The world holds only a pointer to `audio`, a member destroyed before those of the base
        // class, so it is taken back first. The world may be null if SetUp stopped early.
        if (world) world->set_audio_device(nullptr);
        WorldTest::TearDown();
    }

    rw::SceneObject& spawn(const std::string& name, rw::Vec3 position, float yaw = 0.0f) {
        // Casting to a reference throws std::bad_cast when the asset is not a template, which
        // fails the test at once.
        auto& original =
            dynamic_cast<rw::Template&>(world->content().load_asset("templates/" + name + ".json"));
        return rw::spawn(original, position, rw::math::euler(0.0f, yaw, 0.0f));
    }
    /// The player's car, its power-up component wired to the HUD bars as the level controller does.
    rw::SceneObject& player(rw::Vec3 position = {0.0f, 0.0f, 0.0f}, float yaw = 0.0f) {
        rw::SceneObject& car = spawn("Car", position, yaw);
        auto& powers = *car.get_component<DoublePowerHit>();
        // The field names cross over: `power` and `shieldBar` take the Fill images, while
        // `powerBar` and `shield` take the whole bar objects.
        powers.power = object("/HUD/PowerBar/Fill").get_component<rw::Image>();
        powers.powerBar = object("/HUD/PowerBar");
        powers.shield = object("/HUD/ShieldBar");
        powers.shieldBar = object("/HUD/ShieldBar/Fill").get_component<rw::Image>();
        return car;
    }

    rw::SceneObject& object(std::string_view path) const {
        rw::SceneObject* found = world->find_path(path);
        // Throwing names the wrong path in the test's failure, where a null pointer would only
        // crash later.
        if (found == nullptr) throw std::runtime_error("no object " + std::string(path));
        return *found;
    }
    // Inside the fixture this name hides the free function health(int), which builds the JSON for
    // a health bar.
    static int health(const rw::SceneObject& car) { return car.get_component<rw::HealthBar>()->Value(); }
    static void set_health(rw::SceneObject& car, int value) {
        car.get_component<rw::HealthBar>()->SetValue(value);
    }
    game::LevelHost& level() { return *game::LevelHost::instance; }

    /// A contact beginning between two cars at `speed`, heard by `receiver` as the physics would deliver it.
    void contact(rw::SceneObject& receiver, rw::SceneObject& other, float speed) {
        // The direction has length 1, as 0.36 + 0.64 = 1, so a speed of 20 gives (12, 0, 16),
        // whose length is 20 again. Only `receiver` is told; to let both cars hear the contact,
        // call this twice with the cars swapped.
        rw::Contact c;
        c.other_object = &other;
        c.other_collider = other.get_component<rw::Collider>();
        c.this_collider = receiver.get_component<rw::Collider>();
        // Along a diagonal, so the speed is the velocity's length and not one of its components.
        c.relative_velocity = rw::Vec3{0.6f, 0.0f, 0.8f} * speed;
        world->deliver_contact(receiver, c);
    }
    /// `entering`'s own collider entering the trigger volume `volume`, heard by `receiver`.
    void enter(rw::SceneObject& receiver, rw::SceneObject& entering) {
        // Just the Enter phase is delivered, with no Stay or Exit after it, and no overlap is
        // needed.
        world->deliver_trigger(receiver, *entering.get_component<rw::Collider>(),
                               rw::runtime::World::TriggerPhase::Enter);
    }

    // Gives the reports in order of arrival without their times; a test that needs `at` reads
    // ReportLog::reports() itself.
    std::vector<std::string> reports() const {
        std::vector<std::string> what;
        for (const auto& r : ReportLog::reports()) what.push_back(r.what);
        return what;
    }

    rw::test::ContentDir content;
    SoundLog audio;
};

}  // namespace combat::test
