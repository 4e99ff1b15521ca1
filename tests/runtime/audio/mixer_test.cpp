// The SDL2_mixer device under SDL's dummy output, which consumes the sound in real time: what reaches
// the output is measured from SDL_mixer's final mix, over windows of a tenth of a second or so.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/audio.h"
#include "runtime/audio/mixer_audio.h"
#include "runtime/content/content.h"
#include "runtime/core/access.h"
#include "runtime/physics/physics_fixture.h"

namespace rw::test {
namespace {

using namespace std::chrono_literals;

/// The output's final mix, summed on the audio thread.
class Output {
public:
    // The device is handed this object's address, so the object has to stay where it is until the
    // destructor takes the tap off. That is also why copying is deleted.
    explicit Output(runtime::MixerAudio& device) : m_device(device) { device.set_tap(&Output::mix, this); }
    // Reaches through m_device, so it must run while the device still exists; Mixer::close()
    // resets the output before the device for this reason.
    ~Output() { m_device.set_tap(nullptr, nullptr); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    /// The root mean square of the next `seconds` of output, in 16-bit steps.
    double rms(double seconds) {
        // The totals run on for the life of the object. Taking them as a baseline and subtracting
        // later leaves out the sound from before the call without resetting anything the audio
        // thread writes to.
        const auto [frames0, sum0] = totals();
        // Counts at 44100 frames a second: a window of 0.1 s waits for 4410 more frames.
        const auto wanted = frames0 + static_cast<std::uint64_t>(seconds * 44100.0);
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (totals().first < wanted) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the output stalled";
                // No root mean square is negative, so -1 also fails a caller that expects a level
                // near, above or equal to some value.
                return -1.0;
            }
            std::this_thread::sleep_for(2ms);
        }
        // Frames arrive in whole blocks and may run past the wanted count, so the mean divides by
        // the frames really summed, not by those asked for.
        const auto [frames, sum] = totals();
        // Each frame holds two samples, left and right, hence the 2. A steady 1000 on both sides
        // adds 2,000,000 per frame, and the root of half of that is 1000 again.
        return std::sqrt(static_cast<double>(sum - sum0) / static_cast<double>(2 * (frames - frames0)));
    }
    /// Lets what was just asked for reach the output: the block being mixed now may predate it.
    void settle() { rms(0.03); }

private:
    // Both counters are copied under one lock, so they describe the same blocks. Read separately,
    // a block could land in between and skew the mean.
    std::pair<std::uint64_t, std::uint64_t> totals() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_frames, m_sum};
    }
    // Called on the audio thread, with the Output passed to set_tap coming back as self. The block
    // is summed into a local first, so the lock is held just for the two additions.
    static void mix(void* self, const std::int16_t* samples, std::size_t frames) {
        auto& out = *static_cast<Output*>(self);
        const std::size_t n = 2 * frames;
        std::uint64_t sum = 0;
        // A sample at full scale adds about 2 to the power 30, so the 64-bit total has room for
        // more than two days of stereo sound at 44100 frames a second.
        for (std::size_t i = 0; i < n; ++i)
            sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(samples[i]) * samples[i]);
        std::lock_guard<std::mutex> lock(out.m_mutex);
        out.m_sum += sum;
        out.m_frames += n / 2;
    }

    runtime::MixerAudio& m_device;
    std::mutex m_mutex;
    std::uint64_t m_frames = 0;
    std::uint64_t m_sum = 0;
};

/// A MIDI file of two seconds: a piano plays C, E, G and C, half a second each, at 120 beats a minute.
void write_song(const std::filesystem::path& path) {
    // The explicit length keeps the zero bytes. Built from the literal alone, the string would
    // stop at the first zero, which is its very first byte.
    std::string track("\0\xFF\x51\3\x07\xA1\x20\0\xC0\0", 10);  // tempo, piano
    // Each turn adds the same key twice, once going down and once coming up, so no note is left
    // sounding when the song ends.
    for (const char key : {'\x3C', '\x40', '\x43', '\x48'})
        track += std::string("\0\x90", 2) + key + "\x64\x60\x80" + key + '\0';  // a beat each
    track += std::string("\0\xFF\x2F\0", 4);
    const std::string header("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0", 21);
    // The header stops one byte short of the four-byte track length, and this single char
    // completes it, so the track must stay under 256 bytes; here it is 10 + 4 x 8 + 4 = 46. The
    // temporary stream closes at the end of the statement, which puts the file on disk before
    // anyone reads it.
    std::ofstream(path, std::ios::binary) << header << static_cast<char>(track.size()) << track;
}

/// A steady 440 Hz sine at half scale: 110 whole cycles, so it loops without a seam.
constexpr double k_tone_rms = 0.5 * 32767.0 / 1.4142135623730951;

// Gives each test a started world with a small set of sounds and a mixer device with an Output on
// its final mix. A test asks for sound, steps the world, lets the output settle and then measures
// the level or counts the starts.
class Mixer : public PhysicsTest {
protected:
    void SetUp() override {
        // SDL looks at this variable when its audio starts, so it is set before open() gets there.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        PhysicsTest::SetUp();
        content.build({"Empty"});
        content.write("scenes/Empty.json", R"({"kind": "scene", "objects": []})");
        // With no attack or release the level is the same from the first sample to the last, so
        // any window over the loop reads about 11585, the value of k_tone_rms.
        content.write("audio/tone.json", R"({"kind": "audio_clip", "length": 0.25, "pitch": 440, "gain": 0.5,
                                            "attack": 0, "release": 0})");
        content.write("audio/blip.json", R"({"kind": "audio_clip", "length": 0.05, "pitch": 880})");
        // The engine test expects an idling car to sound within 1.0 of this pitch of 30.
        content.write("audio/engine.json", R"({"kind": "audio_clip", "waveform": "engine", "length": 1,
            "pitch": 30, "sweep": 2.3, "harmonics": 12, "noise": 0.3, "cutoff": 900, "roughness": 0.45, "gain": 0.35})");
        content.write("audio/impact.json", R"({"kind": "audio_clip", "waveform": "effect", "length": 0.3,
            "pitch": 90, "noise": 0.6, "decay": 0.08})");
        content.write("resources/CarSounds.json", R"({"kind": "data", "$type": "CarSounds",
            "engine": "asset:audio/engine.json", "impact": "asset:audio/impact.json", "impact_speed": 4})");
        // The same tone as above but three seconds long, so that one play outlasts the second or
        // so that the bus test measures.
        content.write("audio/hum.json", R"({"kind": "audio_clip", "length": 3, "pitch": 440, "gain": 0.5,
                                           "attack": 0, "release": 0})");
        content.write("resources/Sounds.json", R"({"kind": "sounds", "sounds": [
            {"name": "hum", "clip": "asset:audio/hum.json"},
            {"name": "ui_hum", "clip": "asset:audio/hum.json", "bus": "ui"},
            {"name": "tyre_squeal", "clip": "asset:audio/squeal.json"},
            {"name": "splash", "clip": "asset:audio/splash.json"}]})");
        content.write("audio/squeal.json", R"({"kind": "audio_clip", "length": 0.5, "pitch": 900})");
        content.write("audio/splash.json", R"({"kind": "audio_clip", "length": 0.5, "waveform": "noise"})");
        write_song(content.root() / "audio/song.mid");
        content.write("audio/song.json", R"({"kind": "audio_clip", "file": "audio/song.mid", "length": 2})");
        // All content is on disk by now. The world has to exist before open(), which takes its
        // log.
        start(content.root());
        open();
    }
    // The device was opened with the world's log, so it goes before the base fixture's own
    // teardown.
    void TearDown() override {
        close();
        PhysicsTest::TearDown();
    }

    // Replaces whatever device is open. The old one has to go first, because a mixer device opened
    // beside another stays closed.
    void open(const runtime::MixerOptions& options = {}) {
        close();
        device = runtime::open_mixer_audio(world->log(), options);
        world->set_audio_device(device.get());
        ASSERT_TRUE(device->is_open()) << "the dummy output did not open";
        output = std::make_unique<Output>(*device);
    }
    void close() {
        // The order matters: the tap comes off while the device lives, then the world lets go of
        // its pointer, and last the device is destroyed. With nothing open each step does nothing,
        // so SetUp, TearDown and open() may all call this freely.
        output.reset();
        if (world) world->set_audio_device(nullptr);
        device.reset();
    }

    // Each call makes a new object, so sources do not share settings. The cast to a reference
    // throws if the asset is not an AudioClip. Nothing sounds until the test calls play().
    AudioSource& source(const std::string& clip, bool loop = false, float volume = 1.0f) {
        auto& s = world->create_object("Speaker").add_component<AudioSource>();
        s.clip = &dynamic_cast<AudioClip&>(world->content().load_asset("audio/" + clip + ".json"));
        s.loop = loop;
        s.volume = volume;
        return s;
    }

    ContentDir content;
    // Declared before output, so that destruction in reverse order would also remove the tap
    // before the device.
    std::unique_ptr<runtime::MixerAudio> device;
    std::unique_ptr<Output> output;
};

struct Volumes {
    float source;
    float listener;
};

class SourceVolumes : public Mixer, public ::testing::WithParamInterface<Volumes> {};

TEST_P(SourceVolumes, SoundAtTheSourceVolumeTimesTheListenersAndFollowAChangeWhilePlaying) {
    const Volumes v = GetParam();
    world->listener_volume = v.listener;
    AudioSource& s = source("tone", true, v.source);
    s.play();
    step();
    output->settle();
    // The two volumes multiply: 0.5 and 0.5 leave a quarter of 11585, about 2896.
    const double expected = k_tone_rms * v.source * v.listener;
    EXPECT_NEAR(output->rms(0.1), expected, 0.05 * expected);

    s.volume = v.source / 2.0f;
    step();
    output->settle();
    EXPECT_NEAR(output->rms(0.1), expected / 2.0, 0.05 * expected);
    // Still one start, so the new volume reached the voice already playing instead of beginning
    // another.
    EXPECT_EQ(device->started("tone"), 1);
}

// Full level, each volume lowered alone, then both together, which tells a product from a minimum:
// 0.5 with 0.5 must give 0.25.
INSTANTIATE_TEST_SUITE_P(Table, SourceVolumes,
                         ::testing::Values(Volumes{1.0f, 1.0f}, Volumes{0.5f, 1.0f}, Volumes{1.0f, 0.25f},
                                           Volumes{0.5f, 0.5f}));

TEST_F(Mixer, ALoopPlaysOnUntilStoppedAndAOneShotEndsOnItsOwn) {
    AudioSource& loop = source("tone", true);
    AudioSource& once = source("blip");
    loop.play();
    once.play();
    step();
    output->settle();
    std::this_thread::sleep_for(300ms);                             // longer than the loop's clip
    EXPECT_NEAR(output->rms(0.05), k_tone_rms, 0.05 * k_tone_rms);  // the blip is over by now
    EXPECT_EQ(device->started("blip"), 1);

    // No step() follows, so stop() itself has to silence the voice.
    loop.stop();
    output->settle();
    EXPECT_EQ(output->rms(0.05), 0.0);
}

TEST_F(Mixer, TheListenersPauseFadesEverythingOutAndHoldsItUntilItIsLifted) {
    source("tone", true).play();
    step();
    output->settle();
    world->listener_paused = true;
    step();
    // Measured without settling, so that the window covers the fade. A cut would read near zero
    // and a pause not yet begun near full level; the bounds leave out both.
    const double fading = output->rms(0.1);
    EXPECT_GT(fading, 0.1 * k_tone_rms) << "cut, not faded";
    EXPECT_LT(fading, 0.9 * k_tone_rms);
    // Waits out the rest of the fade. The next window must be exactly zero, not merely quiet.
    output->rms(0.2);
    EXPECT_EQ(output->rms(0.05), 0.0);
    world->listener_paused = false;
    step();
    output->rms(0.3);  // fading in again
    EXPECT_NEAR(output->rms(0.05), k_tone_rms, 0.05 * k_tone_rms);
}

TEST_F(Mixer, MidiMusicStartsThroughTheSoundfontAndStops) {
    ASSERT_FALSE(device->soundfont().empty())
        << "no General MIDI soundfont: tools/deps.sh installs timgm6mb-soundfont";
    AudioSource& music = source("song", true);
    music.play();
    // Asked before any step(), so play() itself must have started the music.
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(device->started("song"), 1);
    step();
    output->settle();
    EXPECT_GT(output->rms(0.3), 300.0);  // a missing soundfont plays dither-level noise, well below this
    music.stop();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(Mixer, WithoutASoundfontMusicStaysSilentAfterOneLogLineAndSamplesStillPlay) {
    // Replaces the device from SetUp with one whose single soundfont path leads nowhere.
    open(runtime::MixerOptions{{"/nonexistent/none.sf2"}});
    EXPECT_EQ(capture->count("no General MIDI soundfont (looked for /nonexistent/none.sf2)"), 1u);
    source("song", true).play();
    source("tone").play();
    step();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    // A source asked to play counts as started only once its sound really begins, so the song
    // stays at 0 while the tone reaches 1.
    EXPECT_EQ(device->started("song"), 0);
    EXPECT_EQ(device->started("tone"), 1);
}

TEST_F(Mixer, ASecondDeviceStaysSilentAndTheFirstPlaysOn) {
    auto second = runtime::open_mixer_audio(world->log());
    EXPECT_FALSE(second->is_open());
    EXPECT_EQ(capture->count("another mixer device is open"), 1u);
    // SDL_mixer's state is shared by the whole process. Destroying the device that did not open
    // must leave the first one's output running, which the level below shows.
    second.reset();
    source("tone", true).play();
    step();
    output->settle();
    EXPECT_NEAR(output->rms(0.05), k_tone_rms, 0.05 * k_tone_rms);
}

TEST_F(Mixer, EachCarsEngineFollowsItsSpeedAndFallsSilentWhileTimeStands) {
    ground(500.0f);
    VehicleController& c = car("Car", {0.0f, 0.6f, 0.0f});
    seconds_of_steps(0.5f);
    ASSERT_EQ(device->engine_voices(), 1);
    EXPECT_EQ(device->started("engine"), 1);
    const float idle = device->engine_frequency(c);
    EXPECT_NEAR(idle, 30.0f, 1.0f);
    output->settle();
    EXPECT_GT(output->rms(0.05), 300.0);

    c.set_input(1.0f, 0.0f, 0.0f);
    seconds_of_steps(2.0f);
    EXPECT_GT(device->engine_frequency(c), 1.5f * idle);

    world->set_time_scale(0.0f);
    step();
    output->settle();
    // Time already stands still, yet the engine must still be heard shortly after the step; the
    // half second that follows lets it fade to exact silence.
    EXPECT_GT(output->rms(0.05), 100.0) << "cut, not faded";
    output->rms(0.5);
    EXPECT_EQ(output->rms(0.05), 0.0);

    world->destroy_now(c.object());
    step();
    EXPECT_EQ(device->engine_voices(), 0);
}

TEST_F(Mixer, AJumpInACarsVelocitySoundsAnImpact) {
    ground(500.0f);
    VehicleController& c = car("Car", {0.0f, 0.6f, 0.0f});
    seconds_of_steps(1.0f);  // settles on its wheels without a bump
    EXPECT_EQ(device->started("impact"), 0);
    // A jump of 20 within one step, well above the impact_speed of 4 in CarSounds.json.
    c.object().get_component<RigidBody>()->set_velocity({0.0f, 0.0f, 20.0f});
    step();
    EXPECT_EQ(device->started("impact"), 1);
}

/// The JSON blocks of the "## Sounds" section of docs/effects.md, in order.
std::vector<std::string> guide_json_blocks() {
    // If the guide cannot be opened the loop reads nothing and the list comes back empty, which
    // the caller's check on its size reports.
    std::ifstream in(std::filesystem::path(RAMWAVE_CONTENT_DIR) / "../docs/effects.md");
    std::vector<std::string> blocks;
    std::string line, block;
    bool in_section = false, in_block = false;
    while (std::getline(in, line)) {
        // Any heading of this level decides afresh, so the section ends at the next one. A deeper
        // heading starts with three hashes, does not match and stays inside the section.
        if (line.starts_with("## ")) in_section = line == "## Sounds";
        if (!in_section) continue;
        if (line == "```json") {
            in_block = true;
            block.clear();
        } else if (in_block && line == "```") {
            in_block = false;
            blocks.push_back(block);
        } else if (in_block) {
            block += line + "\n";
        }
    }
    return blocks;
}

TEST_F(Mixer, TheWorkedExampleOfTheEffectsGuideSounds) {
    const std::vector<std::string> blocks = guide_json_blocks();
    ASSERT_EQ(blocks.size(), 3u) << "the bank's format, the horn's clip and its bank";
    // The open device is tied to the present world's log, so it is closed before start() runs
    // again on the files written here. The guide's bank replaces the one from SetUp.
    close();
    content.write("audio/Horn.json", blocks[1]);
    content.write("resources/Sounds.json", blocks[2]);
    start(content.root());
    open();
    SceneObject& camera = world->create_object("Camera");
    detail::EngineAccess::set_tag(camera, "MainCamera");
    step();
    output->settle();
    // Silence first, so that the level measured later can come from the horn alone.
    EXPECT_EQ(output->rms(0.05), 0.0);
    audio::play_sound("horn", camera.transform().position() + Vec3{0.0f, 0.0f, 2.0f});
    step();
    output->settle();
    EXPECT_GT(output->rms(0.2), 2000.0);
    EXPECT_EQ(device->started("Horn"), 1);
    EXPECT_EQ(capture->count("no sound"), 0u);
}

TEST_F(Mixer, BusVolumesReachWhatPlaysAtOnceAndStandingTimeFadesTheWorldButNotTheInterface) {
    SceneObject& camera = world->create_object("Camera");
    detail::EngineAccess::set_tag(camera, "MainCamera");
    audio::play_sound("hum", camera.transform().position());  // at the camera: full level, centred
    step();
    output->settle();
    EXPECT_NEAR(output->rms(0.1), k_tone_rms, 0.05 * k_tone_rms);
    audio::set_bus_volume(audio::Bus::Effects, 0.5f);
    step();
    output->settle();
    EXPECT_NEAR(output->rms(0.1), k_tone_rms / 2.0, 0.05 * k_tone_rms);

    audio::set_bus_volume(audio::Bus::Ui, 0.5f);
    audio::play_sound("ui_hum");
    // Once the hum has faded, only ui_hum is left, halved by its own bus, so the expected 5792 is
    // the interface's sound alone.
    world->set_time_scale(0.0f);  // the level ends: the world fades, the end panel's sounds stay
    step();
    output->rms(0.6);
    EXPECT_NEAR(output->rms(0.1), k_tone_rms / 2.0, 0.05 * k_tone_rms);
}

/// What SDL reports when an output device goes away or comes.
void output_device_event(Uint32 type) {
    // The event is only queued here; the device takes it up in the next step() or frame().
    SDL_Event event{};
    event.type = type;
    event.adevice.which = 0;
    event.adevice.iscapture = 0;
    // SDL_PushEvent returns 0 when a filter drops the event and a negative number on error, so 1
    // alone means it was queued.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST_F(Mixer, AnOutputThatGoesAwayIsOpenedAgainAndWhatPlaysCarriesOn) {
    source("tone", true).play();
    step();
    output->settle();
    ASSERT_NEAR(output->rms(0.05), k_tone_rms, 0.05 * k_tone_rms);
    output_device_event(SDL_AUDIODEVICEREMOVED);
    step();
    EXPECT_TRUE(device->is_open());
    output->settle();
    EXPECT_NEAR(output->rms(0.05), k_tone_rms, 0.05 * k_tone_rms);
    EXPECT_EQ(capture->count("Audio: a sound output opened; the sound plays on"), 1u);
}

TEST_F(Mixer, ACarSlidingSidewaysSquealsAsLongAsItSlidesAndOneDroppingIntoTheSeaSplashes) {
    ground(500.0f);
    VehicleController& c = car("Car", {0.0f, 0.6f, 0.0f});
    seconds_of_steps(1.0f);
    EXPECT_EQ(device->started("squeal"), 0) << "standing still";
    c.object().get_component<RigidBody>()->set_velocity({12.0f, 0.0f, 0.0f});  // sideways: it faces z
    // Two steps of sliding with one start between them show that the squeal is held, not begun
    // again at each step.
    step();
    step();
    EXPECT_EQ(device->started("squeal"), 1) << "one voice held while it slides";

    car("Falling", {0.0f, 3.0f, 700.0f});  // beyond the ground, over the sea at height 0
    seconds_of_steps(1.5f);
    EXPECT_EQ(device->started("splash"), 1);
}

TEST(NoOutput, TheGameLogsOneLineAndPlaysOnSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    runtime::register_engine_types();
    runtime::MemoryStore saves;
    runtime::WorldOptions options;
    // The store is declared before the world that keeps a pointer to it, so it outlives the world.
    options.store = &saves;
    runtime::World world(std::move(options));
    runtime::LogCapture log(world.log());
    auto device = runtime::open_mixer_audio(world.log());
    // The attempt to open has already failed. The working driver is put back so that the device
    // event further down can succeed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    world.set_audio_device(device.get());
    EXPECT_FALSE(device->is_open());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.last().find("Audio: no sound output"), std::string::npos) << log.last();

    auto& clip = dynamic_cast<AudioClip&>(world.content().adopt(std::make_unique<AudioClip>()));
    clip.length = 0.5f;
    auto& s = world.create_object("Speaker").add_component<AudioSource>();
    s.clip = &clip;
    s.play();
    // Ten frames are a sixth of a second, less than the clip's half second, so the source must
    // still count as playing although nothing is heard.
    for (int i = 0; i < 10; ++i) world.frame(1.0f / 60.0f);
    EXPECT_TRUE(s.is_playing());
    s.stop();
    EXPECT_EQ(log.lines().size(), 1u);

    // An output plugged in while the game runs is taken up.
    output_device_event(SDL_AUDIODEVICEADDED);
    world.frame(1.0f / 60.0f);
    EXPECT_TRUE(device->is_open());
    EXPECT_NE(log.last().find("Audio: a sound output opened; the sound plays on"), std::string::npos)
        << log.last();
    // The device is declared after the world and so is destroyed before it; the world has to let
    // go of the pointer first.
    world.set_audio_device(nullptr);
}

}  // namespace
}  // namespace rw::test
