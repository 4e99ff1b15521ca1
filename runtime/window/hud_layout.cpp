#include "runtime/window/hud_layout.h"

#include <algorithm>
#include <array>

namespace rw::window::hud {

namespace {

// Sizes in reference pixels of a 720-high screen.
constexpr float k_reference_height = 720.0f;
constexpr float k_margin_x = 0.025f;  // safe margins, shares of the screen's width and height
constexpr float k_margin_y = 0.03f;
constexpr float k_gap = 8.0f;
constexpr Vec2 k_health{300.0f, 44.0f};
constexpr float k_timer = 48.0f;
constexpr Vec2 k_fire{170.0f, 64.0f};
constexpr Vec2 k_fire_hint{270.0f, 40.0f};
constexpr float k_minimap = 190.0f;
constexpr Vec2 k_feed_line{280.0f, 26.0f};
/// An enemy's bar at the distance where it is drawn at full size: its icon, bar and number.
constexpr Vec2 k_enemy_bar{130.0f, 14.0f};
constexpr float k_full_size_distance = 12.0f;
constexpr float k_lock_label_height = 24.0f;

float right(const Rect& r) {
    return r.x + r.width;
}
float bottom(const Rect& r) {
    return r.y + r.height;
}
bool inside(const Rect& r, const Rect& area) {
    return r.x >= area.x && r.y >= area.y && right(r) <= right(area) && bottom(r) <= bottom(area);
}

}  // namespace

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < right(b) && b.x < right(a) && a.y < bottom(b) && b.y < bottom(a);
}

Metrics metrics(float width, float height, float hud_scale) {
    Metrics m;
    m.width = width;
    m.height = height;
    m.scale = height / k_reference_height * std::clamp(hud_scale, 0.75f, 1.5f);
    m.safe = {width * k_margin_x, height * k_margin_y, width * (1.0f - 2.0f * k_margin_x),
              height * (1.0f - 2.0f * k_margin_y)};
    return m;
}

float strips_bottom(const Metrics& m) {
    const float s = m.scale;
    return bottom(m.safe) - (k_fire.y + k_gap) * s;
}

void layout(const Input& in, std::vector<Placed>& out) {
    out.clear();
    const Metrics& m = in.metrics;
    // A fixed part under an open panel is left out while the panel is open.
    auto clear_of_panels = [&](const Rect& r) {
        return std::none_of(in.keep_out.begin(), in.keep_out.end(),
                            [&](const Rect& k) { return overlaps(r, k); });
    };
    const float s = m.scale;
    const Rect& safe = m.safe;
    // The corners.
    const Rect health{safe.x, bottom(safe) - k_health.y * s, k_health.x * s, k_health.y * s};
    if (clear_of_panels(health)) out.push_back({Part::PlayerHealth, 0, health});
    for (int i = 0; i < in.timers; ++i) {
        const Rect timer{safe.x + static_cast<float>(i) * (k_timer + k_gap) * s,
                         health.y - (k_gap + k_timer) * s, k_timer * s, k_timer * s};
        if (clear_of_panels(timer)) out.push_back({Part::Timer, i, timer});
    }
    float column_bottom = bottom(safe);
    if (in.fire) {
        const Rect fire{right(safe) - k_fire.x * s, bottom(safe) - k_fire.y * s, k_fire.x * s, k_fire.y * s};
        if (clear_of_panels(fire)) out.push_back({Part::Fire, 0, fire});
        column_bottom = fire.y;
        if (in.fire_empty) {
            const Rect hint{right(safe) - k_fire_hint.x * s, fire.y - (k_gap + k_fire_hint.y) * s,
                            k_fire_hint.x * s, k_fire_hint.y * s};
            if (clear_of_panels(hint)) out.push_back({Part::FireHint, 0, hint});
            column_bottom = hint.y;
        }
    }
    // The right-hand column under the bar along the top: the minimap, then the feed.
    float y = std::max(safe.y, in.top + k_gap * s);
    if (in.minimap) {
        const Rect map{right(safe) - k_minimap * s, y, k_minimap * s, k_minimap * s};
        if (clear_of_panels(map)) out.push_back({Part::Minimap, 0, map});
        y = bottom(map) + k_gap * s;
    }
    for (int i = 0; i < in.feed_lines; ++i) {
        const Rect line{right(safe) - k_feed_line.x * s, y, k_feed_line.x * s, k_feed_line.y * s};
        if (bottom(line) > column_bottom - k_gap * s) break;  // the oldest lines give way on a low window
        if (clear_of_panels(line)) out.push_back({Part::FeedLine, i, line});
        y = bottom(line) + k_gap * 0.5f * s;
    }
    auto free = [&](const Rect& r) {
        if (!inside(r, safe)) return false;
        for (const Placed& p : out)
            if (overlaps(r, p.rect)) return false;
        for (const Rect& k : in.keep_out)
            if (overlaps(r, k)) return false;
        for (const Rect& k : in.marks)
            if (overlaps(r, k)) return false;
        return true;
    };
    // The lock label: right of its bracket, else left, below or above.
    if (in.lock_shown && in.lock_label_width > 0.0f) {
        const Rect& b = in.lock_bracket;
        const float w = in.lock_label_width;
        const float h = k_lock_label_height * s;
        const float g = k_gap * 0.5f * s;
        const std::array<Rect, 4> sides{Rect{right(b) + g, b.y + (b.height - h) * 0.5f, w, h},
                                        Rect{b.x - g - w, b.y + (b.height - h) * 0.5f, w, h},
                                        Rect{b.x + (b.width - w) * 0.5f, bottom(b) + g, w, h},
                                        Rect{b.x + (b.width - w) * 0.5f, b.y - g - h, w, h}};
        for (const Rect& side : sides)
            if (free(side)) {
                out.push_back({Part::LockLabel, 0, side});
                break;
            }
    }
    // Enemy bars: the locked target's first, then nearest first; smaller with distance; never over the
    // lock bracket either.
    std::array<int, 16> order{};
    int count = 0;
    for (int i = 0; i < static_cast<int>(in.enemies.size()) && count < static_cast<int>(order.size()); ++i) {
        const EnemyBar& e = in.enemies[static_cast<std::size_t>(i)];
        if (e.locked || e.distance < k_bar_range) order[static_cast<std::size_t>(count++)] = i;
    }
    std::sort(order.begin(), order.begin() + count, [&](int a, int b) {
        const EnemyBar& ea = in.enemies[static_cast<std::size_t>(a)];
        const EnemyBar& eb = in.enemies[static_cast<std::size_t>(b)];
        if (ea.locked != eb.locked) return ea.locked;
        return ea.distance < eb.distance;
    });
    for (int n = 0; n < count; ++n) {
        const int i = order[static_cast<std::size_t>(n)];
        const EnemyBar& e = in.enemies[static_cast<std::size_t>(i)];
        const float size = std::clamp(k_full_size_distance / std::max(e.distance, 0.1f), 0.6f, 1.2f) * s;
        const Vec2 bar = k_enemy_bar * size;
        // The locked target's bar stands on its bracket.
        const float base =
            e.locked && in.lock_shown ? std::min(e.point.y, in.lock_bracket.y - k_gap * 0.5f * s) : e.point.y;
        // Standing on its point, one or two steps higher, or one step under it.
        for (const float step : {0.0f, 1.0f, 2.0f, -1.0f}) {
            const Rect r{e.point.x - bar.x * 0.5f, base - bar.y * (1.0f + 1.5f * step), bar.x, bar.y};
            if (!free(r) || (in.lock_shown && overlaps(r, in.lock_bracket))) continue;
            out.push_back({Part::EnemyBar, i, r});
            break;
        }
    }
}

}  // namespace rw::window::hud
