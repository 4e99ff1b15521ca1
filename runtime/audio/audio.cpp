// Audio: clips, and sources that hand their playback to the world's audio device.

#include "platform/audio.h"

#include "runtime/core/world.h"

namespace rw {

void AudioClip::reflect(Reflect<AudioClip>& r) {
    r.field("length", &AudioClip::length).field("frequency", &AudioClip::frequency);
    r.field("waveform", &AudioClip::waveform)
        .field("pitch", &AudioClip::pitch)
        .field("gain", &AudioClip::gain);
}

void AudioSource::play() {
    runtime::World& world = runtime::World::get();
    m_playing = clip.get() != nullptr;
    m_started_at = world.real_time();
    if (!m_playing) return;
    if (auto* device = world.audio_device()) device->play(*this, *clip, volume, loop);
}

void AudioSource::stop() {
    if (!m_playing) return;
    m_playing = false;
    if (auto* device = runtime::World::get().audio_device()) device->stop(*this);
}

bool AudioSource::is_playing() const {
    if (!m_playing) return false;
    const AudioClip* c = clip.get();
    if (c == nullptr) return false;
    if (loop) return true;
    return runtime::World::get().real_time() - m_started_at < static_cast<double>(c->length);
}

void AudioSource::on_create() {
    if (play_on_awake && is_active_and_enabled()) play();
}

void AudioSource::on_disable() {
    stop();
}

void AudioSource::reflect(Reflect<AudioSource>& r) {
    r.field("clip", &AudioSource::clip).field("volume", &AudioSource::volume);
    r.field("loop", &AudioSource::loop).field("play_on_awake", &AudioSource::play_on_awake);
    r.property("playing", &AudioSource::is_playing);
    r.op("play", &AudioSource::play).op("stop", &AudioSource::stop);
}

}  // namespace rw
