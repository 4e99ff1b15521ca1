// The finished ramp in the save: built again in a later run of the program, and a stored ramp that is
// unreadable or too long ignored with one line.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "play/check_point.h"
#include "ramp/ramp_pieces.h"
#include "ramp/stored_ramp.h"
#include "ramp/track_socket_holder.h"
#include "ramp_fixture.h"
#include "runtime/store/sqlite_store.h"
#include "tests/support/near.h"
#include "tests/support/temp_dir.h"

namespace ramp::test {
namespace {

using rw::runtime::LogLevel;

class StoredRampTest : public RampTest {
protected:
    /// The ramp free drive shows, if any.
    FirstTrack* ramp_in_free_drive() {
        // Null stands for each way of having no ramp: no holder, a holder without a ramp, or a
        // ramp without a FirstTrack.
        load("FreeModeScene");
        const CustomizedRampHolder* holder = CustomizedRampHolder::instance.get();
        rw::SceneObject* ramp = holder != nullptr ? holder->GetLastRamp() : nullptr;
        return ramp != nullptr ? ramp->get_component<FirstTrack>() : nullptr;
    }
    // Tilts are taken against the base, not the piece before, so a row of equal steps is a
    // straight slope.
    std::vector<std::int32_t> steps_of(const FirstTrack& base) const {
        std::vector<std::int32_t> steps;
        for (const rw::Transform* piece : editable_pieces(base))
            steps.push_back(tilt_step(base.transform(), *piece));
        return steps;
    }
};

TEST_F(StoredRampTest, IsBuiltAgainAfterARestartOfTheProgram) {
    // The directory is declared outside the block of the first run, so the save file is still
    // there for the second.
    rw::test::TempDir dir;
    const auto save = dir / "save.db";
    // Any line the store reports while it opens or works fails the test.
    auto open_save = [&] {
        return rw::runtime::SqliteStore::open(save, [](const std::string& line) { ADD_FAILURE() << line; });
    };
    {
        auto file = open_save();
        rw::runtime::WorldOptions options;
        options.content_root = content.root();
        // The options take a raw pointer, so the store has to outlive the world that uses it.
        options.store = file.get();
        start(std::move(options));
        load("Editor");
        AdditionalWorks& works = rw::deref(rw::find_first<AdditionalWorks>());
        // An attached piece starts with the tilt of the one before it. One Plus gives step 1; the
        // second piece starts at 1 and three Plus make it 4; the third starts at 4 and one Minus
        // makes it 3. That is the 1, 4, 3 expected after the restart.
        works.Plus();
        works.AttachAnOther();
        for (int i = 0; i < 3; ++i) works.Plus();
        works.AttachAnOther();
        works.Minus();
        works.Done();
        frames(1);
        capture.reset();
        // The world goes before the block ends and closes its store. The second run then has only
        // the file on disk to build from.
        world.reset();
    }
    auto file = open_save();
    EXPECT_EQ(file->get_int(k_pieces_key, 0), 3);
    rw::runtime::WorldOptions options;
    options.content_root = content.root();
    options.store = file.get();
    start(std::move(options));
    FirstTrack* base = ramp_in_free_drive();
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->object().active_in_hierarchy());
    rw::test::expect_near(base->transform().position(), {0.0f, 0.0f, 100.0f});
    EXPECT_EQ(steps_of(*base), (std::vector<std::int32_t>{1, 4, 3}));
    EXPECT_EQ(base->TracksLenth, 3);
    EXPECT_EQ(base->AllTracks.size(), 3u) << "the base and every piece but the last";

    const std::vector<rw::Transform*> pieces = editable_pieces(*base);
    // Each origin must sit on the end socket of the piece before, so a change of tilt opens no
    // gap. The loop starts at 1 because the first piece has no editable piece before it.
    for (std::size_t i = 1; i < pieces.size(); ++i)
        rw::test::expect_near(pieces[i]->position(),
                              pieces[i - 1]->object().get_component<TrackSocketHolder>()->getNextPostion(),
                              1e-4f);
    // All pieces come from the same template, so the gate's type has to follow from the place in
    // the row: only the last is the finish.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto* gate = pieces[i]->object().get_component_in_children<CheckPoint>();
        EXPECT_EQ(gate->type, i + 1 == pieces.size() ? CheckPointType::LastPoint : CheckPointType::Score)
            << i;
    }
}

/// A stored value: missing, a whole number, or a float.
using Entry = std::variant<std::monostate, std::int32_t, float>;

struct Stored {
    const char* name;
    Entry count;
    std::vector<Entry> tilts;
    const char* why;  // empty: the ramp is built
};

class StoredRamps : public StoredRampTest, public ::testing::WithParamInterface<Stored> {
protected:
    // A missing entry matches neither branch and writes nothing, which is how the row "a piece
    // missing" leaves a hole at CustomRampTilt1.
    void put(const std::string& key, const Entry& entry) {
        if (const auto* whole = std::get_if<std::int32_t>(&entry)) store.set_int(key, *whole);
        if (const auto* number = std::get_if<float>(&entry)) store.set_float(key, *number);
    }
};

TEST_P(StoredRamps, ThatAreUnreadableOrTooLongAreIgnoredWithOneLine) {
    const Stored& c = GetParam();
    SCOPED_TRACE(c.name);
    // The keys are stored before the world starts, as a save from an earlier run would be.
    put(std::string(k_pieces_key), c.count);
    for (std::size_t i = 0; i < c.tilts.size(); ++i) put(tilt_key(i), c.tilts[i]);
    // The extra value is a float, which would be refused as a tilt. Reading one key too many would
    // therefore turn the good row into a rejected one.
    store.set_float(tilt_key(c.tilts.size()), 1.0f);  // a key past the count is never read
    start(content.root());
    const FirstTrack* base = ramp_in_free_drive();
    const std::string why = c.why;
    EXPECT_EQ(base == nullptr, !why.empty());
    // The first count takes in every reason, so a second complaint about the same save fails here;
    // the check below then pins the exact reason.
    EXPECT_EQ(capture->count("Stored custom ramp ignored"), why.empty() ? 0u : 1u);
    if (!why.empty()) {
        EXPECT_EQ(capture->count("Stored custom ramp ignored: " + why), 1u) << capture->last();
    }
    // A bad save is reported below error level, since the game goes on without the ramp.
    for (const auto& line : capture->lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

// Step 0 is a valid tilt, so in rows built with this only the count can be at fault.
std::vector<Entry> flat(std::size_t pieces) {
    return std::vector<Entry>(pieces, std::int32_t{0});
}

constexpr const char* k_bad_count = "CustomRampPieces is not a piece count from 1 to 30";

// The limits are tried from both sides: 30 pieces at step 23 are built, while 31 pieces or step 24
// are refused. A count over 30 has its own message; zero, negative and float counts share one.
INSTANTIATE_TEST_SUITE_P(
    Saves, StoredRamps,
    ::testing::Values(
        Stored{"thirty pieces up to the last tilt step", 30, std::vector<Entry>(30, std::int32_t{23}), ""},
        Stored{"a count stored as a float", 2.0f, flat(2), k_bad_count},
        Stored{"no pieces", 0, {}, k_bad_count}, Stored{"a negative count", -4, flat(1), k_bad_count},
        Stored{"too long", 31, flat(31), "CustomRampPieces is 31, more than 30 pieces"},
        Stored{"a piece missing", 3, {0, {}, 0}, "CustomRampTilt1 is not a tilt step from 0 to 23"},
        Stored{"a tilt stored as a float", 2, {0, 2.0f}, "CustomRampTilt1 is not a tilt step from 0 to 23"},
        Stored{"a tilt past a whole turn", 2, {0, 24}, "CustomRampTilt1 is not a tilt step from 0 to 23"},
        Stored{"a negative tilt", 1, {-1}, "CustomRampTilt0 is not a tilt step from 0 to 23"}));

}  // namespace
}  // namespace ramp::test
