#pragma once
// The autoplay bot of `ramwave autoplay`: presses the buttons a player would, scene by scene.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/autoplay_tunables.h"
#include "game/keys.h"
#include "runtime/core/world.h"

namespace rw::app {

/// What the bot has done over the whole run, for the summary and the next scene's choices.
struct RunRecord {
    static constexpr int k_levels = 10;
    /// Levels won, by index, and tries of each (a lost try is retried).
    std::array<bool, k_levels> won{};
    std::array<int, k_levels> tries{};
    /// The level played in the level scene now.
    int level = -1;
    /// The first level to play: on a save with progress, the bot goes on from where the player is.
    int first_level = 0;
    /// The run ends after this many levels won ("level N won"); with all ten, it goes on to the ramp
    /// editor and free drive.
    int level_limit = k_levels;
    /// Enemies destroyed, by how.
    int ram_kills = 0;
    int rocket_kills = 0;
    int bomb_kills = 0;
    int rockets_fired = 0;
    int fuses_lit = 0;
    int pickups = 0;
    /// Car prices seen in the garage, by catalog index (0: owned, -1: not seen yet).
    std::vector<int> car_prices;
    /// The custom ramp: built in the editor, then driven (its finish crossed) in free drive.
    bool ramp_built = false;
    bool ramp_driven = false;
    /// Free drive played to its end.
    bool free_drive_done = false;

    int levels_won() const;
    /// The first level from `first_level` on not won yet, or k_levels when all are.
    int next_level() const;
    int kills() const { return ram_kills + rocket_kills + bomb_kills; }
};

/// What a scene driver can do and see. Drivers are called once per frame while their scene is active.
class AutoplayContext {
public:
    /// `seed` starts the bot's own random draws (how long it thinks before a press); the game's draws come
    /// from the world's source.
    AutoplayContext(runtime::World& world, std::function<void(const std::string&)> say,
                    std::uint64_t seed = 1)
        : m_world(world), m_say(std::move(say)), m_random(seed) {
        m_record.first_level =
            std::clamp(world.store().get_int(game::keys::UnlockedLevels, 0), 0, RunRecord::k_levels);
        scene_changed();
    }

    runtime::World& world() const { return m_world; }
    RunRecord& record() { return m_record; }
    const Tunables& tune() const { return m_tune; }
    Tunables& tune() { return m_tune; }
    /// Real seconds since the active scene was loaded.
    double scene_time() const { return m_world.real_time() - m_scene_started; }
    /// A counter the driver may use for its progress; 0 when a scene starts.
    int& step() { return m_step; }
    /// How long a player looks at a screen before a press: from 0.3 to 0.7 s, a new draw each call.
    double think_time() { return std::uniform_real_distribution<double>(0.3, 0.7)(m_random); }
    /// The think time before the first press in the active scene, drawn when it was loaded.
    double first_press() const { return m_first_press; }

    /// A live object by path ("/Canvas/Menu/Play"), or null; valid during the driver's call only. Found
    /// objects are remembered until the scene changes (the bot looks at the same HUD every frame).
    SceneObject* find(std::string_view path) const;
    /// Presses the button on the object at `path`, as a player would; says so. False when there is no
    /// such active, interactable button.
    bool click(std::string_view path);
    /// The first text label on the object or its descendants, or empty.
    std::string text(std::string_view path) const;
    /// Writes a line of the play-by-play.
    void say(const std::string& line) const { m_say(line); }
    /// Ends the run: `succeeded` false (the bot is stuck) makes `ramwave autoplay` exit with 1.
    void finish(std::string outcome, bool succeeded = true);

    bool finished() const { return m_finished; }
    bool succeeded() const { return m_succeeded; }
    const std::string& outcome() const { return m_outcome; }

    void scene_changed() {
        m_found.clear();
        m_scene_started = m_world.real_time();
        m_step = 0;
        m_first_press = think_time();
    }

private:
    runtime::World& m_world;
    std::function<void(const std::string&)> m_say;
    std::mt19937_64 m_random;
    double m_scene_started = 0.0;
    double m_first_press = 0.0;
    int m_step = 0;
    bool m_finished = false;
    bool m_succeeded = true;
    std::string m_outcome;
    RunRecord m_record;
    Tunables m_tune;
    mutable std::map<std::string, Ref<SceneObject>, std::less<>> m_found;
};

using SceneDriver = std::function<void(AutoplayContext&)>;

/// The drivers by scene name, filled by register_scene_drivers().
std::map<std::string, SceneDriver, std::less<>>& scene_drivers();

/// Adds the drivers of every scene the bot knows.
void register_scene_drivers();
/// The drivers of the start-up and menu scenes (autoplay_menu.cpp), of the level and free-drive
/// scenes (autoplay_level.cpp), and of the ramp editor (autoplay_menu.cpp).
void register_menu_drivers();
void register_level_drivers();

}  // namespace rw::app
