// Autoplay drivers for the level and free-drive scenes. The bot drives the player's car at the nearest
// enemy with the driving keys, fires when an enemy is dead ahead, dismisses hints, pauses and resumes
// once, and reports the HUD's labels as it goes. A level ends in its complete or fail panel (until
// rockets and ramming damage exist, by its countdown); the bot reports the end state and stops there.

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/autoplay.h"
#include "game/keys.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace rw::app {

namespace {

constexpr double k_report_every = 15.0;  // seconds between HUD reports
constexpr double k_pause_at = 10.0;      // the one pause and resume, seconds into the scene
constexpr double k_pause_length = 1.0;
constexpr double k_fire_every = 10.0;
constexpr float k_fire_range = 60.0f;      // metres: rockets are not wasted on far targets
constexpr double k_message_at = 4.0;       // the typewriter has finished by then
constexpr double k_give_up_after = 900.0;  // a level that has not ended by then is stuck
constexpr double k_free_drive_length = 30.0;

bool shown(const AutoplayContext& bot, const std::string& path) {
    const SceneObject* object = bot.find(path);
    return object != nullptr && object->active_in_hierarchy();
}

/// What the bot remembers in one visit of a play scene.
struct PlayVisit {
    double next_report = 0.0;
    double next_fire = 0.0;
    bool message_reported = false;
    bool paused = false;
    bool resumed = false;
};

void release_keys(runtime::World& world) {
    for (Key key : {Key::W, Key::A, Key::D, Key::Space}) world.set_key(key, false);
}

/// The nearest enemy in the player car's own axes (x right, z forward), or nothing.
std::optional<Vec3> nearest_enemy() {
    SceneObject* car = find_with_tag("Player");
    if (car == nullptr) return std::nullopt;
    const Transform& pose = car->transform();
    float best = 0.0f;
    Vec3 target{0.0f};
    bool found = false;
    for (SceneObject* enemy : find_all_with_tag("EnemyCollider")) {
        const Vec3 local = pose.inverse_transform_point(enemy->transform().position());
        const float distance = glm::length(local);
        if (!found || distance < best) {
            best = distance;
            target = local;
            found = true;
        }
    }
    if (!found) return std::nullopt;
    return target;
}

/// Holds the keys that turn the player's car towards the nearest enemy; returns whether one is dead ahead
/// and in rocket range.
bool chase_nearest_enemy(runtime::World& world) {
    release_keys(world);
    const std::optional<Vec3> target = nearest_enemy();
    if (!target) return false;
    world.set_key(Key::W, true);
    if (target->z < 0.0f || std::abs(target->x) > 0.1f * target->z)
        world.set_key(target->x > 0.0f ? Key::D : Key::A, true);
    return target->z > 0.0f && target->z < k_fire_range && std::abs(target->x) < 0.05f * target->z;
}

std::string level_hud(const AutoplayContext& bot) {
    return "enemies" + bot.text("/Canvas/HUD/Enemies") + ", coins" + bot.text("/Canvas/HUD/Currency") +
           ", time " + bot.text("/Canvas/HUD/Timer");
}

std::string nearest_enemy_distance() {
    const std::optional<Vec3> target = nearest_enemy();
    return target ? "nearest enemy " + std::to_string(static_cast<int>(glm::length(*target))) + " m"
                  : "no enemy in sight";
}

/// Presses pause once, and resume a second later.
void pause_once(AutoplayContext& bot, PlayVisit& visit, const std::string& resume) {
    if (!visit.paused && bot.scene_time() >= k_pause_at) {
        visit.paused = bot.click("/Canvas/HUD/Pause");
    } else if (visit.paused && !visit.resumed && bot.scene_time() >= k_pause_at + k_pause_length) {
        visit.resumed = bot.click(resume);
    }
}

void drive_level(AutoplayContext& bot, const std::shared_ptr<PlayVisit>& state) {
    runtime::World& world = bot.world();
    const int level = world.store().get_int(game::keys::SelectedLevelIndex, 0);
    if (bot.step() == 0) {  // the HUD's labels are filled by the first frame
        *state = PlayVisit{};
        bot.step() = 1;
        return;
    }
    if (bot.step() == 1) {
        bot.step() = 2;
        bot.say("level " + std::to_string(level) + ": " + level_hud(bot));
    }
    PlayVisit& visit = *state;

    const bool won = shown(bot, "/Canvas/CompletePanel");
    if (won || shown(bot, "/Canvas/FailPanel")) {
        release_keys(world);
        const bool timed_out = !won && shown(bot, "/Canvas/FailPanel/TimeUp");
        const std::string end = "level " + std::to_string(level) +
                                (won         ? " won"
                                 : timed_out ? " timed out"
                                             : " failed");
        if (timed_out) bot.say("time-up message: \"" + bot.text("/Canvas/FailPanel/TimeUp/Message") + "\"");
        bot.say(end + "; HUD: " + level_hud(bot));
        bot.say("balance " + std::to_string(world.store().get_int(game::keys::Currency, 0)) +
                ", unlocked levels " + std::to_string(world.store().get_int(game::keys::UnlockedLevels, 0)));
        bot.finish(end);
        return;
    }
    if (bot.scene_time() > k_give_up_after) {
        bot.finish("level " + std::to_string(level) + " did not end within " +
                       std::to_string(static_cast<int>(k_give_up_after)) + " s",
                   false);
        return;
    }

    if (shown(bot, "/Canvas/HintPanel")) {
        bot.say("hint: \"" + bot.text("/Canvas/HintPanel/Text") + "\"");
        bot.click("/Canvas/HintPanel/Ok");
    }
    if (!visit.message_reported && bot.scene_time() >= k_message_at) {
        visit.message_reported = true;
        bot.say("message: \"" + bot.text("/Canvas/Tutorial/Message") + "\"");
    }
    pause_once(bot, visit, "/Canvas/PausePanel/Resume");
    if (shown(bot, "/Canvas/PausePanel")) {
        release_keys(world);
        return;
    }
    const bool on_target = chase_nearest_enemy(world);
    if (on_target && bot.scene_time() >= visit.next_fire && bot.click("/Canvas/HUD/Fire"))
        visit.next_fire = bot.scene_time() + k_fire_every;
    if (bot.scene_time() >= visit.next_report) {
        if (visit.next_report > 0.0) bot.say("HUD: " + level_hud(bot) + "; " + nearest_enemy_distance());
        visit.next_report = bot.scene_time() + k_report_every;
    }
}

void drive_free_mode(AutoplayContext& bot, const std::shared_ptr<PlayVisit>& state) {
    runtime::World& world = bot.world();
    if (bot.step() == 0) {
        *state = PlayVisit{};
        bot.step() = 1;
        const SceneObject* car = find_with_tag("Player");
        bot.say("free drive: " + (car != nullptr ? car->name() : std::string("no car")) + " among " +
                std::to_string(find_all_with_tag("EnemyCollider").size()) + " enemies");
    }
    PlayVisit& visit = *state;
    pause_once(bot, visit, "/Canvas/PausePanel/Resume");
    if (shown(bot, "/Canvas/PausePanel")) {
        release_keys(world);
        return;
    }
    chase_nearest_enemy(world);
    if (bot.scene_time() >= k_free_drive_length) {
        release_keys(world);
        bot.finish("free drive: drove " + std::to_string(static_cast<int>(k_free_drive_length)) +
                   " s among " + std::to_string(find_all_with_tag("EnemyCollider").size()) + " enemies");
    }
}

}  // namespace

void register_level_drivers() {
    auto level = std::make_shared<PlayVisit>();
    scene_drivers()["GamePlay"] = [level](AutoplayContext& bot) { drive_level(bot, level); };
    auto free_mode = std::make_shared<PlayVisit>();
    scene_drivers()["FreeModeScene"] = [free_mode](AutoplayContext& bot) { drive_free_mode(bot, free_mode); };
}

}  // namespace rw::app
