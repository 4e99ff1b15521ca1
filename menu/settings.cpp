/*
 * Keeps the panel's controls, the stored settings and the sound manager in step. The stored
 * recommended flag decides how the panel opens: while it is 1, on_create runs the preset and full
 * volumes replace the stored ones. Each slider handler clears that flag, so a player's own volume
 * survives the next opening. The quality buttons take a separate path: they move the mark, set the
 * level and, in the main menu, switch panels around the change.
 */
#include "menu/settings.h"

#include <string>

#include "game/keys.h"
#include "game/sounds_manager.h"
#include "menu/pl_main_menu_handler.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/system.h"

namespace keys = game::keys;

void Settings::on_create() {
    rw::Store& store = rw::store();
    SoundsSlider->set_value(store.get_float(keys::SoundsVolume, 1.0f));
    MusicSlider->set_value(store.get_float(keys::MusicVolume, 1.0f));
    // A missing flag reads as 1, so a first run starts with the recommended values. The toggle
    // must be set before the call below, which reads its state to choose between applying and
    // clearing.
    const bool recommended = store.get_int(keys::RecomendedTiltSenstivity, 1) == 1;
    SteerSenstivityToggle->set_is_on(recommended);
    if (recommended) RecomendedSenstivty(SteerSenstivityToggle.get());
    if (SoundsManager* sounds = SoundsManager::Instance()) {
        sounds->SoundsVolume(SoundsSlider->value());
        sounds->MusicVolume(MusicSlider->value());
    }
}

// The flag has to be cleared in the store as well as on the toggle, since on_create rebuilds the
// toggle from the store.
void Settings::recommended_off() {
    SteerSenstivityToggle->set_is_on(false);
    rw::store().set_int(keys::RecomendedTiltSenstivity, 0);
}

void Settings::RecomendedSenstivty(rw::Toggle* tgl) {
    rw::Toggle& toggle = rw::deref(tgl);
    rw::Store& store = rw::store();
    if (!toggle.is_on()) {
        store.set_int(keys::RecomendedTiltSenstivity, 0);
        toggle.set_is_on(false);
        return;
    }
    // The flag and the three values it implies are written as one group. The sliders are then read
    // back from the store, so a stored volume of 0.3 becomes 1.0 in both places.
    store.atomic_group([&store] {
        store.set_int(keys::RecomendedTiltSenstivity, 1);
        store.set_float(keys::SteerSenstivity, 1.0f);
        store.set_float(keys::MusicVolume, 1.0f);
        store.set_float(keys::SoundsVolume, 1.0f);
    });
    SoundsSlider->set_value(store.get_float(keys::SoundsVolume, 1.0f));
    MusicSlider->set_value(store.get_float(keys::MusicVolume, 1.0f));
    // Code moves the sliders without running their handlers: the playing volumes follow here, so what
    // is heard matches the sliders and the store.
    if (SoundsManager* sounds = SoundsManager::Instance()) {
        sounds->SoundsVolume(SoundsSlider->value());
        sounds->MusicVolume(MusicSlider->value());
    }
    toggle.set_is_on(true);
}

// Dragging to 0.3 stores flag 0 and volume 0.3; with the flag left at 1, the next on_create would
// put the volume back to 1.0.
void Settings::OnSoundValueChange(rw::Slider* slider) {
    recommended_off();
    const float volume = rw::deref(slider).value();
    if (SoundsManager* sounds = SoundsManager::Instance()) sounds->SoundsVolume(volume);
    rw::store().set_float(keys::SoundsVolume, volume);
}

void Settings::OnMusicValueChange(rw::Slider* slider) {
    recommended_off();
    const float volume = rw::deref(slider).value();
    if (SoundsManager* sounds = SoundsManager::Instance()) sounds->MusicVolume(volume);
    rw::store().set_float(keys::MusicVolume, volume);
}

void Settings::OnSteerSenstivtyValueChange(rw::Slider* slider) {
    (void)slider;
    recommended_off();
}

// Compares by pointer, so a null argument turns every mark off; unassigned images are skipped.
void Settings::mark(rw::Image* chosen) {
    for (rw::Image* image : {low.get(), medium.get(), high.get()})
        if (image != nullptr) image->set_enabled(image == chosen);
}

void Settings::cover_quality_change() {
    if (!IsMainMenu) return;
    PL_MainMenuHandler& menu = rw::deref(PL_MainMenuHandler::Instance());
    // Entry 5 needs at least six menus. With exactly five this step is skipped, yet the delayed
    // DisableLoading still enables entry 4.
    if (menu.Menus.size() > 5) menu.EnableMenu(menu.Menus[5].get());
    invoke(&Settings::DisableLoading, 1.0f);
}

void Settings::GraphicsLow() {
    rw::log("low");
    mark(low.get());
    rw::log("current settings: " + std::to_string(rw::quality::level()));
    cover_quality_change();
    rw::quality::set_level(k_low_quality, true);
}

void Settings::GraphicsMedium() {
    rw::log("Medium");
    mark(medium.get());
    rw::log("current settings: " + std::to_string(rw::quality::level()));
    cover_quality_change();
    rw::quality::set_level(k_medium_quality, true);
}

void Settings::GraphicsHigh() {
    rw::log("High");
    mark(high.get());
    rw::quality::set_level(k_high_quality, true);
    rw::log("current settings: " + std::to_string(rw::quality::level()));
    cover_quality_change();
}

void Settings::DisableLoading() {
    PL_MainMenuHandler& menu = rw::deref(PL_MainMenuHandler::Instance());
    if (menu.Menus.size() > 4) menu.EnableMenu(menu.Menus[4].get());
}

void Settings::reflect(rw::Reflect<Settings>& r) {
    r.field("IsMainMenu", &Settings::IsMainMenu)
        .field("SoundsSlider", &Settings::SoundsSlider)
        .field("MusicSlider", &Settings::MusicSlider);
    r.field("SteerSenstivityToggle", &Settings::SteerSenstivityToggle);
    r.field("low", &Settings::low).field("medium", &Settings::medium).field("high", &Settings::high);
    r.op("OnSoundValueChange", &Settings::OnSoundValueChange)
        .op("OnMusicValueChange", &Settings::OnMusicValueChange);
    r.op("OnSteerSenstivtyValueChange", &Settings::OnSteerSenstivtyValueChange);
    r.op("RecomendedSenstivty", &Settings::RecomendedSenstivty);
    r.op("GraphicsLow", &Settings::GraphicsLow)
        .op("GraphicsMedium", &Settings::GraphicsMedium)
        .op("GraphicsHigh", &Settings::GraphicsHigh);
    r.op("DisableLoading", &Settings::DisableLoading);
}
