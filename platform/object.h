#pragma once
// Engine objects and generation-checked handles to them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace rw {

class Object;

/// A handle to an engine object: the world it belongs to, a slot and the slot's generation.
/// A handle whose slot has been reused, or that comes from an earlier world, resolves to nothing.
struct Handle {
    std::uint32_t epoch = 0;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    friend bool operator==(const Handle&, const Handle&) = default;
};

namespace detail {

struct HandleSlot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

/// The slot table of one world. Slot 0 is never used, so a zero handle is always empty.
struct HandleTable {
    std::uint32_t epoch = 0;
    std::vector<HandleSlot> slots{HandleSlot{}};
    std::vector<std::uint32_t> free_slots;

    Handle acquire(Object* object);
    void release(Handle handle);
};

/// The table of the current world; null when no world is running.
extern HandleTable* g_handles;

inline Object* resolve(Handle handle) {
    const HandleTable* table = g_handles;
    if (table == nullptr || handle.epoch != table->epoch || handle.index >= table->slots.size())
        return nullptr;
    const HandleSlot& slot = table->slots[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

}  // namespace detail

/// Thrown when game code dereferences an empty reference. The engine catches it around every hook,
/// operation and listener it runs, logs it with the component and operation, and carries on.
class EmptyReference : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// Base of everything the engine hands out by reference: scene objects, transforms, components, assets.
/// Each object holds one slot in its world's handle table for as long as it lives.
class Object {
public:
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    Handle handle() const { return m_handle; }
    /// False once the object has been destroyed, even if its memory is still held until the end of frame.
    bool alive() const { return detail::resolve(m_handle) == this; }

protected:
    Object();
    /// A copy is a new object with a handle of its own.
    Object(const Object&);

private:
    friend class ObjectAccess;
    Handle m_handle;
};

/// A reference to an engine object that reads as empty the moment its target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object != nullptr) m_handle = object->handle();
    }
    Ref(T& object) : m_handle(object.handle()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// Builds a reference from a raw handle; empty unless the handle's object is a T.
    static Ref from_handle(Handle handle) {
        Ref ref;
        if (dynamic_cast<T*>(detail::resolve(handle)) != nullptr) ref.m_handle = handle;
        return ref;
    }

    /// The target, or null when it is gone.
    T* get() const { return static_cast<T*>(detail::resolve(m_handle)); }
    explicit operator bool() const { return detail::resolve(m_handle) != nullptr; }
    T* operator->() const { return &checked(); }
    T& operator*() const { return checked(); }
    Handle handle() const { return m_handle; }
    void reset() { m_handle = {}; }

    /// Two references are equal when they reach the same live object; two empty ones are equal.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T& checked() const {
        T* object = get();
        if (object == nullptr) throw EmptyReference("empty reference dereferenced");
        return *object;
    }
    Handle m_handle;
};

/// Dereferences a pointer that game code expects to be set, with the same error as an empty Ref.
template <class T>
T& deref(T* pointer) {
    if (pointer == nullptr) throw EmptyReference("missing object dereferenced");
    return *pointer;
}

}  // namespace rw
