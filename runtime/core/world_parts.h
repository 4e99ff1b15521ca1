#pragma once
// What the files of World share (world.cpp: objects and the hierarchy; world_lifecycle.cpp: activation
// and hook dispatch; world_frame.cpp: the frame's phases; world_scenes.cpp: scene loading): the lists of
// components whose per-frame hooks run, and the walk over object trees.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "runtime/core/world.h"

namespace rw::runtime {

struct World::HookLists {
    std::vector<Component*> update;
    std::vector<Component*> fixed_update;
    std::vector<Component*> overlay;
    bool dirty = false;
};

namespace tree {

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
    std::vector<SceneObject*> stack = std::move(stacks[level]);
    ++depth;
    struct GiveBack {
        std::vector<SceneObject*>& stack;
        std::size_t level;
        ~GiveBack() {
            --depth;
            stack.clear();
            stacks[level] = std::move(stack);
        }
    } give_back{stack, level};
    stack.assign(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        const Walk next = visit(*o);
        if (next == Walk::Stop) return false;
        if (next == Walk::SkipChildren) continue;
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

}  // namespace tree

}  // namespace rw::runtime
