// The SDL2_mixer audio device. SDL_mixer decodes and plays the MIDI music; everything else (the clips,
// the named sounds, the engine voices) is mixed here, in floating point, inside SDL_mixer's post-mix
// callback on the audio thread, together with the music it has just written: bus volumes, ducking and
// fades apply there, and a limiter keeps the sum below full scale. The main thread steers the voices
// under `lock`; the audio thread takes the same lock for each block it mixes.

#include "runtime/audio/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "runtime/audio/car_sounds.h"
#include "runtime/audio/sound_bank.h"
#include "runtime/audio/synth.h"
#include "runtime/content/content.h"

#ifndef RAMWAVE_SOUNDFONT
#define RAMWAVE_SOUNDFONT ""
#endif

namespace rw::runtime {

namespace {

constexpr int k_rate = 44100;
constexpr float k_ratef = 44100.0f;
constexpr std::size_t k_engine_voices = 12;
constexpr std::size_t k_voices = 32;
constexpr std::size_t k_block = 1024;
/// Seconds between two impact sounds of one car.
constexpr double k_impact_gap = 0.3;
/// The limiter's ceiling: about -0.5 dBFS, so no sample reaches full scale.
constexpr float k_ceiling = 0.944f;
/// The limiter lets go of a peak over about this many seconds.
constexpr float k_limiter_release = 0.15f;
/// Seconds for a volume change to take effect (fast enough to feel immediate, slow enough not to click).
constexpr float k_volume_ramp = 0.03f;
/// The music's fade when the game's time stands (a level ended, the game paused) and back.
constexpr float k_music_fade = 1.2f;
/// The world's sounds' fade when the game's time stands.
constexpr float k_world_fade = 0.5f;
/// The music sits this far under the effects at full volume, so that a blast stands out of it.
constexpr float k_music_trim = 0.5f;
/// Everything's fade for the listener's pause.
constexpr float k_pause_fade = 0.25f;
/// The music dips under a loud sound this fast and comes back this slowly.
constexpr float k_duck_attack = 0.08f;
constexpr float k_duck_release = 1.0f;
/// A stopped or released voice fades out over this time instead of clicking.
constexpr float k_voice_fade = 0.015f;
/// Tyres squeal from this sideways speed (units per second), at full strength this much above it.
constexpr float k_squeal_from = 4.0f;
constexpr float k_squeal_range = 10.0f;
/// A car entering the water faster than this (units per second, downwards) splashes.
constexpr float k_splash_speed = 1.5f;

/// SDL_mixer has one output per process.
bool g_output_open = false;

/// An object's handle as a map key; the world's epoch is part of it, so two worlds' objects never meet.
using Key = std::array<std::uint32_t, 3>;
Key key_of(const Object& object) {
    const Handle h = object.handle();
    return {h.epoch, h.index, h.generation};
}

// Clamping comes before the scaling, so an overdriven sample flattens at 32767 or -32767 instead
// of wrapping round to the other sign.
Sint16 to_s16(float sample) {
    return static_cast<Sint16>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

// Recognises MIDI by the file's first four bytes, not by its extension. Generated clips have no
// file and so take the chunk path.
bool is_midi(const AudioClip& clip) {
    return !clip.file.empty() && clip.file_data.size() >= 4 &&
           std::memcmp(clip.file_data.data(), "MThd", 4) == 0;
}

/// A level that moves towards its target at a fixed rate, one step per output frame.
struct Ramp {
    float now = 1.0f;
    float target = 1.0f;
    float step = 1.0f / (k_volume_ramp * k_ratef);

    void to(float value, float seconds) {
        target = value;
        step = 1.0f / (std::max(seconds, 1.0e-3f) * k_ratef);
    }
    float next() {
        if (now < target)
            now = std::min(target, now + step);
        else if (now > target)
            now = std::max(target, now - step);
        return now;
    }
    bool settled_at(float value) const { return now == value && target == value; }
};

/// The gains of the left and right channel for a sound at `position` heard from `camera`: half the
/// level at `distance`, and panned to the side it is on (the far ear keeps 30%).
std::array<float, 2> place(Vec3 position, float distance, const SceneObject* camera) {
    if (camera == nullptr) return {1.0f, 1.0f};
    const Vec3 offset = position - camera->transform().position();
    const float d = glm::length(offset);
    const float ratio = d / std::max(0.01f, distance);
    const float gain = 1.0f / (1.0f + ratio * ratio);
    float pan = 0.0f;
    if (d > 1.0e-3f) pan = std::clamp(glm::dot(offset / d, camera->transform().right()), -1.0f, 1.0f);
    return {gain * (1.0f - 0.7f * std::max(0.0f, pan)), gain * (1.0f + 0.7f * std::min(0.0f, pan))};
}

}  // namespace

/// A clip's samples in the output's format: interleaved stereo floats at the output's rate.
struct Pcm {
    std::vector<float> frames;
    std::size_t count() const { return frames.size() / 2; }
};

/// One clip playing. The audio thread advances `at` and ends a voice that has run out (or faded out);
/// the rest belongs to the main thread. Both touch it only under the lock.
struct Voice {
    const Pcm* pcm = nullptr;
    std::size_t at = 0;
    bool loop = false;
    bool active = false;
    bool ending = false;
    bool bus_scaled = true;  // a source's clip carries its volume itself
    audio::Bus bus = audio::Bus::Effects;
    Ramp left, right;
    // The main thread's.
    Handle owner;  // the AudioSource, or the owner of a held sound
    const Sound* sound = nullptr;
    bool held = false;
    bool renewed = false;
    bool positioned = false;
    Vec3 position{0.0f};
    float level = 1.0f;
};

/// One car's engine, rendered by the audio thread from the rate, load and balance the main thread sets.
struct EngineVoice {
    EngineSynth synth;
    float frequency = 0.0f;
    float load = 0.0f;
    Ramp left, right;
    bool sounding = false;
    std::array<float, k_block> scratch{};
    // The main thread's.
    Key car{};
    bool used = false;
    bool seen = false;
    bool has_velocity = false;
    bool above_water = true;
    Vec3 velocity{0.0f};
    // Far in the past, so the first impact passes the gap test.
    double last_impact = -1.0e9;

    void reset() {
        car = {};
        used = sounding = has_velocity = false;
        above_water = true;
        last_impact = -1.0e9;
    }
};

struct MixerAudio::State {
    explicit State(Log& l) : log(&l) {}

    Log* log;
    bool claimed = false;  // this device owns SDL_mixer's output (one per process)
    bool open = false;     // the output plays now
    bool midi = false;
    bool events = false;  // SDL's events run for this device (to hear of outputs coming and going)
    std::filesystem::path soundfont;
    MixerOptions options;
    std::atomic<bool> output_removed{false};
    std::atomic<bool> output_added{false};

    std::mutex lock;
    std::map<Key, Pcm> clips;
    std::set<Key> broken;  // clips that could not be loaded, reported once
    std::array<Voice, k_voices> voices{};
    std::array<EngineVoice, k_engine_voices> engines;
    Ramp master, pause, world_hold, music_hold, music_level, duck, effects_level, ui_level;
    float limiter = 0.0f;
    using Mix = std::array<float, 2 * k_block>;
    Mix effects_mix{};  // the effects bus
    Mix ui_mix{};       // the interface bus
    Mix source_mix{};   // clips played by sources, at their own volume only
    MixerAudio::Tap tap = nullptr;
    void* tap_user = nullptr;

    Mix_Music* music = nullptr;
    std::vector<std::uint8_t> music_bytes;
    Handle music_owner;
    bool music_paused = false;
    bool music_silent = false;  // faded out: the stream may pause
    std::map<std::string, int, std::less<>> started;

    const World* car_sounds_world = nullptr;
    Ref<CarSounds> car_sounds;
    const World* bank_world = nullptr;
    const World* preloaded = nullptr;
    Ref<SoundBank> bank;
    std::vector<double> last_start;  // by the bank's sound, real time
    std::set<std::string, std::less<>> unknown;
    double duck_until = -1.0;
    float duck_depth = 0.0f;

    ~State() {
        if (!claimed) return;
        close_output();
        Mix_Quit();
        if (events) {
            SDL_DelEventWatch(&State::watch, this);
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
        }
        g_output_open = false;
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // --- The output ------------------------------------------------------------------------------------

    /// Output devices come and go (a headset unplugged, another plugged in): SDL reports it here, on
    /// whatever thread noticed; the main thread follows in frame().
    static int SDLCALL watch(void* self, SDL_Event* event) {
        auto& m = *static_cast<State*>(self);
        if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0) m.output_removed = true;
        if (event->type == SDL_AUDIODEVICEADDED && event->adevice.iscapture == 0) m.output_added = true;
        return 1;
    }

    /// Opens the default output; false (with one log line) when there is none.
    bool open_output(bool quiet) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (!quiet)
                log->write(LogLevel::Warning, std::string("Audio: no sound output (") + SDL_GetError() +
                                                  "); the game plays without sound");
            return false;
        }
        const bool midi_library = (Mix_Init(MIX_INIT_MID) & MIX_INIT_MID) != 0;
        // The output's format is fixed (SDL converts to the hardware's): the post-mix writes it directly.
        if (Mix_OpenAudioDevice(k_rate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
            if (!quiet)
                log->write(LogLevel::Warning, std::string("Audio: no sound output (") + Mix_GetError() +
                                                  "); the game plays without sound");
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // SDL_mixer marks a paused music with the time of the pause, and a pause at SDL's millisecond 0
        // reads as no pause at all: let that millisecond pass.
        while (SDL_GetTicks() == 0) SDL_Delay(1);
        Mix_AllocateChannels(0);  // every clip is mixed here
        open = true;
        std::string looked;
        soundfont.clear();
        for (const std::filesystem::path& font : options.soundfonts) {
            std::error_code ec;
            if (midi_library && std::filesystem::is_regular_file(font, ec) &&
                Mix_SetSoundFonts(font.c_str()) != 0) {
                soundfont = font;
                break;
            }
            looked += (looked.empty() ? "" : ", ") + font.string();
        }
        midi = !soundfont.empty();
        if (!quiet && !midi_library)
            log->write(LogLevel::Warning, std::string("Audio: no MIDI synthesiser (") + Mix_GetError() +
                                              "); music stays silent");
        else if (!quiet && !midi)
            log->write(LogLevel::Warning,
                       "Audio: no General MIDI soundfont (looked for " + looked + "); music stays silent");
        Mix_SetPostMix(&State::post_mix, this);
        return true;
    }

    void close_output() {
        if (!open) return;
        Mix_SetPostMix(nullptr, nullptr);
        halt_music();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open = false;
    }

    /// Follows an output that went away or came: the sound is silent meanwhile; what plays carries on
    /// when an output opens again, the music from its start. SDL does not say whether the output that
    /// went away is the one in use, so any output going away opens the default one again.
    void follow_output() {
        const bool removed = output_removed.exchange(false);
        const bool added = output_added.exchange(false);
        if (!removed && !(added && !open)) return;
        const Handle owner = music_owner;
        const bool was_open = open;
        close_output();
        if (!open_output(true)) {
            if (was_open)
                log->write(LogLevel::Warning, "Audio: the sound output went away; silent until one comes");
            return;
        }
        log->write(LogLevel::Info, "Audio: a sound output opened; the sound plays on");
        if (AudioSource* source = Ref<AudioSource>::from_handle(owner).get())
            if (const AudioClip* clip = source->clip.get(); clip != nullptr && is_midi(*clip))
                play_music(*source, *clip, source->loop);
    }

    // --- The mix (audio thread) -----------------------------------------------------------------------

    static void SDLCALL post_mix(void* self, Uint8* stream, int length) {
        static_cast<State*>(self)->mix(reinterpret_cast<Sint16*>(stream),
                                       static_cast<std::size_t>(length) / 4);
    }

    void mix(Sint16* out, std::size_t frames) {
        std::lock_guard<std::mutex> guard(lock);
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min(frames - done, k_block);
            mix_block(out + 2 * done, n);
            done += n;
        }
        if (tap != nullptr) tap(tap_user, out, frames);
    }

    void mix_block(Sint16* out, std::size_t n) {
        std::fill_n(effects_mix.begin(), 2 * n, 0.0f);
        std::fill_n(ui_mix.begin(), 2 * n, 0.0f);
        std::fill_n(source_mix.begin(), 2 * n, 0.0f);
        // Held by the listener's pause once faded out: nothing advances.
        const bool held = pause.settled_at(0.0f);
        if (!held) {
            for (Voice& v : voices)
                if (v.active) mix_voice(v, n);
            for (EngineVoice& e : engines)
                if (e.sounding) mix_engine(e, n);
        }
        const float release = std::exp(-1.0f / (k_limiter_release * k_ratef));
        for (std::size_t i = 0; i < n; ++i) {
            const float master_gain = master.next() * pause.next();
            const float music_gain = music_level.next() * music_hold.next() * duck.next();
            const float world = world_hold.next();
            const float effects = effects_level.next() * world;
            const float ui = ui_level.next();
            std::array<float, 2> s{};
            for (std::size_t c = 0; c < 2; ++c) {
                const std::size_t k = 2 * i + c;
                const float played = static_cast<float>(out[k]) / 32768.0f;
                s[c] = master_gain *
                       (played * music_gain + effects_mix[k] * effects + ui_mix[k] * ui + source_mix[k]);
            }
            // The limiter: an instant attack, so the ceiling is never passed, and a smooth release.
            const float peak = std::max(std::abs(s[0]), std::abs(s[1]));
            limiter = std::max(peak, limiter * release);
            const float gain = limiter > k_ceiling ? k_ceiling / limiter : 1.0f;
            out[2 * i] = to_s16(s[0] * gain);
            out[2 * i + 1] = to_s16(s[1] * gain);
        }
    }

    void mix_voice(Voice& v, std::size_t n) {
        Mix& into = !v.bus_scaled ? source_mix : v.bus == audio::Bus::Ui ? ui_mix : effects_mix;
        const std::size_t count = v.pcm->count();
        const float* pcm = v.pcm->frames.data();
        for (std::size_t i = 0; i < n; ++i) {
            if (v.at >= count) {
                if (!v.loop || count == 0) {
                    v.active = false;
                    return;
                }
                v.at = 0;
            }
            const float l = v.left.next(), r = v.right.next();
            into[2 * i] += pcm[2 * v.at] * l;
            into[2 * i + 1] += pcm[2 * v.at + 1] * r;
            ++v.at;
            if (v.ending && l == 0.0f && r == 0.0f) {
                v.active = false;
                return;
            }
        }
    }

    void mix_engine(EngineVoice& e, std::size_t n) {
        e.synth.render(e.scratch.data(), n, e.frequency, e.load);
        for (std::size_t i = 0; i < n; ++i) {
            effects_mix[2 * i] += e.scratch[i] * e.left.next();
            effects_mix[2 * i + 1] += e.scratch[i] * e.right.next();
        }
    }

    // --- Clips ----------------------------------------------------------------------------------------

    void report(const AudioClip& clip, const std::string& why) {
        if (broken.insert(key_of(clip)).second)
            log->write(LogLevel::Warning, "Audio: cannot play clip '" + clip.name() + "': " + why);
    }

    /// The clip's samples converted to the output's format, made the first time it plays (outside the
    /// lock: the audio thread never waits for a clip to be made).
    const Pcm* pcm_of(const AudioClip& clip) {
        const Key key = key_of(clip);
        if (auto it = clips.find(key); it != clips.end()) return &it->second;
        if (broken.count(key) != 0) return nullptr;
        SDL_AudioSpec spec{};
        Uint8* data = nullptr;
        Uint32 bytes = 0;
        std::vector<float> generated;
        if (!clip.file.empty()) {
            SDL_RWops* rw =
                SDL_RWFromConstMem(clip.file_data.data(), static_cast<int>(clip.file_data.size()));
            if (SDL_LoadWAV_RW(rw, 1, &spec, &data, &bytes) == nullptr) {
                report(clip, SDL_GetError());
                return nullptr;
            }
        } else {
            generated = generate_samples(clip);
            spec.format = AUDIO_F32SYS;
            spec.channels = 1;
            spec.freq = clip.frequency;
            data = reinterpret_cast<Uint8*>(generated.data());
            bytes = static_cast<Uint32>(generated.size() * sizeof(float));
        }
        SDL_AudioCVT cvt;
        Pcm pcm;
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2, k_rate) < 0) {
            report(clip, SDL_GetError());
        } else {
            std::vector<Uint8> buffer(static_cast<std::size_t>(bytes) *
                                      static_cast<std::size_t>(cvt.len_mult));
            std::memcpy(buffer.data(), data, bytes);
            cvt.buf = buffer.data();
            cvt.len = static_cast<int>(bytes);
            if (SDL_ConvertAudio(&cvt) != 0) {
                report(clip, SDL_GetError());
            } else {
                pcm.frames.resize(static_cast<std::size_t>(cvt.len_cvt) / sizeof(float));
                std::memcpy(pcm.frames.data(), buffer.data(), pcm.frames.size() * sizeof(float));
            }
        }
        if (!clip.file.empty()) SDL_FreeWAV(data);
        if (broken.count(key) != 0) return nullptr;
        return &clips.emplace(key, std::move(pcm)).first->second;
    }

    /// A free voice, or the quietest one-shot to take over, or null when every voice loops.
    Voice* free_voice() {
        Voice* quietest = nullptr;
        for (Voice& v : voices) {
            if (!v.active) return &v;
            if (!v.loop && (quietest == nullptr || v.level < quietest->level)) quietest = &v;
        }
        return quietest;
    }

    /// Starts `pcm` on a voice (under the lock); the voice, or null.
    Voice* start(const Pcm& pcm, const AudioClip& clip, audio::Bus bus, bool loop, float left, float right) {
        Voice* v = free_voice();
        if (v == nullptr) return nullptr;
        *v = Voice{};
        v->pcm = &pcm;
        v->loop = loop;
        v->active = true;
        v->bus = bus;
        v->left.now = v->left.target = left;
        v->right.now = v->right.target = right;
        ++started[clip.name()];
        return v;
    }

    static void end(Voice& v) {
        v.ending = true;
        v.left.to(0.0f, k_voice_fade);
        v.right.to(0.0f, k_voice_fade);
        v.owner = {};
    }

    // --- Music ----------------------------------------------------------------------------------------

    void play_music(const Component& source, const AudioClip& clip, bool loop) {
        halt_music();
        if (!midi) return;  // reported when the output opened
        music_bytes = clip.file_data;
        music =
            Mix_LoadMUS_RW(SDL_RWFromConstMem(music_bytes.data(), static_cast<int>(music_bytes.size())), 1);
        if (music == nullptr) {
            report(clip, Mix_GetError());
            return;
        }
        Mix_VolumeMusic(MIX_MAX_VOLUME);  // the music's level is applied in the mix
        if (Mix_PlayMusic(music, loop ? -1 : 0) != 0) {
            report(clip, Mix_GetError());
            halt_music();
            return;
        }
        music_paused = false;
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

    // --- Each frame (main thread) ---------------------------------------------------------------------

    /// The listener, the time scale and the bus volumes become the mix's targets.
    void follow_levels(const World& world) {
        const bool paused = world.listener_paused;
        const bool stands = world.time_scale() <= 0.0f;
        pause.to(paused ? 0.0f : 1.0f, k_pause_fade);
        master.to(std::clamp(world.listener_volume, 0.0f, 1.0f), k_volume_ramp);
        world_hold.to(stands ? 0.0f : 1.0f, k_world_fade);
        music_hold.to(stands ? 0.0f : 1.0f, k_music_fade);
        effects_level.to(std::clamp(world.bus_volumes[1], 0.0f, 1.0f), k_volume_ramp);
        ui_level.to(std::clamp(world.bus_volumes[2], 0.0f, 1.0f), k_volume_ramp);
        const AudioSource* source = Ref<AudioSource>::from_handle(music_owner).get();
        const float music_volume = source != nullptr ? std::clamp(source->volume, 0.0f, 1.0f) : 0.0f;
        music_level.to(k_music_trim * music_volume * std::clamp(world.bus_volumes[0], 0.0f, 1.0f),
                       k_volume_ramp);
        if (world.real_time() >= duck_until) duck_depth = 0.0f;
        duck.to(1.0f - duck_depth, duck_depth > 0.0f ? k_duck_attack : k_duck_release);
        music_silent = pause.settled_at(0.0f) || music_hold.settled_at(0.0f);
    }

    /// The music stream follows its source and the fades (outside the lock: SDL_mixer's calls take the
    /// output's own lock, which the audio thread holds while it mixes).
    void follow_music() {
        if (music == nullptr) return;
        const AudioSource* source = Ref<AudioSource>::from_handle(music_owner).get();
        if (source == nullptr || (Mix_PlayingMusic() == 0 && !music_paused)) {
            halt_music();
            return;
        }
        // The music holds its place once it has faded out, and goes on where it was when it comes back.
        if (music_silent == music_paused) return;
        music_paused = music_silent;
        if (music_paused)
            Mix_PauseMusic();
        else
            Mix_ResumeMusic();
    }

    /// Each source's voice follows its volume; the voice of a source that is gone ends.
    void follow_sources() {
        for (Voice& v : voices) {
            if (!v.active || v.ending || v.sound != nullptr || v.owner == Handle{}) continue;
            const AudioSource* source = Ref<AudioSource>::from_handle(v.owner).get();
            if (source == nullptr) {
                end(v);
                continue;
            }
            v.level = std::clamp(source->volume, 0.0f, 1.0f);
            v.left.to(v.level, k_volume_ramp);
            v.right.to(v.level, k_volume_ramp);
        }
    }

    /// The world's voices follow the camera (and a held sound its owner); a held sound not renewed this
    /// frame ends.
    void follow_sounds(const SceneObject* camera) {
        for (Voice& v : voices) {
            if (!v.active || v.ending || v.sound == nullptr) continue;
            if (v.held && !v.renewed) {
                end(v);
                continue;
            }
            v.renewed = false;
            const std::array<float, 2> gains = v.positioned ? place(v.position, v.sound->distance, camera)
                                                            : std::array<float, 2>{1.0f, 1.0f};
            v.left.to(v.level * gains[0], k_volume_ramp);
            v.right.to(v.level * gains[1], k_volume_ramp);
        }
    }

    /// Whether this world's content has a sound bank: a world without one is asked only when it plays a
    /// named sound (and then told it has none).
    static bool has_bank(World& world) {
        std::error_code ec;
        const std::filesystem::path& root = world.content().root();
        return !root.empty() && std::filesystem::exists(root / "resources/Sounds.json", ec);
    }

    SoundBank* bank_of(World& world) {
        if (bank) return bank.get();
        if (bank_world == &world) return nullptr;  // tried in this world already
        bank_world = &world;
        Object* resource = world.content().load_resource("Sounds");  // a missing one is logged there
        bank = dynamic_cast<SoundBank*>(resource);
        if (resource != nullptr && !bank)
            log->write(LogLevel::Warning,
                       "Audio: the resource 'Sounds' is not a sound bank; named sounds are silent");
        if (!bank) return nullptr;
        last_start.assign(bank->sounds.size(), -1.0e9);
        // Every clip is made now, so that no frame of the game waits for one later.
        for (const Sound& sound : bank->sounds)
            if (sound.clip) pcm_of(*sound.clip);
        return bank.get();
    }

    void sound(World& world, std::string_view name, const Component* owner, const Vec3* position,
               float strength) {
        SoundBank* sounds = bank_of(world);
        if (sounds == nullptr) return;
        const Sound* sound = sounds->find(name);
        if (sound == nullptr || !sound->clip) {
            // Reported once; looked up first, so that a sound asked for every frame allocates nothing.
            if (unknown.find(name) == unknown.end()) {
                unknown.emplace(name);
                log->write(LogLevel::Warning,
                           "Audio: no sound '" + std::string(name) + "' in resources/Sounds.json");
            }
            return;
        }
        const float s = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
        const float level = sound->volume * (sound->quiet + (1.0f - sound->quiet) * s);
        const bool ui = sound->bus_id() == audio::Bus::Ui;
        const bool positioned = position != nullptr && !ui;
        const Handle key = owner != nullptr ? owner->handle() : Handle{};
        std::lock_guard<std::mutex> guard(lock);
        if (owner != nullptr) {
            for (Voice& v : voices) {
                if (!v.active || v.ending || !v.held || v.sound != sound || v.owner != key) continue;
                v.renewed = true;
                v.level = level;
                if (positioned) v.position = *position;
                return;
            }
        }
        const auto index = static_cast<std::size_t>(sound - sounds->sounds.data());
        if (owner == nullptr && world.real_time() - last_start[index] < sound->gap) return;
        const Pcm* pcm = pcm_of(*sound->clip);  // made when the bank loaded
        if (pcm == nullptr) return;
        const SceneObject* camera = find_with_tag("MainCamera");
        const std::array<float, 2> gains =
            positioned ? place(*position, sound->distance, camera) : std::array<float, 2>{1.0f, 1.0f};
        Voice* v =
            start(*pcm, *sound->clip, sound->bus_id(), owner != nullptr, level * gains[0], level * gains[1]);
        if (v == nullptr) return;
        last_start[index] = world.real_time();
        v->sound = sound;
        v->owner = key;
        v->held = v->renewed = owner != nullptr;
        v->positioned = positioned;
        if (positioned) v->position = *position;
        v->level = level;
        if (sound->duck > 0.0f) {
            const float depth = sound->duck * s * std::max(gains[0], gains[1]);
            if (depth > duck_depth || world.real_time() >= duck_until) duck_depth = depth;
            duck_until = world.real_time() + std::min(2.0, static_cast<double>(sound->clip->length));
        }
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
        if (car_sounds && car_sounds->impact) pcm_of(*car_sounds->impact);
        return car_sounds.get();
    }

    EngineVoice* voice_for(const VehicleController& car) {
        const Key key = key_of(car);
        EngineVoice* free = nullptr;
        for (EngineVoice& v : engines) {
            if (v.used && v.car == key) return &v;
            if (!v.used && free == nullptr) free = &v;
        }
        if (free != nullptr) {
            free->used = true;
            free->car = key;
        }
        return free;
    }

    void follow_cars(World& world, const SceneObject* camera) {
        cars.clear();
        detail::find_components(
            [](const Object* o) { return dynamic_cast<const VehicleController*>(o) != nullptr; }, cars);
        CarSounds* sounds = cars.empty() ? nullptr : car_sounds_of(world);
        const AudioClip* engine = sounds != nullptr ? sounds->engine.get() : nullptr;
        for (EngineVoice& v : engines) v.seen = false;
        for (Component* each : cars) {
            const auto& car = static_cast<const VehicleController&>(*each);
            EngineVoice* voice = sounds != nullptr ? voice_for(car) : nullptr;
            if (voice == nullptr) break;  // more cars than voices: the first ones in scene order sound
            voice->seen = true;
            follow_car(world, *voice, car, *sounds, engine, camera);
        }
        std::lock_guard<std::mutex> guard(lock);
        for (EngineVoice& v : engines)
            if (v.used && !v.seen) v.reset();
    }

    void follow_car(World& world, EngineVoice& voice, const VehicleController& car, const CarSounds& sounds,
                    const AudioClip* engine, const SceneObject* camera) {
        const Vec3 position = car.transform().position();
        const std::array<float, 2> gains = place(position, sounds.hearing_distance, camera);
        if (engine != nullptr) {
            const float speed = std::abs(car.forward_speed()) / std::max(0.1f, car.max_speed);
            std::lock_guard<std::mutex> guard(lock);
            if (!voice.sounding) {
                voice.synth = EngineSynth(*engine, k_rate);
                voice.left = voice.right = Ramp{0.0f, 0.0f};
                voice.sounding = true;
                ++started[engine->name()];
            }
            voice.frequency = runtime::engine_frequency(*engine, speed);
            voice.load = std::abs(car.throttle());
            voice.left.to(gains[0], k_volume_ramp);
            voice.right.to(gains[1], k_volume_ramp);
        }
        const RigidBody* body = car.object().get_component<RigidBody>();
        if (body == nullptr || world.delta() <= 0.0f) return;
        const Vec3 velocity = body->velocity();
        const float jump = glm::length(velocity - voice.velocity);
        if (voice.has_velocity && jump >= sounds.impact_speed &&
            world.real_time() - voice.last_impact >= k_impact_gap) {
            if (const AudioClip* impact = sounds.impact.get()) {
                if (const Pcm* pcm = pcm_of(*impact)) {
                    const float strength =
                        std::clamp(0.35f + 0.65f * (jump - sounds.impact_speed) /
                                               (2.0f * std::max(0.1f, sounds.impact_speed)),
                                   0.35f, 1.0f);
                    std::lock_guard<std::mutex> guard(lock);
                    if (Voice* v = start(*pcm, *impact, audio::Bus::Effects, false, strength * gains[0],
                                         strength * gains[1]))
                        v->level = strength;
                    voice.last_impact = world.real_time();
                }
            }
        }
        // Tyres squeal when the car slides sideways on its wheels; a car that drops into the sea splashes.
        const float sideways = std::abs(glm::dot(velocity, car.transform().right()));
        if (car.wheels_on_ground() > 0 && sideways > k_squeal_from)
            this->sound(world, "tyre_squeal", &car, &position, (sideways - k_squeal_from) / k_squeal_range);
        const bool above = position.y > sounds.water_level;
        if (voice.has_velocity && voice.above_water && !above && velocity.y < -k_splash_speed)
            this->sound(world, "splash", nullptr, &position, -velocity.y / 10.0f);
        voice.above_water = above;
        voice.velocity = velocity;
        voice.has_velocity = true;
    }

    std::vector<Component*> cars;  // kept from frame to frame: finding the cars allocates nothing
};

MixerAudio::MixerAudio(Log& log) : m(std::make_unique<State>(log)) {}
// Defined here, where State is complete, because the unique_ptr must be able to delete it.
MixerAudio::~MixerAudio() = default;

void MixerAudio::play(const Component& source, const Asset& clip, float volume, bool loop) {
    stop(source);
    if (!m->open) return;
    const auto* audio = dynamic_cast<const AudioClip*>(&clip);
    if (audio == nullptr) return;
    if (is_midi(*audio)) {
        m->play_music(source, *audio, loop);
        return;
    }
    const Pcm* pcm = m->pcm_of(*audio);
    if (pcm == nullptr) return;
    const float level = std::clamp(volume, 0.0f, 1.0f);
    std::lock_guard<std::mutex> guard(m->lock);
    if (Voice* v = m->start(*pcm, *audio, audio::Bus::Ui, loop, level, level)) {
        v->owner = source.handle();
        v->bus_scaled = false;
        v->level = level;
    }
}

void MixerAudio::stop(const Component& source) {
    const Handle owner = source.handle();
    {
        std::lock_guard<std::mutex> guard(m->lock);
        for (Voice& v : m->voices)
            if (v.active && v.sound == nullptr && v.owner == owner) State::end(v);
    }
    if (m->music != nullptr && m->music_owner == owner) m->halt_music();
}

void MixerAudio::sound(std::string_view name, const Component* owner, const Vec3* position, float strength) {
    World* world = World::current();
    if (!m->open || world == nullptr) return;
    m->sound(*world, name, owner, position, strength);
}

void MixerAudio::frame() {
    World* world = World::current();
    if (!m->claimed || world == nullptr) return;
    m->follow_output();
    if (!m->open) return;
    // The named sounds' clips are made before the first one is asked for, so that it is not late.
    if (m->preloaded != world) {
        m->preloaded = world;
        if (m->has_bank(*world)) m->bank_of(*world);
    }
    const SceneObject* camera = find_with_tag("MainCamera");
    m->follow_cars(*world, camera);
    {
        std::lock_guard<std::mutex> guard(m->lock);
        m->follow_levels(*world);
        m->follow_sources();
        m->follow_sounds(camera);
    }
    m->follow_music();
}

void MixerAudio::set_tap(Tap tap, void* user) {
    std::lock_guard<std::mutex> guard(m->lock);
    m->tap = tap;
    m->tap_user = user;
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
    std::lock_guard<std::mutex> guard(m->lock);
    return static_cast<int>(
        std::count_if(m->engines.begin(), m->engines.end(), [](const EngineVoice& v) { return v.sounding; }));
}

float MixerAudio::engine_frequency(const Component& car) const {
    const Key key = key_of(car);
    std::lock_guard<std::mutex> guard(m->lock);
    for (const EngineVoice& v : m->engines)
        if (v.used && v.car == key) return v.frequency;
    return 0.0f;
}

std::vector<std::filesystem::path> MixerOptions::default_soundfonts() {
    // The build's choice (RAMWAVE_SOUNDFONT), then Debian's, Fedora's and Arch's places.
    std::vector<std::filesystem::path> places{
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/soundfonts/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"};
    constexpr const char* k_chosen = RAMWAVE_SOUNDFONT;
    if (*k_chosen != '\0') places.insert(places.begin(), k_chosen);
    return places;
}

std::unique_ptr<MixerAudio> open_mixer_audio(Log& log, const MixerOptions& options) {
    auto device = std::make_unique<MixerAudio>(log);
    if (g_output_open) {
        log.write(LogLevel::Warning, "Audio: another mixer device is open; this one stays silent");
        return device;
    }
    MixerAudio::State& m = *device->m;
    m.options = options;
    // The events carry the outputs coming and going; they are followed even while there is none.
    m.events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (m.events) SDL_AddEventWatch(&MixerAudio::State::watch, &m);
    g_output_open = true;
    m.claimed = true;
    m.open_output(false);
    return device;
}

}  // namespace rw::runtime
