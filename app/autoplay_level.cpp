// Autoplay drivers for the level and free-drive scenes. The bot plays as a person does, with the driving
// keys and the HUD's buttons only: it fires when the crosshair turns red, drives over a bomb pad to
// reload (lining up so that the blast goes off behind it, where its pursuers are), picks up the shield and
// the power-up while the enemies are still far and the repair kit when hurt, rams the best placed enemy at
// full speed, and keeps out of live blasts. It reports what it sees: the HUD, each kill and how it came
// about. A won level goes on to the next (through the main menu when a better car is affordable), a lost
// one is tried again. In free drive it drives the ramp it built, then rams the enemies for a while.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/autoplay_pilot.h"
#include "combat/bomb_blast.h"
#include "combat/bomb_detection.h"
#include "combat/bomb_detection1.h"
#include "game/keys.h"
#include "platform/engine.h"
#include "platform/health_bar.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace rw::app {

namespace {

constexpr double k_message_at = 4.0;  // the typewriter has finished by then
/// A rocket's hit nearly stops the game; an enemy gone within this many real seconds of that fell to it.
constexpr double k_rocket_freeze_window = 0.3;
constexpr float k_rocket_freeze_scale = 0.01f;

bool shown(const AutoplayContext& bot, const std::string& path) {
    const SceneObject* object = bot.find(path);
    return object != nullptr && object->active_in_hierarchy();
}

float ground_distance(Vec3 a, Vec3 b) {
    return glm::length(Vec3{a.x - b.x, 0.0f, a.z - b.z});
}

Vec3 ground_direction(Vec3 from, Vec3 to) {
    const Vec3 d{to.x - from.x, 0.0f, to.z - from.z};
    const float length = glm::length(d);
    return length > 1.0e-3f ? d / length : Vec3{0.0f, 0.0f, 1.0f};
}

/// Degrees between the car's nose and the way to `point`.
float off_nose(const SceneObject& car, Vec3 point) {
    const Vec3 local = car.transform().inverse_transform_point(point);
    return std::abs(std::atan2(local.x, local.z)) * 57.2957795f;
}

std::string whole(float v) {
    return std::to_string(static_cast<int>(std::lround(v)));
}

/// An enemy the bot keeps an eye on, to tell how it was destroyed when it is gone.
struct Watched {
    Ref<SceneObject> enemy;
    std::string name;
    Vec3 position{0.0f};
    float near_player = 1.0e9f;
};

/// A bomb site: its fuse and where its blast will be.
struct Pad {
    Ref<SceneObject> fuse;
    std::string name;
    Vec3 at{0.0f};
    Vec3 blast{0.0f};
    float blast_radius = 0.0f;
    bool reloads = false;  // a BombDetection1 pad: lighting it re-arms the fire button
    double lit_at = -1.0;  // game time it was seen lit
};

/// What the bot remembers in one visit of a play scene.
struct PlayVisit {
    double next_report = 0.0;
    bool message_reported = false;
    bool paused = false;
    bool resumed = false;
    bool ended = false;
    double end_seen = -1.0;
    std::vector<Watched> watched;
    std::vector<Pad> pads;
    std::vector<Ref<SceneObject>> pickups;
    Ref<SceneObject> car;
    double frozen_at = -1.0;  // real time the game last stood nearly still (a rocket's hit)
    // The pad being driven over, and the escape run after it.
    int pad = -1;
    bool pad_lined_up = false;  // on its line, on the blast's side: driving over it
    Vec3 escape_to{0.0f};
    double escape_until = -1.0;
    // Pressed against an enemy without a new contact since: broken away from it until then.
    double pressed_since = -1.0;
    double break_until = -1.0;
    bool break_reverse = false;
    bool last_break_reverse = false;
    Vec3 break_to{0.0f};
    bool fell = false;
    double fell_at = -1.0;  // scene time the car was first seen fallen, while it is
    int pickups_left = -1;
    // The level's start, where the car turns back to from the ground's edge.
    Vec3 home{0.0f};
    std::string doing;  // what the bot is after, for the play-by-play when it changes
    // A bot slower to react: the goal it drives at until it chooses again, and since when the crosshair
    // has been red.
    DriveGoal goal;
    Ref<const SceneObject> goal_target;
    double choose_at = -1.0;
    double red_since = -1.0;
    // Free drive: the ramp piece driven at (from 1, the base), and when the ramp was done with.
    int ramp_piece = 0;
    double ramp_done_at = -1.0;
    std::int32_t currency_before_ramp = 0;
};

/// A name for the play-by-play: "Crusher(Clone)" is "Crusher".
std::string short_name(std::string name) {
    if (name.ends_with("(Clone)")) name.resize(name.size() - 7);
    return name;
}

void look_at_scene(PlayVisit& visit) {
    for (SceneObject* enemy : find_all_with_tag("EnemyCollider"))
        visit.watched.push_back({enemy, short_name(enemy->name()), enemy->transform().position()});
    auto add_pad = [&](SceneObject& fuse, const Ref<SceneObject>& blast, bool reloads) {
        Pad pad;
        pad.fuse = &fuse;
        pad.name = fuse.parent() != nullptr ? fuse.parent()->name() : fuse.name();
        pad.at = fuse.transform().position();
        pad.blast = blast ? blast->transform().position() : pad.at;
        const auto* box = blast ? blast->get_component<BoxCollider>() : nullptr;
        const Vec3 size = box != nullptr ? box->size : Vec3{9.0f};
        pad.blast_radius = 0.5f * std::sqrt(size.x * size.x + size.z * size.z);
        pad.reloads = reloads;
        visit.pads.push_back(pad);
    };
    for (BombDetection1* fuse : find_all<BombDetection1>()) add_pad(fuse->object(), fuse->bombObj, true);
    for (BombDetection* fuse : find_all<BombDetection>()) add_pad(fuse->object(), fuse->bombObj, false);
    for (const char* tag : {"PowerUp", "Shield", "BoostPower"})
        for (SceneObject* pickup : find_all_with_tag(tag)) visit.pickups.emplace_back(pickup);
}

/// The player's car, its health and what the HUD shows of its powers.
struct CarView {
    SceneObject* car = nullptr;
    float health = 1.0f;  // share of full
    bool boost = false;
    bool shield = false;
    bool rocket = false;     // the fire button is usable
    bool crosshair = false;  // the crosshair is red
    float speed = 0.0f;
};

CarView look_at_car(const AutoplayContext& bot, PlayVisit& visit) {
    CarView view;
    // The car is looked for again only when it is gone (destroyed, or a new one in free drive).
    if (!visit.car) visit.car = find_with_tag("Player");
    view.car = visit.car.get();
    if (view.car != nullptr && !view.car->active_in_hierarchy()) view.car = nullptr;
    if (view.car == nullptr) return view;
    if (const auto* health = view.car->get_component<HealthBar>(); health != nullptr && health->maximum > 0)
        view.health = static_cast<float>(health->Value()) / static_cast<float>(health->maximum);
    if (const auto* vehicle = view.car->get_component<VehicleController>())
        view.speed = vehicle->forward_speed();
    view.boost = shown(bot, "/Canvas/HUD/PowerBar");
    view.shield = shown(bot, "/Canvas/HUD/ShieldBar");
    const SceneObject* fire = bot.find("/Canvas/HUD/Fire");
    const auto* button = fire != nullptr ? fire->get_component<Button>() : nullptr;
    view.rocket = button != nullptr && button->interactable && button->is_active_and_enabled();
    const SceneObject* sight = view.car->find_child("Aim/Crosshair");
    const auto* sprite = sight != nullptr ? sight->get_component<SpriteRenderer>() : nullptr;
    view.crosshair =
        sprite != nullptr && sprite->color.r > 0.9f && sprite->color.g < 0.1f && sprite->color.b < 0.1f;
    return view;
}

/// Says how each enemy gone since the last frame was destroyed: in a rocket's hit (the game stood nearly
/// still a moment ago), in a live blast, or rammed (gone next to the player's car).
void count_kills(AutoplayContext& bot, PlayVisit& visit, const CarView& car, bool counts) {
    runtime::World& world = bot.world();
    if (world.time_scale() > 0.0f && world.time_scale() < k_rocket_freeze_scale)
        visit.frozen_at = world.real_time();
    RunRecord& record = bot.record();
    for (auto it = visit.watched.begin(); it != visit.watched.end();) {
        SceneObject* enemy = it->enemy.get();
        if (enemy != nullptr && enemy->active_in_hierarchy()) {
            it->position = enemy->transform().position();
            it->near_player =
                car.car != nullptr ? ground_distance(it->position, car.car->transform().position()) : 1.0e9f;
            ++it;
            continue;
        }
        std::string how = "destroyed";
        int* tally = nullptr;
        const bool blast = std::any_of(visit.pads.begin(), visit.pads.end(), [&](const Pad& pad) {
            return pad.lit_at >= 0.0 && world.game_time() - pad.lit_at < bot.tune().fight.blast_live &&
                   ground_distance(pad.blast, it->position) < pad.blast_radius + 2.0f;
        });
        if (visit.frozen_at >= 0.0 && world.real_time() - visit.frozen_at < k_rocket_freeze_window) {
            how = "hit by a rocket";
            tally = &record.rocket_kills;
        } else if (blast) {
            how = "caught in a blast";
            tally = &record.bomb_kills;
        } else if (it->near_player < 9.0f) {
            how = "rammed";
            tally = &record.ram_kills;
        }
        if (counts && tally != nullptr) ++*tally;
        bot.say("kill: " + it->name + " " + how + (counts ? "" : " (free drive, not counted)"));
        it = visit.watched.erase(it);
    }
    for (Pad& pad : visit.pads) {
        const SceneObject* fuse = pad.fuse.get();
        if (pad.lit_at >= 0.0 || (fuse != nullptr && fuse->active_in_hierarchy())) continue;
        pad.lit_at = world.game_time();
        if (pad.reloads) ++record.fuses_lit;
        const bool by_bot =
            car.car != nullptr && ground_distance(car.car->transform().position(), pad.at) < 6.0f;
        bot.say("bomb pad " + pad.name + " lit" + (by_bot ? " by the bot" : " by an enemy"));
        // Lit on the way somewhere else, or near the car by an enemy: out of its blast at once, on along
        // the pad's line (its blast lies behind the pad) or straight away from the blast.
        if (car.car != nullptr) {
            const FightTunables& tune = bot.tune().fight;
            const Vec3 here = car.car->transform().position();
            if (by_bot)
                visit.escape_to = pad.at + ground_direction(pad.blast, pad.at) * tune.pad_escape_distance;
            else if (ground_distance(here, pad.blast) < pad.blast_radius + tune.blast_margin)
                visit.escape_to = here + ground_direction(pad.blast, here) * tune.pad_escape_distance;
            if (by_bot || ground_distance(here, pad.blast) < pad.blast_radius + tune.blast_margin)
                visit.escape_until = world.game_time() + tune.pad_escape_time;
        }
    }
}

/// The live and coming blasts, and the plain bombs whose blast would catch the car that lights them.
std::vector<AvoidZone> zones_to_avoid(const AutoplayContext& bot, const PlayVisit& visit) {
    std::vector<AvoidZone> zones;
    const FightTunables& tune = bot.tune().fight;
    for (const Pad& pad : visit.pads) {
        const bool live = pad.lit_at >= 0.0 && bot.world().game_time() - pad.lit_at < tune.blast_live;
        // An enemy close to an unlit fuse may light it: its blast ground is kept clear of too.
        const bool threatened =
            pad.lit_at < 0.0 &&
            std::any_of(visit.watched.begin(), visit.watched.end(), [&](const Watched& w) {
                return ground_distance(w.position, pad.at) < tune.fuse_threat_distance;
            });
        const bool unlit_plain = (pad.lit_at < 0.0 && !pad.reloads) || threatened;
        if (live || unlit_plain) zones.push_back({pad.blast, pad.blast_radius + tune.blast_margin});
        // Other pads are driven round: lit from the wrong side, their blast goes off ahead of the car.
        const bool chosen = visit.pad >= 0 && &visit.pads[static_cast<std::size_t>(visit.pad)] == &pad;
        // The chosen one too, until the car is lined up with it: lit on the way to its run-up, its blast
        // would go off ahead.
        if (pad.lit_at < 0.0 && pad.reloads && (!chosen || !visit.pad_lined_up))
            zones.push_back({pad.at, tune.pad_keep_off});
    }
    return zones;
}

/// Whether a point lies in a live blast, or so close to one that driving there means driving into it.
bool in_live_blast(const AutoplayContext& bot, const PlayVisit& visit, Vec3 point) {
    const FightTunables& tune = bot.tune().fight;
    return std::any_of(visit.pads.begin(), visit.pads.end(), [&](const Pad& pad) {
        return pad.lit_at >= 0.0 && bot.world().game_time() - pad.lit_at < tune.blast_live &&
               ground_distance(pad.blast, point) < pad.blast_radius + tune.blast_margin;
    });
}

/// Where an enemy will be when the car gets there, on a straight run at full speed.
Vec3 intercept(const SceneObject& car, const SceneObject& enemy) {
    const Vec3 at = enemy.transform().position();
    const auto* body = enemy.get_component<RigidBody>();
    if (body == nullptr) return at;
    const float distance = ground_distance(at, car.transform().position());
    const float t = std::min(1.5f, distance / 30.0f);
    return at + body->velocity() * t;
}

/// Whether the run at a pad (its staging point, the pad, the way out) goes through a live blast.
bool pad_run_in_blast(const AutoplayContext& bot, const PlayVisit& visit, const Pad& pad, Vec3 from) {
    const FightTunables& tune = bot.tune().fight;
    const Vec3 line = ground_direction(pad.blast, pad.at);
    const Vec3 stage = pad.at - line * tune.pad_stage_distance;
    // The way there from the car, every few metres, then through the pad and out.
    const float way = ground_distance(from, stage);
    for (float along = 0.0f; along < way; along += 3.0f)
        if (in_live_blast(bot, visit, from + ground_direction(from, stage) * along)) return true;
    return in_live_blast(bot, visit, stage) || in_live_blast(bot, visit, pad.at) ||
           in_live_blast(bot, visit, pad.at + line * tune.pad_escape_distance);
}

/// Chooses what to drive at this frame, and says so when it changes.
DriveGoal choose_goal(AutoplayContext& bot, PlayVisit& visit, const CarView& view) {
    const FightTunables& tune = bot.tune().fight;
    const SceneObject& car = *view.car;
    const Vec3 position = car.transform().position();
    const double now = bot.world().game_time();
    std::string doing;
    DriveGoal goal;

    // The nearest enemy, weighed by how far off the nose it is.
    // The enemies the level spawned, those still about.
    std::vector<SceneObject*> enemies;
    for (const Watched& w : visit.watched)
        if (SceneObject* enemy = w.enemy.get(); enemy != nullptr && enemy->active_in_hierarchy())
            enemies.push_back(enemy);
    SceneObject* target = nullptr;
    float best = 0.0f;
    float nearest = 1.0e9f;
    for (SceneObject* enemy : enemies) {
        const Vec3 at = enemy->transform().position();
        const float distance = ground_distance(at, position);
        nearest = std::min(nearest, distance);
        const float cost = distance + off_nose(car, at) * tune.target_metres_per_degree;
        if (target == nullptr || cost < best) {
            best = cost;
            target = enemy;
        }
    }
    const bool enemy_close =
        target != nullptr &&
        ground_distance(target->transform().position(), position) < tune.ram_anyway_distance &&
        off_nose(car, target->transform().position()) < tune.ram_anyway_angle;

    // Pressed against an enemy, the contact does no more harm: some room for a new run at it.
    const SceneObject* touching = nullptr;
    for (SceneObject* enemy : enemies) {
        const auto* body = enemy->get_component<RigidBody>();
        const auto* own = car.get_component<RigidBody>();
        const bool slow = body != nullptr && own != nullptr &&
                          glm::length(body->velocity() - own->velocity()) < tune.pressed_speed;
        if (slow && ground_distance(enemy->transform().position(), position) < tune.pressed_distance)
            touching = enemy;
    }
    if (touching == nullptr) {
        visit.pressed_since = -1.0;
    } else if (visit.pressed_since < 0.0) {
        visit.pressed_since = now;
    } else if (now - visit.pressed_since > tune.pressed_time && now >= visit.break_until + tune.break_pause &&
               !(off_nose(car, touching->transform().position()) > 90.0f &&
                 view.speed > tune.pressed_speed)) {
        // Pushing or pushed (not followed while driving on): room for a run-up, backing off from one in
        // front, driving off from one behind (and braking for it to run into the car when it follows).
        visit.pressed_since = -1.0;
        visit.break_until = now + tune.break_time;
        // Backing off from one in front; if that came to nothing (pressed again soon after), driving off.
        const bool again = now < visit.break_until + tune.break_pause + 2.0;
        visit.break_reverse = off_nose(car, touching->transform().position()) < 90.0f;
        if (again && visit.last_break_reverse) visit.break_reverse = false;
        visit.last_break_reverse = visit.break_reverse;
        // From one behind: forward, turned off its line towards the start.
        const Vec3 home_side = car.transform().inverse_transform_point(visit.home);
        const Vec3 aside =
            car.transform().forward() + car.transform().right() * (home_side.x > 0.0f ? 1.5f : -1.5f);
        visit.break_to = visit.break_reverse ? position - car.transform().forward() * 20.0f
                                             : position + ground_direction(Vec3{0.0f}, aside) * 30.0f;
        // Never backing into a live blast: driving off instead, to whichever side is clear of it.
        if (visit.break_reverse && (in_live_blast(bot, visit, visit.break_to) ||
                                    in_live_blast(bot, visit, position - car.transform().forward() * 8.0f))) {
            visit.break_reverse = false;
            visit.break_to = position + ground_direction(Vec3{0.0f}, aside) * 30.0f;
        }
        if (!visit.break_reverse && in_live_blast(bot, visit, visit.break_to)) {
            const Vec3 other =
                car.transform().forward() + car.transform().right() * (home_side.x > 0.0f ? -1.5f : 1.5f);
            visit.break_to = position + ground_direction(Vec3{0.0f}, other) * 30.0f;
        }
    }
    if (now < visit.escape_until) {
        goal.point = visit.escape_to;
        doing = "getting clear of the blast";
    } else if (now < visit.break_until) {
        goal.point = visit.break_to;
        goal.reverse = visit.break_reverse;
        goal.target = touching;
        doing = visit.break_reverse ? "backing off for another run" : "driving off for another run";
    } else if (visit.pad >= 0 && visit.pads[static_cast<std::size_t>(visit.pad)].lit_at < 0.0 &&
               pad_run_in_blast(bot, visit, visit.pads[static_cast<std::size_t>(visit.pad)], position)) {
        // The run at the pad goes through a live blast: it waits for another time.
        visit.pad = -1;
        goal.point =
            target != nullptr ? intercept(car, *target) : position + car.transform().forward() * 10.0f;
        goal.target = target;
        doing = target != nullptr ? "ramming the " + short_name(target->name()) : "cruising";
    } else if (!enemy_close && visit.pad >= 0) {
        // Lining up with the pad on the blast's side, then through it and on, away from the blast.
        Pad& pad = visit.pads[static_cast<std::size_t>(visit.pad)];
        const Vec3 line = ground_direction(pad.blast, pad.at);
        const Vec3 offset = position - pad.at;
        const float along = glm::dot(offset, line);
        const float across = std::abs(offset.x * line.z - offset.z * line.x);
        if (pad.lit_at >= 0.0) {
            visit.escape_to = pad.at + line * tune.pad_escape_distance;
            visit.escape_until = now + tune.pad_escape_time;
            visit.pad = -1;
            goal.point = visit.escape_to;
            doing = "getting clear of the blast";
        } else if (along < -1.0f && across < tune.pad_line_width + 0.25f * -along) {
            visit.pad_lined_up = true;
            goal.point = pad.at + line * tune.pad_escape_distance;
            doing = "driving over bomb pad " + pad.name;
        } else {
            visit.pad_lined_up = false;
            goal.point = pad.at - line * tune.pad_stage_distance;
            doing = "lining up with bomb pad " + pad.name;
        }
    } else {
        // A pick-up worth the detour while the enemies are not on the bumper.
        SceneObject* pickup = nullptr;
        float pickup_distance = tune.pickup_range;
        if (!enemy_close) {
            for (const Ref<SceneObject>& ref : visit.pickups) {
                SceneObject* p = ref.get();
                if (p == nullptr || !p->active_in_hierarchy()) continue;
                const bool wanted = (p->compare_tag("PowerUp") && !view.boost) ||
                                    (p->compare_tag("Shield") && !view.shield) ||
                                    (p->compare_tag("BoostPower") && view.health < tune.repair_below);
                const float distance = ground_distance(p->transform().position(), position);
                if (wanted && distance < pickup_distance && distance < nearest) {
                    pickup = p;
                    pickup_distance = distance;
                }
            }
        }
        if (pickup != nullptr) {
            goal.point = pickup->transform().position();
            doing = "picking up the " + pickup->tag();
        } else if (target != nullptr) {
            goal.point = tune.predicts ? intercept(car, *target) : target->transform().position();
            goal.target = target;
            doing = "ramming the " + short_name(target->name());
        } else {
            goal.point = position + car.transform().forward() * 10.0f;
            doing = "cruising";
        }
    }
    if (doing != visit.doing) {
        visit.doing = doing;
        bot.say(doing + " (health " + whole(view.health * 100.0f) + "%" + (view.boost ? ", power-up" : "") +
                (view.shield ? ", shield" : "") + (view.rocket ? ", rocket ready" : "") + ")");
    }
    return goal;
}

/// Picks the reloading pad to drive over next: the nearest unlit one whose run-up is clear of blasts.
void choose_pad(const AutoplayContext& bot, PlayVisit& visit, const CarView& view) {
    if (view.rocket || visit.pad >= 0) return;
    const Vec3 position = view.car->transform().position();
    float best = bot.tune().fight.pad_range;
    for (std::size_t i = 0; i < visit.pads.size(); ++i) {
        const Pad& pad = visit.pads[i];
        const SceneObject* fuse = pad.fuse.get();
        if (!pad.reloads || pad.lit_at >= 0.0 || fuse == nullptr || !fuse->active_in_hierarchy()) continue;
        if (pad_run_in_blast(bot, visit, pad, position)) continue;
        const float distance = ground_distance(pad.at, position);
        if (distance < best) {
            best = distance;
            visit.pad = static_cast<int>(i);
        }
    }
}

std::string level_hud(const AutoplayContext& bot) {
    return "enemies" + bot.text("/Canvas/HUD/Enemies") + ", coins" + bot.text("/Canvas/HUD/Currency") +
           ", time " + bot.text("/Canvas/HUD/Timer");
}

/// Presses pause once, and resume a second later.
void pause_once(AutoplayContext& bot, PlayVisit& visit, const std::string& resume) {
    const RunTunables& tune = bot.tune().run;
    if (!visit.paused && bot.scene_time() >= tune.pause_at) {
        visit.paused = bot.click("/Canvas/HUD/Pause");
    } else if (visit.paused && !visit.resumed && bot.scene_time() >= tune.pause_at + tune.pause_length) {
        visit.resumed = bot.click(resume);
    }
}

/// Fights one frame: fires on a red crosshair, picks a goal and drives at it.
void fight(AutoplayContext& bot, PlayVisit& visit, Pilot& pilot, const CarView& view, bool counts) {
    runtime::World& world = bot.world();
    count_kills(bot, visit, view, counts);
    if (view.car == nullptr || world.time_scale() <= 0.0f) {
        Pilot::release(world);
        return;
    }
    const double now = world.game_time();
    const double reaction = bot.tune().fight.reaction;
    if (!view.crosshair)
        visit.red_since = -1.0;
    else if (visit.red_since < 0.0)
        visit.red_since = now;
    // A rocket is not spent on the enemy about to be rammed when its bar shows it nearly gone.
    const SceneObject* rammed = visit.goal_target.get();
    const auto* rammed_health = rammed != nullptr ? rammed->get_component<HealthBar>() : nullptr;
    const bool finishing =
        rammed_health != nullptr && rammed_health->maximum > 0 &&
        static_cast<float>(rammed_health->Value()) <
            bot.tune().fight.ram_finish_below * static_cast<float>(rammed_health->maximum) &&
        ground_distance(rammed->transform().position(), view.car->transform().position()) <
            bot.tune().fight.ram_finish_distance;
    if (view.rocket && view.crosshair && !finishing && now - visit.red_since >= reaction &&
        bot.click("/Canvas/HUD/Fire"))
        ++bot.record().rockets_fired;
    if (now >= visit.choose_at || reaction <= 0.0) {
        choose_pad(bot, visit, view);
        visit.goal = choose_goal(bot, visit, view);
        visit.goal_target = visit.goal.target;
        visit.choose_at = now + reaction;
    }
    visit.goal.target = visit.goal_target.get();
    pilot.drive(world, *view.car, visit.goal, zones_to_avoid(bot, visit));
}

/// The end of a level: counted once, then the button a player presses next.
void end_level(AutoplayContext& bot, PlayVisit& visit, bool won, int level) {
    runtime::World& world = bot.world();
    RunRecord& record = bot.record();
    Pilot::release(world);
    if (!visit.ended) {
        visit.ended = true;
        visit.end_seen = bot.scene_time();
        const bool timed_out = !won && shown(bot, "/Canvas/FailPanel/TimeUp");
        if (won && level >= 0 && level < RunRecord::k_levels)
            record.won[static_cast<std::size_t>(level)] = true;
        bot.say("level " + std::to_string(level) +
                (won         ? " won"
                 : timed_out ? " timed out"
                             : " failed") +
                " (try " + std::to_string(record.tries[static_cast<std::size_t>(level)]) +
                "); HUD: " + level_hud(bot));
        if (timed_out) bot.say("time-up message: \"" + bot.text("/Canvas/FailPanel/TimeUp/Message") + "\"");
        bot.say("balance " + std::to_string(world.store().get_int(game::keys::Currency, 0)) +
                ", unlocked levels " + std::to_string(world.store().get_int(game::keys::UnlockedLevels, 0)));
    }
    if (bot.scene_time() < visit.end_seen + bot.first_press()) return;
    if (won && record.levels_won() >= record.level_limit && record.level_limit < RunRecord::k_levels) {
        bot.finish("level " + std::to_string(level) + " won");
        return;
    }
    if (won) {
        // A better car the bot has seen in the garage and can now afford: through the main menu.
        const int balance = world.store().get_int(game::keys::Currency, 0);
        bool shopping = false;
        for (std::size_t i = record.car_prices.size(); i-- > 0 && record.car_prices[i] != 0;)
            shopping = shopping || (record.car_prices[i] > 0 && record.car_prices[i] <= balance);
        if (record.next_level() >= RunRecord::k_levels || shopping ||
            !bot.click("/Canvas/CompletePanel/Next"))
            bot.click("/Canvas/CompletePanel/Home");
        return;
    }
    if (record.tries[static_cast<std::size_t>(level)] > bot.tune().run.retries) {
        bot.finish("level " + std::to_string(level) + " lost " + std::to_string(bot.tune().run.retries + 1) +
                       " times",
                   false);
        return;
    }
    bot.click("/Canvas/FailPanel/Restart");
}

void drive_level(AutoplayContext& bot, PlayVisit& visit, Pilot& pilot) {
    runtime::World& world = bot.world();
    RunRecord& record = bot.record();
    const int level =
        std::clamp(world.store().get_int(game::keys::SelectedLevelIndex, 0), 0, RunRecord::k_levels - 1);
    if (bot.step() == 0) {  // the HUD's labels are filled by the first frame
        visit = PlayVisit{};
        pilot.reset();
        bot.step() = 1;
        return;
    }
    if (bot.step() == 1) {
        bot.step() = 2;
        record.level = level;
        ++record.tries[static_cast<std::size_t>(level)];
        look_at_scene(visit);
        if (const SceneObject* car = find_with_tag("Player")) visit.home = car->transform().position();
        pilot.set_home(visit.home);
        bot.say("level " + std::to_string(level) + ": " + level_hud(bot) + "; " +
                std::to_string(visit.pads.size()) + " bomb pads, " + std::to_string(visit.pickups.size()) +
                " pick-ups");
    }

    const bool won = shown(bot, "/Canvas/CompletePanel");
    if (won || shown(bot, "/Canvas/FailPanel")) {
        end_level(bot, visit, won, level);
        return;
    }
    if (bot.scene_time() > bot.tune().run.level_give_up) {
        bot.finish("level " + std::to_string(level) + " did not end within " +
                       std::to_string(static_cast<int>(bot.tune().run.level_give_up)) + " s",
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
    const CarView view = look_at_car(bot, visit);
    // Off the ground and falling: the car is put back at its start in a moment; when it is not, the level
    // is lost and the pause panel's restart starts it again.
    const bool fallen =
        view.car != nullptr && view.car->transform().position().y < bot.tune().run.fallen_below;
    if (!fallen && visit.fell_at >= 0.0) {
        visit.fell_at = -1.0;
        bot.say("the car is back at its start");
    }
    if (fallen) {
        if (visit.fell_at < 0.0) {
            visit.fell_at = bot.scene_time();
            bot.say("the car fell off the ground");
        }
        Pilot::release(world);
        if (bot.scene_time() - visit.fell_at < bot.tune().run.recovery_wait) return;
        if (!visit.fell) {
            visit.fell = true;
            bot.say("level " + std::to_string(level) + " lost: the car was not put back");
        }
        if (!shown(bot, "/Canvas/PausePanel")) {
            bot.click("/Canvas/HUD/Pause");
        } else if (record.tries[static_cast<std::size_t>(level)] > bot.tune().run.retries) {
            bot.finish("level " + std::to_string(level) + " lost " +
                           std::to_string(bot.tune().run.retries + 1) + " times",
                       false);
        } else {
            bot.click("/Canvas/PausePanel/Restart");
        }
        return;
    }
    pause_once(bot, visit, "/Canvas/PausePanel/Resume");
    if (shown(bot, "/Canvas/PausePanel")) {
        Pilot::release(world);
        return;
    }
    fight(bot, visit, pilot, view, true);
    const int pickups_left = static_cast<int>(
        std::count_if(visit.pickups.begin(), visit.pickups.end(),
                      [](const Ref<SceneObject>& p) { return p && p->active_in_hierarchy(); }));
    if (visit.pickups_left >= 0 && pickups_left < visit.pickups_left) {
        record.pickups += visit.pickups_left - pickups_left;
        bot.say("picked up (" + std::to_string(pickups_left) + " pick-ups left)");
    }
    visit.pickups_left = pickups_left;
    if (bot.scene_time() >= visit.next_report) {
        if (visit.next_report > 0.0)
            bot.say("HUD: " + level_hud(bot) + "; health " + whole(view.health * 100.0f) + "%");
        visit.next_report = bot.scene_time() + bot.tune().run.report_every;
    }
}

/// The pieces of the ramp standing in free drive, base first, or none.
std::vector<SceneObject*> ramp_pieces() {
    std::vector<SceneObject*> pieces;
    SceneObject* base = find_object("BaseTrack");
    if (base == nullptr || !base->active_in_hierarchy()) return pieces;
    pieces.push_back(base);
    for (SceneObject* child : base->children())
        if (child->name().starts_with("Track") && child->active_self()) pieces.push_back(child);
    return pieces;
}

void drive_free_mode(AutoplayContext& bot, PlayVisit& visit, Pilot& pilot) {
    runtime::World& world = bot.world();
    RunRecord& record = bot.record();
    const RunTunables& tune = bot.tune().run;
    if (bot.step() == 0) {
        visit = PlayVisit{};
        pilot.reset();
        bot.step() = 1;
        const SceneObject* car = find_with_tag("Player");
        look_at_scene(visit);
        if (car != nullptr) visit.home = car->transform().position();
        pilot.set_home(visit.home);
        bot.say("free drive: " + (car != nullptr ? car->name() : std::string("no car")) + " among " +
                std::to_string(visit.watched.size()) + " enemies" +
                (ramp_pieces().empty()
                     ? ""
                     : ", the ramp " + std::to_string(ramp_pieces().size()) + " pieces long ahead"));
        visit.currency_before_ramp = world.store().get_int(game::keys::Currency, 0);
    }
    pause_once(bot, visit, "/Canvas/PausePanel/Resume");
    if (shown(bot, "/Canvas/PausePanel")) {
        Pilot::release(world);
        return;
    }
    const CarView view = look_at_car(bot, visit);
    // The ramp first: up each piece in turn to the finish, which banks the course's coins.
    const std::vector<SceneObject*> pieces = ramp_pieces();
    // The ramp stands at its spot from the scene's first frames on.
    if (visit.ramp_done_at < 0.0 && (pieces.empty() || view.car == nullptr) && bot.scene_time() > 0.5)
        visit.ramp_done_at = bot.scene_time();
    if (visit.ramp_done_at < 0.0 && !pieces.empty() && view.car != nullptr) {
        if (visit.ramp_piece == 0)
            bot.say("driving the ramp, " + std::to_string(pieces.size()) + " pieces with the base");
        const std::int32_t balance = world.store().get_int(game::keys::Currency, 0);
        const bool banked = balance > visit.currency_before_ramp;
        if (banked || bot.scene_time() > tune.ramp_drive_limit) {
            record.ramp_driven = banked;
            visit.ramp_done_at = bot.scene_time();
            bot.say(banked ? "ramp driven: its finish banked " +
                                 std::to_string(balance - visit.currency_before_ramp) + ", balance " +
                                 std::to_string(balance)
                           : "gave up on the ramp after " +
                                 std::to_string(static_cast<int>(tune.ramp_drive_limit)) + " s");
        } else {
            // Each piece in turn, from the base: the next one once the car is past the one before it.
            const Vec3 position = view.car->transform().position();
            visit.ramp_piece = std::clamp(visit.ramp_piece, 1, static_cast<int>(pieces.size()));
            const auto index = static_cast<std::size_t>(visit.ramp_piece - 1);
            const Transform& piece = pieces[index]->transform();
            if (glm::dot(position - piece.position(), piece.forward()) > 0.0f &&
                visit.ramp_piece < static_cast<int>(pieces.size()))
                ++visit.ramp_piece;
            DriveGoal goal;
            const Transform& next = pieces[static_cast<std::size_t>(visit.ramp_piece - 1)]->transform();
            goal.point = next.position() + next.forward() * 6.0f;
            goal.target = pieces.front();
            count_kills(bot, visit, view, false);
            pilot.drive(world, *view.car, goal, {});
            return;
        }
    }
    if (visit.ramp_done_at < 0.0) {
        Pilot::release(world);
        return;
    }
    fight(bot, visit, pilot, view, false);
    if (bot.scene_time() >= visit.ramp_done_at + tune.free_drive_length) {
        Pilot::release(world);
        record.free_drive_done = true;
        bot.finish("free drive: drove " + std::to_string(static_cast<int>(tune.free_drive_length)) +
                   " s among " + std::to_string(find_all_with_tag("EnemyCollider").size()) + " enemies");
    }
}

}  // namespace

void register_level_drivers() {
    struct Play {
        PlayVisit visit;
        std::unique_ptr<Pilot> pilot;
    };
    auto level = std::make_shared<Play>();
    scene_drivers()["GamePlay"] = [level](AutoplayContext& bot) {
        if (!level->pilot) level->pilot = std::make_unique<Pilot>(bot.tune().driving);
        drive_level(bot, level->visit, *level->pilot);
    };
    auto free_mode = std::make_shared<Play>();
    scene_drivers()["FreeModeScene"] = [free_mode](AutoplayContext& bot) {
        if (!free_mode->pilot) free_mode->pilot = std::make_unique<Pilot>(bot.tune().driving);
        drive_free_mode(bot, free_mode->visit, *free_mode->pilot);
    };
}

}  // namespace rw::app
