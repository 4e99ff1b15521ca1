#pragma once
// Audio: clips, sources and the global listener.

#include <string>

#include "platform/engine.h"

namespace rw {

/// A sound. Content describes it as generated samples (tone, noise or silence, with a length).
class AudioClip final : public Asset {
public:
    float length = 0.0f;  ///< seconds
    int frequency = 44100;
    /// What the samples are made of: "tone", "noise", "chord" or "silence".
    std::string waveform = "tone";
    float pitch = 440.0f;  ///< Hz, for tones
    float gain = 0.5f;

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
}  // namespace audio

}  // namespace rw
