#pragma once
// Audio: clips, sources and the global listener.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace rw {

/// A sound. Content describes it either by a generator and its parameters (the samples are made when
/// the clip first plays, the same every time) or by a MIDI or WAV file under content/. The format and
/// what each parameter does are in docs/content.md, "Audio clips".
class AudioClip final : public Asset {
public:
    float length = 0.0f;    ///< seconds
    int frequency = 44100;  ///< sample rate of generated samples
    /// The generator: "tone", "noise", "chord", "silence", "effect" or "engine".
    std::string waveform = "tone";
    float pitch = 440.0f;  ///< Hz: the tone's, the effect's starting pitch, the engine's idle firing rate
    float gain = 0.5f;
    // Parameters of the "effect" and "engine" generators.
    float sweep = 0.0f;  ///< octaves the pitch moves over the clip (the engine: up to its top speed)
    int harmonics = 1;   ///< partials of the tonal part (1: a pure tone)
    float noise = 0.0f;  ///< share of filtered noise in the sound, 0..1
    std::string filter = "lowpass";  ///< the noise filter: "lowpass", "bandpass" or "highpass"
    float cutoff = 2000.0f;          ///< the noise filter's frequency at the start, Hz
    float cutoff_sweep = 0.0f;       ///< octaves the filter frequency moves over the clip
    float resonance = 0.7f;          ///< the filter's quality, 0.5 (soft) to 20 (ringing)
    float attack = 0.005f;           ///< seconds to full level
    float decay = 0.0f;              ///< seconds for the level to fall to about a third (0: it holds)
    float release = 0.01f;           ///< seconds of fade at the end
    float roughness = 0.0f;          ///< flutter and crackle, 0..1
    int seed = 1;                    ///< the noise's seed
    /// A MIDI (".mid", plays as music) or WAV (".wav") file under content/ instead of a generator.
    std::string file;
    /// The file's contents, read when the clip loads.
    std::vector<std::uint8_t> file_data;

    static void reflect(Reflect<AudioClip>& r);
};

/// Plays one clip at a time.
class AudioSource final : public Component {
public:
    Ref<AudioClip> clip;
    float volume = 1.0f;  ///< 0..1
    bool loop = false;
    bool play_on_awake = false;

    /// Starts the current clip from its beginning (cutting off what was playing).
    void play();
    void stop();
    /// True from play until stop, or until a clip that does not loop has run its length (real time).
    bool is_playing() const;

    void on_create() override;
    void on_disable() override;
    static void reflect(Reflect<AudioSource>& r);

private:
    bool m_playing = false;
    double m_started_at = 0.0;
};

namespace audio {
/// The listener's master volume, 0..1, and its pause flag.
float listener_volume();
void set_listener_volume(float volume);
bool listener_paused();
void set_listener_paused(bool paused);

/// The three buses every sound is mixed on: music, effects (the world's sounds) and the interface's.
enum class Bus : std::uint8_t { Music, Effects, Ui };
/// A bus's volume, 0..1 (1 when never set): the audio device applies a change at once, to what is
/// playing too.
float bus_volume(Bus bus);
void set_bus_volume(Bus bus, float volume);

/// Plays the sound `name` of the resource "Sounds" once, at `position` in the world (a "ui" sound is
/// not positioned). `strength`, 0..1, is how hard the event was (an explosion's size, a ram's contact
/// speed): the sound is quieter for a weaker one. Headless, nothing happens; an unknown name is
/// logged once by the audio device.
void play_sound(std::string_view name, Vec3 position, float strength = 1.0f);
/// Plays an interface sound (not positioned).
void play_sound(std::string_view name);
/// Keeps the sound `name` of `owner` looping at `position` and `strength` for this frame: called every
/// frame while it lasts (a fuse burning, a rocket flying, a tyre sliding); a frame without the call and
/// it fades out.
void hold_sound(std::string_view name, const Component& owner, Vec3 position, float strength = 1.0f);
}  // namespace audio

}  // namespace rw
