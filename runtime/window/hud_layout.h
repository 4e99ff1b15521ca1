#pragma once
// Where the HUD of a play scene goes: the player's health in the bottom-left corner with the pick-up
// timers above it, the fire button in the bottom-right, the minimap and the kill feed on the right, the
// enemies' bars over their cars and the lock-on label beside its bracket. A pure layout on rectangles,
// so that it is tested without a window; the UI painter turns the world into its input and draws what
// it places. docs/rendering.md gives the rules.

#include <span>
#include <vector>

#include "platform/types.h"

namespace rw::window::hud {

/// The size HUD items are drawn at and the part of the screen they keep to.
struct Metrics {
    float width = 0.0f;
    float height = 0.0f;
    /// Reference pixels (of a 720-high screen) to real ones: the window's height times the HUD-scale
    /// option.
    float scale = 1.0f;
    /// The screen less its safe margins.
    Rect safe;
};

/// The option is held to 0.75..1.5.
Metrics metrics(float width, float height, float hud_scale);

/// One enemy that may get a bar: the screen point (pixels from the top-left) above its car, its distance
/// from the camera, and whether it is the locked target.
struct EnemyBar {
    Vec2 point{0.0f};
    float distance = 0.0f;
    bool locked = false;
};

/// Enemies farther than this (world units) get a bar only when locked.
inline constexpr float k_bar_range = 30.0f;

struct Input {
    Metrics metrics;
    std::span<const EnemyBar> enemies;
    /// The lock-on bracket on screen and the width its label needs (0: no label).
    bool lock_shown = false;
    Rect lock_bracket;
    float lock_label_width = 0.0f;
    /// Kill-feed lines and pick-up timers shown.
    int feed_lines = 0;
    int timers = 0;
    /// Whether the fire button is on the HUD, and whether it is empty (its hint is shown).
    bool fire = false;
    bool fire_empty = false;
    bool minimap = false;
    /// The bottom of the bar along the top (counters, pause): the right-hand column starts below it.
    float top = 0.0f;
    /// What the HUD must stay clear of: open panels, the strips, the bar along the top.
    std::span<const Rect> keep_out;
    /// Marks drawn over the view (the lock-on brackets, the lead marker, the crosshair): enemy bars and
    /// the lock label keep off them.
    std::span<const Rect> marks;
};

enum class Part { PlayerHealth, Timer, Fire, FireHint, Minimap, FeedLine, EnemyBar, LockLabel };

struct Placed {
    Part part;
    /// Which of its kind: the timer's, feed line's or enemy's index in the input.
    int index = 0;
    Rect rect;
};

/// Places every part shown into `out` (cleared first). Fixed parts keep their corners (and are left out
/// under an open panel); an enemy bar that would lie over another part, a kept-out area or another bar
/// moves up a step or two, or one down, and is left out when it still does; the lock label takes the
/// first free side of its bracket, or is left out.
void layout(const Input& input, std::vector<Placed>& out);

/// The bottom of the area the strips (hints, key lists) may stack up from: above the HUD's bottom row.
float strips_bottom(const Metrics& m);

bool overlaps(const Rect& a, const Rect& b);

}  // namespace rw::window::hud
