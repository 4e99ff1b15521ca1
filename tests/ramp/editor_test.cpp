// The ramp editor: tilt steps and the buttons that hide at both ends, attaching pieces up to the limit,
// where a new piece goes, and "done" handing the ramp over with only its last checkpoint as the finish.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/keys.h"
#include "play/check_point.h"
#include "ramp/ramp_pieces.h"
#include "ramp/track_socket_holder.h"
#include "ramp_fixture.h"
#include "tests/support/near.h"

namespace ramp::test {
namespace {

using rw::Vec3;

/// The forward axis of tilt step `level`: each step raises the forward end by 15 degrees.
Vec3 tilted_forward(int level) {
    // Step 2 is 30 degrees and gives (0, 0.5, 0.87); step 12 is 180 degrees, so forward points to
    // (0, 0, -1).
    const float a = glm::radians(15.0f * static_cast<float>(level));
    return {0.0f, std::sin(a), std::cos(a)};
}

// Opens a fresh editor for each test and keeps raw pointers to it and to the ramp's base. The
// pointers belong to that editor: after reopening or restarting it, a test has to set works again
// and reach the base through works->FirstTrack.
class Editor : public RampTest {
protected:
    void SetUp() override {
        RampTest::SetUp();
        works = &open_editor();
        base = works->FirstTrack.get();
    }
    /// Presses the buttons in order: '+' Plus, '-' Minus, 'a' AttachAnOther.
    void press(const std::string& buttons) {
        // The handlers are called directly, not through the button objects, so a press still
        // arrives when its button is hidden. The cases that press past either end depend on this.
        for (char b : buttons) {
            if (b == '+') works->Plus();
            if (b == '-') works->Minus();
            if (b == 'a') works->AttachAnOther();
        }
    }
    bool shown(std::string_view path) const { return object(path).active_self(); }

    AdditionalWorks* works = nullptr;
    FirstTrack* base = nullptr;
};

TEST_F(Editor, StartsWithModeTwoStoredTheLimitAtThirtyAndTheBaseCounted) {
    // The fallback of -1 tells a stored mode from a missing one.
    EXPECT_EQ(store.get_int(game::keys::SelectedModeIndex, -1), 2);
    EXPECT_EQ(works->MaxTrackLimit, 30) << "whatever the scene holds";
    EXPECT_EQ(base->TracksLenth, 1);
    EXPECT_EQ(base->AllTracks, std::vector<rw::Ref<rw::SceneObject>>{base->object()});
}

struct Tilt {
    std::string buttons;
    // The step expected after all the presses, along with which buttons then show.
    int level;
    bool plus_shown;
    bool minus_shown;
};

class Tilting : public Editor, public ::testing::WithParamInterface<Tilt> {};

TEST_P(Tilting, TurnsTheCurrentPieceAboutWorldXAndHidesEachButtonAtItsEnd) {
    const Tilt& c = GetParam();
    SCOPED_TRACE(c.buttons);
    press(c.buttons);
    EXPECT_EQ(works->Level, c.level);
    rw::test::expect_near(works->Ramp->forward(), tilted_forward(c.level));
    // The right axis must not move, which rules out any turn other than the one about X.
    rw::test::expect_near(works->Ramp->right(), {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(shown("/Plus"), c.plus_shown);
    EXPECT_EQ(shown("/Minus"), c.minus_shown);
}

/// Each of the 13 steps reached with Plus from 0 (step 0 is the start): Plus hides itself at 12.
std::vector<Tilt> every_step() {
    std::vector<Tilt> steps;
    for (int level = 1; level <= 12; ++level)
        steps.push_back({std::string(static_cast<std::size_t>(level), '+'), level, level < 12, true});
    return steps;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, Tilting, ::testing::ValuesIn(every_step()));
// Presses past 12 or below 0 change nothing. Attaching at step 12 keeps the tilt but shows Plus
// again; the next Plus leaves the step at 12 and hides the button once more.
INSTANTIATE_TEST_SUITE_P(Ends, Tilting,
                         ::testing::Values(Tilt{"++++++++++++++", 12, false, true}, Tilt{"-", 0, true, false},
                                           Tilt{"++--", 0, true, false},
                                           Tilt{"++++++++++++-", 11, true, true},
                                           Tilt{"++++++++++++a", 12, true, true},
                                           Tilt{"++++++++++++a+", 12, false, true}));

TEST_F(Editor, AttachesTheNextPieceAtTheEndSocketWithTheCurrentTilt) {
    press("++");
    // Kept as a reference because AttachAnOther moves works->Ramp on to the new piece.
    rw::Transform& finished = *works->Ramp;
    // Read before attaching, so it is the end of the piece being finished.
    const Vec3 end_socket = object("/Base/Piece/Next").transform().position();
    press("a");
    rw::Transform& added = *works->Ramp;
    ASSERT_NE(&added, &finished);
    EXPECT_EQ(added.parent(), &base->transform());
    rw::test::expect_near(added.position(), end_socket);
    rw::test::expect_near(added.forward(), tilted_forward(2));
    // A piece enters the list when it is left, not when it is added: after one attachment the list
    // holds the base and the first piece, and the new piece is not in it yet.
    EXPECT_EQ(base->AllTracks, (std::vector<rw::Ref<rw::SceneObject>>{base->object(), finished.object()}));
    EXPECT_EQ(base->TracksLenth, 2);
    rw::test::expect_near(object("/Target").transform().position(), added.position());

    press("+");
    rw::test::expect_near(added.forward(), tilted_forward(3));
    rw::test::expect_near(finished.forward(), tilted_forward(2));  // pieces already placed keep their pose
}

TEST_F(Editor, HidesTheAttachButtonOnTheFrameAfterTheTwentyNinthAttachment) {
    // The base counts as 1, so 28 attachments make 29, one short of the limit of 30.
    press(std::string(28, 'a'));
    frames(1);
    EXPECT_TRUE(shown("/Attach"));
    press("a");
    EXPECT_EQ(base->TracksLenth, 30);
    EXPECT_TRUE(shown("/Attach")) << "until the next frame";
    frames(1);
    EXPECT_FALSE(shown("/Attach"));
}

TEST_F(Editor, PlacesThePieceAfterOneWithoutAnEndSocketAtTheOrigin) {
    for (const char* socketless : {"templates/NoEndSocket.json", "templates/NoSocketHolder.json"}) {
        SCOPED_TRACE(socketless);
        // Each round needs a new editor so that the count starts from 1 again; base still points
        // to the earlier one and is not used here.
        works = &open_editor();
        works->TrackPrefab = asset(socketless);
        press("a");
        // The piece without a usable socket is itself placed normally, at the end of the first
        // piece. Only the one after it has nothing to attach to and lands at the origin.
        rw::test::expect_near(works->Ramp->position(), {0.0f, 0.0f, 62.0f});
        works->TrackPrefab = asset("templates/Piece.json");
        press("a");
        rw::test::expect_near(works->Ramp->position(), {0.0f, 0.0f, 0.0f});
        // The base and two attachments make 3.
        EXPECT_EQ(works->FirstTrack->TracksLenth, 3);
    }
}

TEST_F(Editor, DoneMakesOnlyTheLastCheckpointTheFinishAndHandsTheRampOverInactive) {
    press("a+aa");
    // Collected before Done; the pieces move along with the base, so these pointers stay valid
    // after the scene change. Three attachments and the starting piece make 4.
    const std::vector<rw::Transform*> pieces = editable_pieces(*base);
    ASSERT_EQ(pieces.size(), 4u);
    // A Ref turns false once its object is destroyed, which the raw works pointer cannot show.
    const rw::Ref<AdditionalWorks> editor = works;
    works->Done();
    frames(1);
    EXPECT_EQ(world->active_build_index(), 2);
    EXPECT_FALSE(editor) << "the editor's scene is gone";

    CustomizedRampHolder& holder = *CustomizedRampHolder::instance;
    EXPECT_EQ(holder.GetLastRamp(), &base->object());
    EXPECT_EQ(base->object().parent(), &holder.object());
    EXPECT_FALSE(base->object().active_self());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i]->parent(), &base->transform());
        EXPECT_FALSE(pieces[i]->object().active_in_hierarchy()) << i;
        // The true argument includes inactive objects; without it no gate would be found, because
        // the ramp is handed over inactive.
        const auto* gate = pieces[i]->object().get_component_in_children<CheckPoint>(true);
        // Of the four pieces only index 3 carries the finish, so attaching has to leave earlier
        // gates as ordinary score points.
        EXPECT_EQ(gate->type, i + 1 == pieces.size() ? CheckPointType::LastPoint : CheckPointType::Score)
            << i;
    }
}

TEST_F(Editor, RestartDiscardsThePiecesBuiltSoFar) {
    press("+aa");
    works->Restart();
    frames(2);
    // Restart replaced the editor, so the pointer from SetUp must not be used any more.
    works = rw::find_first<AdditionalWorks>();
    ASSERT_NE(works, nullptr);
    EXPECT_EQ(works->Level, 0);
    EXPECT_EQ(works->FirstTrack->TracksLenth, 1);
    EXPECT_EQ(editable_pieces(*works->FirstTrack).size(), 1u);
    EXPECT_EQ(rw::find_all<TrackSocketHolder>().size(), 2u) << "the base and its first editable piece";
}

}  // namespace
}  // namespace ramp::test
