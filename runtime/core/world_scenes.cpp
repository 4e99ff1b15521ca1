// Scene loading: requests made during a frame, applied at its end, and loads made at once.

#include <string>
#include <vector>

#include "runtime/core/world.h"

namespace rw::runtime {

// ---------------------------------------------------------------------------------------------------
// Scenes.

std::uint64_t World::request_scene_load(std::string_view name) {
    // Ids come from one counter shared by both overloads, so a later request has the higher id
    // whichever way it names its scene.
    const std::uint64_t id = m_next_load_id++;
    // The -1 marks a request by name; apply_scene_load looks up the index when it sees a negative
    // one.
    m_scene_requests.push_back({std::string(name), -1, id});
    return id;
}

std::uint64_t World::request_scene_load(int build_index) {
    const std::uint64_t id = m_next_load_id++;
    m_scene_requests.push_back({std::string(), build_index, id});
    return id;
}

// Needs at least one pending request, since back() on an empty vector is undefined. With requests
// 5, 6 and 7 queued, only 7 is loaded and m_completed_load becomes 7.
void World::apply_scene_load() {
    // The last request of the frame wins; every request of the frame counts as handled.
    const SceneRequest request = m_scene_requests.back();
    m_scene_requests.clear();
    // Set before the outcome is known, so a load that fails counts as completed too.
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

// Stages the new scene before touching the old one, so a failed staging returns false with the
// current scene still in place.
bool World::switch_scene(int build_index) {
    std::vector<SceneObject*> roots;
    const std::size_t first = m_staging.size();
    if (!m_content->stage_scene(build_index, roots)) {
        // Drops only what this call staged: if first is 3 and staging grew to 8 entries, 3 to 7 go
        // and 0 to 2 stay.
        for (std::size_t i = first; i < m_staging.size(); ++i) m_staging[i].reset();
        m_staging.resize(first);
        if (on_scene_load_failed) on_scene_load_failed(m_content->scene_name(build_index));
        return false;
    }
    for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->before_unload();
    // A copy, so the loop stays valid if destroying a root changes m_scene_roots.
    const std::vector<SceneObject*> old = m_scene_roots;
    for (SceneObject* root : old) destroy_now(*root);
    // What the old scene made at run time goes with it.
    m_content->release_runtime_assets(m_scene_serial);
    // Raised only after the release above, which needs the old scene's serial.
    ++m_scene_serial;
    m_active_scene = m_content->scene_name(build_index);
    m_active_build_index = build_index;
    adopt_staged(first);
    for (SceneObject* root : roots) commit(*root, nullptr, false);
    // Runs once every root is committed, so no object is activated while a later root is still
    // uncommitted.
    activate(roots);
    if (on_scene_loaded) on_scene_loaded(m_active_scene);
    return true;
}

}  // namespace rw::runtime
