// The persistent ramp holder: one per run, the ramp handed to it kept as its child with its world pose.

#include <gtest/gtest.h>

#include "platform/math.h"
#include "ramp_fixture.h"
#include "tests/support/near.h"

namespace ramp::test {
namespace {

// The Editor scene brings its own holder, so loading it a second time makes a rival to the
// persistent one. The ramp reference taken before the reload stays usable because Done hands the
// ramp to the first holder, which outlives the scene.
TEST_F(RampTest, ASecondHolderDestroysItselfAndTheFirstKeepsItsRamp) {
    AdditionalWorks& works = open_editor();
    rw::SceneObject& ramp = works.FirstTrack->object();
    CustomizedRampHolder* first = CustomizedRampHolder::instance.get();
    works.Done();
    frames(1);
    load("Editor");
    frames(1);
    EXPECT_EQ(rw::find_all<CustomizedRampHolder>().size(), 1u);
    EXPECT_EQ(CustomizedRampHolder::instance.get(), first);
    EXPECT_EQ(first->GetLastRamp(), &ramp);
    EXPECT_EQ(ramp.parent(), &first->object());
}

// The field active counts only when with_active is set; otherwise the call leaves the argument out
// and the row tests its default.
struct HandOver {
    const char* form;
    bool with_active;
    bool active;
    bool active_after;
};

class HandingOver : public RampTest, public ::testing::WithParamInterface<HandOver> {};

TEST_P(HandingOver, MakesTheRampTheHoldersChildKeepingItsWorldPose) {
    const HandOver& c = GetParam();
    SCOPED_TRACE(c.form);
    start(content.root());
    // The holder is moved and turned by 45 degrees so that its pose differs from the world's. A
    // hand-over that kept the ramp's local values instead of its world pose would then shift and
    // turn the ramp, and the checks below would fail.
    rw::SceneObject& holder_object = world->create_object("Holder");
    holder_object.transform().set_position({10.0f, 0.0f, -4.0f});
    holder_object.transform().set_rotation(rw::math::euler(0.0f, 45.0f, 0.0f));
    auto& holder = holder_object.add_component<CustomizedRampHolder>();
    rw::SceneObject& ramp = world->create_object("Ramp");
    const rw::Vec3 position{3.0f, 4.0f, 5.0f};
    const rw::Quat rotation = rw::math::euler(-30.0f, 20.0f, 0.0f);
    ramp.transform().set_position_and_rotation(position, rotation);
    EXPECT_FALSE(holder.AnyCustomRampExists());

    if (c.with_active)
        holder.SetRampCustomDesignRamp(&ramp, c.active);
    else
        holder.SetRampCustomDesignRamp(&ramp);
    EXPECT_EQ(ramp.parent(), &holder_object);
    rw::test::expect_near(ramp.transform().position(), position, 1e-4f);
    rw::test::expect_near(ramp.transform().forward(), rotation * rw::math::k_forward);
    EXPECT_EQ(ramp.active_self(), c.active_after);
    EXPECT_TRUE(holder.AnyCustomRampExists());
    EXPECT_EQ(holder.GetLastRamp(), &ramp);

    // Destroying the ramp from outside must leave the holder reporting none, not a pointer to a
    // dead object.
    rw::destroy_now(ramp);
    EXPECT_FALSE(holder.AnyCustomRampExists());
    EXPECT_EQ(holder.GetLastRamp(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, HandingOver,
                         ::testing::Values(HandOver{"the ramp alone", false, false, true},
                                           HandOver{"the ramp, inactive", true, false, false},
                                           HandOver{"the ramp, active", true, true, true}));

}  // namespace
}  // namespace ramp::test
