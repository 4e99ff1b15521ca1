/*
 * Gives tests components whose activity can be read back as text. Recorder's hooks and most of its
 * operations add to one static list shared by all instances, so the order of entries shows the
 * order of calls across objects. Spawner creates another object from inside a hook, which lets a
 * test observe nested creation. Both reach the engine by name, through their reflect tables and
 * register_test_components().
 */
#pragma once
// Small components that record what the engine does to them.

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/system.h"

namespace rw::test {

/// Every hook and operation appends "<label>.<what>" to `events()`.
class Recorder : public Component {
public:
    std::string label = "r";
    float speed = 1.0f;
    std::vector<std::int32_t> numbers;
    /// Fields with a range: laps per level from 1, a grip from 0 to 1.
    std::vector<std::int32_t> laps;
    float grip = 0.5f;
    Ref<SceneObject> target;
    Ref<Recorder> partner;
    Ref<Template> prefab;

    // The list outlives every Recorder and is not emptied here, so a test that compares it whole
    // must clear earlier entries.
    static std::vector<std::string>& events() {
        static std::vector<std::string> list;
        return list;
    }
    void note(const std::string& what) { events().push_back(label + "." + what); }

    void on_create() override { note("create"); }
    void on_enable() override { note("enable"); }
    void on_disable() override { note("disable"); }
    void on_start() override { note("start"); }
    void on_update() override {
        if (log_updates) note("update");
    }

    void Ping() { note("ping"); }
    void Fail() { (void)*partner; }
    int Twice(int x) { return 2 * x; }
    /// Left out of the reflection table.
    void Unlisted() { note("unlisted"); }
    // A note on each side of every wait shows how far the routine has come: walk1 without walk2
    // means it is in the second wait.
    Routine Walk() {
        note("walk0");
        co_await wait_seconds(1.0f);
        note("walk1");
        co_await wait_real_seconds(1.0f);
        note("walk2");
        co_await next_frame();
        note("walk3");
    }
    Routine HideSelf() {
        note("hide0");
        // The routine switches off its own object before it first waits, so hide2 appears only if
        // it is resumed after that.
        object().set_active(false);
        note("hide1");
        co_await wait_seconds(0.1f);
        note("hide2");
    }

    static inline bool log_updates = false;
    static inline Ref<Recorder> instance;
    static inline int counter = 7;

    static void reflect(Reflect<Recorder>& r) {
        r.field("label", &Recorder::label)
            .field("speed", &Recorder::speed)
            .field("numbers", &Recorder::numbers);
        // Each limit applies to the field named just before it: 1 to laps, 0 and 1 to grip.
        r.field("laps", &Recorder::laps).min(1).field("grip", &Recorder::grip).min(0).max(1);
        r.field("target", &Recorder::target)
            .field("partner", &Recorder::partner)
            .field("prefab", &Recorder::prefab);
        r.op("Ping", &Recorder::Ping).op("Fail", &Recorder::Fail).op("Twice", &Recorder::Twice);
        r.op("Walk", &Recorder::Walk).op("HideSelf", &Recorder::HideSelf);
        r.static_field("instance", &Recorder::instance).static_field("counter", &Recorder::counter);
    }
};

/// Spawns its prefab from its creation hook.
class Spawner : public Component {
public:
    Ref<Template> prefab;
    Ref<SceneObject> spawned;
    void on_create() override {
        // The prefab has to be assigned before this hook runs; otherwise nothing is spawned.
        if (prefab) spawned = &spawn(*prefab);
    }
    static void reflect(Reflect<Spawner>& r) { r.field("prefab", &Spawner::prefab); }
};

inline void register_test_components() {
    TypeRegistry::instance().component<Recorder>("Recorder");
    TypeRegistry::instance().component<Spawner>("Spawner");
}

}  // namespace rw::test
