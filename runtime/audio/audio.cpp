// Audio: clips (their content format and its checks), the car sounds resource, and sources that hand
// their playback to the world's audio device.

#include "platform/audio.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime/audio/car_sounds.h"
#include "runtime/audio/sound_bank.h"
#include "runtime/audio/synth.h"
#include "runtime/content/content.h"
#include "runtime/core/world.h"

namespace rw {

// load_clip fills a clip through this table, so these names are also the keys of a clip's JSON
// file. The checks below spell the same names in their error pointers; renaming a field means
// changing both.
void AudioClip::reflect(Reflect<AudioClip>& r) {
    r.field("length", &AudioClip::length).field("frequency", &AudioClip::frequency);
    r.field("waveform", &AudioClip::waveform)
        .field("pitch", &AudioClip::pitch)
        .field("gain", &AudioClip::gain);
    r.field("sweep", &AudioClip::sweep)
        .field("harmonics", &AudioClip::harmonics)
        .field("noise", &AudioClip::noise)
        .field("filter", &AudioClip::filter)
        .field("cutoff", &AudioClip::cutoff)
        .field("cutoff_sweep", &AudioClip::cutoff_sweep)
        .field("resonance", &AudioClip::resonance);
    r.field("attack", &AudioClip::attack)
        .field("decay", &AudioClip::decay)
        .field("release", &AudioClip::release)
        .field("roughness", &AudioClip::roughness)
        .field("seed", &AudioClip::seed);
    r.field("file", &AudioClip::file);
}

// Restarts the clock that is_playing measures against, so calling it again during playback counts
// the clip's length from the new moment. Without a clip the source is simply not playing and the
// device is not asked.
void AudioSource::play() {
    runtime::World& world = runtime::World::get();
    m_playing = clip.get() != nullptr;
    m_started_at = world.real_time();
    if (!m_playing) return;
    // The device may be absent. The source still counts as playing then, because its state rests
    // on the flag and the clock, not on the device.
    if (auto* device = world.audio_device()) device->play(*this, *clip, volume, loop);
}

void AudioSource::stop() {
    // The flag stays set after a clip has run out by itself, so the first stop after that still
    // reaches the device; further stops do nothing.
    if (!m_playing) return;
    m_playing = false;
    if (auto* device = runtime::World::get().audio_device()) device->stop(*this);
}

// Works the answer out from elapsed real time and never asks the device. A 2-second clip started
// at 10.0 reports true until the clock reaches 12.0. A looping source reports true until it is
// stopped or loses its clip.
bool AudioSource::is_playing() const {
    if (!m_playing) return false;
    const AudioClip* c = clip.get();
    if (c == nullptr) return false;
    if (loop) return true;
    return runtime::World::get().real_time() - m_started_at < static_cast<double>(c->length);
}

void AudioSource::on_create() {
    // A source created inactive or disabled must stay silent, so the flag alone is not enough to
    // start it.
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

namespace rw::runtime {

void CarSounds::reflect(Reflect<CarSounds>& r) {
    r.field("engine", &CarSounds::engine).field("impact", &CarSounds::impact);
    r.field("impact_speed", &CarSounds::impact_speed).field("hearing_distance", &CarSounds::hearing_distance);
    r.field("water_level", &CarSounds::water_level);
}

void Sound::reflect(Reflect<Sound>& r) {
    r.field("name", &Sound::name).field("clip", &Sound::clip).field("bus", &Sound::bus);
    r.field("volume", &Sound::volume).field("quiet", &Sound::quiet).field("distance", &Sound::distance);
    r.field("duck", &Sound::duck).field("gap", &Sound::gap);
}

void SoundBank::reflect(Reflect<SoundBank>& r) {
    r.field("sounds", &SoundBank::sounds);
}

// Linear search that returns the first match, or null when no sound has that name. Banks read by
// load_sounds have unique names, so the order does not matter for them. The pointer refers into
// the vector and is invalid once `sounds` is resized or replaced.
const Sound* SoundBank::find(std::string_view name) const {
    for (const Sound& sound : sounds)
        if (sound.name == name) return &sound;
    return nullptr;
}

namespace {

using nlohmann::json;

constexpr float k_longest_generated = 60.0f;  // seconds; longer pieces belong in a file
constexpr float k_longest_file = 600.0f;
// 16 shifted left by 20 bits is 16 MiB, or 16,777,216 bytes.
constexpr std::size_t k_largest_file = 16u << 20u;

/// Whether `bytes` hold `text` at `at`: enough to tell a standard MIDI file or a RIFF WAVE file.
bool starts_with(const std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view text) {
    // The size test comes first because std::equal would otherwise read past the end of a short
    // file.
    return bytes.size() >= at + text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string number(float value) {
    char text[32];
    // %g drops trailing zeros, so messages show 600 and 0.001 instead of 600.000000 and 0.001000.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Both ends of the range are allowed. `pointer` is the JSON pointer to the value at fault, such as
// "/sounds/2/volume".
void check_range_at(FileReader& reader, const std::string& pointer, float value, float low, float high) {
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    if (!(value >= low && value <= high))
        reader.fail(pointer, "expected a number from " + number(low) + " to " + number(high) + ", got " +
                                 number(value));
}

void check_range(FileReader& reader, const char* key, float value, float low, float high) {
    check_range_at(reader, std::string("/") + key, value, low, high);
}

// Checks a clip that plays from a file and keeps the file's bytes in the clip, which is why the
// clip is not const here.
void check_file(AudioClip& clip, const json& file, FileReader& reader) {
    // Looks at the raw JSON because, once the fields are read, a value that was given can't be
    // told from a default. "kind" is let through as well.
    for (const auto& [key, value] : file.items())
        if (key != "kind" && key != "file" && key != "length")
            reader.fail("/" + key, "a clip played from a file has only \"file\" and \"length\"");
    // The length is taken from the JSON and not measured from the file. is_playing relies on it to
    // decide when a clip that does not loop has ended.
    check_range(reader, "length", clip.length, 0.001f, k_longest_file);
    std::string extension = std::filesystem::path(clip.file).extension().string();
    // Lower-casing makes "Theme.MID" match ".mid". The lambda takes unsigned char because
    // std::tolower is undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool midi = extension == ".mid" || extension == ".midi";
    if (!midi && extension != ".wav")
        reader.fail("/file", "expected a .mid or .wav file, got \"" + clip.file + "\"");
    clip.file_data = reader.content().read_bytes(clip.file, k_largest_file, reader.file(), "/file");
    // RIFF is a container for several formats, so a wave file must also carry "WAVE" at byte 8,
    // after the four-byte tag and the four-byte size. Only these markers are checked here, not the
    // rest of the data.
    const bool recognised =
        midi ? starts_with(clip.file_data, 0, "MThd")
             : starts_with(clip.file_data, 0, "RIFF") && starts_with(clip.file_data, 8, "WAVE");
    if (!recognised)
        reader.fail("/file",
                    "'" + clip.file + "' is not a " + (midi ? "standard MIDI file" : "RIFF WAVE file"));
}

// Checks the synthesis settings of a clip that has no file. Defaults pass through the same tests
// as given values, since the fields have already been read.
void check_generated(const AudioClip& clip, FileReader& reader) {
    if (!is_known_waveform(clip.waveform))
        reader.fail("/waveform",
                    "expected \"tone\", \"noise\", \"chord\", \"silence\", \"effect\" or \"engine\", got \"" +
                        clip.waveform + "\"");
    if (clip.filter != "lowpass" && clip.filter != "bandpass" && clip.filter != "highpass")
        reader.fail("/filter",
                    "expected \"lowpass\", \"bandpass\" or \"highpass\", got \"" + clip.filter + "\"");
    check_range(reader, "length", clip.length, 0.001f, k_longest_generated);
    if (clip.frequency < 8000 || clip.frequency > 48000)
        reader.fail("/frequency",
                    "expected a sample rate from 8000 to 48000, got " + std::to_string(clip.frequency));
    if (clip.harmonics < 1 || clip.harmonics > 32)
        reader.fail("/harmonics", "expected 1 to 32 partials, got " + std::to_string(clip.harmonics));
    check_range(reader, "gain", clip.gain, 0.0f, 1.0f);
    check_range(reader, "pitch", clip.pitch, 1.0f, 20000.0f);
    // Negative sweeps are allowed, here and for the cutoff, in a range symmetric about zero.
    check_range(reader, "sweep", clip.sweep, -8.0f, 8.0f);
    check_range(reader, "noise", clip.noise, 0.0f, 1.0f);
    check_range(reader, "cutoff", clip.cutoff, 10.0f, 20000.0f);
    check_range(reader, "cutoff_sweep", clip.cutoff_sweep, -8.0f, 8.0f);
    check_range(reader, "resonance", clip.resonance, 0.5f, 20.0f);
    // The three envelope times are each limited by the longest generated clip, 60 seconds, not by
    // this clip's own length.
    check_range(reader, "attack", clip.attack, 0.0f, k_longest_generated);
    check_range(reader, "decay", clip.decay, 0.0f, k_longest_generated);
    check_range(reader, "release", clip.release, 0.0f, k_longest_generated);
    check_range(reader, "roughness", clip.roughness, 0.0f, 1.0f);
}

// Reads the whole bank through reflection first and then checks it entry by entry, because unique
// names can only be judged across entries.
std::unique_ptr<Asset> load_sounds(const json& file, FileReader& reader) {
    auto bank = std::make_unique<SoundBank>();
    const ClassInfo& type = class_info_of<SoundBank>();
    reader.read_fields(type.self(bank.get()), type, file, "");
    for (std::size_t i = 0; i < bank->sounds.size(); ++i) {
        const Sound& sound = bank->sounds[i];
        // Prefix of the JSON pointer for this entry: the third sound gives "/sounds/2/", to which
        // each check adds its field name.
        const std::string at = "/sounds/" + std::to_string(i) + "/";
        if (sound.name.empty()) reader.fail(at + "name", "expected the sound's name");
        // Comparing with earlier entries only tests each pair once and puts the error on the later
        // duplicate, naming the index of the first.
        for (std::size_t j = 0; j < i; ++j)
            if (bank->sounds[j].name == sound.name)
                reader.fail(at + "name", "expected a name of its own; \"" + sound.name + "\" is sound " +
                                             std::to_string(j) + " already");
        if (!sound.clip) reader.fail(at + "clip", "expected a clip (\"asset:audio/NAME.json\")");
        if (sound.bus != "effects" && sound.bus != "ui")
            reader.fail(at + "bus", "expected \"effects\" or \"ui\", got \"" + sound.bus + "\"");
        check_range_at(reader, at + "volume", sound.volume, 0.0f, 1.0f);
        check_range_at(reader, at + "quiet", sound.quiet, 0.0f, 1.0f);
        check_range_at(reader, at + "distance", sound.distance, 0.1f, 10000.0f);
        check_range_at(reader, at + "duck", sound.duck, 0.0f, 1.0f);
        check_range_at(reader, at + "gap", sound.gap, 0.0f, 10.0f);
    }
    return bank;
}

std::unique_ptr<Asset> load_clip(const json& file, FileReader& reader) {
    auto clip = std::make_unique<AudioClip>();
    const ClassInfo& type = class_info_of<AudioClip>();
    reader.read_fields(type.self(clip.get()), type, file, "");
    // The presence of the key decides, not its value, so a clip that names a file is never checked
    // as a generated one.
    if (file.contains("file"))
        check_file(*clip, file, reader);
    else
        check_generated(*clip, reader);
    return clip;
}

}  // namespace

/// The car sounds resource and the "audio_clip" content kind (called by register_engine_types).
void register_audio_content() {
    TypeRegistry::instance().data_asset<CarSounds>("CarSounds");
    TypeRegistry::instance().record<Sound>("Sound");
    TypeRegistry::instance().object_class<SoundBank>("SoundBank", ClassKind::Asset);
    Content::register_asset_kind("audio_clip", load_clip);
    // Files of this kind go through load_sounds, which adds the range and unique-name checks to
    // the plain field reading.
    Content::register_asset_kind("sounds", load_sounds);
}

}  // namespace rw::runtime
