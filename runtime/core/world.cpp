/*
 * Owns the scene objects and runs them frame by frame. New trees are built in a staging list, move
 * into the pool, are linked and registered by commit() and then get their hooks from activate().
 * frame() advances the clocks and runs each phase in a fixed order, leaving requested destructions
 * and scene loads to its end. Destroying a tree means deactivating it, unlinking it, releasing its
 * handles and parking its memory in a graveyard until sweep() has cleaned the hook lists. Hooks
 * may call back into the world, so state flags are set before a hook runs and checked again before
 * the next.
 */
#include "runtime/core/world.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <stdexcept>

#include "platform/physics.h"
#include "runtime/core/access.h"
#include "runtime/core/values.h"
#include "runtime/services/link_opener.h"

namespace rw::runtime {

using detail::EngineAccess;
using State = detail::EngineAccess::ObjectState;

World* World::s_current = nullptr;

namespace {

// Lives outside the worlds, so a new world's handle table gets a different epoch from the one
// before it.
std::uint32_t g_next_epoch = 1;

/// What a subtree walk does after visiting an object.
enum class Walk : std::uint8_t { Children, SkipChildren, Stop };

/// Visits the trees of `roots` in order, each in pre-order with children in their order; `visit` returns
/// a Walk. Returns false when a visit stopped the walk.
template <class Visit>
bool walk_trees(std::span<SceneObject* const> roots, Visit&& visit) {
    // The stacks are kept from walk to walk, one per nesting level (a visit may walk again), so that a
    // walk of a frame in steady state allocates nothing.
    thread_local std::vector<std::vector<SceneObject*>> stacks;
    thread_local std::size_t depth = 0;
    const std::size_t level = depth;
    if (stacks.size() <= level) stacks.resize(level + 1);
    // Moved out into a local because a nested walk may resize `stacks`, which would leave a
    // reference into it dangling.
    std::vector<SceneObject*> stack = std::move(stacks[level]);
    ++depth;
    // Runs on a normal return and when `visit` throws alike, so the depth drops back and the
    // buffer returns to its level, emptied but with its capacity.
    struct GiveBack {
        std::vector<SceneObject*>& stack;
        std::size_t level;
        ~GiveBack() {
            --depth;
            stack.clear();
            stacks[level] = std::move(stack);
        }
    } give_back{stack, level};
    // Reversed, so that the first root is popped first. Roots A and B are stacked as B, A; popping
    // A pushes its children as A2, A1, and the order of visits becomes A, A1, A2, B.
    stack.assign(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        const Walk next = visit(*o);
        if (next == Walk::Stop) return false;
        if (next == Walk::SkipChildren) continue;
        // Read after the visit, so children that `visit` has just linked or unlinked count as they
        // now stand.
        const auto children = o->children();
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return true;
}

template <class Visit>
bool walk_tree(SceneObject& root, Visit&& visit) {
    SceneObject* const roots[] = {&root};
    return walk_trees(roots, std::forward<Visit>(visit));
}

}  // namespace

// Raw pointers to registered components, one list per hook, in order of registration. A component
// that is not ready stays listed and is passed over by dispatch(). `dirty` tells sweep() that a
// list may hold dead components.
struct World::HookLists {
    std::vector<Component*> update;
    std::vector<Component*> fixed_update;
    std::vector<Component*> overlay;
    bool dirty = false;
};

World::World(WorldOptions options)
    : m_options(std::move(options)), m_scheduler(*this), m_hooks(std::make_unique<HookLists>()) {
    // Both checks come before s_current is set, so a refused second world leaves the running one
    // in place.
    if (s_current != nullptr) throw std::logic_error("only one world may exist at a time");
    if (m_options.store == nullptr) throw std::logic_error("a world needs a store");
    s_current = this;
    m_handles.epoch = g_next_epoch++;
    detail::g_handles = &m_handles;
    m_random.seed(m_options.seed);
    TypeRegistry::instance().reset_statics();
    try {
        m_content = open_content(*this, m_options.content_root);
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the globals are reset by
        // hand. Otherwise s_current would point at a dead world and the next one would be refused.
        detail::g_handles = nullptr;
        s_current = nullptr;
        throw;
    }
}

// Things that point at objects go before the objects: scheduler entries, the start queue, hook
// lists and root lists first, then the pool and graveyards, then the content. The handle table and
// s_current stay set until the end, because destructors run here may still use them.
World::~World() {
    m_scheduler.clear();
    m_start_queue.clear();
    m_hooks.reset();
    m_scene_roots.clear();
    m_persistent_roots.clear();
    m_pool.clear();
    m_graveyard.clear();
    m_component_graveyard.clear();
    m_content.reset();
    m_systems.clear();
    m_system_index.clear();
    detail::g_handles = nullptr;
    s_current = nullptr;
}

World& World::get() {
    if (s_current == nullptr) throw std::logic_error("no world is running");
    return *s_current;
}

// Infinity, NaN and negative scales all become 0, which stops game time. The callback gets the
// value actually stored, not the argument.
void World::set_time_scale(float scale) {
    m_scale = std::isfinite(scale) ? std::max(0.0f, scale) : 0.0f;
    if (on_time_scale_changed) on_time_scale_changed(m_scale);
}

bool World::open_link(std::string_view url) {
    if (!is_web_link(url)) {
        m_log.write(LogLevel::Error, "Refused to open a link that is not http or https: " + std::string(url));
        return false;
    }
    // Recorded before the opener runs, so the list holds each accepted link even if the opener
    // reports failure. Without an opener the call counts as a success.
    m_opened_links.emplace_back(url);
    if (!m_options.link_opener) return true;
    return m_options.link_opener(std::string(url));
}

// Slots from earlier frames are reused and the list grows only when the count reaches its size, so
// a slot still holds old data. Callers must set rect, texture and text.
OverlayDraw& World::next_overlay_slot() {
    if (m_overlay_count == m_overlay_draws.size()) m_overlay_draws.emplace_back();
    return m_overlay_draws[m_overlay_count++];
}

void World::record_overlay_texture(Rect rect, const Asset& texture) {
    OverlayDraw& draw = next_overlay_slot();
    draw.rect = rect;
    // Only the address is kept, so the asset must still exist when the draw is read, for example
    // by overlay_line().
    draw.texture = &texture;
    draw.text.clear();
}

void World::record_overlay_label(Rect rect, std::string_view text) {
    OverlayDraw& draw = next_overlay_slot();
    draw.rect = rect;
    draw.texture = nullptr;
    draw.text.assign(text);
}

// A null texture marks a label. to_chars writes the shortest text that reads back as the same
// float, so a label "Play" at 10, 20 sized 100 by 30 gives "label 10 20 100 30 Play".
std::string overlay_line(const OverlayDraw& draw) {
    const auto number = [](float value) {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    };
    const std::string place = number(draw.rect.x) + " " + number(draw.rect.y) + " " +
                              number(draw.rect.width) + " " + number(draw.rect.height);
    if (draw.texture != nullptr) return "texture " + draw.texture->name() + " " + place;
    return "label " + place + " " + draw.text;
}

void World::send_analytics_event(std::string_view name) {
    std::string event(name);
    // The backend may refuse the event (and throw); the event still counts as sent by the game.
    m_analytics_events.push_back(event);
    if (on_analytics_event) on_analytics_event(event);
    if (m_analytics != nullptr) m_analytics->send(event);
}

// ---------------------------------------------------------------------------------------------------
// The frame. The order is part of the engine's contract (docs/frame.md):
//   1 clock, 2 physics steps, 3 start, 4 update, 5 delayed calls and routines, 6 render, overlay and
//   audio, 7 end of frame (destructions, then a pending scene load).

void World::frame(float unscaled_dt) {
    ++m_frame;
    // Negative, infinite and NaN times count as 0, so neither clock can run backwards or become
    // NaN.
    m_unscaled_delta = std::isfinite(unscaled_dt) ? std::max(0.0f, unscaled_dt) : 0.0f;
    m_real_time += m_unscaled_delta;
    // The cap applies before the scale, and only to game time. With a cap of 0.1 and a scale of
    // 0.5, a frame of 0.4 seconds adds 0.4 to real time and 0.1 * 0.5 = 0.05 to game time.
    m_delta = std::min(m_unscaled_delta, m_options.max_frame_time) * m_scale;
    m_game_time += m_delta;

    run_physics();
    run_start();
    run_update();
    m_scheduler.run();
    run_render();
    if (m_audio_device != nullptr) guarded(nullptr, "audio", [this] { m_audio_device->frame(); });
    end_of_frame();
}

namespace {
// Dispatches a hook over a list in order; an error in one component is reported and the walk goes on.
template <class Call>
void dispatch(World& world, std::vector<Component*>& list, std::string_view hook, Call call) {
    // Taken once, so a component registered by one of these hooks waits for the next dispatch.
    // Access by index keeps working when such a registration reallocates the list.
    const std::size_t n = list.size();
    std::size_t i = 0;
    while (i < n) {
        try {
            // One try block covers a whole run of calls. After a throw, `i` still names the
            // component that failed; the handler reports it, steps past it, and the outer loop
            // enters the try again.
            for (; i < n; ++i) {
                Component* c = list[i];
                if (c != nullptr && EngineAccess::ready(*c)) call(*c);
            }
        } catch (const std::exception& error) {
            world.report_error(list[i], hook, error.what());
            ++i;
        } catch (...) {
            world.report_error(list[i], hook, "unknown error");
            ++i;
        }
    }
}
}  // namespace

// Runs as many fixed steps as the saved-up game time allows, with a bound per frame. With a frame
// cap of 0.1 and a step of 0.03 the bound is ceil(3.33) + 1 = 5 steps. In each step the
// components' hooks run before the systems' physics.
void World::run_physics() {
    m_fixed_accumulator += m_delta;
    // Enough steps to cover the largest frame; the remainder carries over.
    const int max_steps = static_cast<int>(std::ceil(m_options.max_frame_time / m_fixed_delta)) + 1;
    int steps = 0;
    // The tolerance lets a step run when rounding leaves the sum just short: for a step of 0.02
    // the threshold is 0.019998. The subtraction may then dip below zero, which the max() below
    // prevents.
    while (m_fixed_accumulator >= m_fixed_delta * (1.0f - 1e-4f) && steps < max_steps) {
        m_fixed_accumulator = std::max(0.0f, m_fixed_accumulator - m_fixed_delta);
        ++steps;
        m_in_fixed_step = true;
        dispatch(*this, m_hooks->fixed_update, "on_fixed_update", [](Component& c) { c.on_fixed_update(); });
        for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->physics_step(m_fixed_delta);
        m_in_fixed_step = false;
    }
}

void World::run_start() {
    // The size is read again on each pass, so components enabled by an on_start hook are appended
    // and started in this same call.
    for (std::size_t i = 0; i < m_start_queue.size(); ++i) {
        Component* c = m_start_queue[i].get();
        if (c == nullptr) continue;
        // Cleared even when the component is skipped below, so one disabled before its start is
        // queued again by the next enable().
        EngineAccess::start_queued(*c) = false;
        if (EngineAccess::started(*c) || !EngineAccess::enabled_in_world(*c)) continue;
        // Set before the hook, so that on_start runs once at most, even if it throws or switches
        // its own component off and on.
        EngineAccess::started(*c) = true;
        EngineAccess::refresh_ready(*c);
        if (c->class_info().hooks.start) guarded(c, "on_start", [c] { c->on_start(); });
    }
    m_start_queue.clear();
}

void World::run_update() {
    dispatch(*this, m_hooks->update, "on_update", [](Component& c) { c.on_update(); });
}

void World::run_render() {
    // By index: a system may be created lazily while the others run (the first camera enabling).
    for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->render();
    // Restarts the count while keeping the slots, so their strings can reuse their storage.
    m_overlay_count = 0;
    dispatch(*this, m_hooks->overlay, "on_overlay", [](Component& c) { c.on_overlay(); });
    // The finished draws become the last frame's, and the older buffer is handed back to be
    // overwritten next frame.
    m_last_overlay_draws.swap(m_overlay_draws);
    std::swap(m_last_overlay_count, m_overlay_count);
}

// Components go first, then objects, then a scene load, and sweep() frees the memory last. A
// destruction of an object requested by an on_disable hook in the first loop is therefore still
// handled this frame.
void World::end_of_frame() {
    std::vector<Handle> components;
    // Swapped into a local, so a component destruction requested by a hook in this loop goes into
    // the emptied list and waits for the next frame.
    components.swap(m_pending_component_destroy);
    for (Handle h : components) {
        auto* c = static_cast<Component*>(detail::resolve(h));
        // Requests hold handles, not pointers: a component that is already gone, or was asked for
        // twice, resolves to null here.
        if (c == nullptr) continue;
        SceneObject& owner = c->object();
        if (EngineAccess::enabled_in_world(*c)) disable(*c);
        m_scheduler.stop_all_routines(*c);
        EngineAccess::dead(*c) = true;
        EngineAccess::refresh_ready(*c);
        m_handles.release(c->handle());
        auto& list = EngineAccess::components(owner);
        auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
        if (it != list.end()) {
            // Moved to the graveyard rather than freed, because the hook lists still hold its raw
            // pointer until sweep() compacts them.
            m_component_graveyard.push_back(std::move(*it));
            list.erase(it);
        }
        m_hooks->dirty = true;
    }
    std::vector<Handle> objects;
    objects.swap(m_pending_destroy);
    for (Handle h : objects)
        if (auto* o = dynamic_cast<SceneObject*>(detail::resolve(h))) destroy_now(*o);
    if (!m_scene_requests.empty()) apply_scene_load();
    sweep();
}

// The lists are compacted before the graveyards are cleared: dead() reads the component itself, so
// the memory has to exist until then. Call this only when no walk over the hook lists is in
// progress.
void World::sweep() {
    if (m_hooks->dirty) {
        auto compact = [](std::vector<Component*>& list) {
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [](Component* c) { return c == nullptr || EngineAccess::dead(*c); }),
                       list.end());
        };
        compact(m_hooks->update);
        compact(m_hooks->fixed_update);
        compact(m_hooks->overlay);
        m_hooks->dirty = false;
    }
    m_graveyard.clear();
    m_component_graveyard.clear();
}

// ---------------------------------------------------------------------------------------------------
// Errors in game code.

void World::report_error(const Component* component, std::string_view what, std::string_view message) {
    std::string line;
    // The name and class are read only from a component that is still alive. For an object Door
    // with a class Opener the line starts "Door/Opener.on_update: "; otherwise only the hook is
    // named.
    if (component != nullptr && component->alive()) {
        line = component->name() + "/" + component->class_info().name + "." + std::string(what) + ": ";
    } else {
        line = std::string(what) + ": ";
    }
    line += message;
    m_log.write(LogLevel::Error, line);
}

// ---------------------------------------------------------------------------------------------------
// Objects.

SceneObject& World::create_object(std::string name, SceneObject* parent) {
    // Staging may already hold objects of an operation in progress, so only those from `first` on
    // are adopted. The new object inherits persistence from its parent.
    const std::size_t first = m_staging.size();
    SceneObject& ref = *m_staging.emplace_back(std::make_unique<SceneObject>(std::move(name)));
    adopt_staged(first);
    commit(ref, parent, parent != nullptr && parent->is_persistent());
    activate({&ref});
    return ref;
}

namespace {

using Remap = std::vector<std::pair<Handle, Object*>>;

/// Copies a tree (not live) into `owner`; records old-to-new handles in `remap`.
SceneObject& clone_tree(const SceneObject& source, SceneObject* parent, Remap& remap,
                        std::vector<std::unique_ptr<SceneObject>>& owner) {
    auto copy = std::make_unique<SceneObject>(source.name());
    SceneObject& object = *copy;
    EngineAccess::set_tag(object, source.tag());
    EngineAccess::active_self(object) = source.active_self();
    const Transform& st = source.transform();
    EngineAccess::set_local_pose(object.transform(), st.local_position(), st.local_rotation(),
                                 st.local_scale());
    // Handles of the object, its transform and its components are all recorded, since a reference
    // field may point at any of them.
    remap.emplace_back(source.handle(), &object);
    remap.emplace_back(st.handle(), &object.transform());
    EngineAccess::components(object).reserve(source.components().size());
    EngineAccess::children(object).reserve(source.children().size());
    for (const auto& component : source.components()) {
        const ClassInfo& type = component->class_info();
        Component& clone =
            EngineAccess::attach(object, static_cast<Component*>(type.clone(*component)), type);
        remap.emplace_back(component->handle(), &clone);
    }
    EngineAccess::parent(object) = parent;
    if (parent != nullptr) EngineAccess::children(*parent).push_back(&object);
    // Marked as staging, so is_live() fails and no hook runs until commit() and activate() take
    // the copy over.
    EngineAccess::set_state(object, State::Staging);
    // Ownership is a flat list with a parent ahead of its children; the tree links are raw
    // pointers. Moving the unique_ptr does not move the object, so `object` stays valid.
    owner.push_back(std::move(copy));
    for (SceneObject* child : source.children()) clone_tree(*child, &object, remap, owner);
    return object;
}

// Null covers both an empty handle and one outside the copied tree. Callers then leave the field
// as it is, so a reference to something outside still points at the original.
Object* remapped(const Remap& remap, Handle h) {
    if (h == Handle{}) return nullptr;
    for (const auto& [from, to] : remap)
        if (from == h) return to;
    return nullptr;
}

// Recurses through lists and nested records down to the handles. A listener can hold two, its
// target and an object argument, and each is redirected separately.
void remap_value(void* data, const TypeDesc& type, const Remap& remap) {
    switch (type.kind) {
        case ValueKind::Ref:
            if (Object* to = remapped(remap, type.get_handle(data))) type.set_handle(data, to->handle());
            break;
        case ValueKind::List: {
            const std::size_t n = type.list_size(data);
            for (std::size_t i = 0; i < n; ++i) remap_value(type.list_at(data, i), *type.element, remap);
            break;
        }
        case ValueKind::Record:
            // Each class lists only its own fields, so the chain of bases is walked as well;
            // inherited references would otherwise keep pointing into the source.
            for (const ClassInfo* c = type.record; c != nullptr; c = c->base)
                for (const FieldInfo& f : c->fields)
                    if (f.type->holds_references()) remap_value(f.address(data), *f.type, remap);
            break;
        case ValueKind::Listener: {
            auto& listener = *static_cast<Listener*>(data);
            if (Object* to = remapped(remap, listener.target)) listener.target = to->handle();
            if (listener.argument && listener.argument->is_object())
                if (Object* to = remapped(remap, listener.argument->as_object()))
                    listener.argument = Value(to->handle());
            break;
        }
        default:
            break;
    }
}

/// Points the component's references into the copied tree at the copies.
void remap_references(Component& component, const Remap& remap) {
    void* self = component.class_info().self(&component);
    for (const ClassInfo* c = &component.class_info(); c != nullptr; c = c->base)
        for (const FieldInfo& f : c->fields)
            if (f.type->holds_references()) remap_value(f.address(self), *f.type, remap);
}

}  // namespace

SceneObject& World::copy_tree(const SceneObject& source, std::vector<std::unique_ptr<SceneObject>>& owner) {
    Remap remap;
    remap.reserve(64);
    const std::size_t first = owner.size();
    SceneObject& root = clone_tree(source, nullptr, remap, owner);
    // A second pass, because a reference may point forward to a sibling or child that had not been
    // copied when its holder was.
    for (std::size_t i = first; i < owner.size(); ++i)
        for (const auto& c : owner[i]->components()) remap_references(*c, remap);
    return root;
}

SceneObject& World::spawn(const SceneObject& original, const Vec3* position, const Quat* rotation,
                          Transform* parent) {
    const std::size_t first = m_staging.size();
    SceneObject* root = &copy_tree(original, m_staging);
    // Only the root's name is marked; descendants keep theirs, so path lookups inside the copy
    // still work.
    root->set_name(original.name() + "(Clone)");
    adopt_staged(first);
    SceneObject* parent_object = parent != nullptr ? &parent->object() : nullptr;
    commit(*root, parent_object, parent_object != nullptr && parent_object->is_persistent());
    // Set after commit() has linked the parent, since both setters convert world values into the
    // parent's space, and before activate(), so on_create already sees the final pose. Without
    // them the copy keeps the original's local pose.
    if (position != nullptr) root->transform().set_position(*position);
    if (rotation != nullptr) root->transform().set_rotation(*rotation);
    activate({root});
    return *root;
}

// Makes a staged tree part of the world: it links the root, then marks, registers and patches the
// tree parents first. No hooks run here; activate() must follow for that.
void World::commit(SceneObject& root, SceneObject* parent, bool persistent) {
    tree_changed();
    if (parent != nullptr) {
        // A root already linked to this parent is not added to its children again, which would
        // list it twice.
        if (EngineAccess::parent(root) != parent) {
            EngineAccess::parent(root) = parent;
            EngineAccess::children(*parent).push_back(&root);
        }
    } else {
        EngineAccess::parent(root) = nullptr;
        (persistent ? m_persistent_roots : m_scene_roots).push_back(&root);
    }
    walk_tree(root, [&](SceneObject& o) {
        EngineAccess::set_state(o, State::Live);
        EngineAccess::persistent(o) = persistent;
        for (const auto& c : o.components()) {
            register_component(*c);
            apply_patches(*c);
        }
        return Walk::Children;
    });
}

void World::adopt_staged(std::size_t first) {
    for (std::size_t i = first; i < m_staging.size(); ++i) {
        // Each object remembers its place in the pool, so release_object() can take it out without
        // a search.
        EngineAccess::pool_index(*m_staging[i]) = static_cast<std::uint32_t>(m_pool.size());
        m_pool.push_back(std::move(m_staging[i]));
    }
    m_staging.resize(first);
}

// Each component joins only the lists of hooks its class has, so the others cost nothing per
// frame. It is listed even while inactive; readiness is checked at dispatch.
void World::register_component(Component& c) {
    EngineAccess::order(c) = m_next_order++;
    const HookSet& hooks = c.class_info().hooks;
    if (hooks.update) m_hooks->update.push_back(&c);
    if (hooks.fixed_update) m_hooks->fixed_update.push_back(&c);
    if (hooks.overlay) m_hooks->overlay.push_back(&c);
}

// Patches apply to the named class and to those derived from it, in list order, so the later of
// two patches on one field wins.
void World::apply_patches(Component& c) {
    for (const Patch& p : m_patches) {
        if (!c.class_info().derives_from(*p.type)) continue;
        void* self = c.class_info().self(&c);
        detail::assign_value(p.field->address(self), *p.field->type, p.value);
    }
}

// Brings trees to life in three passes: mark the objects active, run creation hooks, then enable
// components. By the first hook the whole batch is marked, so a hook sees its siblings and the
// other roots as active.
void World::activate(const std::vector<SceneObject*>& roots) {
    tree_changed();
    std::vector<Component*> batch;
    for (SceneObject* root : roots) {
        // Skips roots that are not live, are switched off themselves or are active already. A root
        // under an inactive parent waits until that parent is activated.
        if (!root->is_live() || !root->active_self() || root->active_in_hierarchy()) continue;
        SceneObject* parent = root->parent();
        if (parent != nullptr && !parent->active_in_hierarchy()) continue;
        walk_tree(*root, [&](SceneObject& o) {
            // An object switched off keeps its whole subtree inactive, whatever the flags of its
            // children say.
            if (!o.active_self()) return Walk::SkipChildren;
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
        // Set before the hook, so a nested activation from inside it cannot run on_create twice.
        // The component's own enabled flag is not looked at here: a disabled component is still
        // created, but gets no on_enable below.
        EngineAccess::created(*c) = true;
        if (c->class_info().hooks.create) guarded(c, "on_create", [c] { c->on_create(); });
    }
    for (Component* c : batch) {
        if (EngineAccess::dead(*c) || !EngineAccess::created(*c) || !c->enabled() ||
            !c->object().active_in_hierarchy() || EngineAccess::enabled_in_world(*c))
            continue;
        enable(*c);
    }
}

// The flags change before the hook, so on_enable may disable its own component again. on_start is
// not called here but queued for run_start().
void World::enable(Component& c) {
    EngineAccess::enabled_in_world(c) = true;
    // Queued at most once: a component switched off and on again before its start is still in the
    // queue, and one that has started never returns to it.
    if (!EngineAccess::started(c) && !EngineAccess::start_queued(c)) {
        EngineAccess::start_queued(c) = true;
        m_start_queue.emplace_back(&c);
    }
    EngineAccess::refresh_ready(c);
    if (c.class_info().hooks.enable) guarded(&c, "on_enable", [&c] { c.on_enable(); });
}

// Leaves the component's routines running. Only deactivating or destroying it stops them, which
// those callers do themselves.
void World::disable(Component& c) {
    EngineAccess::enabled_in_world(c) = false;
    EngineAccess::refresh_ready(c);
    if (c.class_info().hooks.disable) guarded(&c, "on_disable", [&c] { c.on_disable(); });
}

// Clears the active flag of the whole subtree first and calls hooks afterwards, so on_disable sees
// the tree as already inactive.
void World::deactivate(SceneObject& root) {
    tree_changed();
    std::vector<Component*> batch;
    walk_tree(root, [&](SceneObject& o) {
        // This part is already inactive, and so is everything below it.
        if (!o.active_in_hierarchy()) return Walk::SkipChildren;
        EngineAccess::active_in_hierarchy(o) = false;
        for (const auto& c : o.components()) batch.push_back(c.get());
        return Walk::Children;
    });
    for (Component* c : batch) {
        if (EngineAccess::dead(*c)) continue;
        // Done for disabled components too, since a routine outlives the disabling of its
        // component, and before on_disable, so that a routine started by the hook is not stopped
        // here.
        m_scheduler.stop_all_routines(*c);
        if (EngineAccess::enabled_in_world(*c)) disable(*c);
    }
}

// Stores the object's own flag, then acts only if the effective state changes. Switching on a
// child of an inactive parent just records the wish; activate() picks it up when the parent
// becomes active.
void World::set_active(SceneObject& object, bool active) {
    if (object.active_self() == active) return;
    EngineAccess::active_self(object) = active;
    if (!object.is_live()) return;
    const SceneObject* parent = object.parent();
    const bool parent_active = parent == nullptr || parent->active_in_hierarchy();
    if (active && parent_active)
        activate({&object});
    else if (!active && object.active_in_hierarchy())
        deactivate(object);
}

// On an object that is staged, destroyed or inactive only the flag changes, and a later activate()
// reads it.
void World::set_enabled(Component& c, bool enabled) {
    if (EngineAccess::enabled(c) == enabled) return;
    EngineAccess::enabled(c) = enabled;
    SceneObject* owner = EngineAccess::owner(c);
    if (owner == nullptr || !owner->is_live() || EngineAccess::dead(c) || !owner->active_in_hierarchy())
        return;
    if (enabled) {
        // Reached when a hook of an activate() batch enables a component whose own turn has not
        // come. Creation has to precede on_enable, and the batch then skips what is done.
        if (!EngineAccess::created(c)) {
            EngineAccess::created(c) = true;
            if (c.class_info().hooks.create) guarded(&c, "on_create", [&c] { c.on_create(); });
        }
        // Checked again because on_create may have disabled the component or deactivated its
        // object.
        if (!EngineAccess::enabled_in_world(c) && c.enabled() && owner->active_in_hierarchy()) enable(c);
    } else if (EngineAccess::enabled_in_world(c)) {
        disable(c);
    }
}

Component& World::add_component(SceneObject& object, const ClassInfo& type) {
    Component* c = &detail::create_component(object, type);
    // On a staged object the component is only attached; commit() registers it later with the rest
    // of the tree.
    if (!object.is_live()) return *c;
    register_component(*c);
    // On an inactive object both hooks wait for activate(). On an active one they run before this
    // returns, but on_start still waits in the queue.
    if (object.active_in_hierarchy()) {
        EngineAccess::created(*c) = true;
        if (c->class_info().hooks.create) guarded(c, "on_create", [c] { c->on_create(); });
        if (!EngineAccess::dead(*c) && c->enabled() && object.active_in_hierarchy() &&
            !EngineAccess::enabled_in_world(*c))
            enable(*c);
    }
    return *c;
}

// Only records the request, so the object keeps working for the rest of the frame. Objects that
// are not live are ignored.
void World::destroy_at_end_of_frame(SceneObject& object) {
    if (object.is_live()) m_pending_destroy.push_back(object.handle());
}

void World::destroy_component_at_end_of_frame(Component& component) {
    if (component.object().is_live()) m_pending_component_destroy.push_back(component.handle());
}

// Unlinks the object from its parent or, for a root, from the root list its persistent flag names.
// The flag must therefore still match that list when this is called. Ownership stays in the pool.
void World::detach(SceneObject& object) {
    tree_changed();
    if (SceneObject* parent = object.parent()) {
        auto& siblings = EngineAccess::children(*parent);
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
        EngineAccess::parent(object) = nullptr;
        return;
    }
    auto& roots = object.is_persistent() ? m_persistent_roots : m_scene_roots;
    roots.erase(std::remove(roots.begin(), roots.end(), &object), roots.end());
}

// Releases a whole tree, children before parents. It does not deactivate or unlink; destroy_now()
// does both first. Links inside the tree stay as they are, since the whole tree goes.
void World::release_object(SceneObject& object) {
    tree_changed();
    for (SceneObject* child : object.children()) release_object(*child);
    for (const auto& c : object.components()) {
        m_scheduler.stop_all_routines(*c);
        EngineAccess::dead(*c) = true;
        EngineAccess::refresh_ready(*c);
        m_handles.release(c->handle());
    }
    m_hooks->dirty = true;
    EngineAccess::set_state(object, State::Destroyed);
    m_handles.release(object.transform().handle());
    m_handles.release(object.handle());
    const std::uint32_t index = EngineAccess::pool_index(object);
    if (index < m_pool.size() && m_pool[index].get() == &object) {
        m_graveyard.push_back(std::move(m_pool[index]));
        // The last entry fills the gap and learns its new index. Releasing A from A, B, C gives C,
        // B, with C at index 0. The last entry itself is simply popped.
        if (index + 1 != m_pool.size()) {
            m_pool[index] = std::move(m_pool.back());
            EngineAccess::pool_index(*m_pool[index]) = index;
        }
        m_pool.pop_back();
    }
}

// on_disable hooks run first, while the handles still resolve and the object is still linked. The
// second check is needed because such a hook can destroy the same object.
void World::destroy_now(SceneObject& object) {
    if (!object.is_live()) return;
    if (object.active_in_hierarchy()) deactivate(object);
    if (!object.is_live()) return;  // a disable hook destroyed it already
    detach(object);
    release_object(object);
}

// Scenes are unloaded root by root, so the whole tree the object belongs to is kept, not just the
// object.
void World::keep_across_loads(SceneObject& object) {
    SceneObject* root = &object;
    while (root->parent() != nullptr) root = root->parent();
    if (!root->is_live() || root->is_persistent()) return;
    m_scene_roots.erase(std::remove(m_scene_roots.begin(), m_scene_roots.end(), root), m_scene_roots.end());
    m_persistent_roots.push_back(root);
    tree_changed();
    set_persistent(*root, true);
}

void World::set_persistent(SceneObject& root, bool persistent) {
    walk_tree(root, [persistent](SceneObject& o) {
        EngineAccess::persistent(o) = persistent;
        return Walk::Children;
    });
}

void World::set_parent(SceneObject& object, SceneObject* parent) {
    if (object.parent() == parent) return;
    // The walk starts at the new parent itself, so parenting an object to itself throws as well.
    // Nothing has changed at that point.
    for (const SceneObject* p = parent; p != nullptr; p = p->parent())
        if (p == &object) throw std::logic_error("cannot parent an object under its own descendant");
    // An object that is not live is in no root list and has no hooks to run, so only the links
    // change.
    if (!object.is_live()) {
        if (SceneObject* old = object.parent()) {
            auto& siblings = EngineAccess::children(*old);
            siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
        }
        EngineAccess::parent(object) = parent;
        if (parent != nullptr) EngineAccess::children(*parent).push_back(&object);
        return;
    }
    detach(object);
    tree_changed();
    EngineAccess::parent(object) = parent;
    // A parent passes its own persistence on, so a kept object moved under a scene object goes
    // away with that scene. An object moved to the top keeps what it had and joins the matching
    // root list.
    const bool persistent = parent != nullptr ? parent->is_persistent() : object.is_persistent();
    if (parent != nullptr) {
        EngineAccess::children(*parent).push_back(&object);
    } else {
        (persistent ? m_persistent_roots : m_scene_roots).push_back(&object);
    }
    set_persistent(object, persistent);
    // The move can change the effective state: an active object put under an inactive parent is
    // deactivated, and one taken out of it is activated.
    const bool should_be_active =
        object.active_self() && (parent == nullptr || parent->active_in_hierarchy());
    if (should_be_active && !object.active_in_hierarchy())
        activate({&object});
    else if (!should_be_active && object.active_in_hierarchy())
        deactivate(object);
}

// Paths are absolute: "/Ship/Arm/Hand" splits into the root "Ship" and the rest "Arm/Hand". Root
// names may repeat, so a root without the rest does not end the search. Scene roots come before
// persistent ones.
SceneObject* World::find_path(std::string_view path) const {
    if (!path.starts_with('/')) return nullptr;
    path.remove_prefix(1);
    const auto slash = path.find('/');
    const std::string_view root_name = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (const auto* roots : {&m_scene_roots, &m_persistent_roots})
        for (SceneObject* root : *roots) {
            if (root->name() != root_name) continue;
            if (rest.empty()) return root;
            if (SceneObject* found = root->find_child(rest)) return found;
        }
    return nullptr;
}

// Returning false from `visit` ends the whole walk, persistent trees included. With `active_only`,
// an inactive object hides its subtree.
void World::walk(const std::function<bool(SceneObject&)>& visit, bool active_only) const {
    const auto step = [&](SceneObject& o) {
        if (active_only && !o.active_in_hierarchy()) return Walk::SkipChildren;
        return visit(o) ? Walk::Children : Walk::Stop;
    };
    if (walk_trees(m_scene_roots, step)) walk_trees(m_persistent_roots, step);
}

// Keeps one cached result per tag and walks the trees again only when the tree serial has moved
// on. Code that changes links, activity or tags has to call tree_changed(), or this returns a
// stale list.
const std::vector<SceneObject*>& World::objects_with_tag(std::string_view tag) {
    auto query = std::find_if(m_tag_queries.begin(), m_tag_queries.end(),
                              [tag](const TagQuery& q) { return q.tag == tag; });
    if (query == m_tag_queries.end()) {
        m_tag_queries.emplace_back().tag = tag;
        query = m_tag_queries.end() - 1;
    }
    if (query->serial != m_tree_serial) {
        std::vector<SceneObject*>& found = query->found;
        found.clear();
        const auto visit = [&](SceneObject& o) {
            if (!o.active_in_hierarchy()) return Walk::SkipChildren;
            if (o.compare_tag(tag)) found.push_back(&o);
            return Walk::Children;
        };
        walk_trees(m_scene_roots, visit);
        walk_trees(m_persistent_roots, visit);
        query->serial = m_tree_serial;
    }
    // A reference into the cache: asking for the tag again after a tree change clears and refills
    // the list, so copy it before changing the tree inside a loop.
    return query->found;
}

// ---------------------------------------------------------------------------------------------------
// Physics events.

namespace {

// The components of one object that take an event, listed before any of them runs (a handler may add or
// remove components). On the stack for the few an object has, so delivering an event allocates nothing.
class HookTargets {
public:
    // The first 16 go into the array. The 17th copies those 16 into the vector and joins them
    // there, so from then on the vector alone holds the full list in order.
    void push_back(Component* c) {
        if (m_count < m_inline.size() && m_more.empty()) {
            m_inline[m_count++] = c;
            return;
        }
        if (m_more.empty()) m_more.assign(m_inline.begin(), m_inline.end());
        m_more.push_back(c);
    }
    // The span points into this object, so it must not be used after another push_back() or beyond
    // the object's life.
    std::span<Component* const> list() const {
        return m_more.empty() ? std::span<Component* const>(m_inline.data(), m_count) : m_more;
    }

private:
    std::array<Component*, 16> m_inline{};
    std::size_t m_count = 0;
    std::vector<Component*> m_more;  // all of them, once there are more than fit inline
};

}  // namespace

// A component has to be created but not enabled, so disabled ones on an active object get contacts
// too. One destroyed by an earlier handler is passed over.
void World::deliver_contact(SceneObject& receiver, const Contact& contact) {
    if (!receiver.is_live() || !receiver.active_in_hierarchy()) return;
    HookTargets targets;
    for (const auto& c : receiver.components())
        if (c->class_info().hooks.contact_begin && EngineAccess::created(*c)) targets.push_back(c.get());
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
    // Handlers may destroy the other collider. The Ref is tested before each call, and the
    // remaining components are then skipped.
    Ref<Collider> other_ref(&other);
    for (Component* c : targets.list()) {
        if (EngineAccess::dead(*c) || !other_ref) continue;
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

// ---------------------------------------------------------------------------------------------------
// Scenes.

std::uint64_t World::request_scene_load(std::string_view name) {
    // Only queues the request; the switch happens in end_of_frame(), when no update hook is
    // running. An index of -1 marks a request by name, and ids grow with each request.
    const std::uint64_t id = m_next_load_id++;
    m_scene_requests.push_back({std::string(name), -1, id});
    return id;
}

std::uint64_t World::request_scene_load(int build_index) {
    const std::uint64_t id = m_next_load_id++;
    m_scene_requests.push_back({std::string(), build_index, id});
    return id;
}

void World::apply_scene_load() {
    // The last request of the frame wins; every request of the frame counts as handled.
    const SceneRequest request = m_scene_requests.back();
    m_scene_requests.clear();
    // Set before the scene is looked up, so a failed load counts as completed too. Earlier
    // requests of the frame have lower ids, which this one covers.
    m_completed_load = request.id;
    int index = request.build_index;
    if (index < 0) {
        index = m_content->build_index_of(request.name);
        if (index < 0) {
            m_log.write(LogLevel::Error,
                        "Scene '" + request.name + "' is not in the build list (" + build_list_file() + ")");
            if (on_scene_load_failed) on_scene_load_failed(request.name);
            return;
        }
    } else if (index >= m_content->scene_count()) {
        m_log.write(LogLevel::Error, "No scene at build index " + std::to_string(index) + " (" +
                                         build_list_file() + " lists " +
                                         std::to_string(m_content->scene_count()) + ")");
        if (on_scene_load_failed) on_scene_load_failed("#" + std::to_string(index));
        return;
    }
    switch_scene(index);
}

// Switches at once instead of at the end of the frame, so hooks of both scenes run inside this
// call. It must not be called while a hook list is being walked, since sweep() edits those lists.
bool World::load_scene_now(std::string_view name) {
    const int index = m_content->build_index_of(name);
    if (index < 0) {
        m_log.write(LogLevel::Error,
                    "Scene '" + std::string(name) + "' is not in the build list (" + build_list_file() + ")");
        if (on_scene_load_failed) on_scene_load_failed(std::string(name));
        return false;
    }
    const bool loaded = switch_scene(index);
    sweep();
    return loaded;
}

// The new scene is staged before the old one is touched, so a scene that cannot be staged leaves
// the current one running.
bool World::switch_scene(int build_index) {
    std::vector<SceneObject*> roots;
    const std::size_t first = m_staging.size();
    if (!m_content->stage_scene(build_index, roots)) {
        // Drops what was staged before the failure; entries below `first` belong to someone else
        // and stay.
        for (std::size_t i = first; i < m_staging.size(); ++i) m_staging[i].reset();
        m_staging.resize(first);
        if (on_scene_load_failed) on_scene_load_failed(m_content->scene_name(build_index));
        return false;
    }
    for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->before_unload();
    // A copy, because destroy_now() takes each root out of m_scene_roots. Persistent roots are not
    // in it and survive.
    const std::vector<SceneObject*> old = m_scene_roots;
    for (SceneObject* root : old) destroy_now(*root);
    // What the old scene made at run time goes with it.
    m_content->release_runtime_assets(m_scene_serial);
    // Raised only after the old scene's assets were released under the old number, so assets made
    // from here on can be told apart.
    ++m_scene_serial;
    m_active_scene = m_content->scene_name(build_index);
    m_active_build_index = build_index;
    adopt_staged(first);
    // All roots are committed before any is activated, so the first on_create can already find
    // objects from the whole new scene.
    for (SceneObject* root : roots) commit(*root, nullptr, false);
    activate(roots);
    if (on_scene_loaded) on_scene_loaded(m_active_scene);
    return true;
}

}  // namespace rw::runtime

namespace rw::detail {

void EngineAccess::set_tag(SceneObject& o, std::string tag) {
    o.m_tag = std::move(tag);
    // Tag queries look at live objects only. A staged object needs no notice here, since commit()
    // gives one when it joins the world.
    if (o.is_live())
        if (runtime::World* world = runtime::World::current()) world->tree_changed();
}

}  // namespace rw::detail
