// Audio clips: the content format and its checks, generated samples (the same parameters give the same
// samples), the engine's firing rate and voice, and every shipped clip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/audio.h"
#include "runtime/audio/car_sounds.h"
#include "runtime/audio/synth.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"

namespace rw::test {
namespace {

using runtime::ContentError;

// Gives the largest distance from zero, so a swing to -0.9 counts as 0.9. An empty vector gives 0,
// which passes an upper limit unnoticed; callers check the size on their own.
float peak(const std::vector<float>& samples) {
    float p = 0.0f;
    for (float s : samples) p = std::max(p, std::abs(s));
    return p;
}

// The squares are summed in double so that thousands of small terms do not lose precision in a
// float. An empty vector returns 0 instead of dividing 0 by 0, which would give NaN and fail
// comparisons confusingly.
float rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// One row of the table. The name becomes part of the test's name, so it must be unique and use
// only letters, digits and underscores. The error is searched for as a substring, so a row may
// give just the start of a long message.
struct BadClip {
    const char* name;
    const char* text;
    const char* error;  // what the error says, after the file's name
};

class BadClips : public WorldTest, public ::testing::WithParamInterface<BadClip> {};

TEST_P(BadClips, AreRejectedWithThePointerAndWhatWasExpected) {
    ContentDir content;
    content.build({"Empty"});
    content.write("scenes/Empty.json", R"({"kind": "scene", "objects": []})");
    // The neighbours of the bad file: song.mid begins with the MIDI header tag and fake.mid does
    // not. No song.ogg is written, yet its row expects the complaint about the extension, so the
    // loader has to judge the extension before it looks for the file.
    content.write("audio/song.mid", "MThd");
    content.write("audio/fake.mid", "this is not a MIDI file");
    // The valid clip that the sound bank rows refer to. It has to load, or those rows would fail
    // on the clip instead of on the bank's own mistake.
    content.write("audio/boom.json", R"({"kind": "audio_clip", "waveform": "noise", "length": 0.5})");
    content.write("audio/bad.json", GetParam().text);
    // Starting the world stays outside the try block, so an error thrown here fails the test and
    // is not taken for the rejection of bad.json.
    start(content.root());
    try {
        world->content().load_asset("audio/bad.json");
        // Reached only if loading threw nothing. Without this line a bad file that was accepted
        // would pass the test, because the checks are all in the handler.
        ADD_FAILURE() << "loaded";
    } catch (const ContentError& error) {
        EXPECT_EQ(error.file(), "audio/bad.json");
        EXPECT_NE(std::string(error.what()).find(GetParam().error), std::string::npos) << error.what();
    }
}

// The rows run as Table/BadClips.AreRejectedWithThePointerAndWhatWasExpected/NoLength and so on,
// which is the form a test filter needs. A new row should have one mistake only, since the message
// that is checked names a single field.
INSTANTIATE_TEST_SUITE_P(
    Table, BadClips,
    ::testing::Values(
        BadClip{
            "UnknownGenerator", R"({"kind":"audio_clip","length":1,"waveform":"beep"})",
            R"(/waveform: expected "tone", "noise", "chord", "silence", "effect" or "engine", got "beep")"},
        BadClip{"TooLongToGenerate", R"({"kind":"audio_clip","length":600,"waveform":"noise"})",
                "/length: expected a number from 0.001 to 60, got 600"},
        BadClip{"NoLength", R"({"kind":"audio_clip","waveform":"tone"})", "/length: expected a number from"},
        BadClip{"NoPartials", R"({"kind":"audio_clip","length":1,"harmonics":0})",
                "/harmonics: expected 1 to 32"},
        BadClip{"UnknownFilter", R"({"kind":"audio_clip","length":1,"waveform":"effect","filter":"notch"})",
                "/filter: expected \"lowpass\", \"bandpass\" or \"highpass\""},
        BadClip{"SampleRate", R"({"kind":"audio_clip","length":1,"frequency":1000000})",
                "/frequency: expected a sample rate from 8000 to 48000"},
        BadClip{"FileOutsideContent", R"({"kind":"audio_clip","file":"../song.mid","length":1})",
                "/file: content path '../song.mid' must not contain '.' or '..'"},
        BadClip{"MissingFile", R"({"kind":"audio_clip","file":"audio/none.mid","length":1})",
                "/file: content file 'audio/none.mid' does not exist"},
        BadClip{"NotMidi", R"({"kind":"audio_clip","file":"audio/fake.mid","length":1})",
                "/file: 'audio/fake.mid' is not a standard MIDI file"},
        BadClip{"OtherFormat", R"({"kind":"audio_clip","file":"audio/song.ogg","length":1})",
                "/file: expected a .mid or .wav file"},
        BadClip{"FileAndGenerator", R"({"kind":"audio_clip","file":"audio/song.mid","length":1,"pitch":300})",
                R"(/pitch: a clip played from a file has only "file" and "length")"},
        // A bank of named sounds.
        BadClip{"SoundWithoutClip", R"({"kind":"sounds","sounds":[{"name":"boom"}]})",
                R"(/sounds/0/clip: expected a clip ("asset:audio/NAME.json"))"},
        BadClip{"SoundOfAMissingClip",
                R"({"kind":"sounds","sounds":[{"name":"boom","clip":"asset:audio/none.json"}]})",
                "/sounds/0/clip: content file 'audio/none.json' does not exist"},
        BadClip{"SoundWithoutName", R"({"kind":"sounds","sounds":[{"clip":"asset:audio/boom.json"}]})",
                "/sounds/0/name: expected the sound's name"},
        BadClip{"SoundNamedTwice",
                R"({"kind":"sounds","sounds":[{"name":"boom","clip":"asset:audio/boom.json"},
                                                                {"name":"boom","clip":"asset:audio/boom.json"}]})",
                R"(/sounds/1/name: expected a name of its own; "boom" is sound 0 already)"},
        BadClip{
            "NegativeDistance",
            R"({"kind":"sounds","sounds":[{"name":"boom","clip":"asset:audio/boom.json","distance":-5}]})",
            "/sounds/0/distance: expected a number from 0.1 to 10000, got -5"},
        BadClip{
            "InfiniteVolume",
            R"({"kind":"sounds","sounds":[{"name":"boom","clip":"asset:audio/boom.json","volume":1e999}]})",
            "/sounds/0/volume: expected a number"},
        BadClip{"DuckAboveOne",
                R"({"kind":"sounds","sounds":[{"name":"boom","clip":"asset:audio/boom.json","duck":2}]})",
                "/sounds/0/duck: expected a number from 0 to 1, got 2"},
        BadClip{
            "UnknownBus",
            R"({"kind":"sounds","sounds":[{"name":"boom","clip":"asset:audio/boom.json","bus":"voice"}]})",
            R"(/sounds/0/bus: expected "effects" or "ui", got "voice")"}),
    [](const ::testing::TestParamInfo<BadClip>& p) { return std::string(p.param.name); });

/// One set of parameters for every generator.
std::vector<AudioClip> every_generator() {
    std::vector<AudioClip> clips;
    // The reference points into the vector, and the next call may move its elements. Finish
    // setting up one clip before asking for another.
    auto clip = [&](const char* waveform) -> AudioClip& {
        AudioClip& c = clips.emplace_back();
        c.waveform = waveform;
        c.length = 0.25f;
        c.frequency = 22050;
        c.pitch = 220.0f;
        return c;
    };
    clip("tone").harmonics = 4;
    clip("chord");
    clip("noise").seed = 5;
    clip("silence");
    // Three effects that differ in nothing but the filter, so each filter's path through the
    // generator is run with the same settings.
    for (const char* filter : {"lowpass", "bandpass", "highpass"}) {
        AudioClip& e = clip("effect");
        e.filter = filter;
        e.noise = 0.7f;
        e.sweep = -1.5f;
        e.cutoff_sweep = 2.0f;
        e.harmonics = 6;
        e.roughness = 0.8f;
        e.decay = 0.1f;
        e.seed = 9;
    }
    AudioClip& engine = clip("engine");
    engine.harmonics = 10;
    engine.noise = 0.3f;
    engine.roughness = 0.5f;
    return clips;
}

TEST(GeneratedClips, TheSameParametersGiveTheSameSamplesAndANewSeedOtherNoise) {
    const std::vector<AudioClip> clips = every_generator();
    std::vector<std::vector<float>> first;
    // The whole first pass is done before anything is generated again, so a generator that kept
    // state between clips would give different samples in the second pass.
    for (const AudioClip& c : clips) first.push_back(runtime::generate_samples(c));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const AudioClip& c = clips[i];
        SCOPED_TRACE(c.waveform + " " + c.filter);
        // Generated again after all the others: nothing carries over from one clip to the next.
        EXPECT_EQ(runtime::generate_samples(c), first[i]);
        // A length of 0.25 s at 22050 Hz is 5512.5 samples, which rounds to 5513; cutting off the
        // fraction would give 5512.
        EXPECT_EQ(first[i].size(),
                  static_cast<std::size_t>(std::lround(c.length * static_cast<float>(c.frequency))));
        EXPECT_LE(peak(first[i]), 1.0f);
        if (c.waveform == "silence") {
            EXPECT_EQ(peak(first[i]), 0.0f);
            // Silence must be exactly zero, so it has to leave before the loudness check below,
            // which it could not pass.
            continue;
        }
        EXPECT_GT(rms(first[i]), 0.01f);
        // The noise clip is picked by its waveform because every_generator sets no noise amount on
        // it; the effects and the engine qualify by their amounts, 0.7 and 0.3.
        if (c.noise > 0.0f || c.waveform == "noise") {
            AudioClip reseeded = c;
            reseeded.seed += 1;
            EXPECT_NE(runtime::generate_samples(reseeded), first[i]);
        }
    }
}

TEST(Engine, FiringRateClimbsThroughFourGearsFromIdleToTopSpeed) {
    AudioClip engine;
    engine.pitch = 30.0f;
    engine.sweep = 2.0f;
    EXPECT_FLOAT_EQ(runtime::engine_frequency(engine, 0.0f), 30.0f);
    // The pitch of 30 with a sweep of 2 ends at 120, which is two octaves up: 30 x 2 x 2.
    EXPECT_FLOAT_EQ(runtime::engine_frequency(engine, 1.0f), 120.0f);
    EXPECT_FLOAT_EQ(runtime::engine_frequency(engine, 3.0f), 120.0f);  // faster than top speed
    EXPECT_FLOAT_EQ(runtime::engine_frequency(engine, -1.0f), 30.0f);
    // Three changes at the quarters of top speed make four gears. For 0.25 the samples are taken
    // at 0.15 and 0.24, both in the first gear, and at 0.26 in the second, where the rate must
    // have dropped by more than a fifth.
    for (const float change : {0.25f, 0.5f, 0.75f}) {
        SCOPED_TRACE(change);
        const float before = runtime::engine_frequency(engine, change - 0.01f);
        EXPECT_GT(before, runtime::engine_frequency(engine, change - 0.1f));          // climbs within a gear
        EXPECT_LT(runtime::engine_frequency(engine, change + 0.01f), before * 0.8f);  // drops at the change
    }
}

TEST(Engine, VoiceGlidesToItsFiringRateTheSameWayEveryTime) {
    AudioClip timbre;
    timbre.waveform = "engine";
    timbre.pitch = 30.0f;
    timbre.harmonics = 12;
    timbre.noise = 0.3f;
    timbre.roughness = 0.45f;
    // Two separate voices with the same timbre: equal output shows that neither the noise nor the
    // roughness draws on anything outside the voice.
    runtime::EngineSynth a(timbre, 44100), b(timbre, 44100);
    std::vector<float> out_a(22050), out_b(22050);
    a.render(out_a.data(), out_a.size(), 120.0f, 1.0f);
    b.render(out_b.data(), out_b.size(), 120.0f, 1.0f);
    EXPECT_EQ(out_a, out_b);
    // Half a second of output, 22050 samples at 44100 Hz, must be enough to bring the rate within
    // 1 Hz of the 120 asked for.
    EXPECT_NEAR(a.frequency(), 120.0f, 1.0f);
    EXPECT_LE(peak(out_a), 1.0f);
    EXPECT_GT(rms(out_a), 0.05f);
}

class ShippedClips : public WorldTest {};

TEST_F(ShippedClips, LoadAndGenerateQuietAtBothEndsAndTheCarSoundsAreComplete) {
    start(RAMWAVE_CONTENT_DIR);
    int checked = 0;
    // The iterator does not go into subfolders, so only clips directly in the audio folder are
    // checked.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(RAMWAVE_CONTENT_DIR) / "audio")) {
        if (entry.path().extension() != ".json") continue;
        const std::string path = "audio/" + entry.path().filename().string();
        SCOPED_TRACE(path);
        // The cast to a reference throws if the asset is of another type, so a JSON file in this
        // folder that is not an audio clip fails the test.
        auto& clip = dynamic_cast<AudioClip&>(world->content().load_asset(path));
        ++checked;
        // A clip played from a file has no generator settings to try, so it is enough that its
        // data was loaded.
        if (!clip.file.empty()) {
            EXPECT_FALSE(clip.file_data.empty());
            continue;
        }
        const std::vector<float> samples = runtime::generate_samples(clip);
        // This has to stop the test, because front and back below are undefined on an empty
        // vector.
        ASSERT_FALSE(samples.empty());
        EXPECT_GT(rms(samples), 0.02f);
        // No click where the sound starts or stops.
        EXPECT_LT(std::abs(samples.front()), 0.05f);
        EXPECT_LT(std::abs(samples.back()), 0.05f);
    }
    // Guards against a folder without JSON files, where the loop would check nothing and the test
    // would still pass.
    EXPECT_GT(checked, 0);
    // The pointer cast gives null for a missing resource or one of another type; both are caught
    // before the engine and impact sounds are read.
    auto* sounds = dynamic_cast<runtime::CarSounds*>(world->content().load_resource("CarSounds"));
    ASSERT_NE(sounds, nullptr);
    ASSERT_TRUE(sounds->engine);
    EXPECT_EQ(sounds->engine->waveform, "engine");
    EXPECT_TRUE(sounds->impact);
}

}  // namespace
}  // namespace rw::test
