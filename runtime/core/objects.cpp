/*
 * Gives objects their generation-checked handles and forwards scene changes, delayed calls and
 * routine requests to the World. Constructing an Object takes a slot in the shared handle table
 * and destroying it frees the slot, so a stored handle can later be told apart from one for a
 * newer object in the same slot. Scene objects and components change their own flags directly
 * until they are live; after that the World makes the change. Component methods first turn a name
 * or member pointer into an OperationInfo, then hand it to the scheduler.
 */
#include <algorithm>
#include <stdexcept>

#include "platform/assert.h"
#include "platform/engine.h"
#include "runtime/core/access.h"
#include "runtime/core/free_list.h"
#include "runtime/core/world.h"

namespace rw {

namespace detail {

// While this is null, new objects keep a default handle and the destructor skips the table
// altogether.
HandleTable* g_handles = nullptr;

Component& create_component(SceneObject& object, const ClassInfo& type) {
    if (type.kind != ClassKind::Component || type.create == nullptr)
        throw std::logic_error("not a component class: " + type.name);
    return EngineAccess::attach(object, static_cast<Component*>(type.create()), type);
}

// The slot's generation is not changed here: release() already advanced it, so the handle returned
// differs from those given out for the slot's earlier objects.
Handle HandleTable::acquire(Object* object) {
    const std::uint32_t index = runtime::take_slot(slots, free_slots);
    RW_ASSERT(slots[index].object == nullptr, "a handle slot on the free list still holds an object");
    slots[index].object = object;
    return Handle{epoch, index, slots[index].generation};
}

// A handle from another epoch, slot 0, an index past the end or an old generation is ignored. With
// slot 5 at generation 3, the first release moves it to 4; a second release of the same handle
// finds 4 instead of 3 and returns, so index 5 is not put on the free list twice.
void HandleTable::release(Handle handle) {
    if (handle.epoch != epoch || handle.index == 0 || handle.index >= slots.size()) return;
    HandleSlot& slot = slots[handle.index];
    if (slot.generation != handle.generation) return;
    slot.object = nullptr;
    ++slot.generation;
    free_slots.push_back(handle.index);
}

}  // namespace detail

Object::Object() {
    if (detail::g_handles != nullptr) m_handle = detail::g_handles->acquire(this);
}

// A copy is a separate object, so it takes its own handle through the default constructor; sharing
// the source's handle would let either destructor free the other's slot.
Object::Object(const Object&) : Object() {}

Object::~Object() {
    // The slot is given up only if the handle still leads to this object, which fails when the
    // table was replaced during the object's life.
    if (detail::g_handles != nullptr && detail::resolve(m_handle) == this)
        detail::g_handles->release(m_handle);
}

// ---------------------------------------------------------------------------------------------------

SceneObject::SceneObject(std::string name) : m_name(std::move(name)) {}

SceneObject::~SceneObject() = default;

// A live object's change goes through the World; before that only the object's own flag is stored.
void SceneObject::set_active(bool active) {
    if (is_live())
        runtime::World::get().set_active(*this, active);
    else
        m_active_self = active;
}

// Walks one path segment per turn, matching direct children by exact name. "Arm/Hand" looks for
// "Arm" here, then "Hand" under it. An empty path gives this object itself, and a trailing slash
// is harmless because the remaining path is then empty.
SceneObject* SceneObject::find_child(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const SceneObject* child : current->m_children)
            if (child->m_name == name) {
                // The first child of that name is taken and there is no backtracking: if two
                // children are called "Arm" and only the second has a "Hand", "Arm/Hand" gives
                // null.
                next = child;
                break;
            }
        if (next == nullptr) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<SceneObject*>(current);
}

Component& SceneObject::add_component(const ClassInfo& type) {
    if (is_live()) return runtime::World::get().add_component(*this, type);
    return detail::create_component(*this, type);
}

// ---------------------------------------------------------------------------------------------------

Component::~Component() = default;

void Component::set_enabled(bool enabled) {
    if (m_object != nullptr && m_object->is_live())
        runtime::World::get().set_enabled(*this, enabled);
    else
        m_enabled = enabled;
}

namespace {

// "/Root/Child/Object", the form scripts find objects by.
std::string path_of(const SceneObject& object) {
    std::string path;
    for (const SceneObject* o = &object; o != nullptr; o = o->parent()) path = "/" + o->name() + path;
    return path;
}

std::string where(const Component& c) {
    return path_of(c.object()) + ": " + c.class_info().name;
}

// A name from content or a script: one it does not have is the author's slip, told with the object.
const OperationInfo* named_operation(const Component& c, std::string_view operation, bool routine) {
    // Arity 0 is asked for because a delayed call or a routine start passes no arguments; an
    // operation that needs some is reported like an unknown one.
    const OperationInfo* op = c.class_info().find_operation(operation, 0);
    if (op != nullptr && op->routine == routine) return op;
    runtime::World::get().log().write(runtime::LogLevel::Warning,
                                      where(c) + (routine ? " has no routine '" : " has no operation '") +
                                          std::string(operation) + (routine ? "' to start" : "' to invoke"));
    return nullptr;
}

// A member named by the code: found by its pointer, then by its name, so that it reaches the operation
// a call by that name would (a derived class may register the name again). A member that is not in the
// table is the code's own fault.
const OperationInfo* member_operation(const Component& c, const detail::MemberKey& member, bool routine) {
    const OperationInfo* op = c.class_info().find_operation(member);
    // The lookup by name also yields the same OperationInfo that cancel_invoke(name) will find,
    // and cancelling compares these pointers. It can give null when the member takes parameters,
    // which ends in the error below.
    if (op != nullptr) op = c.class_info().find_operation(op->name, 0);
    if (op != nullptr && op->routine == routine) return op;
    runtime::World::get().log().write(
        runtime::LogLevel::Error, where(c) + (routine ? " has no reflected routine for the member given"
                                                      : " has no reflected operation for the member given"));
    return nullptr;
}

}  // namespace

void Component::invoke(std::string_view operation, float delay) {
    if (const OperationInfo* op = named_operation(*this, operation, false))
        runtime::World::get().scheduler().schedule_call(*this, *op, delay);
}

void Component::invoke_repeating(std::string_view operation, float first_delay, float interval) {
    // The scheduler takes an interval of 0 as a single call, so zero and negative intervals are
    // raised to a tiny positive one to keep the call repeating.
    if (const OperationInfo* op = named_operation(*this, operation, false))
        runtime::World::get().scheduler().schedule_call(*this, *op, first_delay, std::max(interval, 1e-6f));
}

// The interval is passed on unchanged, so here 0 or less means one call.
void Component::invoke_member(const detail::MemberKey& member, float delay, float interval) {
    if (const OperationInfo* op = member_operation(*this, member, false))
        runtime::World::get().scheduler().schedule_call(*this, *op, delay, interval);
}

void Component::cancel_invoke(std::string_view operation) {
    // A null operation would tell the scheduler to cancel all calls of this component, so an
    // unknown name must stop here. It does so without a log message.
    if (const OperationInfo* op = class_info().find_operation(operation, 0))
        runtime::World::get().scheduler().cancel_calls(*this, op);
}

void Component::cancel_invoke() {
    runtime::World::get().scheduler().cancel_calls(*this, nullptr);
}

bool Component::is_invoking(std::string_view operation) const {
    return runtime::World::get().scheduler().has_pending_call(*this, operation);
}

void Component::start_routine(std::string_view routine) {
    // Checked before the name, so an inactive object gives just the inactive warning even if the
    // routine does not exist.
    if (!object_may_start_routine(routine)) return;
    if (const OperationInfo* op = named_operation(*this, routine, true))
        runtime::World::get().scheduler().start_routine(*this, *op);
}

void Component::start_member_routine(const detail::MemberKey& member) {
    const OperationInfo* op = member_operation(*this, member, true);
    // The order is reversed from start_routine because the warning needs the name found through
    // the member.
    if (op != nullptr && object_may_start_routine(op->name))
        runtime::World::get().scheduler().start_routine(*this, *op);
}

bool Component::object_may_start_routine(std::string_view routine) const {
    // A disabled component may start routines; an inactive object may not.
    if (m_object != nullptr && m_object->active_in_hierarchy()) return true;
    runtime::World::get().log().write(runtime::LogLevel::Warning,
                                      "Coroutine '" + std::string(routine) +
                                          "' couldn't be started because the game object '" + name() +
                                          "' is inactive!");
    return false;
}

void Component::stop_member_routine(const detail::MemberKey& member) {
    // Stopping goes by name, so this also ends routines that were started by name rather than by
    // member.
    if (const OperationInfo* op = member_operation(*this, member, true)) stop_routine(op->name);
}

void Component::stop_routine(std::string_view routine) {
    if (!routine.empty()) runtime::World::get().scheduler().stop_routines(*this, routine);
}

void Component::stop_all_routines() {
    runtime::World::get().scheduler().stop_all_routines(*this);
}

void Component::reflect(Reflect<Component>& r) {
    // Writes through the property run set_enabled, so a live component's change still reaches the
    // World.
    r.property("enabled", &Component::enabled, &Component::set_enabled);
}

// ---------------------------------------------------------------------------------------------------

Template::~Template() = default;

}  // namespace rw
