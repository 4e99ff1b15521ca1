#pragma once
// The engine as game logic sees it: scene objects, transforms, components, templates, scenes and
// resources. Everything here runs on the main thread of the current world.
//
// Pointers, references and lists of them that these functions return (find functions, children(),
// get_component) are valid during the call that asked for them only: the object may be destroyed once
// that hook or operation returns. What a component keeps for a later frame it keeps as a Ref<T>, which
// reads as empty once its target is gone.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/time.h"
#include "platform/types.h"

namespace rw {

class Component;
class SceneObject;
class Collider;
struct Contact;

namespace detail {
struct EngineAccess;
}

/// Position, rotation and scale of a scene object, relative to its parent, and the hierarchy.
class Transform final : public Object {
public:
    SceneObject& object() const { return *m_object; }

    Vec3 local_position() const { return m_local_position; }
    void set_local_position(Vec3 position);
    Quat local_rotation() const { return m_local_rotation; }
    void set_local_rotation(Quat rotation);
    Vec3 local_scale() const { return m_local_scale; }
    void set_local_scale(Vec3 scale);
    Vec3 local_euler_angles() const;
    void set_local_euler_angles(Vec3 degrees);

    /// World pose.
    Vec3 position() const;
    void set_position(Vec3 position);
    Quat rotation() const;
    void set_rotation(Quat rotation);
    Vec3 euler_angles() const;
    void set_euler_angles(Vec3 degrees);
    void set_position_and_rotation(Vec3 position, Quat rotation);
    /// The world scale, ignoring any skew from rotated parents.
    Vec3 lossy_scale() const;

    /// The object's axes in world space.
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;

    /// Turns the object so its forward axis points at `target`, with its up axis towards `world_up`.
    void look_at(Vec3 target, Vec3 world_up = math::k_up);
    /// Rotates by Euler angles in degrees, about the object's own axes or the world's.
    void rotate(Vec3 degrees, bool in_own_axes = true);

    Transform* parent() const;
    /// Re-parents; with `keep_world_pose` the world pose stays, otherwise the local pose does.
    void set_parent(Transform* parent, bool keep_world_pose = true);
    std::size_t child_count() const;
    Transform& child(std::size_t index) const;
    /// A descendant by a path of names ("Panel/Label"), or null.
    Transform* find(std::string_view path) const;

    Mat4 local_to_world() const;
    Mat4 world_to_local() const;
    Vec3 transform_point(Vec3 point) const;
    Vec3 transform_direction(Vec3 direction) const;
    Vec3 inverse_transform_point(Vec3 point) const;
    Vec3 inverse_transform_direction(Vec3 direction) const;

    explicit Transform(SceneObject& object) : m_object(&object) {}

private:
    friend class SceneObject;
    friend struct detail::EngineAccess;

    SceneObject* m_object;
    Vec3 m_local_position{0.0f};
    Quat m_local_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 m_local_scale{1.0f};
};

/// An object in a scene (or inside a template): a name, a tag, an active flag, a transform,
/// components and children.
class SceneObject final : public Object {
public:
    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    bool compare_tag(std::string_view tag) const { return m_tag == tag; }

    /// The object's own flag, and whether it and all its ancestors are active.
    bool active_self() const { return m_active_self; }
    bool active_in_hierarchy() const { return m_active_in_hierarchy; }
    /// Activating runs creation hooks (first time) and enable hooks; deactivating runs disable hooks and
    /// stops routines, for the object and its descendants.
    void set_active(bool active);

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    SceneObject* parent() const { return m_parent; }
    /// The children in order; valid during the call only (a child may be destroyed or re-parented later).
    std::span<SceneObject* const> children() const { return m_children; }
    /// A descendant by a path of names ("Panel/Label"), or null; valid during the call only.
    SceneObject* find_child(std::string_view path) const;

    std::span<const std::unique_ptr<Component>> components() const { return m_components; }
    template <class T>
    T* get_component() const;
    template <class T>
    std::vector<T*> get_components() const;
    /// On this object, then its descendants depth-first; inactive descendants only when asked.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const;
    /// On this object, then its ancestors.
    template <class T>
    T* get_component_in_parent() const;
    /// Adds a component at run time; it is created and enabled at once when the object is active.
    template <class T>
    T& add_component() {
        return static_cast<T&>(add_component(class_info_of<T>()));
    }
    Component& add_component(const ClassInfo& type);

    /// Part of a loaded scene or kept across loads (not a template's prototype, not being loaded).
    bool is_live() const { return m_state == State::Live; }
    bool is_persistent() const { return m_persistent; }

    explicit SceneObject(std::string name);
    ~SceneObject() override;

private:
    friend class Transform;
    friend struct detail::EngineAccess;
    enum class State : std::uint8_t { Prototype, Staging, Live, Destroyed };

    std::string m_name;
    std::string m_tag = "Untagged";
    bool m_active_self = true;
    bool m_active_in_hierarchy = false;
    bool m_persistent = false;
    State m_state = State::Staging;
    std::uint32_t m_pool_index = 0;
    std::uint32_t m_scene = 0;
    Transform m_transform{*this};
    SceneObject* m_parent = nullptr;
    std::vector<SceneObject*> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
};

/// A behaviour attached to a scene object. Subclasses override the hooks they need; the engine calls
/// only hooks a class defines. Order within a frame and at creation: see docs/frame.md.
class Component : public Object {
public:
    Component() = default;
    /// A copy carries the designer values; its engine state starts fresh.
    Component(const Component& other) : Object(other), m_enabled(other.m_enabled) {}
    ~Component() override;

    SceneObject& object() const { return *m_object; }
    Transform& transform() const { return m_object->transform(); }
    const std::string& name() const { return m_object->name(); }
    bool compare_tag(std::string_view tag) const { return m_object->compare_tag(tag); }
    const ClassInfo& class_info() const { return *m_class; }

    bool enabled() const { return m_enabled; }
    void set_enabled(bool enabled);
    bool is_active_and_enabled() const {
        return m_enabled && m_object != nullptr && m_object->active_in_hierarchy();
    }

    template <class T>
    T* get_component() const {
        return m_object->get_component<T>();
    }

    /// Runs the named operation of this component after `delay` seconds of game time. Calls survive
    /// deactivation and are dropped when the object is destroyed. A name the component does not have
    /// does nothing and writes one warning with the object's path.
    ///
    /// The code's own calls name the operation through its member, so that a misspelt name does not
    /// compile: `invoke(&RocketFire::TineOn, 0.08f)`. The member is looked up in the reflection table
    /// once, when the call is made, and reaches the operation its name would; one that is not a
    /// reflected operation of this component is an error in the log. Names by string are for content
    /// and scripts.
    void invoke(std::string_view operation, float delay);
    template <class C>
    void invoke(void (C::*operation)(), float delay) {
        static_assert(std::is_base_of_v<Component, C>);
        invoke_member(detail::member_key(operation), delay, 0.0f);
    }
    /// As invoke, then again every `interval` seconds of game time.
    void invoke_repeating(std::string_view operation, float first_delay, float interval);
    template <class C>
    void invoke_repeating(void (C::*operation)(), float first_delay, float interval) {
        static_assert(std::is_base_of_v<Component, C>);
        // An interval of 0 would mean a single call.
        invoke_member(detail::member_key(operation), first_delay, interval > 1e-6f ? interval : 1e-6f);
    }
    /// Cancels pending calls of one operation, or all of this component's.
    void cancel_invoke(std::string_view operation);
    void cancel_invoke();
    bool is_invoking(std::string_view operation) const;

    /// Starts the named routine (an operation returning Routine); it runs at once up to its first wait.
    /// The code's own routines are named through the member, as for invoke.
    void start_routine(std::string_view routine);
    template <class C>
    void start_routine(Routine (C::*routine)()) {
        static_assert(std::is_base_of_v<Component, C>);
        start_member_routine(detail::member_key(routine));
    }
    /// Stops every running routine of this component started under that name.
    void stop_routine(std::string_view routine);
    template <class C>
    void stop_routine(Routine (C::*routine)()) {
        static_assert(std::is_base_of_v<Component, C>);
        stop_member_routine(detail::member_key(routine));
    }
    void stop_all_routines();

    // Lifecycle hooks, called by the engine.
    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_start() {}
    virtual void on_update() {}
    virtual void on_fixed_update() {}
    virtual void on_contact_begin(const Contact& contact) { (void)contact; }
    virtual void on_trigger_enter(Collider& other) { (void)other; }
    virtual void on_trigger_stay(Collider& other) { (void)other; }
    virtual void on_trigger_exit(Collider& other) { (void)other; }
    virtual void on_overlay() {}
    /// Designer aids drawn with platform/debug.h for an editor view; a game run never calls it.
    virtual void on_debug_draw() {}

    static void reflect(Reflect<Component>& r);

private:
    friend struct detail::EngineAccess;
    void invoke_member(const detail::MemberKey& member, float delay, float interval);
    void start_member_routine(const detail::MemberKey& member);
    void stop_member_routine(const detail::MemberKey& member);
    bool object_may_start_routine(std::string_view routine) const;

    SceneObject* m_object = nullptr;
    const ClassInfo* m_class = nullptr;
    bool m_enabled = true;
    // Engine state.
    bool m_created = false;
    bool m_enabled_in_world = false;  // the world has enabled it (on_enable) and not disabled it since
    bool m_started = false;
    bool m_ready = false;  // started, enabled and active: frame hooks run
    bool m_dead = false;
    bool m_start_queued = false;
    std::uint64_t m_order = 0;
    std::uint32_t m_cancel_all_stamp = 0;
    std::vector<std::pair<const OperationInfo*, std::uint32_t>> m_cancel_stamps;
    std::vector<std::uint32_t> m_routines;
};

/// Something loaded from content: a template, a material, a clip, a data asset.
class Asset : public Object {
public:
    /// The file stem ("Jeep" for templates/Jeep.json), or the resource name.
    const std::string& name() const { return m_name; }
    /// The content path it was loaded from ("templates/Jeep.json"); empty for assets made at run time.
    const std::string& path() const { return m_path; }
    void set_name(std::string name) { m_name = std::move(name); }

private:
    friend struct detail::EngineAccess;
    std::string m_name;
    std::string m_path;
};

/// An object template: an authored object tree that spawns as a copy.
class Template final : public Asset {
public:
    /// The prototype tree (never live; read-only for game code).
    const SceneObject& root() const { return *m_root; }
    ~Template() override;

private:
    friend struct detail::EngineAccess;
    SceneObject* m_root = nullptr;
    std::vector<std::unique_ptr<SceneObject>> m_objects;
};

/// Base of reflected data assets (a catalog, a table): loaded from a content file of kind "data".
class DataAsset : public Asset {};

/// A copy of a template spawned into the active scene. The copy's name is the template root's name
/// followed by "(Clone)"; its children keep their names. References inside the tree point to the copy.
SceneObject& spawn(const Template& original);
SceneObject& spawn(const Template& original, Vec3 position, Quat rotation);
SceneObject& spawn(const Template& original, Vec3 position, Quat rotation, Transform* parent);
/// A copy of a live object (same naming and remapping).
SceneObject& spawn(const SceneObject& original, Vec3 position, Quat rotation);
/// A new empty object at the origin of the active scene.
SceneObject& create_object(std::string name);

/// Destroys the object and its descendants at the end of this frame, or after `delay` seconds of game
/// time. Destroying twice, or an object already gone, does nothing.
void destroy(SceneObject& object, float delay = 0.0f);
/// Removes a component at the end of this frame.
void destroy(Component& component);
/// Destroys at once: references read empty immediately, no hook of the object runs again.
void destroy_now(SceneObject& object);
/// Keeps a root object (and its descendants) alive across scene loads.
void keep_across_loads(SceneObject& object);

namespace detail {
Component* find_first_component(bool (*is_type)(const Object*));
void find_components(bool (*is_type)(const Object*), std::vector<Component*>& out);
}  // namespace detail

// The find functions walk the live objects; what they return is valid during the call only (keep a
// Ref<T> to hold on to it).

/// The first component of type T on an active object, in scene order, then among kept objects.
template <class T>
T* find_first() {
    return static_cast<T*>(
        detail::find_first_component([](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }));
}
/// Every component of type T on active objects, in scene order.
template <class T>
std::vector<T*> find_all() {
    std::vector<Component*> found;
    detail::find_components([](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }, found);
    std::vector<T*> result;
    result.reserve(found.size());
    for (Component* c : found) result.push_back(static_cast<T*>(c));
    return result;
}
/// The first active object with this tag, or null.
SceneObject* find_with_tag(std::string_view tag);
/// Every active object with this tag, in scene order.
std::vector<SceneObject*> find_all_with_tag(std::string_view tag);
/// The same into `found` (cleared first), which keeps its storage from call to call.
void find_all_with_tag(std::string_view tag, std::vector<SceneObject*>& found);
/// The first active object with this name, or null.
SceneObject* find_object(std::string_view name);

namespace scenes {

/// Loads a scene by name or build index at the end of this frame; the previous scene's objects are
/// discarded, except those kept across loads. An unknown scene logs an error and changes nothing.
void load(std::string_view name);
void load(int build_index);
/// The same, reported through the returned handle; the load is applied at the end of this frame.
class AsyncLoad {
public:
    bool done() const;
    explicit AsyncLoad(std::uint64_t id = 0) : m_id(id) {}

private:
    std::uint64_t m_id;
};
AsyncLoad load_async(std::string_view name);
AsyncLoad load_async(int build_index);

/// The active scene's name and build index (-1 when none is loaded).
std::string active_name();
int active_build_index();
int build_count();

}  // namespace scenes

namespace resources {

/// A resource by name (content/resources/NAME.json). Each name loads once per run and every load yields
/// the same object; a missing or broken one yields null and a later load tries again.
Object* load(std::string_view name);
template <class T>
T* load(std::string_view name) {
    return dynamic_cast<T*>(load(name));
}

}  // namespace resources

// Template definitions.

namespace detail {
/// `component` as a T, or null. A final component class is matched by its exact type, much cheaper than
/// the class-hierarchy walk of a dynamic_cast.
template <class T>
T* component_as(Component* component) {
    if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>)
        return typeid(*component) == typeid(T) ? static_cast<T*>(component) : nullptr;
    else
        return dynamic_cast<T*>(component);
}
}  // namespace detail

template <class T>
T* SceneObject::get_component() const {
    for (const auto& c : m_components)
        if (auto* typed = detail::component_as<T>(c.get())) return typed;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::get_components() const {
    std::vector<T*> result;
    for (const auto& c : m_components)
        if (auto* typed = detail::component_as<T>(c.get())) result.push_back(typed);
    return result;
}

template <class T>
T* SceneObject::get_component_in_children(bool include_inactive) const {
    if (T* own = get_component<T>()) return own;
    for (SceneObject* child : m_children) {
        if (!include_inactive && !child->m_active_self) continue;
        if (T* found = child->get_component_in_children<T>(include_inactive)) return found;
    }
    return nullptr;
}

template <class T>
T* SceneObject::get_component_in_parent() const {
    for (const SceneObject* o = this; o != nullptr; o = o->m_parent)
        if (T* found = o->get_component<T>()) return found;
    return nullptr;
}

template <class T>
HookSet TypeRegistry::hooks_of() {
    static_assert(std::is_base_of_v<Component, T>);
    HookSet h;
    h.create = !std::is_same_v<decltype(&T::on_create), decltype(&Component::on_create)>;
    h.enable = !std::is_same_v<decltype(&T::on_enable), decltype(&Component::on_enable)>;
    h.disable = !std::is_same_v<decltype(&T::on_disable), decltype(&Component::on_disable)>;
    h.start = !std::is_same_v<decltype(&T::on_start), decltype(&Component::on_start)>;
    h.update = !std::is_same_v<decltype(&T::on_update), decltype(&Component::on_update)>;
    h.fixed_update = !std::is_same_v<decltype(&T::on_fixed_update), decltype(&Component::on_fixed_update)>;
    h.contact_begin = !std::is_same_v<decltype(&T::on_contact_begin), decltype(&Component::on_contact_begin)>;
    h.trigger_enter = !std::is_same_v<decltype(&T::on_trigger_enter), decltype(&Component::on_trigger_enter)>;
    h.trigger_stay = !std::is_same_v<decltype(&T::on_trigger_stay), decltype(&Component::on_trigger_stay)>;
    h.trigger_exit = !std::is_same_v<decltype(&T::on_trigger_exit), decltype(&Component::on_trigger_exit)>;
    h.overlay = !std::is_same_v<decltype(&T::on_overlay), decltype(&Component::on_overlay)>;
    h.debug_draw = !std::is_same_v<decltype(&T::on_debug_draw), decltype(&Component::on_debug_draw)>;
    return h;
}

}  // namespace rw
