// The sound manager: one manager for the whole run, volumes from the store, tracks and effects.

#include <gtest/gtest.h>

#include "game/sounds_manager.h"
#include "game_fixture.h"
#include "platform/store.h"

namespace game::test {
namespace {

// The fixture's one store lives as long as the test, so values saved before a world starts are
// there for the manager to read.
class SoundsManagerTest : public GameTest {
protected:
    // The content must exist before the world starts, and the recorder is attached before the
    // first Instance() call, which spawns the manager from its resource. Calls made by the sources
    // from then on land in audio.calls.
    SoundsManager& manager() {
        write_content();
        start(content.root());
        world->set_audio_device(&audio);
        return rw::deref(SoundsManager::Instance());
    }
};

// Both loads compare addresses, so a manager that was destroyed and spawned again would fail, and
// the final count catches a duplicate living beside the first.
TEST_F(SoundsManagerTest, OneManagerServesEveryScene) {
    SoundsManager& first = manager();
    EXPECT_EQ(first.object().name(), "SoundsManager(Clone)") << "spawned from the resource template";
    frames(1);  // at start it keeps itself across loads
    ASSERT_TRUE(world->load_scene_now("GamePlay"));
    EXPECT_EQ(SoundsManager::Instance(), &first);
    ASSERT_TRUE(world->load_scene_now("Menu"));
    EXPECT_EQ(SoundsManager::Instance(), &first);
    EXPECT_EQ(rw::find_all<SoundsManager>().size(), 1u);
}

TEST_F(SoundsManagerTest, ATemplateWithoutAManagerGivesNoneAndLeavesNothingBehind) {
    write_content();
    // Replaces the resource write_content just wrote, so it has to come after that call and before
    // start.
    content.write("resources/SoundsManager.json",
                  R"({"kind": "template", "root": {"name": "SoundsManager"}})");
    start(content.root());
    EXPECT_EQ(SoundsManager::Instance(), nullptr);
    // The second call checks that a failed first attempt does not change the answer.
    EXPECT_EQ(SoundsManager::Instance(), nullptr);
    frames(1);
    EXPECT_EQ(world->find_path("/SoundsManager(Clone)"), nullptr);
}

TEST_F(SoundsManagerTest, InitAppliesTheStoredVolumesAndStartsAMenuTrack) {
    // Without stored keys both volumes are 1; the second pass stores 0.25, which a float holds
    // exactly, so plain equality works.
    for (auto [stored, volume] : {std::pair{false, 1.0f}, std::pair{true, 0.25f}}) {
        SCOPED_TRACE(stored);
        store.erase_all();
        if (stored) {
            store.set_float("SoundsVolume", 0.25f);
            store.set_float("MusicVolume", 0.25f);
        }
        SoundsManager& sounds = manager();
        sounds.Init();
        EXPECT_EQ(sounds.SourceAudio_sounds->volume, volume);
        EXPECT_EQ(sounds.SourceAudio_music->volume, volume);
        EXPECT_EQ(sounds.SourceAudio_music->clip->name(), "menu") << "the only menu track";
        EXPECT_TRUE(sounds.SourceAudio_music->is_playing());
    }
}

TEST_F(SoundsManagerTest, AnEmptyTrackListLeavesTheMusicAlone) {
    SoundsManager& sounds = manager();
    // The first call puts the race track on; with the list emptied and the record cleared, the
    // second must neither play nor stop.
    sounds.ToGamePlay();
    sounds.InGameBGs.clear();
    audio.calls.clear();
    sounds.ToGamePlay();
    EXPECT_TRUE(audio.calls.empty());
    EXPECT_EQ(sounds.SourceAudio_music->clip->name(), "race");
}

TEST_F(SoundsManagerTest, StopNitroSoundStopsOnlyTheNitro) {
    SoundsManager& sounds = manager();
    sounds.PlayButtonSound();
    sounds.StopNitroSound();
    EXPECT_TRUE(sounds.SourceAudio_sounds->is_playing()) << "a click keeps playing";
    sounds.PlayNitroSound();
    sounds.StopNitroSound();
    EXPECT_FALSE(sounds.SourceAudio_sounds->is_playing());
    // Click, nitro, stop: the first StopNitroSound added no call, because the source held the
    // click.
    ASSERT_EQ(audio.calls.size(), 3u);
    EXPECT_EQ(audio.calls[0].clip, "click");
    EXPECT_EQ(audio.calls[1].clip, "nitro");
    EXPECT_EQ(audio.calls[2].what, "stop");
}

// The shipped play scenes hold the binding that switches the music to a race track when they start.
class ShippedPlayScene : public GameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedPlayScene, StartsARaceTrack) {
    start(RAMWAVE_CONTENT_DIR);
    world->set_audio_device(&audio);
    SoundsManager& sounds = rw::deref(SoundsManager::Instance());
    // Puts a menu track on first, so a race clip later can only come from the loaded scene.
    sounds.Init();
    frames(1);
    ASSERT_TRUE(world->load_scene_now(GetParam()));
    frames(1);
    ASSERT_TRUE(sounds.SourceAudio_music->clip);
    // rfind with position 0 matches only at the start of the name, making this a prefix test.
    EXPECT_EQ(sounds.SourceAudio_music->clip->name().rfind("RaceTheme", 0), 0u)
        << sounds.SourceAudio_music->clip->name();
    EXPECT_TRUE(sounds.SourceAudio_music->is_playing());
    EXPECT_EQ(audio.calls.back().clip, sounds.SourceAudio_music->clip->name());
}

INSTANTIATE_TEST_SUITE_P(Scenes, ShippedPlayScene, ::testing::Values("GamePlay", "FreeModeScene"));

}  // namespace
}  // namespace game::test
