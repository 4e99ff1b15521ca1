#pragma once
// The world a benchmark case builds its scene in: headless, on an in-memory save, with the reflected
// types the case needs registered first, on the shipped content or on none (objects made in code).

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine.h"
#include "runtime/core/access.h"
#include "runtime/core/world.h"
#include "runtime/store/memory_store.h"

namespace rw::test {

struct BenchWorld {
    runtime::MemoryStore store;
    std::unique_ptr<runtime::World> world;

    /// `register_types` runs before the world is made: the engine's types, the game's, or a case's own.
    explicit BenchWorld(void (*register_types)(), const std::filesystem::path& content = {}) {
        register_types();
        runtime::WorldOptions options;
        options.store = &store;
        options.content_root = content;
        world = std::make_unique<runtime::World>(std::move(options));
    }

    /// An object at `position`, in the world or local to `parent`.
    SceneObject& object(const std::string& name, Vec3 position, SceneObject* parent = nullptr) {
        SceneObject& o = world->create_object(name, parent);
        if (parent != nullptr)
            o.transform().set_local_position(position);
        else
            o.transform().set_position(position);
        return o;
    }
    /// Tags come from content; a scene built in code sets them here.
    SceneObject& tagged(const std::string& name, const std::string& tag, Vec3 position) {
        SceneObject& o = object(name, position);
        detail::EngineAccess::set_tag(o, tag);
        return o;
    }
};

}  // namespace rw::test
