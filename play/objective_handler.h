#pragma once
// Per-level scene set-up: one level scene serves all ten levels, so at start the current level's
// objective step switches its own objects on and off.

#include <cstdint>
#include <vector>

#include "platform/engine.h"

/// One object switched by an objective step.
struct AssociatedObject {
    /// Authored flag; nothing reads it.
    bool DisableOnNext = false;
    rw::Ref<rw::SceneObject> AObject;

    static void reflect(rw::Reflect<AssociatedObject>& r) {
        r.field("DisableOnNext", &AssociatedObject::DisableOnNext)
            .field("AObject", &AssociatedObject::AObject);
    }
};

/// One step: the objects it sets active, then the objects it sets inactive.
struct Objective {
    std::vector<AssociatedObject> ObjsToEnable;
    std::vector<AssociatedObject> ObjsToDisable;

    static void reflect(rw::Reflect<Objective>& r) {
        r.field("ObjsToEnable", &Objective::ObjsToEnable).field("ObjsToDisable", &Objective::ObjsToDisable);
    }
};

/// A level's objective steps, in order.
struct Level {
    std::vector<Objective> All;

    static void reflect(rw::Reflect<Level>& r) { r.field("All", &Level::All); }
};

class ObjectiveHandler : public rw::Component {
public:
    /// Set on creation.
    static inline rw::Ref<ObjectiveHandler> instance;

    /// By level index (0-9).
    std::vector<Level> AllObjectives;
    /// The step to apply; authored, nothing changes it at run time.
    std::int32_t progress = 0;
    /// The level index read at start.
    std::int32_t currentLevel = 0;

    void on_create() override { instance = this; }
    /// Applies step `progress` of the current level: enables first, then disables.
    void on_start() override;

    static void reflect(rw::Reflect<ObjectiveHandler>& r) {
        r.field("AllObjectives", &ObjectiveHandler::AllObjectives)
            .field("progress", &ObjectiveHandler::progress);
        r.field("currentLevel", &ObjectiveHandler::currentLevel);
        r.static_field("instance", &ObjectiveHandler::instance);
    }
};
