/*
 * Plays menu and level audio through two sources, one for effects and one for music. Instance()
 * finds or spawns the manager, and Init() applies both stored volumes before it starts a main-menu
 * track. Effects share a single source, so a new sound replaces the clip of the one before, and
 * StopNitroSound() goes by that clip. The volume setters apply a level but do not store it.
 */
#include "game/sounds_manager.h"

#include "game/keys.h"
#include "platform/store.h"
#include "platform/system.h"

SoundsManager* SoundsManager::Instance() {
    if (_instance) return _instance.get();
    if (auto* found = rw::find_first<SoundsManager>()) {
        _instance = found;
        return found;
    }
    // The result is null when the load fails or the copy has no SoundsManager, so callers have to
    // test it.
    if (auto* original = rw::resources::load<rw::Template>("SoundsManager")) {
        rw::SceneObject& copy = rw::spawn(*original);
        _instance = copy.get_component<SoundsManager>();
        if (!_instance) rw::destroy(copy);  // not a sound manager's template: no stray copy per request
    }
    return _instance.get();
}

void SoundsManager::on_start() {
    rw::keep_across_loads(object());
}

namespace {

// Puts a random track of `tracks` on `source` and starts it; an empty list leaves the source alone.
void play_random(const rw::Ref<rw::AudioSource>& source, const std::vector<rw::Ref<rw::AudioClip>>& tracks) {
    if (tracks.empty()) return;
    // The size itself is passed as the upper bound, so this relies on range() leaving it out: with
    // three tracks the index may be 0, 1 or 2.
    source->clip = tracks[static_cast<std::size_t>(rw::random::range(0, static_cast<int>(tracks.size())))];
    source->play();
}

}  // namespace

void SoundsManager::Init() {
    SoundsManager& manager = rw::deref(Instance());
    // Without a stored value each volume falls back to 1.0. Both are set before ToMainMenu() so
    // that the first track starts at the player's level.
    manager.SoundsVolume(rw::store().get_float(game::keys::SoundsVolume, 1.0f));
    manager.MusicVolume(rw::store().get_float(game::keys::MusicVolume, 1.0f));
    ToMainMenu();
}

void SoundsManager::ToMainMenu() {
    play_random(SourceAudio_music, MainMenuBGs);
}

void SoundsManager::ToGamePlay() {
    play_random(SourceAudio_music, InGameBGs);
}

void SoundsManager::PlaySound(rw::AudioClip* clip) {
    rw::AudioSource& source = *SourceAudio_sounds;
    source.clip = clip;
    source.play();
}

void SoundsManager::PlayButtonSound() {
    PlaySound(ButtonClip.get());
}

void SoundsManager::PlayNitroSound() {
    PlaySound(NITRO.get());
}

void SoundsManager::StopNitroSound() {
    rw::AudioSource& source = *SourceAudio_sounds;
    // The source is shared, so it is stopped only while its clip is still NITRO; a button sound
    // played since then is left to finish.
    if (source.clip == NITRO) source.stop();
}

void SoundsManager::SoundsVolume(float vol) {
    SourceAudio_sounds->volume = vol;
    // The world's and the interface's named sounds follow the same slider, at once.
    rw::audio::set_bus_volume(rw::audio::Bus::Effects, vol);
    rw::audio::set_bus_volume(rw::audio::Bus::Ui, vol);
}

void SoundsManager::MusicVolume(float vol) {
    SourceAudio_music->volume = vol;
}

void SoundsManager::PlayDefaultSound() {}

void SoundsManager::reflect(rw::Reflect<SoundsManager>& r) {
    r.static_field("_instance", &SoundsManager::_instance);
    r.static_property("Instance", &SoundsManager::Instance);
    r.field("SourceAudio_sounds", &SoundsManager::SourceAudio_sounds)
        .field("SourceAudio_music", &SoundsManager::SourceAudio_music);
    r.field("ButtonClip", &SoundsManager::ButtonClip).field("NITRO", &SoundsManager::NITRO);
    r.field("InGameBGs", &SoundsManager::InGameBGs).field("MainMenuBGs", &SoundsManager::MainMenuBGs);
    r.op("Init", &SoundsManager::Init)
        .op("ToMainMenu", &SoundsManager::ToMainMenu)
        .op("ToGamePlay", &SoundsManager::ToGamePlay);
    r.op("PlaySound", &SoundsManager::PlaySound).op("PlayButtonSound", &SoundsManager::PlayButtonSound);
    r.op("PlayNitroSound", &SoundsManager::PlayNitroSound)
        .op("StopNitroSound", &SoundsManager::StopNitroSound);
    r.op("SoundsVolume", &SoundsManager::SoundsVolume).op("MusicVolume", &SoundsManager::MusicVolume);
    r.op("PlayDefaultSound", &SoundsManager::PlayDefaultSound);
}
