// The HUD's layout with every part shown: nothing drawn over anything else or over an open panel, and
// everything on screen inside the safe margins, at the window sizes and HUD scales players use.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/window/hud_layout.h"

namespace rw::window::hud {
namespace {

std::string describe(const Placed& p) {
    static constexpr std::array<const char*, 8> k_names{"health",  "timer",     "fire",      "fire hint",
                                                        "minimap", "feed line", "enemy bar", "lock label"};
    return std::string(k_names[static_cast<std::size_t>(p.part)]) + " " + std::to_string(p.index);
}

int count(const std::vector<Placed>& placed, Part part) {
    int n = 0;
    for (const Placed& p : placed) n += p.part == part ? 1 : 0;
    return n;
}

struct Fight {
    std::vector<EnemyBar> enemies;
    std::vector<Rect> keep_out;
    std::vector<Rect> marks;
    Input input;
};

/// A fight as the window sees it: five enemies near the middle of the view (two of them side by side,
/// one locked far off with its bracket), three kill-feed lines, two pick-up timers, the fire button
/// empty, the minimap, the bar along the top, the crosshair in the middle, and optionally the pause menu
/// open over it all.
Fight fight(float width, float height, float scale, bool pause_open) {
    Fight f;
    const Metrics m = metrics(width, height, scale);
    const float w = width;
    const float h = height;
    f.enemies = {{{0.50f * w, 0.52f * h}, 9.0f, false},
                 {{0.53f * w, 0.53f * h}, 11.0f, false},
                 {{0.30f * w, 0.45f * h}, 18.0f, false},
                 {{0.58f * w, 0.40f * h}, 25.0f, false},
                 {{0.40f * w, 0.36f * h}, 80.0f, true}};
    const float top = 54.0f * height / 720.0f;
    f.keep_out.push_back({0.0f, 0.0f, width * 0.6f, top});  // the counters and the pause button
    if (pause_open) f.keep_out.push_back({w * 0.5f - 0.17f * w, h * 0.25f, 0.34f * w, h * 0.5f});
    const float bracket = 64.0f * m.scale;
    f.input.metrics = m;
    f.input.enemies = f.enemies;
    f.input.lock_shown = true;
    f.input.lock_bracket = {0.40f * w - bracket * 0.5f, 0.36f * h - bracket * 0.5f, bracket, bracket};
    f.input.lock_label_width = 150.0f * m.scale;
    f.input.feed_lines = 3;
    f.input.timers = 2;
    f.input.fire = true;
    f.input.fire_empty = true;
    f.input.minimap = true;
    f.input.top = top;
    f.input.keep_out = f.keep_out;
    const float crosshair = 48.0f * m.scale;
    f.marks = {f.input.lock_bracket,
               {0.5f * w - crosshair * 0.5f, 0.42f * h - crosshair * 0.5f, crosshair, crosshair}};
    f.input.marks = f.marks;
    return f;
}

TEST(HudLayout, NothingOverlapsAndEverythingKeepsToTheSafeArea) {
    struct Size {
        float width, height;
    };
    for (const Size size : {Size{960, 540}, Size{1280, 720}, Size{1920, 1080}})
        for (const float scale : {0.75f, 1.0f, 1.5f})
            for (const bool pause_open : {false, true}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(size.width)) + "x" +
                             std::to_string(static_cast<int>(size.height)) + " at " + std::to_string(scale) +
                             (pause_open ? " paused" : ""));
                const Fight f = fight(size.width, size.height, scale, pause_open);
                std::vector<Placed> placed;
                layout(f.input, placed);
                const Rect& safe = f.input.metrics.safe;
                for (std::size_t i = 0; i < placed.size(); ++i) {
                    const Rect& r = placed[i].rect;
                    EXPECT_TRUE(r.x >= safe.x && r.y >= safe.y && r.x + r.width <= safe.x + safe.width &&
                                r.y + r.height <= safe.y + safe.height)
                        << describe(placed[i]) << " leaves the safe area";
                    for (std::size_t j = i + 1; j < placed.size(); ++j)
                        EXPECT_FALSE(overlaps(r, placed[j].rect))
                            << describe(placed[i]) << " overlaps " << describe(placed[j]);
                    for (const Rect& k : f.keep_out)
                        EXPECT_FALSE(overlaps(r, k))
                            << describe(placed[i]) << " is over a panel or the top bar";
                    if (placed[i].part == Part::EnemyBar || placed[i].part == Part::LockLabel) {
                        for (const Rect& mark : f.marks)
                            EXPECT_FALSE(overlaps(r, mark)) << describe(placed[i]) << " is over a mark";
                    }
                }
                // Without a panel in the way every part finds its place, the bars of the two enemies
                // side by side included; the far enemy's bar is there because it is locked.
                if (pause_open) continue;
                EXPECT_EQ(count(placed, Part::FeedLine), 3);
                EXPECT_EQ(count(placed, Part::Timer), 2);
                EXPECT_EQ(count(placed, Part::PlayerHealth) + count(placed, Part::Fire) +
                              count(placed, Part::FireHint) + count(placed, Part::Minimap),
                          4);
                EXPECT_EQ(count(placed, Part::EnemyBar), 5);
                EXPECT_EQ(count(placed, Part::LockLabel), 1);
            }
}

TEST(HudLayout, EnemyBarsShowForTheLockedTargetAndNearEnemiesAndShrinkWithDistance) {
    const std::vector<EnemyBar> enemies{{{300, 300}, 6.0f, false},
                                        {{700, 300}, 25.0f, false},
                                        {{500, 500}, k_bar_range + 1.0f, false},
                                        {{900, 500}, 120.0f, true}};
    Input in;
    in.metrics = metrics(1280, 720, 1.0f);
    in.enemies = enemies;
    std::vector<Placed> placed;
    layout(in, placed);
    std::array<const Rect*, 4> bar{};
    for (const Placed& p : placed)
        if (p.part == Part::EnemyBar) bar[static_cast<std::size_t>(p.index)] = &p.rect;
    ASSERT_NE(bar[0], nullptr);
    ASSERT_NE(bar[1], nullptr);
    EXPECT_EQ(bar[2], nullptr) << "out of range and not locked";
    ASSERT_NE(bar[3], nullptr) << "locked, however far";
    EXPECT_GT(bar[0]->width, bar[1]->width);
    EXPECT_LE(bar[0]->y + bar[0]->height, 300.0f) << "above its car";
}

TEST(HudLayout, TheHudGrowsWithTheWindowAndTheOption) {
    const Metrics small = metrics(960, 540, 1.0f);
    const Metrics big = metrics(1920, 1080, 1.0f);
    EXPECT_FLOAT_EQ(big.scale, 2.0f * small.scale);
    EXPECT_FLOAT_EQ(metrics(1280, 720, 1.5f).scale, 1.5f);
    EXPECT_FLOAT_EQ(metrics(1280, 720, 9.0f).scale, 1.5f) << "held to its range";
    EXPECT_FLOAT_EQ(metrics(1280, 720, 0.1f).scale, 0.75f);
}

}  // namespace
}  // namespace rw::window::hud
