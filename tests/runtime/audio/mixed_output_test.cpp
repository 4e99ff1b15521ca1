// The game's mix as a player hears it: SDL's disk output records a scripted fight on the shipped
// content (a car driving at full throttle under the race music, a blast close by, one far away, one to
// the right, then the level ending), and the recording is measured.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "platform/audio.h"
#include "platform/vehicle.h"
#include "runtime/audio/mixer_audio.h"
#include "runtime/content/content.h"
#include "runtime/core/access.h"
#include "runtime/physics/physics_fixture.h"

namespace rw::test {
namespace {

using Clock = std::chrono::steady_clock;

/// Counts the frames that reach the output, so that events can be found in the recording.
struct Counter {
    std::atomic<std::uint64_t> frames{0};
    static void count(void* self, const std::int16_t* /*samples*/, std::size_t frames) {
        static_cast<Counter*>(self)->frames += frames;
    }
};

/// The recording: 16-bit stereo at 44100 Hz.
struct Recording {
    std::vector<std::int16_t> samples;

    std::size_t frames() const { return samples.size() / 2; }
    /// The root mean square of channel `channel` (0 left, 1 right, 2 both) over [from, to) seconds,
    /// in dBFS.
    double db(double from, double to, int channel = 2) const {
        const auto first = std::min(frames(), static_cast<std::size_t>(from * 44100.0));
        const auto last = std::min(frames(), static_cast<std::size_t>(to * 44100.0));
        double sum = 0.0;
        std::size_t n = 0;
        for (std::size_t f = first; f < last; ++f)
            for (int c = 0; c < 2; ++c) {
                if (channel != 2 && c != channel) continue;
                const double s = samples[2 * f + static_cast<std::size_t>(c)] / 32768.0;
                sum += s * s;
                ++n;
            }
        return n == 0 || sum <= 0.0 ? -200.0 : 10.0 * std::log10(sum / static_cast<double>(n));
    }
    /// The loudest tenth of a second within [from, to), in dBFS: where an event lands in the window
    /// then matters little.
    double loudest(double from, double to) const {
        double best = -200.0;
        for (double t = from; t + 0.1 <= to; t += 0.05) best = std::max(best, db(t, t + 0.1));
        return best;
    }
    std::size_t clipped() const {
        std::size_t n = 0;
        for (std::int16_t s : samples) n += (s >= 32767 || s <= -32767) ? 1 : 0;
        return n;
    }
};

class MixedOutput : public PhysicsTest {
protected:
    void SetUp() override {
        file = std::filesystem::temp_directory_path() /
               ("ramwave-mix-" + std::to_string(static_cast<long>(::getpid())) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        PhysicsTest::SetUp();
        start(RAMWAVE_CONTENT_DIR);
        device = runtime::open_mixer_audio(world->log());
        ASSERT_TRUE(device->is_open()) << "the disk output did not open";
        ASSERT_FALSE(device->soundfont().empty()) << "no General MIDI soundfont for the music";
        device->set_tap(&Counter::count, &counter);
        world->set_audio_device(device.get());
    }
    void TearDown() override {
        finish();
        std::filesystem::remove(file);
        PhysicsTest::TearDown();
    }
    /// Closes the output and reads what it wrote.
    void finish() {
        if (!device) return;
        world->set_audio_device(nullptr);
        device.reset();
        std::ifstream in(file, std::ios::binary);
        in.seekg(0, std::ios::end);
        recording.samples.resize(static_cast<std::size_t>(in.tellg()) / 2);
        in.seekg(0);
        in.read(reinterpret_cast<char*>(recording.samples.data()),
                static_cast<std::streamsize>(recording.samples.size() * 2));
    }
    /// Seconds of output so far.
    double now() const { return static_cast<double>(counter.frames.load()) / 44100.0; }
    /// Runs the game in real time (the output's pace) until `seconds` of output have passed.
    void run_until(double seconds) {
        while (now() < seconds) {
            world->frame(0.02f);
            follow();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    /// The camera rides behind the car, as the chase camera does.
    void follow() {
        if (camera == nullptr || player == nullptr) return;
        camera->transform().set_position(player->transform().position() + Vec3{0.0f, 3.0f, -8.0f});
    }

    std::filesystem::path file;
    std::unique_ptr<runtime::MixerAudio> device;
    Counter counter;
    Recording recording;
    SceneObject* camera = nullptr;
    VehicleController* player = nullptr;
};

TEST_F(MixedOutput, AScriptedFightIsLoudUnclippedPlacedAndFadesWhenTheLevelEnds) {
    ground(2000.0f);
    camera = &object("Camera");
    detail::EngineAccess::set_tag(*camera, "MainCamera");
    player = &car("Player", {0.0f, 0.6f, 0.0f});
    auto& music = object("Music").add_component<AudioSource>();
    music.clip = &dynamic_cast<AudioClip&>(world->content().load_asset("audio/RaceTheme1.json"));
    music.loop = true;
    music.play();
    follow();

    // Full throttle from the start: the onset that used to clip.
    player->set_input(1.0f, 0.0f, 0.0f);
    run_until(1.5);
    const double near_at = now();
    const Vec3 ahead = player->transform().position() + Vec3{0.0f, 0.0f, 6.0f};
    audio::play_sound("explosion", ahead, 1.0f);
    run_until(4.3);  // the blast (2.5 s) is over
    const double far_at = now();
    audio::play_sound("explosion", player->transform().position() + Vec3{0.0f, 0.0f, 150.0f}, 1.0f);
    run_until(7.1);
    const double right_at = now();
    audio::play_sound("explosion", camera->transform().position() + 12.0f * camera->transform().right(),
                      1.0f);
    run_until(9.9);
    const double end_at = now();
    world->set_time_scale(0.0f);  // the level is won: the game's time stands
    run_until(12.0);
    finish();

    ASSERT_GT(recording.frames(), static_cast<std::size_t>(11.5 * 44100)) << "the recording is short";
    EXPECT_EQ(recording.clipped(), 0u);
    const double fight = recording.db(0.0, end_at);
    EXPECT_GE(fight, -24.0) << "the fight's mix is too quiet";

    const double engine = recording.db(near_at - 0.5, near_at);  // the engine under the music
    const double near = recording.loudest(near_at, near_at + 0.6);
    const double far = recording.loudest(far_at, far_at + 0.6);
    EXPECT_GT(near, engine + 3.0) << "the explosion is not louder than the engine";
    EXPECT_GT(near, far + 3.0) << "a distant blast is as loud as a near one";
    const double left = recording.db(right_at, right_at + 0.6, 0);
    const double right = recording.db(right_at, right_at + 0.6, 1);
    EXPECT_GT(right, left + 3.0) << "a blast to the right is not panned right";

    // The music fades: still well audible a quarter of a second after the end, gone after two.
    const double before = recording.db(end_at - 0.5, end_at);
    EXPECT_GT(recording.db(end_at + 0.2, end_at + 0.3), before - 6.0) << "cut, not faded";
    EXPECT_GT(recording.db(end_at + 0.45, end_at + 0.55), before - 20.0) << "faded in under half a second";
    EXPECT_LT(recording.db(end_at + 1.6, end_at + 2.0), before - 40.0) << "still playing";

    std::cout << "fight " << fight << " dBFS, engine " << engine << ", near blast " << near << ", far blast "
              << far << ", right blast L " << left << " R " << right << ", before the end " << before << "\n";
    if (const char* keep = std::getenv("RAMWAVE_KEEP_MIX"))
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace rw::test
