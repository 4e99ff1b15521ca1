/*
 * Runs the main menu: on_create() resets global state, reads the stored choices, spawns a hidden
 * display copy per catalog car and sets up the unlock buttons; from then on the button handlers do
 * the work. Browsing moves carIndex, and SpawnCar() brings the garage in line with it, so
 * createdCars and the catalog must keep the same order. Ownership lives in the store under a key
 * made from the display copy's name, and SpawnCar() carries it over to the catalog's unlocked
 * flag. Choices for the next scene are stored before that scene loads.
 */
#include "menu/pl_main_menu_handler.h"

#include <algorithm>
#include <string>

#include "game/custom_analytics.h"
#include "game/keys.h"
#include "game/sounds_manager.h"
#include "menu/menu_notice.h"
#include "menu/player_cars.h"
#include "platform/ads.h"
#include "platform/store.h"
#include "platform/system.h"
#include "platform/time.h"

namespace keys = game::keys;

namespace {

// The store key for owning a car: the display copy's object name followed by keys::Owned. Renaming
// a showcase template or its copy would cut the player off from purchases saved under the old
// name.
std::string owned_key(const rw::SceneObject& car) {
    return car.name() + std::string(keys::Owned);
}

/// The name a player knows a car by: its display copy's name without the template's suffix
/// ("SandviperShowcase(Clone)" is the Sandviper).
std::string car_name(const rw::SceneObject& car) {
    std::string name = car.name();
    // The order matters: "(Clone)" has to go before "Showcase" is at the end of the name. The size
    // test is strict, so a name that consists of the suffix alone is kept.
    for (const std::string_view suffix : {std::string_view("(Clone)"), std::string_view("Showcase")})
        if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    return name;
}

// Keeps the count between -1 and k_enemy_slots - 1, which is 9: a stored 15 becomes 9, and -4
// becomes -1.
std::int32_t clamp_enemy_count(std::int32_t count) {
    return std::clamp(count, std::int32_t{-1}, PL_MainMenuHandler::k_enemy_slots - 1);
}

// The first text label on the object or any of its descendants, or null.
rw::Text* label_of(rw::SceneObject& object) {
    return object.get_component_in_children<rw::Text>(true);
}

}  // namespace

PL_MainMenuHandler* PL_MainMenuHandler::Instance() {
    if (!_instance) _instance = rw::find_first<PL_MainMenuHandler>();
    return _instance.get();
}

void PL_MainMenuHandler::on_create() {
    // Init() also starts a main-menu track, so the music changes over whenever this controller is
    // created.
    if (SoundsManager* sounds = SoundsManager::Instance()) sounds->Init();
    // Undo whatever a level scene left paused.
    rw::time::set_scale(1.0f);
    rw::audio::set_listener_volume(1.0f);
    rw::audio::set_listener_paused(false);
    rw::time::set_target_frame_rate(60);

    rw::Store& store = rw::store();
    carIndex = store.get_int(keys::SelectedPlayerCarIndex, 0);
    // The counter shows the count in force (what free drive will spawn), within what it can spawn.
    Count = clamp_enemy_count(store.get_int(keys::Seleced_Vehicle_cars, 0));
    // Has to run before anything that uses createdCars, such as SpawnCar(). The carIndex read
    // above is not checked here; SpawnCar() and BuyCar() test it against both lists.
    CreateCars();

    // The offer stays up as long as at least one catalog car's unlocked flag is off; with no
    // catalog the button stays hidden.
    unlockCarsBtn->set_active(false);
    if (PlayerCars* catalog = PlayerCars::Instance())
        for (const Cars& car : catalog->cars)
            if (!car.unlocked) unlockCarsBtn->set_active(true);

    unlockLevelsBtn->set_active(true);
    // The stored value is the highest playable level index, so the offer goes once it reaches 9,
    // the value UnlockAllLevels() writes.
    if (store.get_int(keys::UnlockedLevels, 0) > 8) unlockLevelsBtn->set_active(false);

    // A one-time request: it is cleared before the panel opens, so that a later visit to the menu
    // starts in the usual way.
    if (store.get_int(keys::CalledByNext, 0) == 1) {
        store.set_int(keys::CalledByNext, 0);
        if (Menus.size() > 3) EnableMenu(Menus[3].get());
    }
}

void PL_MainMenuHandler::on_update() {
    // Both labels are rewritten on each update, so BuyCar() and the counter buttons need no
    // display code of their own.
    Count_Text->text = std::to_string(Count);
    currency->text = std::to_string(rw::store().get_int(keys::Currency, 0));
}

void PL_MainMenuHandler::CreateCars() {
    PlayerCars& catalog = rw::deref(PlayerCars::Instance());
    // Sized to the catalog up front, so that index i means the same car in both lists. The catalog
    // must be loaded, and each entry needs a showcase template.
    createdCars.assign(catalog.cars.size(), nullptr);
    for (std::size_t i = 0; i < catalog.cars.size(); ++i) {
        rw::SceneObject& copy = rw::spawn(*catalog.cars[i].playerCarShowcase);
        copy.set_active(false);
        createdCars[i] = copy;
    }
}

// Brings the garage in line with carIndex: settles ownership, swaps the buy and select buttons,
// and puts one copy on show. It creates nothing; the copies come from CreateCars(). An index
// outside either list leaves the screen as it was.
void PL_MainMenuHandler::SpawnCar() {
    PlayerCars* catalog = PlayerCars::Instance();
    if (catalog == nullptr || catalog->cars.empty()) return;
    const auto index = static_cast<std::size_t>(carIndex);
    if (carIndex < 0 || index >= catalog->cars.size() || index >= createdCars.size()) return;
    Cars& entry = catalog->cars[index];
    rw::SceneObject& shown = *createdCars[index];
    rw::Store& store = rw::store();
    const std::string key = owned_key(shown);

    // A free car, or one the catalog marks as unlocked, has its ownership stored here, so the key
    // alone decides below.
    if (entry.price <= 0 || entry.unlocked) store.set_int(key, 1);
    if (store.get_int(key, 0) == 1) {
        entry.unlocked = true;
        if (rw::Text* label = label_of(*buyCarButton)) label->text.clear();
        buyCarButton->set_active(false);
        selectCarButton->set_active(true);
    } else {
        selectCarButton->set_active(false);
        buyCarButton->set_active(true);
        if (rw::Text* label = label_of(*buyCarButton))
            label->text = "BUY FOR\n" + std::to_string(entry.price);
    }

    const rw::Vec3 position = carSpawnLocation->position();
    const rw::Quat rotation = carSpawnLocation->rotation();
    // Hiding every copy before one is shown keeps two cars from standing on the same spot.
    for (const auto& car : createdCars) {
        if (!car) continue;
        car->set_active(false);
        car->transform().set_position_and_rotation(position, rotation);
    }
    shown.set_active(true);
}

void PL_MainMenuHandler::PositiveCarIndex() {
    ++carIndex;
    // Wraps round: with five cars, the step after index 4 is 0.
    if (carIndex >= static_cast<std::int32_t>(createdCars.size())) carIndex = 0;
    SpawnCar();
}

void PL_MainMenuHandler::NegativeCarIndex() {
    --carIndex;
    // Stepping back from 0 goes to the last car, index 4 of five. With no copies this gives -1,
    // which SpawnCar() turns away.
    if (carIndex < 0) carIndex = static_cast<std::int32_t>(createdCars.size()) - 1;
    SpawnCar();
}

void PL_MainMenuHandler::BuyCar() {
    PlayerCars* catalog = PlayerCars::Instance();
    const auto index = static_cast<std::size_t>(carIndex);
    if (catalog == nullptr || carIndex < 0 || index >= catalog->cars.size() || index >= createdCars.size())
        return;
    const Cars& entry = catalog->cars[index];
    const std::string key = owned_key(*createdCars[index]);
    rw::Store& store = rw::store();
    const std::int32_t balance = store.get_int(keys::Currency, 0);
    // An exact balance is enough: 25000 coins buy a car priced 25000 and leave 0.
    if (balance < entry.price) {
        MenuNotice::post("Not enough coins");
        rw::audio::play_sound("ui_locked");
        return;
    }
    // The money and the car go together: a save killed in between must not hold one without the other.
    store.atomic_group([&] {
        store.set_int(keys::Currency, balance - entry.price);
        store.set_int(key, 1);
    });
    rw::audio::play_sound("ui_buy");
    // Reads the new key back, which sets the entry's unlocked flag and swaps the buy button for
    // the select button.
    SpawnCar();
    MenuNotice::post(car_name(*createdCars[index]) + " bought");
}

void PL_MainMenuHandler::hide_cars() {
    for (const auto& car : createdCars)
        if (car) car->set_active(false);
}

void PL_MainMenuHandler::SelectCar() {
    // MenuBackdrop reads this index too, and can show its own copy of the car once the garage's
    // copies are hidden.
    rw::store().set_int(keys::SelectedPlayerCarIndex, carIndex);
    hide_cars();
}

void PL_MainMenuHandler::SelectCarAndGo() {
    SelectCar();
    EnableMenu(loadingScreen.get());
    // The level load is put off through invoke(), so the loading screen is up in the meantime; the
    // free-drive handler asks for its scene at once.
    invoke(&PL_MainMenuHandler::loading, 10.0f);
}

void PL_MainMenuHandler::SelectCarAndGo_FreeMode() {
    SelectCar();
    EnableMenu(loadingScreen.get());
    rw::scenes::load("FreeModeScene");
}

void PL_MainMenuHandler::loading() {
    rw::scenes::load("GamePlay");
}

void PL_MainMenuHandler::BackButtonToLevelSelection() {
    // Only the copies are hidden: carIndex stays on the car last browsed, and the stored choice
    // does not change.
    hide_cars();
}

void PL_MainMenuHandler::EnableMenu(rw::SceneObject* activeMenu) {
    rw::SceneObject& menu = rw::deref(activeMenu);
    // The button that opened a panel closes it again.
    if (menu.active_self()) {
        menu.set_active(false);
        return;
    }
    // The requested panel may itself be in Menus, so it has to be switched on after this loop, not
    // before.
    for (const auto& panel : Menus)
        if (panel) panel->set_active(false);
    if (loadingScreen) loadingScreen->set_active(false);
    menu.set_active(true);
}

void PL_MainMenuHandler::EnemyPositiveCarIndex() {
    // Clamped after the step, so a press at 9 stays at 9. The store is written either way and
    // keeps in step with the label.
    Count = clamp_enemy_count(Count + 1);
    rw::store().set_int(keys::Seleced_Vehicle_cars, Count);
    rw::log("Slected Enemy Vehicle Count increment" + std::to_string(Count));
}

void PL_MainMenuHandler::EnemyNegativeCarIndex() {
    // A press at -1, which means no enemies, stays at -1.
    Count = clamp_enemy_count(Count - 1);
    rw::store().set_int(keys::Seleced_Vehicle_cars, Count);
    rw::log("Slected Enemy Vehicle Count decrement" + std::to_string(Count));
}

void PL_MainMenuHandler::SelectLevel(std::int32_t LevelIndex) {
    rw::log("Level :" + std::to_string(LevelIndex));
    rw::store().set_int(keys::SelectedLevelIndex, LevelIndex);
    CustomAnalytics::logLevelStarted("LevelSelection",
                                     std::to_string(rw::store().get_int(keys::SelectedLevelIndex, 0)));
    // Puts the car at carIndex on show for the garage; BackButtonToLevelSelection() hides it
    // again.
    SpawnCar();
}

void PL_MainMenuHandler::SelectTrack(std::int32_t TrackIndex) {
    rw::store().set_int(keys::SelectedTrackIndex, TrackIndex);
}

void PL_MainMenuHandler::SelectMode(std::int32_t _modeIndex) {
    rw::store().set_int(keys::SelectedModeIndex, _modeIndex);
}

void PL_MainMenuHandler::CustomButtonOff() {
    WheelButton->set_active(false);
    steeringButton->set_active(false);
    ColorButton->set_active(false);
    ConfigrationButton->set_active(false);
    CustomizeButton->set_active(true);
}

void PL_MainMenuHandler::UnlockAllLevels() {
    // With 9 stored, levels 0 through 9 are playable, and on_create() hides the unlock button from
    // the next visit on.
    rw::store().set_int(keys::UnlockedLevels, 9);
    MenuNotice::post("All levels unlocked");
}

void PL_MainMenuHandler::UnLockAllCars() {
    // One tap: the save holds every car unlocked or none.
    rw::store().atomic_group([this] {
        // Goes through the copies because their names form the keys. A car's unlocked flag follows
        // when SpawnCar() next shows it.
        for (const auto& car : createdCars)
            if (car) rw::store().set_int(owned_key(*car), 1);
    });
    MenuNotice::post("All cars unlocked");
}

void PL_MainMenuHandler::ButtonClip() {
    // Instance() can return null, in which case the press is simply silent.
    if (SoundsManager* sounds = SoundsManager::Instance()) sounds->PlayButtonSound();
}

void PL_MainMenuHandler::ButtonClip(rw::AudioClip* clip) {
    if (SoundsManager* sounds = SoundsManager::Instance()) sounds->PlaySound(clip);
}

void PL_MainMenuHandler::ExitButton() {
    // Records only that the exit dialog was asked for; ButtonNO() and QuitGame() handle the
    // answer.
    CustomAnalytics::logLevelStarted("OnExit", "MainMenu");
}

void PL_MainMenuHandler::ButtonNO() {
    if (rw::ZarvelAds* ads = rw::ZarvelAds::Instance()) {
        ads->SceneIndex = 2;
        ads->ShowSmartBanner();
    }
    CustomAnalytics::logLevelStarted("OnExit", "No");
}

void PL_MainMenuHandler::QuitGame() {
    // Logged first, since code after quit() cannot be counted on to run.
    CustomAnalytics::logLevelStarted("OnExit", "Yes");
    rw::application::quit();
}

// This handler and the four after it only report a press to analytics; they change nothing in the
// menu or the store.
void PL_MainMenuHandler::playstat() {
    CustomAnalytics::logLevelStarted("OnPlay", "MainMenu");
}
void PL_MainMenuHandler::Backstat() {
    CustomAnalytics::logLevelStarted("levelBackBtn", "levelSelection");
}
void PL_MainMenuHandler::Backstat1() {
    CustomAnalytics::logLevelStarted("BackBtn", "PlayerSelection");
}
void PL_MainMenuHandler::moreapps() {
    CustomAnalytics::logLevelStarted("MainMenu", "More");
}
void PL_MainMenuHandler::rateus() {
    CustomAnalytics::logLevelStarted("MainMenu", "RateUS");
}

void PL_MainMenuHandler::reflect(rw::Reflect<PL_MainMenuHandler>& r) {
    using H = PL_MainMenuHandler;
    r.field("WheelButton", &H::WheelButton)
        .field("steeringButton", &H::steeringButton)
        .field("ColorButton", &H::ColorButton);
    r.field("ConfigrationButton", &H::ConfigrationButton).field("CustomizeButton", &H::CustomizeButton);
    r.field("Count", &H::Count).field("Count_Text", &H::Count_Text);
    r.static_field("_instance", &H::_instance);
    r.static_property("Instance", &H::Instance);
    r.field("carSpawnLocation", &H::carSpawnLocation)
        .field("createdCars", &H::createdCars)
        .field("carIndex", &H::carIndex);
    r.field("Menus", &H::Menus).field("loadingScreen", &H::loadingScreen).field("currency", &H::currency);
    r.field("buyCarButton", &H::buyCarButton).field("selectCarButton", &H::selectCarButton);
    r.field("unlockCarsBtn", &H::unlockCarsBtn).field("unlockLevelsBtn", &H::unlockLevelsBtn);

    r.op("CreateCars", &H::CreateCars).op("SpawnCar", &H::SpawnCar);
    r.op("PositiveCarIndex", &H::PositiveCarIndex).op("NegativeCarIndex", &H::NegativeCarIndex);
    r.op("BuyCar", &H::BuyCar).op("SelectCar", &H::SelectCar);
    r.op("SelectCarAndGo", &H::SelectCarAndGo).op("SelectCarAndGo_FreeMode", &H::SelectCarAndGo_FreeMode);
    r.op("loading", &H::loading).op("BackButtonToLevelSelection", &H::BackButtonToLevelSelection);
    r.op("EnableMenu", &H::EnableMenu);
    r.op("EnemyPositiveCarIndex", &H::EnemyPositiveCarIndex)
        .op("EnemyNegativeCarIndex", &H::EnemyNegativeCarIndex);
    r.op("SelectLevel", &H::SelectLevel).op("SelectTrack", &H::SelectTrack).op("SelectMode", &H::SelectMode);
    r.op("CustomButtonOff", &H::CustomButtonOff)
        .op("UnlockAllLevels", &H::UnlockAllLevels)
        .op("UnLockAllCars", &H::UnLockAllCars);
    // Two overloads share this name, so each cast picks one; a bare &H::ButtonClip would be
    // ambiguous.
    r.op("ButtonClip", static_cast<void (H::*)()>(&H::ButtonClip));
    r.op("ButtonClip", static_cast<void (H::*)(rw::AudioClip*)>(&H::ButtonClip));
    r.op("ExitButton", &H::ExitButton).op("ButtonNO", &H::ButtonNO).op("QuitGame", &H::QuitGame);
    r.op("playstat", &H::playstat).op("Backstat", &H::Backstat).op("Backstat1", &H::Backstat1);
    r.op("moreapps", &H::moreapps).op("rateus", &H::rateus);
}
