// Random numbers, links, keys and time scale.

#include <gtest/gtest.h>

#include <set>

#include "fixture.h"
#include "platform/input.h"
#include "platform/system.h"

namespace rw::test {
namespace {

// Exercises engine services through a started world, then the conversion of a Value into a
// reflected number field. Each test on this fixture calls start() before it uses a service, and a
// second start() begins the random sequence again. The conversion test works on type_of alone and
// starts no world.
class SystemServices : public WorldTest {};

TEST_F(SystemServices, RandomRangesAreInclusiveForFloatsHalfOpenForIntegersAndRepeatWithTheSeed) {
    start();
    std::set<int> ints;
    // Both begin beyond the far end of 0.1 to 0.75, so the first draw replaces them.
    float lo = 1.0f, hi = 0.0f;
    std::vector<float> first;
    for (int i = 0; i < 20000; ++i) {
        ints.insert(random::range(-10, 10));
        const float f = random::range(0.1f, 0.75f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
        if (i < 8) first.push_back(f);
    }
    EXPECT_EQ(*ints.begin(), -10);
    EXPECT_EQ(*ints.rbegin(), 9);
    EXPECT_EQ(ints.size(), 20u);
    EXPECT_GE(lo, 0.1f);
    EXPECT_LE(hi, 0.75f);
    // Equal bounds give the bound itself, although a half-open range from 5 to 5 is empty.
    EXPECT_EQ(random::range(5, 5), 5);
    EXPECT_EQ(random::range(2.0f, 2.0f), 2.0f);

    start();  // same seed, same draws
    std::vector<float> again;
    // The first run drew an integer before each float, so the same pairs are drawn here to keep
    // the order of calls equal.
    for (int i = 0; i < 8; ++i) {
        (void)random::range(-10, 10);
        again.push_back(random::range(0.1f, 0.75f));
    }
    EXPECT_EQ(first, again);
}

TEST_F(SystemServices, OnlyWebLinksAreHandedToTheOpener) {
    std::vector<std::string> opened;
    runtime::WorldOptions options;
    options.link_opener = [&](const std::string& url) {
        opened.push_back(url);
        // Accepting everything means that a false from open_link below comes from its own refusal.
        return true;
    };
    start(std::move(options));
    EXPECT_TRUE(application::open_link("https://example.org/game"));
    EXPECT_FALSE(application::open_link("file:///etc/passwd"));
    EXPECT_FALSE(application::open_link("javascript:alert(1)"));
    EXPECT_FALSE(application::open_link("; rm -rf /"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/game"});
    EXPECT_EQ(capture->count("Refused to open a link"), 3u);
}

TEST_F(SystemServices, KeysByNameAndTimeScaleRules) {
    runtime::World& w = start();
    ASSERT_EQ(input::key_from_name("q"), Key::Q);
    ASSERT_EQ(input::key_from_name("Space"), Key::Space);
    EXPECT_FALSE(input::key_from_name("Hyper").has_value());
    w.set_key(Key::Q, true);
    EXPECT_TRUE(input::key_held(Key::Q));
    EXPECT_FALSE(input::key_held(Key::W));

    time::set_scale(-3.0f);
    EXPECT_EQ(time::scale(), 0.0f);
    time::set_scale(0.07f);
    frames(1);
    EXPECT_FLOAT_EQ(time::delta(), time::unscaled_delta() * 0.07f);
    w.frame(5.0f);  // a spike is capped
    // The cap of a third of a second comes before the scale: 0.3333 * 0.07 is about 0.0233, where
    // five uncapped seconds would give 0.35.
    EXPECT_FLOAT_EQ(time::delta(), (1.0f / 3.0f) * 0.07f);
}

}  // namespace
}  // namespace rw::test

namespace rw::test {
namespace {

TEST(ValueConversion, NumbersConvertOnlyWhenTheyFitTheField) {
    struct Case {
        Value value;
        bool to_int;
        bool to_float;
    };
    // A whole 5.0 fits an integer but 3.5 does not; 1e20 and 2^40 exceed 32 bits yet lie within
    // float's range, and text is not parsed.
    const Case cases[] = {
        {Value(5), true, true},
        {Value(5.0), true, true},
        {Value(3.5), false, true},
        {Value(1e20), false, true},
        {Value(1e300), false, false},
        {Value(-1e300), false, false},
        {Value(std::int64_t{1} << 40), false, true},
        {Value("5"), false, false},
    };
    for (const Case& c : cases) {
        std::int32_t i = 7;
        float f = 7.0f;
        EXPECT_EQ(type_of<std::int32_t>().set_value(&i, c.value), c.to_int) << c.value.to_string();
        EXPECT_EQ(type_of<float>().set_value(&f, c.value), c.to_float) << c.value.to_string();
        if (!c.to_int) {
            EXPECT_EQ(i, 7) << "a value that does not fit leaves the field as it was";
        }
    }
}

}  // namespace
}  // namespace rw::test
