#pragma once
// A small world for the shared game logic: every game class registered, an audio device that records
// what it is asked to do, and the sound manager's resource with its clips.

#include <string>
#include <vector>

#include "app/register_all_types.h"
#include "runtime/core/fixture.h"
#include "runtime/core/world.h"

namespace game::test {

/// Records what the sources ask the audio device to do.
class RecordingAudio final : public rw::runtime::AudioDevice {
public:
    struct Call {
        std::string what;  // "play" or "stop"
        std::string clip;  // clip name for "play"
        float volume = 0.0f;
    };
    std::vector<Call> calls;

    void play(const rw::Component&, const rw::Asset& clip, float volume, bool) override {
        calls.push_back({"play", clip.name(), volume});
    }
    void stop(const rw::Component&) override { calls.push_back({"stop", {}, 0.0f}); }
};

/// Writes four clips (click, nitro, a menu and a race track) and the "SoundsManager" resource: an
/// effects source, a looping music source, and the manager wired to them.
inline void write_sounds(const rw::test::ContentDir& content) {
    content.write("audio/click.json", R"({"kind": "audio_clip", "length": 0.5, "waveform": "tone"})");
    content.write("audio/nitro.json", R"({"kind": "audio_clip", "length": 2.0, "waveform": "noise"})");
    content.write("audio/menu.json", R"({"kind": "audio_clip", "length": 30.0, "waveform": "chord"})");
    content.write("audio/race.json", R"({"kind": "audio_clip", "length": 30.0, "waveform": "chord"})");
    content.write("resources/SoundsManager.json",
                  R"({"kind": "template", "root": {"name": "SoundsManager", "components": [
        {"$type": "AudioSource"}, {"$type": "AudioSource", "loop": true},
        {"$type": "SoundsManager", "SourceAudio_sounds": "/SoundsManager:AudioSource",
         "SourceAudio_music": "/SoundsManager:AudioSource#1", "ButtonClip": "asset:audio/click.json",
         "NITRO": "asset:audio/nitro.json", "InGameBGs": ["asset:audio/race.json"],
         "MainMenuBGs": ["asset:audio/menu.json"]}]}})");
}

class GameTest : public rw::test::WorldTest {
protected:
    void SetUp() override { rw::app::register_all_types(); }

    /// Writes two empty scenes, "Menu" and "GamePlay", and the sounds.
    void write_content() {
        content.build({"Menu", "GamePlay"});
        content.write("scenes/Menu.json", R"({"kind": "scene", "objects": []})");
        content.write("scenes/GamePlay.json", R"({"kind": "scene", "objects": []})");
        write_sounds(content);
    }

    rw::test::ContentDir content;
    RecordingAudio audio;
};

}  // namespace game::test
