/*
 * Runs one play-through of a level, from the stored choices to the end panels. on_create reads the
 * selected level and car from the store and spawns the car, so that on_start can hand it the HUD
 * bars and then spawn the enemies. Destruction reports enter through Enemy_Count, which pays for
 * each and calls OnSuccess once Count is used up. Pausing and the end states set the time scale to
 * 0; resume, restart and next level set it back to 1. The stored level index links one scene load
 * to the next: NextLevel raises it and on_create reads it again.
 */
#include "play/game_manager.h"

#include <algorithm>
#include <array>

#include "combat/bomb_detection1.h"
#include "combat/double_power_hit.h"
#include "combat/rocket_fire.h"
#include "combat/target_locator.h"
#include "game/custom_analytics.h"
#include "game/keys.h"
#include "game/sounds_manager.h"
#include "platform/ads.h"
#include "platform/store.h"
#include "platform/system.h"
#include "play/image_handler.h"
#include "play/support.h"
#include "play/typing.h"

namespace {

/// The enemy slots each level spawns, first to last inclusive, by level index.
struct SlotRange {
    int first;
    int last;
};
// Level index 6 has {3, 6}, so it spawns the four enemies of slots 3, 4, 5 and 6. The ranges do
// not set how many reports win the level: that comes from Total_Enemy, so the two have to agree
// for a level to end with its last enemy.
constexpr std::array<SlotRange, 10> k_level_slots{{
    {0, 0},
    {0, 1},
    {0, 2},
    {0, 3},
    {0, 4},
    {0, 3},
    {3, 6},
    {3, 7},
    {4, 8},
    {6, 9},
}};
/// The level whose every spawn schedules its own Controls call.
constexpr int k_level_with_call_per_spawn = 8;

constexpr std::int32_t k_enemy_reward = 150;
constexpr std::int32_t k_level_reward = 150;
constexpr float k_controls_delay = 5.0f;
/// The placement of the banner shown on resume.
constexpr std::int32_t k_resume_banner_placement = 7;

// Guards the lookup in k_level_slots and takes its limit from the table: 0 to 9 pass, while 10,
// the value stored after the last level, does not.
bool is_level(int index) {
    return index >= 0 && index < static_cast<int>(k_level_slots.size());
}

/// The stored level index as analytics text, read at the moment of the call.
std::string level_no() {
    return std::to_string(rw::store().get_int(game::keys::SelectedLevelIndex, 0));
}

// Reads, adds and writes back, so the balance in the store is the only one; add_stored stops it at
// the 32-bit limit.
void add_currency(std::int32_t amount) {
    rw::store().set_int(game::keys::Currency,
                        play::add_stored(rw::store().get_int(game::keys::Currency, 0), amount));
}

void set_show_hud(bool shown) {
    if (TargetLocator::instance) TargetLocator::instance->ShowHUD = shown;
}

}  // namespace

void GameManager::on_create() {
    instance = this;
    // The static `instance` of this class hides the one of the base, so both are set: code that
    // knows only LevelHost finds the controller through this one.
    game::LevelHost::instance = this;
    Level_Index = rw::store().get_int(game::keys::SelectedLevelIndex, 0);
    // An index past the level lists (10 after the last level's next-level button, or an edited save) plays
    // the first level's entries; the log says so.
    const std::size_t levels = std::min({Player_Spawn.size(), Total_Enemy.size(), Messages.size()});
    // The shortest list decides whether the warning appears, but each lookup falls back
    // separately. With ten start points and eight messages, index 8 is logged and gets the first
    // message, yet still starts at its own point.
    if (Level_Index < 0 || static_cast<std::size_t>(Level_Index) >= levels)
        rw::log_warning("GameManager: the stored level index " + std::to_string(Level_Index) +
                        " has no entry in the level lists (" + std::to_string(levels) +
                        " entries); the first level's entries are used");
    Selected_Vehicles = rw::store().get_int(game::keys::SelectedPlayerCarIndex, 0);
    play::set_active(Boat_controls, false);

    // A car index the catalog does not have drives the first car.
    const auto* car = play::entry_or_first(Player_Vehicles, Selected_Vehicles);
    const auto* start = play::entry_or_first(Player_Spawn, Level_Index);
    // Both the list entry and the reference in it can be empty; then no car is spawned and
    // Player_Vehicle is left as it was, which setMyValues allows for.
    if (car != nullptr && *car && start != nullptr && *start) {
        const rw::Transform& pose = (*start)->transform();
        Player_Vehicle = &rw::spawn(**car, pose.position(), pose.rotation());
    }

    const auto* total =
        play::entry_or_first(Total_Enemy, rw::store().get_int(game::keys::SelectedLevelIndex, 0));
    // Without any list entry the total is 0, and the first report then already counts as the last.
    Total = total != nullptr ? *total : 0;
    Count = Total;
}

void GameManager::on_start() {
    pause = false;
    fail = false;
    success = false;
    // Needs the car from on_create, since GameStart begins by giving it the HUD bars. The driving
    // controls stay hidden until the Controls call it schedules.
    GameStart();
    play::set_active(Mini_Map, true);
    play::set_active(Boat_controls, false);
    const std::string* message = play::entry_or_first(Messages, Level_Index);
    Typing* typewriter = Tutorial_Text ? Tutorial_Text->get_component<Typing>() : nullptr;
    if (message != nullptr && typewriter != nullptr) typewriter->Typer(*message, 1.0f);
}

void GameManager::on_update() {
    auto blank_then = [](std::int32_t value) { return " " + std::to_string(value); };
    // The label helper builds the text again only when the number differs from the last one shown.
    // Reading the currency from the store each frame lets a payment made anywhere appear without a
    // notification.
    m_enemiesLabel.show(Total_Enemies_Text, Count, blank_then);
    m_currencyLabel.show(Currency_Text, rw::store().get_int(game::keys::Currency, 0), blank_then);
}

void GameManager::GameStart() {
    setMyValues();
    // An index outside the table spawns no enemies and schedules no Controls call; the HUD bars
    // have been handed over by then.
    if (!is_level(Level_Index)) return;
    const SlotRange slots = k_level_slots[static_cast<std::size_t>(Level_Index)];
    for (int slot = slots.first; slot <= slots.last; ++slot) {
        spawn_enemy(slot);
        // Level index 8 covers slots 4 to 8, so five calls are scheduled. They all just activate
        // the same object, so the repeats change nothing once it is active.
        if (Level_Index == k_level_with_call_per_spawn) invoke(&GameManager::Controls, k_controls_delay);
    }
    if (Level_Index != k_level_with_call_per_spawn) invoke(&GameManager::Controls, k_controls_delay);
}

void GameManager::spawn_enemy(int slot) {
    const auto index = static_cast<std::size_t>(slot);
    // A negative slot turns into a huge unsigned index and is rejected here too. Skipping affects
    // one slot only: with eight entries in both lists, level index 9 still spawns slots 6 and 7
    // and passes over 8 and 9. Count is not lowered for a skipped slot.
    if (index >= Enemy_Vehicles.size() || index >= Enemy_Spawn.size()) return;
    if (!Enemy_Vehicles[index] || !Enemy_Spawn[index]) return;
    const rw::Transform& pose = Enemy_Spawn[index]->transform();
    rw::spawn(*Enemy_Vehicles[index], pose.position(), pose.rotation()).set_active(true);
}

void GameManager::setMyValues() {
    DoublePowerHit* powers = Player_Vehicle ? Player_Vehicle->get_component<DoublePowerHit>() : nullptr;
    ImageHandler* hud = ImageHandler::instance();
    // The bars are handed over together or not at all; a car without the component or a scene
    // without the HUD leaves everything untouched.
    if (powers == nullptr || hud == nullptr) return;
    // The names do not pair up: `power` is the fill image and `powerBar` its container, while
    // `shield` is the container and `shieldBar` the fill image.
    powers->power = hud->power;
    powers->powerBar = hud->powerBar;
    powers->shield = hud->shield;
    powers->shieldBar = hud->shieldBar;
}

void GameManager::Controls() {
    play::set_active(Boat_controls, true);
}

void GameManager::Enemy_Count() {
    // The report that wins pays for the enemy and for the level and unlocks the next one: a save killed
    // on the way holds all of that or none of it.
    rw::store().atomic_group([this] {
        --Count;
        add_currency(k_enemy_reward);
        // Returning leaves only the lambda, so the enemy's reward is still stored. With a total of
        // 2 and a balance of 1000, the first report gives 1150 and the second 1450: 150 for the
        // enemy and 150 for the level.
        if (Count > 0) return;
        if (!is_level(Level_Index)) return;
        // Runs inside the group so that the level reward it adds is saved together with the unlock
        // below.
        OnSuccess();
        // Every win raises the counter by one, whatever level was won; an absent key counts as this level.
        rw::store().set_int(
            game::keys::UnlockedLevels,
            play::add_stored(rw::store().get_int(game::keys::UnlockedLevels, Level_Index), 1));
    });
}

void GameManager::hide_driving_hud() {
    play::set_active(Mini_Map, false);
    play::set_active(Boat_controls, false);
}

// Also callable by name from scene wiring. Called that way it pays the level reward and shows the
// panel, but does not raise the unlock counter, which is left to Enemy_Count.
void GameManager::OnSuccess() {
    success = true;
    play::set_active(CompletePannel, true);
    add_currency(k_level_reward);
    rw::time::set_scale(0.0f);
    hide_driving_hud();
    CustomAnalytics::logLevelCompleted("Success", level_no());
}

void GameManager::OnFail() {
    fail = true;
    set_show_hud(false);
    rw::time::set_scale(0.0f);
    play::set_active(FailPannel, true);
    hide_driving_hud();
    CustomAnalytics::logLevelFailed("Fail", level_no());
}

void GameManager::OnTimesUp() {
    rw::time::set_scale(0.0f);
    play::set_active(FailPannel, true);
    hide_driving_hud();
    CustomAnalytics::logLevelFailed("TimesUp", level_no());
}

void GameManager::PauseGame() {
    pause = true;
    set_show_hud(false);
    rw::time::set_scale(0.0f);
    play::set_active(PausePannel, true);
    hide_driving_hud();
    CustomAnalytics::logLevelStarted("PauseGame", level_no());
}

void GameManager::ResumeGame() {
    pause = false;
    rw::time::set_scale(1.0f);
    set_show_hud(true);
    play::set_active(PausePannel, false);
    play::set_active(Mini_Map, true);
    play::set_active(Boat_controls, true);
    CustomAnalytics::logLevelStarted("ResumeGame", level_no());
    if (rw::ZarvelAds* ads = rw::ZarvelAds::Instance()) {
        ads->SceneIndex = k_resume_banner_placement;
        ads->ShowSmartBanner();
    }
}

void GameManager::RestrtGame() {
    pause = false;
    fail = false;
    success = false;
    set_show_hud(true);
    // The pause and end states leave the scale at 0, so it is restored before the scene loads
    // again. The stored level index is not changed, so the reload plays the same level.
    rw::time::set_scale(1.0f);
    play::set_active(Mini_Map, true);
    play::set_active(Boat_controls, true);
    rw::scenes::load_async(rw::scenes::active_build_index());
    CustomAnalytics::logLevelStarted("RestrtGame", level_no());
}

void GameManager::NextLevel() {
    const std::int32_t stored = rw::store().get_int(game::keys::SelectedLevelIndex, 0);
    // The guard stops the index at 10: 9 becomes 10, and a further call leaves it there instead of
    // counting on.
    if (is_level(stored)) rw::store().set_int(game::keys::SelectedLevelIndex, stored + 1);
    rw::time::set_scale(1.0f);
    rw::scenes::load("GamePlay");
    // level_no reads the store after the write above, so the event carries the index of the level
    // being entered, not the one just left.
    CustomAnalytics::logLevelStarted("NextLevel", level_no());
}

void GameManager::MainMenuPannel() {
    rw::scenes::load("MainMenu_PL");
    CustomAnalytics::logLevelStarted("MainMenu", level_no());
}

void GameManager::Fire1() {
    if (RocketFire::instance) RocketFire::instance->FireButton();
    // The bomb button is disabled whether or not a RocketFire instance was there to fire.
    if (!BombDetection1::inst || !BombDetection1::inst->firebutton) return;
    if (auto* button = BombDetection1::inst->firebutton->get_component<rw::Button>())
        button->interactable = false;
}

void GameManager::ButtonClip() {
    if (SoundsManager* sounds = SoundsManager::Instance()) sounds->PlayButtonSound();
}

void GameManager::reflect(rw::Reflect<GameManager>& r) {
    r.base<game::LevelHost>();
    r.field("Enemy_Spawn", &GameManager::Enemy_Spawn).field("Player_Spawn", &GameManager::Player_Spawn);
    r.field("Player_Vehicles", &GameManager::Player_Vehicles)
        .field("Player_Vehicle", &GameManager::Player_Vehicle);
    r.field("Enemy_Vehicles", &GameManager::Enemy_Vehicles);
    r.field("PausePannel", &GameManager::PausePannel).field("CompletePannel", &GameManager::CompletePannel);
    r.field("FailPannel", &GameManager::FailPannel).field("Currency_Text", &GameManager::Currency_Text);
    // A level ends after at least one destruction report.
    r.field("Total_Enemy", &GameManager::Total_Enemy)
        .min(1)
        .field("Total_Enemies_Text", &GameManager::Total_Enemies_Text);
    // These two, like Level_Index and Selected_Vehicles below, are exposed, but on_create
    // overwrites whatever value was authored for them.
    r.field("Count", &GameManager::Count).field("Total", &GameManager::Total);
    r.field("Mini_Map", &GameManager::Mini_Map).field("Boat_controls", &GameManager::Boat_controls);
    r.field("Messages", &GameManager::Messages).field("Tutorial_Text", &GameManager::Tutorial_Text);
    r.field("Level_Index", &GameManager::Level_Index)
        .field("Selected_Vehicles", &GameManager::Selected_Vehicles);
    r.op("GameStart", &GameManager::GameStart).op("setMyValues", &GameManager::setMyValues);
    r.op("Controls", &GameManager::Controls).op("OnSuccess", &GameManager::OnSuccess);
    r.op("OnTimesUp", &GameManager::OnTimesUp).op("PauseGame", &GameManager::PauseGame);
    r.op("ResumeGame", &GameManager::ResumeGame).op("RestrtGame", &GameManager::RestrtGame);
    r.op("NextLevel", &GameManager::NextLevel).op("MainMenuPannel", &GameManager::MainMenuPannel);
    r.op("Fire1", &GameManager::Fire1).op("ButtonClip", &GameManager::ButtonClip);
    r.static_field("instance", &GameManager::instance);
}
