#pragma once
// The audio device of the window game: SDL2_mixer plays the sources' clips, MIDI music through
// FluidSynth with a General MIDI soundfont, and an engine voice for every car. Nothing of SDL shows
// here; only this folder's mixer library links it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/log.h"
#include "runtime/core/world.h"

namespace rw::runtime {

struct MixerOptions {
    /// Soundfonts for MIDI music, the first that exists is used. None: music stays silent.
    std::vector<std::filesystem::path> soundfonts = default_soundfonts();

    /// The build's RAMWAVE_SOUNDFONT when set, then Debian's General MIDI soundfonts: TimGM6mb
    /// (timgm6mb-soundfont, small and quick to load), FluidR3 (fluid-soundfont-gm), the system's default-GM
    /// alternative; then Fedora's and Arch's places.
    static std::vector<std::filesystem::path> default_soundfonts();
};

/// Plays a world's audio on three buses, music, effects and interface, each at its rw::audio::bus_volume
/// times the listener's volume, summed through a limiter so that no sample reaches full scale.
/// - A source's clip plays at the source's volume (the sound manager's sources carry the settings'
///   volumes); a MIDI clip plays on the one music stream (a later one replaces it).
/// - A named sound (rw::audio::play_sound, hold_sound) plays as the resource "Sounds" says; in the world
///   it is quieter with its distance from the camera tagged "MainCamera" and panned to its side, and a
///   loud one ducks the music for a moment.
/// - Every frame, each car (VehicleController) in the scene gets an engine voice whose firing rate
///   follows its speed and whose loudness follows its throttle and its distance from the camera; a
///   velocity jump plays the impact clip (resource "CarSounds"), a sideways slide the sound
///   "tyre_squeal", a drop into the water "splash".
/// - While the game's time stands (a level ended, the game paused) the world's sounds fade out over
///   half a second and the music over more than a second, and both come back when time runs again;
///   the listener's pause fades everything and then holds it.
/// - When the output goes away (a device unplugged) the device is silent until an output comes again,
///   then plays on.
class MixerAudio final : public AudioDevice {
public:
    /// A device that plays nothing (no output could be opened).
    explicit MixerAudio(Log& log);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void play(const Component& source, const Asset& clip, float volume, bool loop) override;
    void stop(const Component& source) override;
    void frame() override;
    void sound(std::string_view name, const Component* owner, const Vec3* position, float strength) override;

    /// Called on the audio thread with every block of the final mix (16-bit stereo), for tests.
    using Tap = void (*)(void* user, const std::int16_t* samples, std::size_t frames);
    void set_tap(Tap tap, void* user);

    /// False when no output could be opened: the device then stays silent.
    bool is_open() const;
    /// The soundfont in use; empty when none was found (music is silent).
    const std::filesystem::path& soundfont() const;
    /// How many times a clip of this name has started to sound.
    int started(std::string_view clip_name) const;
    /// Cars whose engine is sounding now.
    int engine_voices() const;
    /// The firing rate, in Hz, the engine voice of this car is heading for; 0 when it has none.
    float engine_frequency(const Component& car) const;

    struct State;

private:
    friend std::unique_ptr<MixerAudio> open_mixer_audio(Log& log, const MixerOptions& options);
    std::unique_ptr<State> m;
};

/// Opens the default audio output through SDL2_mixer (SDL_AUDIODRIVER chooses the driver; "dummy"
/// consumes the sound in real time and serves tests). Without an output, or when another mixer device
/// is open, it writes one log line and returns a device that stays silent: the game plays on. `log`
/// must outlive the device.
std::unique_ptr<MixerAudio> open_mixer_audio(Log& log, const MixerOptions& options = {});

}  // namespace rw::runtime
