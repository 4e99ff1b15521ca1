#pragma once
// The autoplay bot of `ramwave autoplay`: presses the buttons a player would, scene by scene.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "runtime/core/world.h"

namespace rw::app {

/// What a scene driver can do and see. Drivers are called once per frame while their scene is active.
class AutoplayContext {
public:
    AutoplayContext(runtime::World& world, std::function<void(const std::string&)> say)
        : m_world(world), m_say(std::move(say)) {}

    runtime::World& world() const { return m_world; }
    /// Real seconds since the active scene was loaded.
    double scene_time() const { return m_world.real_time() - m_scene_started; }
    /// A counter the driver may use for its progress; 0 when a scene starts.
    int& step() { return m_step; }

    /// A live object by path ("/Canvas/Menu/Play"), or null; valid during the driver's call only.
    SceneObject* find(std::string_view path) const { return m_world.find_path(path); }
    /// Presses the button on the object at `path`, as a player would; says so. False when there is no
    /// such active, interactable button.
    bool click(std::string_view path);
    /// The first text label on the object or its descendants, or empty.
    std::string text(std::string_view path) const;
    /// Writes a line of the play-by-play.
    void say(const std::string& line) const { m_say(line); }
    /// Ends the run: `succeeded` false makes `ramwave autoplay` exit with 1.
    void finish(std::string outcome, bool succeeded = true);

    bool finished() const { return m_finished; }
    bool succeeded() const { return m_succeeded; }
    const std::string& outcome() const { return m_outcome; }

    void scene_changed() {
        m_scene_started = m_world.real_time();
        m_step = 0;
    }

private:
    runtime::World& m_world;
    std::function<void(const std::string&)> m_say;
    double m_scene_started = 0.0;
    int m_step = 0;
    bool m_finished = false;
    bool m_succeeded = true;
    std::string m_outcome;
};

using SceneDriver = std::function<void(AutoplayContext&)>;

/// The drivers by scene name, filled by register_scene_drivers().
std::map<std::string, SceneDriver, std::less<>>& scene_drivers();

/// Adds the drivers of every scene the bot knows.
void register_scene_drivers();
/// The drivers of the start-up and menu scenes (autoplay_menu.cpp), and of the level and free-drive
/// scenes (autoplay_level.cpp).
void register_menu_drivers();
void register_level_drivers();

}  // namespace rw::app
