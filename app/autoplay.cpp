/*
 * Finds scene objects by path through a cache and builds button presses and label reads on that
 * lookup, so a missing object gives false or an empty string. It also holds the table of drivers
 * by scene name and works out which levels are won.
 */
#include "app/autoplay.h"

#include "platform/ui.h"

namespace rw::app {

std::map<std::string, SceneDriver, std::less<>>& scene_drivers() {
    static std::map<std::string, SceneDriver, std::less<>> drivers;
    return drivers;
}

SceneObject* AutoplayContext::find(std::string_view path) const {
    // A remembered object that is gone tests false and is searched for again. A path that finds
    // nothing is not stored, so it is searched for on each call.
    auto it = m_found.find(path);
    if (it != m_found.end() && it->second) return it->second.get();
    SceneObject* object = m_world.find_path(path);
    if (object != nullptr) m_found[std::string(path)] = object;
    return object;
}

bool AutoplayContext::click(std::string_view path) {
    SceneObject* object = find(path);
    auto* button = object != nullptr ? object->get_component<Button>() : nullptr;
    if (button == nullptr || !button->interactable || !button->is_active_and_enabled()) return false;
    say("press " + std::string(path));
    button->click();
    return true;
}

std::string AutoplayContext::text(std::string_view path) const {
    SceneObject* object = find(path);
    auto* label = object != nullptr ? object->get_component_in_children<Text>(true) : nullptr;
    return label != nullptr ? label->text : std::string();
}

int RunRecord::levels_won() const {
    int count = 0;
    for (bool w : won) count += w ? 1 : 0;
    return count;
}

// Levels before first_level are not looked at, even when not won: with first_level 3 and only
// level 3 won, the result is 4.
int RunRecord::next_level() const {
    for (int i = first_level; i < k_levels; ++i)
        if (!won[static_cast<std::size_t>(i)]) return i;
    return k_levels;
}

void AutoplayContext::finish(std::string outcome, bool succeeded) {
    m_finished = true;
    m_succeeded = succeeded;
    m_outcome = std::move(outcome);
}

void register_scene_drivers() {
    static bool done = false;
    if (done) return;
    done = true;
    register_menu_drivers();
    register_level_drivers();
}

}  // namespace rw::app
