// The quality level a run starts at, from its first second's frame times.

#include <gtest/gtest.h>

#include <optional>

#include "runtime/window/quality_probe.h"

namespace rw::window {
namespace {

/// Feeds frames of `ms` at `level` until the probe answers or a second and a half has passed.
std::optional<int> probe(double ms, int level) {
    QualityProbe p(level);
    for (double t = 0.0; t < 1500.0 && !p.done(); t += ms)
        if (auto chosen = p.frame(ms, level)) return chosen;
    return std::nullopt;
}

TEST(QualityProbe, TakesTheHighestLevelThatHolds60) {
    struct Case {
        double ms;
        int level;
        std::optional<int> chosen;  // nothing: stays
    };
    const Case cases[] = {
        {4.0, 2, 5},              // a fast machine goes to High
        {12.0, 2, std::nullopt},  // Medium holds, High would not
        {16.6, 2, std::nullopt},  // just
        {17.0, 2, 0},             // Medium misses: Low
        {60.0, 2, 0},             // nothing holds: the lowest choice
        {10.0, 5, std::nullopt},  // High holds
        {30.0, 5, 2},             // measured at High: Medium is expected to hold
        {60.0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ms << " ms at level " << c.level);
        EXPECT_EQ(probe(c.ms, c.level), c.chosen);
    }
}

TEST(QualityProbe, WaitsOutTheWarmUpAndASecond) {
    QualityProbe p(2);
    // Shader compiles and uploads make the first frames slow: they do not count.
    for (int i = 0; i < QualityProbe::k_warm_up_frames; ++i) EXPECT_FALSE(p.frame(500.0, 2));
    double t = 0.0;
    std::optional<int> chosen;
    while (!p.done()) {
        chosen = p.frame(5.0, 2);
        t += 5.0;
    }
    EXPECT_EQ(chosen, 5);
    EXPECT_GE(t, QualityProbe::k_probe_ms);
    EXPECT_FALSE(p.frame(5.0, 2)) << "it answers once";
}

TEST(QualityProbe, LeavesALevelThePlayerChoseAlone) {
    QualityProbe p(2);
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(p.frame(40.0, 2));
    EXPECT_FALSE(p.frame(40.0, 5));  // the settings panel's High
    EXPECT_TRUE(p.done());
    EXPECT_FALSE(p.frame(40.0, 5));
}

}  // namespace
}  // namespace rw::window
