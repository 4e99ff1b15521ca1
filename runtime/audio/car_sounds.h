#pragma once
// What every car sounds like: the resource "CarSounds" names the clips an audio backend plays for each
// VehicleController in the scene.

#include "platform/audio.h"
#include "platform/engine.h"

namespace rw::runtime {

class CarSounds final : public DataAsset {
public:
    /// An "engine" clip: the voice's timbre, its idle firing rate and how far it climbs at top speed.
    Ref<AudioClip> engine;
    /// Played when a car's velocity jumps (a crash, a landing).
    Ref<AudioClip> impact;
    /// The change of a car's velocity within one frame, in units per second, that sounds as an impact.
    float impact_speed = 4.0f;
    /// The distance from the main camera at which a car sounds at half its volume.
    float hearing_distance = 15.0f;
    /// The height of the sea: a car that drops below it splashes.
    float water_level = 0.0f;

    static void reflect(Reflect<CarSounds>& r);
};

}  // namespace rw::runtime
