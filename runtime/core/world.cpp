/*
 * Sets up and tears down the one world that may exist, manages the life of its objects, and
 * records overlay draws, links, analytics events and errors. New objects wait in m_staging, move
 * into m_pool, which owns them, are linked and made live by commit, and are then activated.
 * Destruction runs the other way: deactivate, detach, release the handles, move to m_graveyard.
 * The root and child lists hold plain pointers, so an object must leave them before its memory
 * goes.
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
#include "runtime/core/world_parts.h"
#include "runtime/services/link_opener.h"

namespace rw::runtime {

using detail::EngineAccess;
using State = detail::EngineAccess::ObjectState;
using tree::Walk;
using tree::walk_tree;
using tree::walk_trees;

World* World::s_current = nullptr;

namespace {

// Rises by one per world, so the handle tables of successive worlds carry different epochs: 1,
// then 2.
std::uint32_t g_next_epoch = 1;

}  // namespace

World::World(WorldOptions options)
    : m_options(std::move(options)), m_scheduler(*this), m_hooks(std::make_unique<HookLists>()) {
    if (s_current != nullptr) throw std::logic_error("only one world may exist at a time");
    if (m_options.store == nullptr) throw std::logic_error("a world needs a store");
    s_current = this;
    m_handles.epoch = g_next_epoch++;
    detail::g_handles = &m_handles;
    m_random.seed(m_options.seed);
    TypeRegistry::instance().reset_statics();
    // A constructor that throws gets no destructor call, so the globals are put back by hand.
    // Without that, s_current would dangle and the next World would be refused.
    try {
        m_content = open_content(*this, m_options.content_root);
    } catch (...) {
        detail::g_handles = nullptr;
        s_current = nullptr;
        throw;
    }
}

// Routines, queued starts and hooks go before the objects they may refer to, and the root lists
// before the pool they point into. The globals are reset last, so destructors run by these steps
// can still reach the world and its handle table.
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

void World::set_time_scale(float scale) {
    // NaN, infinity and negative numbers all become 0: -2 is stored as 0, while 1.5 is kept. The
    // callback gets the stored number, even when it has not changed.
    m_scale = std::isfinite(scale) ? std::max(0.0f, scale) : 0.0f;
    if (on_time_scale_changed) on_time_scale_changed(m_scale);
}

bool World::open_link(std::string_view url) {
    if (!is_web_link(url)) {
        m_log.write(LogLevel::Error, "Refused to open a link that is not http or https: " + std::string(url));
        return false;
    }
    // The link is recorded before the opener runs, so it stays in the list even if the opener
    // reports failure. With no opener set, recording it counts as success.
    m_opened_links.emplace_back(url);
    if (!m_options.link_opener) return true;
    return m_options.link_opener(std::string(url));
}

// Grows the list only when all its slots are taken. A reused slot still holds its earlier draw, so
// both record functions set the rectangle, the texture and the text each time.
OverlayDraw& World::next_overlay_slot() {
    if (m_overlay_count == m_overlay_draws.size()) m_overlay_draws.emplace_back();
    return m_overlay_draws[m_overlay_count++];
}

void World::record_overlay_texture(Rect rect, const Asset& texture) {
    OverlayDraw& draw = next_overlay_slot();
    draw.rect = rect;
    draw.texture = &texture;
    draw.text.clear();
}

void World::record_overlay_label(Rect rect, std::string_view text) {
    OverlayDraw& draw = next_overlay_slot();
    draw.rect = rect;
    draw.texture = nullptr;
    draw.text.assign(text);
}

// Gives "texture logo 0 0 64 32" or "label 0 0 64 32 Press start". The label's text comes last
// because it may contain spaces.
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
// Errors in game code.

void World::report_error(const Component* component, std::string_view what, std::string_view message) {
    std::string line;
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
    // Only objects staged from this position on are adopted, so earlier entries stay put. The
    // reference below survives the move into the pool, since only the owning pointer changes
    // place.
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
    remap.emplace_back(source.handle(), &object);
    // Transforms have handles of their own, so a field that refers to a transform needs its own
    // entry.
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
    EngineAccess::set_state(object, State::Staging);
    owner.push_back(std::move(copy));
    for (SceneObject* child : source.children()) clone_tree(*child, &object, remap, owner);
    return object;
}

Object* remapped(const Remap& remap, Handle h) {
    if (h == Handle{}) return nullptr;
    for (const auto& [from, to] : remap)
        if (from == h) return to;
    return nullptr;
}

// Rewrites references in place, reaching into lists and records at any depth. One that points
// outside the copied tree stays as it is: a copied lamp keeps its reference to a switch elsewhere,
// while the one to its own bulb moves to the new bulb.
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

// Two passes are needed because a component may refer to an object that comes later in the tree
// and has no copy yet. The second pass starts at first, so trees already in owner are not touched.
SceneObject& World::copy_tree(const SceneObject& source, std::vector<std::unique_ptr<SceneObject>>& owner) {
    Remap remap;
    remap.reserve(64);
    const std::size_t first = owner.size();
    SceneObject& root = clone_tree(source, nullptr, remap, owner);
    for (std::size_t i = first; i < owner.size(); ++i)
        for (const auto& c : owner[i]->components()) remap_references(*c, remap);
    return root;
}

// Only the root is renamed: a copy of "Crate" becomes "Crate(Clone)". A null position or rotation
// keeps the copied local one. The pose is set after commit has linked the parent and before
// activate, so activation code finds the object in place.
SceneObject& World::spawn(const SceneObject& original, const Vec3* position, const Quat* rotation,
                          Transform* parent) {
    const std::size_t first = m_staging.size();
    SceneObject* root = &copy_tree(original, m_staging);
    root->set_name(original.name() + "(Clone)");
    adopt_staged(first);
    SceneObject* parent_object = parent != nullptr ? &parent->object() : nullptr;
    commit(*root, parent_object, parent_object != nullptr && parent_object->is_persistent());
    if (position != nullptr) root->transform().set_position(*position);
    if (rotation != nullptr) root->transform().set_rotation(*rotation);
    activate({root});
    return *root;
}

// Links the tree and turns it live, but leaves activation to the caller. The persistent flag is
// written to every object in the tree, and detach later reads it to find the right root list.
void World::commit(SceneObject& root, SceneObject* parent, bool persistent) {
    tree_changed();
    if (parent != nullptr) {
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

// The index is written before the push, so with 5 objects in the pool the next gets index 5, the
// slot it lands in. release_object uses it to find the owning pointer without a search.
void World::adopt_staged(std::size_t first) {
    for (std::size_t i = first; i < m_staging.size(); ++i) {
        EngineAccess::pool_index(*m_staging[i]) = static_cast<std::uint32_t>(m_pool.size());
        m_pool.push_back(std::move(m_staging[i]));
    }
    m_staging.resize(first);
}

void World::destroy_at_end_of_frame(SceneObject& object) {
    if (object.is_live()) m_pending_destroy.push_back(object.handle());
}

void World::destroy_component_at_end_of_frame(Component& component) {
    if (component.object().is_live()) m_pending_component_destroy.push_back(component.handle());
}

// The persistent flag chooses the root list, so it must still match the list the object is in. The
// remaining siblings keep their order, and the object stays live.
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

// Releases children before their parent and leaves the child lists intact, so the loop is not
// disturbed. Only the top object needs detach beforehand.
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
        // Ownership moves to the graveyard instead of ending here, so references held further up
        // the call stack stay valid until that list is cleared.
        m_graveyard.push_back(std::move(m_pool[index]));
        // The last object fills the gap: in a pool of 5, releasing index 1 moves the object at 4
        // into slot 1 and rewrites its index. The last slot itself is just popped.
        if (index + 1 != m_pool.size()) {
            m_pool[index] = std::move(m_pool.back());
            EngineAccess::pool_index(*m_pool[index]) = index;
        }
        m_pool.pop_back();
    }
}

void World::destroy_now(SceneObject& object) {
    if (!object.is_live()) return;
    // Deactivation comes while the object is still linked and its handles are valid, so disable
    // hooks can use it.
    if (object.active_in_hierarchy()) deactivate(object);
    if (!object.is_live()) return;  // a disable hook destroyed it already
    detach(object);
    release_object(object);
}

// Works on the topmost ancestor, so asking for a child keeps its whole tree. A tree already
// persistent is left alone, which prevents a second entry in the root list.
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
    // The search starts at the new parent itself, so an object is refused as its own parent too.
    // It runs before detach, so a throw leaves the tree unchanged.
    for (const SceneObject* p = parent; p != nullptr; p = p->parent())
        if (p == &object) throw std::logic_error("cannot parent an object under its own descendant");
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
    // Under a parent the object takes the parent's persistence; as a root it keeps its own. detach
    // leaves the flag alone, so it can still be read here.
    const bool persistent = parent != nullptr ? parent->is_persistent() : object.is_persistent();
    if (parent != nullptr) {
        EngineAccess::children(*parent).push_back(&object);
    } else {
        (persistent ? m_persistent_roots : m_scene_roots).push_back(&object);
    }
    set_persistent(object, persistent);
    const bool should_be_active =
        object.active_self() && (parent == nullptr || parent->active_in_hierarchy());
    if (should_be_active && !object.active_in_hierarchy())
        activate({&object});
    else if (!should_be_active && object.active_in_hierarchy())
        deactivate(object);
}

// "/Room/Door/Handle" splits into the root "Room" and the rest "Door/Handle"; "/Room" gives the
// root itself. Roots may share a name, so a failed search below one goes on to the next.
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

// A false from visit ends the whole walk, persistent trees included. With active_only, an inactive
// object is passed over together with everything below it.
void World::walk(const std::function<bool(SceneObject&)>& visit, bool active_only) const {
    const auto step = [&](SceneObject& o) {
        if (active_only && !o.active_in_hierarchy()) return Walk::SkipChildren;
        return visit(o) ? Walk::Children : Walk::Stop;
    };
    if (walk_trees(m_scene_roots, step)) walk_trees(m_persistent_roots, step);
}

// Searches again only when the tree serial differs from the one stored with this tag. Inactive
// objects are left out with their subtrees. The result is the query's own storage, so a later call
// for the tag may refill a list the caller still holds.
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
    return query->found;
}

}  // namespace rw::runtime

namespace rw::detail {

// A new tag changes what objects_with_tag has to find, so a live object reports it as a tree
// change. Copies still being built are not live and skip this.
void EngineAccess::set_tag(SceneObject& o, std::string tag) {
    o.m_tag = std::move(tag);
    if (o.is_live())
        if (runtime::World* world = runtime::World::current()) world->tree_changed();
}

}  // namespace rw::detail
