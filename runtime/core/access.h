#pragma once
// Runtime-only access to the engine state that platform classes keep private.

#include "platform/engine.h"

namespace rw::detail {

struct EngineAccess {
    using ObjectState = SceneObject::State;

    // Scene objects.
    static ObjectState state(const SceneObject& o) { return o.m_state; }
    static void set_state(SceneObject& o, ObjectState s) { o.m_state = s; }
    static bool& active_in_hierarchy(SceneObject& o) { return o.m_active_in_hierarchy; }
    static bool& active_self(SceneObject& o) { return o.m_active_self; }
    static bool& persistent(SceneObject& o) { return o.m_persistent; }
    /// Sets an object's tag; a live object's tag change reaches the current world's tag lookups.
    static void set_tag(SceneObject& o, std::string tag);
    static std::uint32_t& pool_index(SceneObject& o) { return o.m_pool_index; }
    static SceneObject*& parent(SceneObject& o) { return o.m_parent; }
    static std::vector<SceneObject*>& children(SceneObject& o) { return o.m_children; }
    static std::vector<std::unique_ptr<Component>>& components(SceneObject& o) { return o.m_components; }
    /// Gives a new component of class `type` to `o`, after its other components.
    static Component& attach(SceneObject& o, Component* component, const ClassInfo& type) {
        component->m_object = &o;
        component->m_class = &type;
        o.m_components.emplace_back(component);
        return *component;
    }

    // Transforms: the local pose without side effects.
    static void set_local_pose(Transform& t, Vec3 position, Quat rotation, Vec3 scale) {
        t.m_local_position = position;
        t.m_local_rotation = rotation;
        t.m_local_scale = scale;
    }

    // Components.
    static SceneObject*& owner(Component& c) { return c.m_object; }
    static const ClassInfo*& type(Component& c) { return c.m_class; }
    static bool& enabled(Component& c) { return c.m_enabled; }
    static bool& created(Component& c) { return c.m_created; }
    static bool& enabled_in_world(Component& c) { return c.m_enabled_in_world; }
    static bool& started(Component& c) { return c.m_started; }
    static bool& ready(Component& c) { return c.m_ready; }
    static bool& dead(Component& c) { return c.m_dead; }
    static bool dead(const Component& c) { return c.m_dead; }
    static bool& start_queued(Component& c) { return c.m_start_queued; }
    static std::uint64_t& order(Component& c) { return c.m_order; }
    static std::uint32_t& cancel_all_stamp(Component& c) { return c.m_cancel_all_stamp; }
    static std::uint32_t cancel_all_stamp(const Component& c) { return c.m_cancel_all_stamp; }
    static auto& cancel_stamps(Component& c) { return c.m_cancel_stamps; }
    static const auto& cancel_stamps(const Component& c) { return c.m_cancel_stamps; }
    static std::vector<std::uint32_t>& routines(Component& c) { return c.m_routines; }
    static const std::vector<std::uint32_t>& routines(const Component& c) { return c.m_routines; }
    /// Whether frame hooks run: started, enabled, active and alive.
    static void refresh_ready(Component& c) { c.m_ready = c.m_started && c.m_enabled_in_world && !c.m_dead; }

    // Assets.
    static void set_identity(Asset& a, std::string name, std::string path) {
        a.m_name = std::move(name);
        a.m_path = std::move(path);
    }
    static SceneObject*& root(Template& t) { return t.m_root; }
    static std::vector<std::unique_ptr<SceneObject>>& objects(Template& t) { return t.m_objects; }
};

/// A new component of class `type` on `object`, without running any hook; throws std::logic_error when
/// `type` is not a component class that can be created.
Component& create_component(SceneObject& object, const ClassInfo& type);

}  // namespace rw::detail
