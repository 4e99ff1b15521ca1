// A component's life in the world: registration, activation and deactivation of object trees, the enable
// and disable hooks, components added at run time, and the physics events delivered to an object.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "platform/physics.h"
#include "runtime/core/access.h"
#include "runtime/core/values.h"
#include "runtime/core/world.h"
#include "runtime/core/world_parts.h"

namespace rw::runtime {

using detail::EngineAccess;
using tree::Walk;
using tree::walk_tree;

// ---------------------------------------------------------------------------------------------------
// Activation and the lifecycle hooks.

void World::register_component(Component& c) {
    // The number grows by one with each registration and is not reused here. The lists below are
    // appended to in the same order, and since dispatch() walks a list from front to back, update
    // hooks run in the order their components were registered. dispatch() also reads the list's
    // size once at the start, so a component registered during a pass first takes part in the next
    // one.
    EngineAccess::order(c) = m_next_order++;
    const HookSet& hooks = c.class_info().hooks;
    if (hooks.update) m_hooks->update.push_back(&c);
    if (hooks.fixed_update) m_hooks->fixed_update.push_back(&c);
    if (hooks.overlay) m_hooks->overlay.push_back(&c);
}

// Patches are applied in the order they were added, so when two set the same field the later one
// wins. A patch for a base class also reaches every class derived from it.
void World::apply_patches(Component& c) {
    for (const Patch& p : m_patches) {
        if (!c.class_info().derives_from(*p.type)) continue;
        void* self = c.class_info().self(&c);
        detail::assign_value(p.field->address(self), *p.field->type, p.value);
    }
}

void World::activate(const std::vector<SceneObject*>& roots) {
    tree_changed();
    std::vector<Component*> batch;
    for (SceneObject* root : roots) {
        // An object already active in the hierarchy is skipped, so a root listed twice does not go
        // through its hooks again.
        if (!root->is_live() || !root->active_self() || root->active_in_hierarchy()) continue;
        SceneObject* parent = root->parent();
        // Under an inactive parent only the object's own flag counts for now; activating the
        // parent later walks down to it.
        if (parent != nullptr && !parent->active_in_hierarchy()) continue;
        walk_tree(*root, [&](SceneObject& o) {
            if (!o.active_self()) return Walk::SkipChildren;
            // The flags of all the trees are set before the first hook runs, so an on_create hook
            // already sees the other objects of the batch as active.
            EngineAccess::active_in_hierarchy(o) = true;
            for (const auto& c : o.components()) batch.push_back(c.get());
            return Walk::Children;
        });
    }
    // Creation hooks of the whole batch first, then enable hooks; each re-checks the state, since an
    // earlier hook may have deactivated or destroyed a later object.
    for (Component* c : batch) {
        if (EngineAccess::dead(*c) || EngineAccess::created(*c) || !c->object().active_in_hierarchy())
            continue;
        // Set before the hook runs, so on_create runs once per component even if the hook itself
        // causes another activation.
        EngineAccess::created(*c) = true;
        if (c->class_info().hooks.create) guarded(c, "on_create", [c] { c->on_create(); });
    }
    for (Component* c : batch) {
        // A hook that ran earlier may already have enabled this component through set_enabled();
        // the last test keeps on_enable from running twice.
        if (EngineAccess::dead(*c) || !EngineAccess::created(*c) || !c->enabled() ||
            !c->object().active_in_hierarchy() || EngineAccess::enabled_in_world(*c))
            continue;
        enable(*c);
    }
}

void World::enable(Component& c) {
    EngineAccess::enabled_in_world(c) = true;
    // Start happens once, and later enables skip the queue. disable() leaves the entry in place,
    // so enable, disable, enable before run_start() still gives one entry. If run_start() finds
    // the component disabled it drops the entry and clears the flag, and the next enable queues it
    // again.
    if (!EngineAccess::started(c) && !EngineAccess::start_queued(c)) {
        EngineAccess::start_queued(c) = true;
        m_start_queue.emplace_back(&c);
    }
    EngineAccess::refresh_ready(c);
    if (c.class_info().hooks.enable) guarded(&c, "on_enable", [&c] { c.on_enable(); });
}

void World::disable(Component& c) {
    EngineAccess::enabled_in_world(c) = false;
    // dispatch() tests this readiness before each call, so a component disabled in the middle of a
    // pass gets no further call in it.
    EngineAccess::refresh_ready(c);
    if (c.class_info().hooks.disable) guarded(&c, "on_disable", [&c] { c.on_disable(); });
}

void World::deactivate(SceneObject& root) {
    tree_changed();
    std::vector<Component*> batch;
    walk_tree(root, [&](SceneObject& o) {
        // A branch that is already inactive had its components disabled earlier, so it must not
        // receive on_disable again.
        if (!o.active_in_hierarchy()) return Walk::SkipChildren;
        EngineAccess::active_in_hierarchy(o) = false;
        for (const auto& c : o.components()) batch.push_back(c.get());
        return Walk::Children;
    });
    for (Component* c : batch) {
        if (EngineAccess::dead(*c)) continue;
        // Done before the enabled test, so the routines of a disabled component stop too when its
        // object goes inactive.
        m_scheduler.stop_all_routines(*c);
        if (EngineAccess::enabled_in_world(*c)) disable(*c);
    }
}

void World::set_active(SceneObject& object, bool active) {
    if (object.active_self() == active) return;
    EngineAccess::active_self(object) = active;
    // Before the object is live only the flag is stored; activate() reads it later.
    if (!object.is_live()) return;
    const SceneObject* parent = object.parent();
    const bool parent_active = parent == nullptr || parent->active_in_hierarchy();
    if (active && parent_active)
        activate({&object});
    else if (!active && object.active_in_hierarchy())
        deactivate(object);
}

void World::set_enabled(Component& c, bool enabled) {
    if (EngineAccess::enabled(c) == enabled) return;
    EngineAccess::enabled(c) = enabled;
    SceneObject* owner = EngineAccess::owner(c);
    // The new flag is kept even when nothing runs now; activate() checks it once the object
    // becomes active.
    if (owner == nullptr || !owner->is_live() || EngineAccess::dead(c) || !owner->active_in_hierarchy())
        return;
    if (enabled) {
        // activate() creates disabled components as well, so this case arises when a hook enables
        // a component whose turn in the batch has not come. The batch then finds it created and
        // passes over it.
        if (!EngineAccess::created(c)) {
            EngineAccess::created(c) = true;
            if (c.class_info().hooks.create) guarded(&c, "on_create", [&c] { c.on_create(); });
        }
        // Tested again because on_create may have disabled the component or deactivated its owner.
        if (!EngineAccess::enabled_in_world(c) && c.enabled() && owner->active_in_hierarchy()) enable(c);
    } else if (EngineAccess::enabled_in_world(c)) {
        // Unlike deactivate(), this path leaves the component's routines running.
        disable(c);
    }
}

Component& World::add_component(SceneObject& object, const ClassInfo& type) {
    Component* c = &detail::create_component(object, type);
    // On an object that is not yet live the component is only built: it gets no order number, hook
    // list entry or hook call here.
    if (!object.is_live()) return *c;
    register_component(*c);
    // On an inactive object creation waits for activate(). On an active one on_create and
    // on_enable run before this function returns, while on_start waits for run_start().
    if (object.active_in_hierarchy()) {
        EngineAccess::created(*c) = true;
        if (c->class_info().hooks.create) guarded(c, "on_create", [c] { c->on_create(); });
        if (!EngineAccess::dead(*c) && c->enabled() && object.active_in_hierarchy() &&
            !EngineAccess::enabled_in_world(*c))
            enable(*c);
    }
    return *c;
}

// ---------------------------------------------------------------------------------------------------
// Physics events.

namespace {

// The components of one object that take an event, listed before any of them runs (a handler may add or
// remove components). On the stack for the few an object has, so delivering an event allocates nothing.
class HookTargets {
public:
    void push_back(Component* c) {
        if (m_count < m_inline.size() && m_more.empty()) {
            m_inline[m_count++] = c;
            return;
        }
        // The 17th component moves the list to the heap: the 16 inline entries are copied first,
        // then the new one is appended, which keeps the order. From then on m_more holds the whole
        // list and m_count stays at 16.
        if (m_more.empty()) m_more.assign(m_inline.begin(), m_inline.end());
        m_more.push_back(c);
    }
    // The span points into this object, so it is valid only until the next push_back.
    std::span<Component* const> list() const {
        return m_more.empty() ? std::span<Component* const>(m_inline.data(), m_count) : m_more;
    }

private:
    std::array<Component*, 16> m_inline{};
    std::size_t m_count = 0;
    std::vector<Component*> m_more;  // all of them, once there are more than fit inline
};

}  // namespace

void World::deliver_contact(SceneObject& receiver, const Contact& contact) {
    if (!receiver.is_live() || !receiver.active_in_hierarchy()) return;
    HookTargets targets;
    for (const auto& c : receiver.components())
        if (c->class_info().hooks.contact_begin && EngineAccess::created(*c)) targets.push_back(c.get());
    // Only destruction is checked between handlers. A component that is disabled, or whose object
    // an earlier handler deactivated, still receives the event.
    for (Component* c : targets.list())
        if (!EngineAccess::dead(*c)) guarded(c, "on_contact_begin", [&] { c->on_contact_begin(contact); });
}

void World::deliver_trigger(SceneObject& receiver, Collider& other, TriggerPhase phase) {
    if (!receiver.is_live() || !receiver.active_in_hierarchy()) return;
    // By phase: Enter, Stay, Exit.
    static constexpr std::string_view names[] = {"on_trigger_enter", "on_trigger_stay", "on_trigger_exit"};
    HookTargets targets;
    for (const auto& c : receiver.components()) {
        const HookSet& h = c->class_info().hooks;
        const bool wants = phase == TriggerPhase::Enter  ? h.trigger_enter
                           : phase == TriggerPhase::Stay ? h.trigger_stay
                                                         : h.trigger_exit;
        if (wants && EngineAccess::created(*c)) targets.push_back(c.get());
    }
    // A handler may destroy the other collider. The reference is tested before each call, so the
    // remaining handlers are then skipped instead of receiving a dead object.
    Ref<Collider> other_ref(&other);
    for (Component* c : targets.list()) {
        if (EngineAccess::dead(*c) || !other_ref) continue;
        // The phase's value indexes the name table, so the table must keep the order of the
        // TriggerPhase enumerators.
        guarded(c, names[static_cast<std::size_t>(phase)], [&] {
            if (phase == TriggerPhase::Enter)
                c->on_trigger_enter(other);
            else if (phase == TriggerPhase::Stay)
                c->on_trigger_stay(other);
            else
                c->on_trigger_exit(other);
        });
    }
}

}  // namespace rw::runtime
