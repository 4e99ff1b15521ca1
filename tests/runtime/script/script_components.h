/*
 * Gives script tests a component to act on and a small set of scenes, templates and data that
 * contains it. Engine hooks leave what they saw in plain fields, and reflection exposes those
 * fields, the operations and the statics by name, so a script can cause something and then read
 * the outcome. One function registers the types and the other writes the JSON, which refers to
 * them by exactly the registered strings; a name changed on one side must change on the other. The
 * static members are shared by all probes in the process and nothing here resets them.
 */
#pragma once
// A component with one of each kind of member a scenario script reaches, and the small content it
// lives in.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/system.h"
#include "runtime/core/fixture.h"

namespace rw::test {

enum class ProbeMode : std::int32_t { Idle, Racing };

struct ProbePrize {
    std::string title;
    std::int32_t price = 0;
    static void reflect(Reflect<ProbePrize>& r) {
        // The minimum applies to the field just before it in the chain, so it limits the price and
        // not the title.
        r.field("title", &ProbePrize::title).field("price", &ProbePrize::price).min(0);
    }
};

class ProbeCatalog : public DataAsset {
public:
    std::vector<ProbePrize> prizes;
    static void reflect(Reflect<ProbeCatalog>& r) { r.field("prizes", &ProbeCatalog::prizes); }
};

class ScriptProbe : public Component {
public:
    std::string label = "probe";
    std::int32_t score = 0;
    float speed = 1.0f;
    ProbeMode mode = ProbeMode::Idle;
    std::vector<std::int32_t> numbers;
    /// A list with a range: from 1 to 9 each.
    std::vector<std::int32_t> laps{3};
    std::vector<ProbePrize> prizes;
    // Unset until a script assigns it or calls Aim; Fail dereferences it.
    Ref<SceneObject> target;
    // Written by the engine's hooks.
    std::int32_t updates = 0;
    // Overwritten on every update, so it shows the key as of the last update and not whether it
    // was ever pressed.
    bool space = false;
    std::string last_contact;
    float contact_speed = 0.0f;
    std::string last_trigger;
    /// Destroys the other object of each contact at once.
    bool destroys_other = false;

    float health() const { return m_health; }
    // Values outside 0 to 100 are pulled to the nearer end, so 150 is stored as 100. The field is
    // private and reflected only as a property, so scripts pass through this clamp.
    void set_health(float value) { m_health = std::clamp(value, 0.0f, 100.0f); }

    // Counts every probe created, whichever scene or template it came from.
    void on_create() override { ++created; }
    void on_start() override { log("probe " + label + " started"); }
    void on_update() override {
        ++updates;
        space = input::key_held(Key::Space);
    }
    void on_contact_begin(const Contact& contact) override {
        // A contact may come without an object, which is recorded as "?".
        last_contact = contact.other_object != nullptr ? contact.other_object->name() : "?";
        contact_speed = glm::length(contact.relative_velocity);
        // Last on purpose: the name and the speed are taken before the other object is destroyed.
        if (destroys_other && contact.other_object != nullptr) destroy_now(*contact.other_object);
    }
    // The three trigger hooks share one string, so it holds only the latest event; a stay soon
    // replaces the enter.
    void on_trigger_enter(Collider& other) override { last_trigger = "enter " + other.object().name(); }
    void on_trigger_stay(Collider& other) override { last_trigger = "stay " + other.object().name(); }
    void on_trigger_exit(Collider& other) override { last_trigger = "exit " + other.object().name(); }

    void Add(int amount) { score += amount; }
    // Adds the product, so the two overloads can be told apart: Add(5) adds 5 while Add(2, 3) adds
    // 6.
    void Add(int a, int b) { score += a * b; }
    // Mixes a number with a list length: a score of 10 and three numbers give 13.
    int Total() const { return score + static_cast<int>(numbers.size()); }
    int Roll() { return random::range(0, 1000000); }
    void Fail() { (void)*target; }
    void Say(const std::string& text) { log(text); }
    void Report(const std::string& event) { (void)analytics::log_event(event); }
    void Slow(float scale) { time::set_scale(scale); }
    void Shade(float value) { shader_globals::set_float("_Wave", value); }
    void Leave() { application::quit(); }
    void Visit(const std::string& url) { application::open_link(url); }
    void Aim(SceneObject* object) { target = object; }
    // A coroutine: the score stays as it is when the call returns and rises by 1000 only once the
    // wait is over.
    Routine Later() {
        co_await wait_seconds(1.0f);
        score += 1000;
    }

    static inline std::int32_t created = 0;
    static inline Ref<ScriptProbe> instance;
    // Prefers the stored instance and otherwise searches for a probe. Nothing in this class
    // assigns instance, so the search decides until someone sets it.
    static ScriptProbe* get_instance() { return instance ? instance.get() : find_first<ScriptProbe>(); }
    static void Bump(int amount) { created += amount; }

    static void reflect(Reflect<ScriptProbe>& r) {
        r.field("label", &ScriptProbe::label)
            .field("score", &ScriptProbe::score)
            .field("speed", &ScriptProbe::speed);
        r.field("mode", &ScriptProbe::mode)
            .field("numbers", &ScriptProbe::numbers)
            .field("prizes", &ScriptProbe::prizes);
        r.field("laps", &ScriptProbe::laps).min(1).max(9);
        r.field("target", &ScriptProbe::target)
            .field("updates", &ScriptProbe::updates)
            .field("space", &ScriptProbe::space);
        r.field("last_contact", &ScriptProbe::last_contact)
            .field("contact_speed", &ScriptProbe::contact_speed);
        r.field("last_trigger", &ScriptProbe::last_trigger)
            .field("destroys_other", &ScriptProbe::destroys_other);
        r.property("health", &ScriptProbe::health, &ScriptProbe::set_health);
        // Add is overloaded, so the casts choose which function each pointer means. Both go under
        // the same name and differ only in their number of arguments.
        r.op("Add", static_cast<void (ScriptProbe::*)(int)>(&ScriptProbe::Add));
        r.op("Add", static_cast<void (ScriptProbe::*)(int, int)>(&ScriptProbe::Add));
        r.op("Total", &ScriptProbe::Total).op("Roll", &ScriptProbe::Roll).op("Fail", &ScriptProbe::Fail);
        r.op("Say", &ScriptProbe::Say).op("Report", &ScriptProbe::Report).op("Slow", &ScriptProbe::Slow);
        r.op("Shade", &ScriptProbe::Shade).op("Leave", &ScriptProbe::Leave).op("Visit", &ScriptProbe::Visit);
        r.op("Aim", &ScriptProbe::Aim).op("Later", &ScriptProbe::Later);
        r.static_field("created", &ScriptProbe::created).static_field("instance", &ScriptProbe::instance);
        // Given a getter and no setter, so it can only be read.
        r.static_property("current", &ScriptProbe::get_instance);
        r.static_op("Bump", &ScriptProbe::Bump);
    }

private:
    float m_health = 50.0f;
};

// The strings here are the names used by "$type" in the content below, so the registration has to
// come before that content is loaded.
inline void register_script_components() {
    auto& reg = TypeRegistry::instance();
    reg.enumeration<ProbeMode>("ProbeMode", {{"Idle", ProbeMode::Idle}, {"Racing", ProbeMode::Racing}});
    reg.record<ProbePrize>("ProbePrize");
    reg.data_asset<ProbeCatalog>("ProbeCatalog");
    reg.component<ScriptProbe>("ScriptProbe");
}

/// A level (a probe with a list and records, a canvas with buttons, a label and a bar, a hidden probe,
/// two tagged enemies), a menu, an arena of bodies and colliders, two templates (one in a subfolder) and
/// a resource.
inline void write_script_content(const ContentDir& content) {
    content.build({"Level", "Menu", "Arena"});
    // "Play" adds 5 and the button that is not interactable would add 100, so the score shows
    // which click got through. The two enemies share a name and a tag and differ only in position.
    // "Deep" sits under an inactive panel.
    content.write("scenes/Level.json", R"({"kind": "scene", "objects": [
      {"name": "Game", "components": [{"$type": "ScriptProbe", "label": "main", "numbers": [1, 2, 3],
        "prizes": [{"title": "Gold", "price": 100}, {"title": "Silver", "price": 50}]}],
        "children": [{"name": "Nose", "position": [0, 0, 1]}]},
      {"name": "Canvas", "children": [
        {"name": "Play", "components": [{"$type": "Button",
          "on_click": [{"target": "/Game:ScriptProbe", "op": "Add", "arg": 5}]}],
          "children": [{"name": "Label", "components": [{"$type": "Text", "text": "Play"}]}]},
        {"name": "Locked", "components": [{"$type": "Button", "interactable": false,
          "on_click": [{"target": "/Game:ScriptProbe", "op": "Add", "arg": 100}]}]},
        {"name": "Bar", "components": [{"$type": "Image", "fill": 0.25}]},
        {"name": "Main Panel", "active": false, "children": [
          {"name": "Deep", "components": [{"$type": "ScriptProbe", "label": "hidden"}]}]}
      ]},
      {"name": "Enemy", "tag": "Enemy", "position": [1, 0, 0]},
      {"name": "Enemy", "tag": "Enemy", "position": [5, 0, 0]}
    ]})");
    // The truck has its body on the parent and its collider on the child "Hull", with a probe on
    // each, so a test can see which object a contact is reported to. The bodies ignore gravity and
    // so do not fall, and the gate is a trigger.
    content.write("scenes/Arena.json", R"({"kind": "scene", "objects": [
      {"name": "Car", "components": [{"$type": "RigidBody", "use_gravity": false}, {"$type": "BoxCollider"},
        {"$type": "ScriptProbe", "label": "car"}]},
      {"name": "Truck", "position": [10, 0, 0], "components": [{"$type": "RigidBody", "use_gravity": false},
        {"$type": "ScriptProbe", "label": "truck"}],
        "children": [{"name": "Hull", "components": [{"$type": "BoxCollider"}, {"$type": "ScriptProbe", "label": "hull"}]}]},
      {"name": "Wall", "position": [0, 0, -10], "components": [{"$type": "BoxCollider"}, {"$type": "ScriptProbe", "label": "wall"}]},
      {"name": "Gate", "position": [0, 0, 20], "components": [{"$type": "BoxCollider", "is_trigger": true},
        {"$type": "ScriptProbe", "label": "gate"}]}
    ]})");
    content.write("scenes/Menu.json", R"({"kind": "scene", "objects": [{"name": "Title"}]})");
    content.write("templates/Crate.json", R"({"kind": "template", "root": {"name": "Crate", "tag": "Crate",
      "components": [{"$type": "ScriptProbe", "label": "crate"}]}})");
    // Lies in a subfolder, so it is reached by a path and not by a bare name.
    content.write("templates/props/Cone.json", R"({"kind": "template", "root": {"name": "Cone"}})");
    // A data asset of the registered catalogue type, so its prizes are read through the same
    // record reflection as those on the probe.
    content.write("resources/Prizes.json", R"({"kind": "data", "$type": "ProbeCatalog",
      "prizes": [{"title": "Cup", "price": 7}, {"title": "Medal", "price": 9}]})");
}

}  // namespace rw::test
