/*
 * Writes a small set of scenes and templates to a content directory and gives the ramp tests a
 * world that runs on them. Setup registers the types and writes the files but starts no world, so
 * a test calls start or open_editor before it loads a scene or looks up an object. The editor
 * scene carries a holder, a base and the editor component, while the free-drive scene has only a
 * car and a spot, so a ramp seen there has come through the holder.
 */
#pragma once
// Small ramp content for the ramp components: a base with its first editable piece, a piece with both
// sockets and a checkpoint, pieces without sockets, a countdown, the holder, the editor scene and a
// free-drive scene with the player's car and the ramp's spot.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "app/register_all_types.h"
#include "platform/engine.h"
#include "ramp/additional_works.h"
#include "ramp/customized_ramp_holder.h"
#include "ramp/first_track.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"

namespace ramp::test {

// Each scene named in the build list needs its file: three get an empty one, and Editor and
// FreeModeScene are written at the end.
inline void write_ramp_content(const rw::test::ContentDir& content) {
    content.build({"Startup", "MainMenu", "MainMenu_PL", "Editor", "FreeModeScene"});
    for (const char* empty : {"Startup", "MainMenu", "MainMenu_PL"})
        content.write(std::string("scenes/") + empty + ".json", R"({"kind":"scene","objects":[]})");
    // Next lies 6 ahead of the piece's origin and the gate 3 ahead, so flat pieces follow each
    // other every 6 units. With the base at z 100 the first piece stands at 106 and its gate at
    // 109, the next gate at 115.
    content.write("templates/Piece.json", R"({"kind":"template","root":{"name":"Piece",
        "components":[{"$type":"TrackSocketHolder","NextPointRef":"/Piece/Next","PrevPointRef":"/Piece/Prev"}],
        "children":[{"name":"Prev"},{"name":"Next","position":[0,0,6]},
                    {"name":"Gate","position":[0,0,3],"components":[
                        {"$type":"BoxCollider","is_trigger":true,"size":[6,4,1]},{"$type":"CheckPoint"},{"$type":"FinishLine"}]}]}})");
    // The socket holder names neither socket, while the gate still has its checkpoint, so only the
    // sockets are lacking.
    content.write("templates/NoEndSocket.json", R"({"kind":"template","root":{"name":"NoEndSocket",
        "components":[{"$type":"TrackSocketHolder"}],"children":[{"name":"Gate","components":[{"$type":"CheckPoint"}]}]}})");
    content.write("templates/NoSocketHolder.json", R"({"kind":"template","root":{"name":"NoSocketHolder"}})");
    content.write("templates/Base.json", R"({"kind":"template","root":{"name":"Base",
        "components":[{"$type":"FirstTrack","CountDownPrefab":"asset:templates/CountDown.json"},
                      {"$type":"TrackSocketHolder","NextPointRef":"/Base/Next","PrevPointRef":"/Base/Prev"}],
        "children":[{"name":"Prev"},{"name":"Next","position":[0,0,6]},
                    {"template":"asset:templates/Piece.json","position":[0,0,6]}]}})");
    content.write("templates/CountDown.json", R"({"kind":"template","root":{"name":"CountDown",
        "components":[{"$type":"RampCountDown","SecondsText":"/CountDown/Seconds"}],
        "children":[{"name":"Seconds","components":[{"$type":"Text","text":"3"}]}]}})");
    content.write("templates/Holder.json", R"({"kind":"template","root":{"name":"Holder","components":[
        {"$type":"CustomizedRampHolder"},
        {"$type":"StoredRamp","BasePrefab":"asset:templates/Base.json","TrackPrefab":"asset:templates/Piece.json"}]}})");
    // The base stands at z 50 here but the spot in free drive is at z 100, so a ramp found at 100
    // has really been moved.
    content.write("scenes/Editor.json", R"({"kind":"scene","objects":[
        {"template":"asset:templates/Holder.json"},
        {"template":"asset:templates/Base.json","position":[0,0,50]},
        {"name":"Target"},{"name":"Plus"},{"name":"Minus"},{"name":"Attach"},
        {"name":"Editor","components":[{"$type":"AdditionalWorks","TrackPrefab":"asset:templates/Piece.json",
            "FirstTrack":"/Base","Ramp":"/Base/Piece","PlusBtn":"/Plus","MinusBtn":"/Minus","AttachBtn":"/Attach",
            "OtherCamTarget":"/Target","MaxTrackLimit":7}]}]})");
    // The scene has no ground, so the car's gravity is off; otherwise it would fall while a test
    // waits.
    content.write("scenes/FreeModeScene.json", R"({"kind":"scene","objects":[
        {"name":"Car","tag":"Player","components":[{"$type":"RigidBody","use_gravity":false},
            {"$type":"BoxCollider","size":[2,1,4]},{"$type":"VehicleController"}]},
        {"name":"Spot","position":[0,0,100],"components":[
            {"$type":"CustomRampSpot","HolderPrefab":"asset:templates/Holder.json"}]}]})");
}

/// A world on the ramp content with every game class registered.
class RampTest : public rw::test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        rw::app::register_all_types();
        write_ramp_content(content);
    }

    /// Loads a scene and runs its first frame.
    void load(std::string_view scene) {
        // A failed ASSERT leaves only this function: the first frame is skipped, but the calling
        // test goes on.
        ASSERT_TRUE(world->load_scene_now(scene)) << capture->last();
        frames(1);
    }
    /// A fresh world in the editor, past its start.
    AdditionalWorks& open_editor() {
        start(content.root());
        load("Editor");
        return rw::deref(rw::find_first<AdditionalWorks>());
    }
    rw::SceneObject& object(std::string_view path) const {
        rw::SceneObject* found = world->find_path(path);
        // Throwing fails the test with the path in the message, and callers can use the result
        // without a null check.
        if (found == nullptr) throw std::runtime_error("no object " + std::string(path));
        return *found;
    }
    /// A template of the ramp content ("templates/Piece.json").
    rw::Template& asset(std::string_view path) const {
        // An asset of another kind makes the cast give null, so deref gets a null pointer instead
        // of a wrongly typed one.
        return rw::deref(dynamic_cast<rw::Template*>(&world->content().load_asset(path)));
    }

    rw::test::ContentDir content;
};

}  // namespace ramp::test
