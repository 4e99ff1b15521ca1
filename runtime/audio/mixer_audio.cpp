// The SDL2_mixer audio device. Every SDL_mixer call is made from the main thread; the engine voices'
// effect callbacks run on the audio thread and touch only their voice's atomics and synthesis state.

#include "runtime/audio/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "runtime/audio/car_sounds.h"
#include "runtime/audio/synth.h"
#include "runtime/content/content.h"

#ifndef RAMWAVE_SOUNDFONT
#define RAMWAVE_SOUNDFONT ""
#endif

namespace rw::runtime {

namespace {

constexpr int k_rate = 44100;
constexpr int k_engine_voices = 12;  // channels 0..11; the others serve sources and impacts
constexpr int k_channels = 32;
constexpr std::size_t k_block = 1024;
/// Seconds between two impact sounds of one car.
constexpr double k_impact_gap = 0.3;

/// SDL_mixer has one output per process.
bool g_output_open = false;

/// An object's handle as a map key; the world's epoch is part of it, so two worlds' objects never meet.
using Key = std::array<std::uint32_t, 3>;
Key key_of(const Object& object) {
    const Handle h = object.handle();
    return {h.epoch, h.index, h.generation};
}

int mixer_volume(float volume) {
    return std::clamp(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

Sint16 to_s16(float sample) {
    return static_cast<Sint16>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

void put_le(std::vector<Uint8>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<Uint8>((value >> (8 * i)) & 0xFFu));
}

/// Generated samples as a mono 16-bit WAV in memory; SDL_mixer converts it to the output's format.
std::vector<Uint8> wav_of(const std::vector<float>& samples, int rate) {
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<Uint8> out;
    out.reserve(44 + data);
    for (char c : std::string_view("RIFF")) out.push_back(static_cast<Uint8>(c));
    put_le(out, 36 + data, 4);
    for (char c : std::string_view("WAVEfmt ")) out.push_back(static_cast<Uint8>(c));
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 1, 2);  // mono
    put_le(out, static_cast<std::uint32_t>(rate), 4);
    put_le(out, static_cast<std::uint32_t>(rate) * 2, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    for (char c : std::string_view("data")) out.push_back(static_cast<Uint8>(c));
    put_le(out, data, 4);
    for (float s : samples) put_le(out, static_cast<std::uint16_t>(to_s16(s)), 2);
    return out;
}

bool is_midi(const AudioClip& clip) {
    return !clip.file.empty() && clip.file_data.size() >= 4 &&
           std::memcmp(clip.file_data.data(), "MThd", 4) == 0;
}

float listener_volume() {
    const World* world = World::current();
    return world != nullptr ? std::clamp(world->listener_volume, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

/// One car's engine: a reserved channel plays silence and this voice's effect writes the engine into it.
struct EngineVoice {
    // Set by the main thread, read by the audio thread.
    std::atomic<float> frequency{0.0f};
    std::atomic<float> load{0.0f};
    std::atomic<float> left{0.0f};
    std::atomic<float> right{0.0f};
    // The audio thread's; the main thread sets it up only while the channel is halted.
    EngineSynth synth;
    float left_now = 0.0f;
    float right_now = 0.0f;
    std::array<float, k_block> scratch{};
    // The main thread's.
    Key car{};
    bool used = false;
    bool seen = false;
    bool sounding = false;
    bool has_velocity = false;
    Vec3 velocity{0.0f};
    double last_impact = -1.0e9;

    void reset() {
        car = {};
        used = sounding = has_velocity = false;
        last_impact = -1.0e9;
        left.store(0.0f);
        right.store(0.0f);
    }
};

namespace {

void SDLCALL engine_effect(int /*channel*/, void* stream, int length, void* data) {
    auto& voice = *static_cast<EngineVoice*>(data);
    auto* out = static_cast<Sint16*>(stream);
    const auto frames = static_cast<std::size_t>(length) / 4;  // 16-bit stereo
    const float frequency = voice.frequency.load(std::memory_order_relaxed);
    const float load = voice.load.load(std::memory_order_relaxed);
    const float left = voice.left.load(std::memory_order_relaxed);
    const float right = voice.right.load(std::memory_order_relaxed);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(frames - done, k_block);
        if (left <= 0.0f && right <= 0.0f && voice.left_now <= 0.0f && voice.right_now <= 0.0f) {
            std::memset(out + 2 * done, 0, n * 4);
        } else {
            voice.synth.render(voice.scratch.data(), n, frequency, load);
            // Ramp the balance across the block so a change never clicks.
            for (std::size_t i = 0; i < n; ++i) {
                const float t = static_cast<float>(i + 1) / static_cast<float>(n);
                const float l = voice.left_now + (left - voice.left_now) * t;
                const float r = voice.right_now + (right - voice.right_now) * t;
                out[2 * (done + i)] = to_s16(voice.scratch[i] * l);
                out[2 * (done + i) + 1] = to_s16(voice.scratch[i] * r);
            }
        }
        voice.left_now = left;
        voice.right_now = right;
        done += n;
    }
}

}  // namespace

struct MixerAudio::State {
    explicit State(Log& l) : log(&l) {}

    struct Channel {
        Handle owner;  // the source; empty for an impact
        Mix_Chunk* chunk = nullptr;
        bool loop = false;
    };

    Log* log;
    bool open = false;
    bool midi = false;
    std::filesystem::path soundfont;
    std::map<Key, Mix_Chunk*> chunks;
    std::set<Key> broken;  // clips that could not be loaded, reported once
    std::array<Channel, k_channels> channels{};
    Mix_Music* music = nullptr;
    std::vector<std::uint8_t> music_bytes;
    Handle music_owner;
    bool paused = false;
    std::map<std::string, int, std::less<>> started;
    std::array<EngineVoice, k_engine_voices> voices;
    std::vector<Uint8> silence;
    Mix_Chunk* silent = nullptr;
    const World* car_sounds_world = nullptr;
    Ref<CarSounds> car_sounds;

    ~State() {
        if (!open) return;
        Mix_HaltChannel(-1);
        halt_music();
        for (auto& [key, chunk] : chunks) Mix_FreeChunk(chunk);
        if (silent != nullptr) Mix_FreeChunk(silent);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_output_open = false;
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void report(const AudioClip& clip, const std::string& why) {
        if (broken.insert(key_of(clip)).second)
            log->write(LogLevel::Warning, "Audio: cannot play clip '" + clip.name() + "': " + why);
    }

    Mix_Chunk* chunk_of(const AudioClip& clip) {
        const Key key = key_of(clip);
        if (auto it = chunks.find(key); it != chunks.end()) return it->second;
        if (broken.count(key) != 0) return nullptr;
        std::vector<Uint8> wav;
        SDL_RWops* rw = nullptr;
        if (!clip.file.empty()) {
            rw = SDL_RWFromConstMem(clip.file_data.data(), static_cast<int>(clip.file_data.size()));
        } else {
            wav = wav_of(generate_samples(clip), clip.frequency);
            rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        }
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);  // converts and copies
        if (chunk == nullptr) {
            report(clip, Mix_GetError());
            return nullptr;
        }
        chunks.emplace(key, chunk);
        return chunk;
    }

    /// A channel for a source or an impact, or -1 when all are busy.
    static int free_channel() {
        for (int c = k_engine_voices; c < k_channels; ++c)
            if (Mix_Playing(c) == 0) return c;
        return -1;
    }

    /// Starts `chunk` on a free channel at `volume`; the channel, or -1.
    int start(Mix_Chunk* chunk, float volume, bool loop, Handle owner, const AudioClip& clip) {
        const int c = free_channel();
        if (c < 0) return -1;
        Mix_Volume(c, mixer_volume(volume));
        if (Mix_PlayChannel(c, chunk, loop ? -1 : 0) < 0) {
            report(clip, Mix_GetError());
            return -1;
        }
        if (paused) Mix_Pause(c);
        channels[static_cast<std::size_t>(c)] = {owner, chunk, loop};
        ++started[clip.name()];
        return c;
    }

    void play_music(const Component& source, const AudioClip& clip, float volume, bool loop) {
        halt_music();
        if (!midi) return;  // reported when the device opened
        music_bytes = clip.file_data;
        music =
            Mix_LoadMUS_RW(SDL_RWFromConstMem(music_bytes.data(), static_cast<int>(music_bytes.size())), 1);
        if (music == nullptr) {
            report(clip, Mix_GetError());
            return;
        }
        Mix_VolumeMusic(mixer_volume(volume * listener_volume()));
        if (Mix_PlayMusic(music, loop ? -1 : 0) != 0) {
            report(clip, Mix_GetError());
            halt_music();
            return;
        }
        if (paused) Mix_PauseMusic();
        music_owner = source.handle();
        ++started[clip.name()];
    }

    void halt_music() {
        if (music == nullptr) return;
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
        music_owner = {};
    }

    void follow_listener() {
        const World* world = World::current();
        const bool pause = world != nullptr && world->listener_paused;
        if (pause != paused) {
            paused = pause;
            if (paused) {
                Mix_Pause(-1);
                Mix_PauseMusic();
            } else {
                Mix_Resume(-1);
                Mix_ResumeMusic();
            }
        }
        Mix_MasterVolume(mixer_volume(listener_volume()));
    }

    /// Each channel follows its source's volume; a channel whose source is gone stops.
    void follow_sources() {
        for (int c = k_engine_voices; c < k_channels; ++c) {
            Channel& channel = channels[static_cast<std::size_t>(c)];
            if (channel.owner == Handle{}) continue;
            AudioSource* source = Ref<AudioSource>::from_handle(channel.owner).get();
            if (source == nullptr) {
                Mix_HaltChannel(c);
                channel = {};
            } else if (Mix_Playing(c) == 0) {
                // A looping chunk ends after some 65000 rounds; start it again.
                if (channel.loop)
                    Mix_PlayChannel(c, channel.chunk, -1);
                else
                    channel = {};
            } else {
                Mix_Volume(c, mixer_volume(source->volume));
            }
        }
        if (music == nullptr) return;
        const AudioSource* source = Ref<AudioSource>::from_handle(music_owner).get();
        if (source == nullptr || Mix_PlayingMusic() == 0)
            halt_music();
        else
            Mix_VolumeMusic(mixer_volume(source->volume * listener_volume()));
    }

    CarSounds* car_sounds_of(World& world) {
        if (car_sounds) return car_sounds.get();
        if (car_sounds_world == &world) return nullptr;  // tried in this world already
        car_sounds_world = &world;
        Object* resource = world.content().load_resource("CarSounds");  // a missing one is logged there
        car_sounds = dynamic_cast<CarSounds*>(resource);
        if (resource != nullptr && !car_sounds)
            log->write(LogLevel::Warning,
                       "Audio: the resource 'CarSounds' is not a CarSounds asset; cars are silent");
        return car_sounds.get();
    }

    EngineVoice* voice_for(const VehicleController& car) {
        const Key key = key_of(car);
        EngineVoice* free = nullptr;
        for (EngineVoice& v : voices) {
            if (v.used && v.car == key) return &v;
            if (!v.used && free == nullptr) free = &v;
        }
        if (free != nullptr) {
            free->used = true;
            free->car = key;
        }
        return free;
    }

    int index_of(const EngineVoice& voice) const { return static_cast<int>(&voice - voices.data()); }

    void start_engine(EngineVoice& voice, const AudioClip& engine) {
        const int c = index_of(voice);
        voice.synth = EngineSynth(engine, k_rate);
        voice.left_now = voice.right_now = 0.0f;
        Mix_Volume(c, MIX_MAX_VOLUME);
        if (Mix_PlayChannel(c, silent, -1) < 0) return;
        Mix_RegisterEffect(c, engine_effect, nullptr, &voice);
        if (paused) Mix_Pause(c);
        voice.sounding = true;
        ++started[engine.name()];
    }

    void release(EngineVoice& voice) {
        if (voice.sounding) Mix_HaltChannel(index_of(voice));  // also drops the effect
        voice.reset();
    }

    void follow_cars(World& world) {
        std::vector<VehicleController*> cars = find_all<VehicleController>();
        CarSounds* sounds = cars.empty() ? nullptr : car_sounds_of(world);
        const AudioClip* engine = sounds != nullptr ? sounds->engine.get() : nullptr;
        const SceneObject* camera = find_with_tag("MainCamera");
        for (EngineVoice& v : voices) v.seen = false;
        for (VehicleController* car : cars) {
            EngineVoice* voice = sounds != nullptr ? voice_for(*car) : nullptr;
            if (voice == nullptr) break;  // more cars than voices: the first ones in scene order sound
            voice->seen = true;
            follow_car(world, *voice, *car, *sounds, engine, camera);
        }
        for (EngineVoice& v : voices)
            if (v.used && !v.seen) release(v);
        // A looping silence ends after many hours; start it again.
        for (EngineVoice& v : voices)
            if (v.sounding && Mix_Playing(index_of(v)) == 0 && engine != nullptr) start_engine(v, *engine);
    }

    void follow_car(World& world, EngineVoice& voice, const VehicleController& car, const CarSounds& sounds,
                    const AudioClip* engine, const SceneObject* camera) {
        const Vec3 position = car.transform().position();
        float gain = 1.0f, pan = 0.0f;
        if (camera != nullptr) {
            const Vec3 offset = position - camera->transform().position();
            const float distance = glm::length(offset);
            const float ratio = distance / std::max(0.01f, sounds.hearing_distance);
            gain = 1.0f / (1.0f + ratio * ratio);
            if (distance > 1.0e-3f)
                pan = std::clamp(glm::dot(offset / distance, camera->transform().right()), -1.0f, 1.0f);
        }
        const bool running = world.time_scale() > 0.0f;
        if (engine != nullptr) {
            const float speed = std::abs(car.forward_speed()) / std::max(0.1f, car.max_speed);
            voice.frequency.store(runtime::engine_frequency(*engine, speed));
            voice.load.store(std::abs(car.throttle()));
            voice.left.store(running ? gain * (1.0f - 0.7f * std::max(0.0f, pan)) : 0.0f);
            voice.right.store(running ? gain * (1.0f + 0.7f * std::min(0.0f, pan)) : 0.0f);
            if (!voice.sounding) start_engine(voice, *engine);
        }
        const RigidBody* body = car.object().get_component<RigidBody>();
        if (body == nullptr || world.delta() <= 0.0f) return;
        const Vec3 velocity = body->velocity();
        const float jump = glm::length(velocity - voice.velocity);
        if (voice.has_velocity && jump >= sounds.impact_speed &&
            world.real_time() - voice.last_impact >= k_impact_gap) {
            if (const AudioClip* impact = sounds.impact.get()) {
                if (Mix_Chunk* chunk = chunk_of(*impact)) {
                    const float strength =
                        std::clamp(0.35f + 0.65f * (jump - sounds.impact_speed) /
                                               (2.0f * std::max(0.1f, sounds.impact_speed)),
                                   0.35f, 1.0f);
                    start(chunk, strength * gain, false, Handle{}, *impact);
                    voice.last_impact = world.real_time();
                }
            }
        }
        voice.velocity = velocity;
        voice.has_velocity = true;
    }
};

MixerAudio::MixerAudio(Log& log) : m(std::make_unique<State>(log)) {}
MixerAudio::~MixerAudio() = default;

void MixerAudio::play(const Component& source, const Asset& clip, float volume, bool loop) {
    if (!m->open) return;
    stop(source);
    const auto* audio = dynamic_cast<const AudioClip*>(&clip);
    if (audio == nullptr) return;
    if (is_midi(*audio)) {
        m->play_music(source, *audio, volume, loop);
    } else if (Mix_Chunk* chunk = m->chunk_of(*audio)) {
        m->start(chunk, volume, loop, source.handle(), *audio);
    }
}

void MixerAudio::stop(const Component& source) {
    if (!m->open) return;
    const Handle owner = source.handle();
    for (int c = k_engine_voices; c < k_channels; ++c) {
        State::Channel& channel = m->channels[static_cast<std::size_t>(c)];
        if (channel.owner != owner) continue;
        Mix_HaltChannel(c);
        channel = {};
    }
    if (m->music != nullptr && m->music_owner == owner) m->halt_music();
}

void MixerAudio::frame() {
    World* world = World::current();
    if (!m->open || world == nullptr) return;
    m->follow_listener();
    m->follow_sources();
    m->follow_cars(*world);
}

bool MixerAudio::is_open() const {
    return m->open;
}

const std::filesystem::path& MixerAudio::soundfont() const {
    return m->soundfont;
}

int MixerAudio::started(std::string_view clip_name) const {
    const auto it = m->started.find(clip_name);
    return it == m->started.end() ? 0 : it->second;
}

int MixerAudio::engine_voices() const {
    return static_cast<int>(
        std::count_if(m->voices.begin(), m->voices.end(), [](const EngineVoice& v) { return v.sounding; }));
}

float MixerAudio::engine_frequency(const Component& car) const {
    const Key key = key_of(car);
    for (const EngineVoice& v : m->voices)
        if (v.used && v.car == key) return v.frequency.load();
    return 0.0f;
}

std::vector<std::filesystem::path> MixerOptions::default_soundfonts() {
    // The build's choice (RAMWAVE_SOUNDFONT), then Debian's, Fedora's and Arch's places.
    std::vector<std::filesystem::path> places{
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/soundfonts/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"};
    if (const std::string_view chosen = RAMWAVE_SOUNDFONT; !chosen.empty())
        places.insert(places.begin(), chosen);
    return places;
}

std::unique_ptr<MixerAudio> open_mixer_audio(Log& log, const MixerOptions& options) {
    auto device = std::make_unique<MixerAudio>(log);
    if (g_output_open) {
        log.write(LogLevel::Warning, "Audio: another mixer device is open; this one stays silent");
        return device;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log.write(LogLevel::Warning, std::string("Audio: no sound output (") + SDL_GetError() +
                                         "); the game plays without sound");
        return device;
    }
    const bool midi = (Mix_Init(MIX_INIT_MID) & MIX_INIT_MID) != 0;
    // The output's format is fixed (SDL converts to the hardware's): the engine voices write it directly.
    if (Mix_OpenAudioDevice(k_rate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        log.write(LogLevel::Warning, std::string("Audio: no sound output (") + Mix_GetError() +
                                         "); the game plays without sound");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return device;
    }
    // SDL_mixer marks a paused channel with the time of the pause, and a pause at SDL's millisecond 0
    // reads as no pause at all: let that millisecond pass.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    g_output_open = true;
    MixerAudio::State& m = *device->m;
    m.open = true;
    Mix_AllocateChannels(k_channels);
    Mix_ReserveChannels(k_engine_voices);
    m.silence.assign(static_cast<std::size_t>(k_rate) * 4, 0);  // one second of 16-bit stereo
    m.silent = Mix_QuickLoad_RAW(m.silence.data(), static_cast<Uint32>(m.silence.size()));

    std::string looked;
    for (const std::filesystem::path& font : options.soundfonts) {
        std::error_code ec;
        if (midi && std::filesystem::is_regular_file(font, ec) && Mix_SetSoundFonts(font.c_str()) != 0) {
            m.soundfont = font;
            break;
        }
        looked += (looked.empty() ? "" : ", ") + font.string();
    }
    m.midi = !m.soundfont.empty();
    if (!midi)
        log.write(LogLevel::Warning,
                  std::string("Audio: no MIDI synthesiser (") + Mix_GetError() + "); music stays silent");
    else if (!m.midi)
        log.write(LogLevel::Warning,
                  "Audio: no General MIDI soundfont (looked for " + looked + "); music stays silent");
    return device;
}

}  // namespace rw::runtime
