#pragma once
// The game's one owner of menu and interface audio: an effects source and a music source, kept across
// scene loads.

#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

class SoundsManager : public rw::Component {
public:
    static inline rw::Ref<SoundsManager> _instance;
    rw::Ref<rw::AudioSource> SourceAudio_sounds;
    rw::Ref<rw::AudioSource> SourceAudio_music;
    rw::Ref<rw::AudioClip> ButtonClip;
    rw::Ref<rw::AudioClip> NITRO;
    std::vector<rw::Ref<rw::AudioClip>> InGameBGs;
    std::vector<rw::Ref<rw::AudioClip>> MainMenuBGs;

    /// The manager: the cached one, else one found in the loaded scenes, else a copy of the resource
    /// template "SoundsManager".
    static SoundsManager* Instance();

    void Init();
    void ToMainMenu();
    void ToGamePlay();
    void PlaySound(rw::AudioClip* clip);
    void PlayButtonSound();
    void PlayNitroSound();
    void StopNitroSound();
    void SoundsVolume(float vol);
    void MusicVolume(float vol);
    void PlayDefaultSound();

    void on_start() override;
    static void reflect(rw::Reflect<SoundsManager>& r);
};
