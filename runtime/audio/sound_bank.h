#pragma once
// The game's sounds by name: the resource "Sounds" (content kind "sounds") says which clip each event
// plays, on which bus, how loud, how far it carries and how much it ducks the music.

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

namespace rw::runtime {

/// One named sound of the bank.
struct Sound {
    std::string name;
    Ref<AudioClip> clip;
    /// "effects" (in the world: positioned from the main camera) or "ui" (never positioned).
    std::string bus = "effects";
    /// Level at full strength, 0..1.
    float volume = 1.0f;
    /// Level at the weakest strength, as a share of `volume` (0..1): a strength between plays between.
    float quiet = 0.3f;
    /// Distance from the main camera, in units, at which the sound is at half its level.
    float distance = 20.0f;
    /// How far the music dips under this sound at full strength and close by, 0 (not at all) to 1.
    float duck = 0.0f;
    /// Seconds before the same sound may start again (a burst of calls plays once).
    float gap = 0.05f;

    audio::Bus bus_id() const { return bus == "ui" ? audio::Bus::Ui : audio::Bus::Effects; }
    static void reflect(Reflect<Sound>& r);
};

class SoundBank final : public Asset {
public:
    std::vector<Sound> sounds;

    /// The sound of this name, or null.
    const Sound* find(std::string_view name) const;
    static void reflect(Reflect<SoundBank>& r);
};

}  // namespace rw::runtime
