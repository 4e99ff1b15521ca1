// The HUD of a play scene, drawn by the UI painter: the parts hud::layout places (the player's health in
// its corner, pick-up timers, the fire button and its hint, the minimap, the kill feed, the enemies' bars
// and the lock label), each with its icon or label. The icons are small shape functions here, one per
// icon, so that a theme can take their place one by one.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

#include "platform/health_bar.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "runtime/window/gl_renderer.h"
#include "runtime/window/ui_painter.h"

namespace rw::window {

namespace {

// Gathers the HUD parts of a scene into members, has hud::layout place them, and draws what was
// placed as coloured shapes and text. begin_hud must run first, as it empties that shared state;
// note_hud and take_health_bar then fill it, and paint_hud turns it into the layout's input and
// draws the result. hud_overlay relies on what paint_hud leaves behind (the lock label, the placed
// parts, the minimap's rectangle), so it has to come after. The minimap is the exception to
// drawing from gathered state: it walks the world itself.
constexpr float k_pi = std::numbers::pi_v<float>;

constexpr Color k_back{0.04f, 0.06f, 0.10f, 0.72f};
constexpr Color k_track{0.10f, 0.12f, 0.16f, 0.85f};
constexpr Color k_white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color k_enemy{0.95f, 0.28f, 0.22f, 1.0f};
constexpr Color k_amber{1.0f, 0.72f, 0.15f, 1.0f};
constexpr Color k_ready{0.20f, 0.33f, 0.56f, 0.95f};
constexpr Color k_empty{0.24f, 0.25f, 0.28f, 0.90f};
/// Health at or below this share reads "LOW" as well as turning red.
constexpr float k_low_health = 0.3f;
/// The minimap: world units from its centre to its edge.
constexpr float k_map_range = 100.0f;

/// Green when full, through yellow to red.
Color health_colour(float fill) {
    // Red rises over the upper half and green falls over the lower: 0.75 gives red 0.5 and green
    // 1, 0.5 gives both at 1 (yellow), and 0.25 gives red 1 and green 0.5.
    return {std::min(1.0f, 2.0f - 2.0f * fill), std::min(1.0f, 2.0f * fill), 0.15f, 1.0f};
}

// Left and top edges count as inside, right and bottom ones do not, so a point on the edge two
// rectangles share belongs to just one of them.
bool contains(const Rect& r, Vec2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

bool calls(const Button& button, std::string_view operation) {
    return std::any_of(button.on_click.begin(), button.on_click.end(),
                       [&](const Listener& l) { return l.operation == operation; });
}

/// The pick-up timers of a HUD by their object names.
bool is_timer(std::string_view name) {
    return name == "PowerBar" || name == "ShieldBar" || name == "FuseBar";
}

/// A timer's fill: its own image or its child's.
const Image* timer_fill(const SceneObject& o) {
    // The object's own image wins; otherwise the first direct child with one is taken, and deeper
    // descendants are not searched.
    if (const Image* image = o.get_component<Image>()) return image;
    for (const SceneObject* child : o.children())
        if (const Image* image = child->get_component<Image>()) return image;
    // Callers take null as nothing left: note_hud then leaves a fuse out, and draw_hud_part draws
    // a timer without its pie.
    return nullptr;
}

}  // namespace

// The one test for what belongs to the HUD, shared by is_hud and note_hud so that both agree. It
// ignores whether the object is active.
bool UiPainter::hud_part(const SceneObject& o) {
    const std::string_view name = o.name();
    if (is_timer(name) || name == "FuseIcon" || name == "MiniMap" || name == "Mini_Map" || name == "KillFeed")
        return true;
    // The fire button: by what it calls, or by its name in a HUD that has not wired it.
    const Button* button = o.get_component<Button>();
    // The name alone is not enough: an object called "Fire" without a Button is no part of the
    // HUD.
    return button != nullptr && (calls(*button, "Fire1") || name == "Fire");
}

// Only direct children are looked at, and an inactive part still makes its group a HUD.
bool UiPainter::is_hud(const SceneObject& group) {
    const auto children = group.children();
    return std::any_of(children.begin(), children.end(), [](const SceneObject* c) { return hud_part(*c); });
}

// Resets what the gathering calls add to. The timer and feed arrays keep their old entries, but
// their counts go to zero, so nothing reads those entries until they are overwritten.
void UiPainter::begin_hud(float width, float height) {
    m_hud = hud::metrics(width, height, m_hud_scale);
    m_hud_placed.clear();
    m_keep_out.clear();
    m_marks.clear();
    m_bars.clear();
    m_player_health = nullptr;
    m_hud_group.reset();
    m_hud_top = 0.0f;
    // An empty rectangle means no minimap has been drawn; hud_overlay tests its width before
    // hiding marks under it.
    m_minimap_rect = {};
    m_lock_label = nullptr;
    m_locked = nullptr;
    m_hud_timer_count = 0;
    m_hud_fire = nullptr;
    m_feed_count = 0;
    m_hud_minimap = false;
}

// Adds one group's parts to the shared lists. Counts carry on from group to group, while the group
// and the top bar's bottom are those of the last group that had parts. An inactive part is not
// listed but still makes the group count.
void UiPainter::note_hud(SceneObject& group, float bar_bottom, float bar_right) {
    bool has_parts = false;
    for (SceneObject* child : group.children()) {
        if (!hud_part(*child)) continue;
        has_parts = true;
        if (!child->active_in_hierarchy()) continue;
        const std::string_view name = child->name();
        if (is_timer(name)) {
            // A timer shows while it runs: the fuse's bar only while it has something left.
            const Image* fill = timer_fill(*child);
            // Only the fuse is judged by its fill; the other timers count as running whenever they
            // are active. A fuse bar with no image is taken as not running.
            const bool running = name != "FuseBar" || (fill != nullptr && fill->fill_amount() > 0.0f);
            // Timers beyond the array's size are dropped. The position stored here is the index
            // the layout hands back in Placed::index.
            if (running && m_hud_timer_count < static_cast<int>(m_hud_timers.size()))
                m_hud_timers[static_cast<std::size_t>(m_hud_timer_count++)] = child;
        } else if (name == "MiniMap" || name == "Mini_Map") {
            m_hud_minimap = true;
        } else if (name == "KillFeed") {
            // Inactive or empty lines are skipped without leaving a gap, so feed indices stay
            // consecutive and the layout reserves no blank rows.
            for (const SceneObject* line : child->children())
                if (const Text* t = line->active_in_hierarchy() ? line->get_component<Text>() : nullptr;
                    t != nullptr && !t->text.empty() && m_feed_count < static_cast<int>(m_feed_lines.size()))
                    m_feed_lines[static_cast<std::size_t>(m_feed_count++)] = t;
        } else if (Button* button = child->get_component<Button>();
                   button != nullptr && button->is_active_and_enabled()) {
            // Whether the button is interactable is not asked here: a button that is enabled but
            // not interactable stays on the HUD and is shown as empty. If several qualify, the
            // last one is used.
            m_hud_fire = button;
        }
    }
    if (!has_parts) return;
    m_hud_group = group;
    m_hud_top = bar_bottom;
    // The kept-out area runs from the window's top-left corner to the bar's right and bottom
    // edges; a bar_right of zero adds none.
    if (bar_right > 0.0f) keep_out({0.0f, 0.0f, bar_right, bar_bottom});
    // Hints and key lists stack up from above the HUD's bottom row.
    m_strips_top = std::min(m_strips_top, hud::strips_bottom(m_hud));
}

// Returns true when the object is the fill or the number of a health bar, which the HUD then draws
// in its own way. Only the fill records the bar, so a bar with both pieces is not entered twice.
bool UiPainter::take_health_bar(SceneObject& o, const Camera& camera) {
    const HealthBar* health = o.get_component_in_parent<HealthBar>();
    if (health == nullptr) return false;
    const Image* fill = health->fill.get();
    const Text* value = health->value_text.get();
    const bool is_fill = fill != nullptr && &fill->object() == &o;
    if (!is_fill && (value == nullptr || &value->object() != &o)) return false;
    if (!is_fill) return true;  // the number goes with its bar
    const SceneObject& owner = health->owner_object();
    if (owner.compare_tag("Player")) {
        // No screen position is kept for the player's bar, because the layout always gives it the
        // corner.
        m_player_health = health;
        return true;
    }
    // The bar's point is projected from the fill object, and the car's point from the bar's owner.
    // paint_hud tests both against the lock bracket.
    const Vec3 p = camera.world_to_screen_point(o.transform().position());
    // A bar at or behind the near plane is claimed but not listed, so it is not drawn. Written as
    // a negated comparison, this also turns away a depth that is not a number.
    if (!(p.z > camera.near_clip_plane)) return true;
    // Converts camera pixels to the renderer's and turns y to run down from the top. With a camera
    // 360 high and a renderer 720 high the scale is 2, so a y of 300 becomes 720 - 600 = 120. The
    // floor of 1 prevents a division by zero.
    const float scale =
        static_cast<float>(m_renderer.height()) / static_cast<float>(std::max(camera.pixel_height(), 1));
    const float height = static_cast<float>(m_renderer.height());
    const Vec3 car = camera.world_to_screen_point(owner.transform().position());
    m_bars.push_back(
        HudBar{health, {p.x * scale, height - p.y * scale}, {car.x * scale, height - car.y * scale}, p.z});
    return true;
}

// Builds the layout's input from the gathered state, then draws the placed parts in the order the
// layout lists them. With nothing gathered it returns early, leaving no lock label and no placed
// parts for hud_overlay.
void UiPainter::paint_hud(runtime::World& world) {
    if (!m_hud_group && m_player_health == nullptr && m_bars.empty()) return;
    const float s = m_hud.scale;
    // The lock: a label the overlay draws right after a texture is that texture's caption (the locked
    // target's name and distance beside its bracket).
    const auto draws = world.overlay_draws();
    // Several fields of this input are spans over members, so those vectors must not change
    // between being assigned here and the end of the layout call.
    hud::Input in;
    in.metrics = m_hud;
    // Every textured draw becomes a mark, the lock bracket included, so enemy bars and the lock
    // label keep off all of them.
    for (const runtime::OverlayDraw& d : draws)
        if (d.texture != nullptr) m_marks.push_back(d.rect);
    // Starts at 1 because each step looks back at the draw before it. The loop does not stop at a
    // match, so the last texture and caption pair is the lock.
    for (std::size_t i = 1; i < draws.size(); ++i)
        if (draws[i].texture == nullptr && draws[i - 1].texture != nullptr && !draws[i].text.empty()) {
            // hud_overlay recognises this draw by its address, so it must be given this same
            // element and not a copy.
            m_lock_label = &draws[i];
            in.lock_shown = true;
            in.lock_bracket = draws[i - 1].rect;
            const float size = 18.0f * s;
            // The 14 added to the text's width is padding. At scale 1 a text 100 wide asks for a
            // label of 114. Without a font a width of 150 stands in for the measured one.
            in.lock_label_width =
                (font() != nullptr ? m_font->width(draws[i].text, size) : 150.0f * s) + 14.0f * s;
        }
    m_enemy_input.clear();
    for (const HudBar& bar : m_bars) {
        // The car or the point of its bar may be in the bracket; either is enough to count as
        // locked.
        const bool locked =
            in.lock_shown && (contains(in.lock_bracket, bar.car) || contains(in.lock_bracket, bar.point));
        if (locked) m_locked = bar.health;
        // One entry is pushed per bar, in the order of m_bars, so an enemy index from the layout
        // also picks the right entry there.
        m_enemy_input.push_back({bar.point, bar.distance, locked});
    }
    in.enemies = m_enemy_input;
    in.feed_lines = m_feed_count;
    in.timers = m_hud_timer_count;
    in.fire = m_hud_fire != nullptr;
    // A fire button that cannot be pressed is what the HUD calls empty, and this also brings up
    // the hint.
    in.fire_empty = m_hud_fire != nullptr && !m_hud_fire->interactable;
    in.minimap = m_hud_minimap;
    in.top = m_hud_top;
    in.keep_out = m_keep_out;
    in.marks = m_marks;
    hud::layout(in, m_hud_placed);
    for (const hud::Placed& p : m_hud_placed) draw_hud_part(p);
}

// Returns true when the draw is dealt with here or must be hidden, false when it is left to the
// caller.
bool UiPainter::hud_overlay(const runtime::OverlayDraw& d) {
    if (&d == m_lock_label) {
        const auto placed = std::find_if(m_hud_placed.begin(), m_hud_placed.end(),
                                         [](const hud::Placed& p) { return p.part == hud::Part::LockLabel; });
        if (placed != m_hud_placed.end()) {
            const Rect& r = placed->rect;
            rect(r, k_back);
            // The text starts 7 in from the left and gives up 10 of the width, so a label of 114
            // leaves 104 for a text of 100. The size of 18 must match the one paint_hud measured
            // with, or the text will not fit its label.
            text(d.text, {r.x + 7.0f * m_hud.scale, r.y, r.width - 10.0f * m_hud.scale, r.height},
                 18.0f * m_hud.scale, k_amber, Align::Left, false);
        }
        // True even when the layout found no free side, so the caption is dropped and not drawn at
        // its original place.
        return true;
    }
    // Marks (brackets, the crosshair) are never drawn over the minimap or an open menu.
    if (d.texture == nullptr) return false;
    return m_minimap_rect.width > 0.0f && hud::overlaps(d.rect, m_minimap_rect);
}

// Three rectangles from back to front: a border one pixel wide at any scale, the track, and the
// fill. Clamping the share keeps an overfull value from running past the track.
void UiPainter::draw_bar(const Rect& r, float fill, Color fill_color) {
    rect({r.x - 1.0f, r.y - 1.0f, r.width + 2.0f, r.height + 2.0f}, Color{0.0f, 0.0f, 0.0f, 0.7f});
    rect(r, k_track);
    rect({r.x, r.y, r.width * std::clamp(fill, 0.0f, 1.0f), r.height}, fill_color);
}

void UiPainter::tri(Vec2 a, Vec2 b, Vec2 c, Color col) {
    // The texture is chosen before the vertices are added. With a white one the vertex colours
    // alone decide the look, so the texture coordinates can all be zero.
    use_texture(m_renderer.white_texture(), false);
    m_vertices.push_back({a.x, a.y, 0, 0, col.r, col.g, col.b, col.a});
    m_vertices.push_back({b.x, b.y, 0, 0, col.r, col.g, col.b, col.a});
    m_vertices.push_back({c.x, c.y, 0, 0, col.r, col.g, col.b, col.a});
}

void UiPainter::disc(Vec2 centre, float radius, Color col, float from, float share) {
    // A pie from the top clockwise: `share` of the circle starting at `from`.
    constexpr int k_segments = 32;
    // Pieces are in proportion to the share: a quarter uses 8, and a tenth needs 3.2, rounded up
    // to 4. At least one is kept so that the step below never divides by zero; a share of zero
    // then gives a single flat triangle.
    const int n = std::max(
        1, static_cast<int>(std::ceil(static_cast<float>(k_segments) * std::clamp(share, 0.0f, 1.0f))));
    // The exact share is divided by the rounded count, so the pie ends where it should: a tenth is
    // 36 degrees in 4 steps of 9.
    const float step = 2.0f * k_pi * std::clamp(share, 0.0f, 1.0f) / static_cast<float>(n);
    // Angle zero is the top. As y grows downwards, sine for x and minus cosine for y make growing
    // angles run clockwise, with a quarter turn pointing right.
    auto at = [&](float a) { return Vec2(centre.x + std::sin(a) * radius, centre.y - std::cos(a) * radius); };
    const float start = 2.0f * k_pi * from;
    for (int i = 0; i < n; ++i)
        tri(centre, at(start + step * static_cast<float>(i)), at(start + step * static_cast<float>(i + 1)),
            col);
}

void UiPainter::icon_health(const Rect& r) {
    const Vec2 c{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    disc(c, r.width * 0.5f, k_white);
    const float arm = r.width * 0.36f;
    const float thick = r.width * 0.14f;
    const Color red{0.85f, 0.12f, 0.12f, 1.0f};
    rect({c.x - arm, c.y - thick, arm * 2.0f, thick * 2.0f}, red);
    rect({c.x - thick, c.y - arm, thick * 2.0f, arm * 2.0f}, red);
}

void UiPainter::icon_rocket(const Rect& r, bool ready) {
    // A rocket pointing up and right: body, nose, fins.
    const Color body = ready ? k_white : Color{0.6f, 0.62f, 0.66f, 1.0f};
    const Color nose = ready ? Color{0.95f, 0.3f, 0.2f, 1.0f} : Color{0.45f, 0.46f, 0.5f, 1.0f};
    const float u = r.width;
    // Icon corners are given as shares of the width, measured from the top-left, so the icon
    // scales with its rectangle.
    auto p = [&](float x, float y) { return Vec2(r.x + x * u, r.y + y * u); };
    // The body is a four-cornered shape cut into two triangles along the diagonal they share.
    tri(p(0.25f, 0.60f), p(0.60f, 0.25f), p(0.75f, 0.40f), body);
    tri(p(0.25f, 0.60f), p(0.75f, 0.40f), p(0.40f, 0.75f), body);
    tri(p(0.60f, 0.25f), p(0.92f, 0.08f), p(0.75f, 0.40f), nose);
    tri(p(0.25f, 0.60f), p(0.08f, 0.62f), p(0.30f, 0.45f), nose);
    tri(p(0.40f, 0.75f), p(0.38f, 0.92f), p(0.55f, 0.70f), nose);
}

void UiPainter::icon_bomb(const Rect& r) {
    // The body sits left of and below the middle to leave room for the fuse and spark at the top
    // right; the spark's upper edge comes to 0.01 of the width when the rectangle is square.
    const Vec2 c{r.x + r.width * 0.45f, r.y + r.height * 0.58f};
    disc(c, r.width * 0.36f, Color{0.12f, 0.12f, 0.14f, 1.0f});
    rect({c.x + r.width * 0.18f, r.y + r.height * 0.12f, r.width * 0.12f, r.height * 0.22f}, k_white);
    disc({c.x + r.width * 0.28f, r.y + r.height * 0.1f}, r.width * 0.09f, k_amber);
}

void UiPainter::icon_shield(const Rect& r) {
    const float u = r.width;
    auto p = [&](float x, float y) { return Vec2(r.x + x * u, r.y + y * u); };
    const Color c{0.35f, 0.7f, 1.0f, 1.0f};
    // Two triangles make the straight upper part and a third the point below it, meeting at 0.50.
    tri(p(0.18f, 0.18f), p(0.82f, 0.18f), p(0.82f, 0.50f), c);
    tri(p(0.18f, 0.18f), p(0.82f, 0.50f), p(0.18f, 0.50f), c);
    tri(p(0.18f, 0.50f), p(0.82f, 0.50f), p(0.50f, 0.88f), c);
}

void UiPainter::icon_boost(const Rect& r) {
    // Two chevrons pointing up: more push.
    const float u = r.width;
    auto p = [&](float x, float y) { return Vec2(r.x + x * u, r.y + y * u); };
    // Each chevron is 0.30 tall, so the first ends at 0.48, just above where the second starts.
    for (const float y : {0.18f, 0.50f}) {
        tri(p(0.50f, y), p(0.85f, y + 0.30f), p(0.50f, y + 0.14f), k_amber);
        tri(p(0.50f, y), p(0.50f, y + 0.14f), p(0.15f, y + 0.30f), k_amber);
    }
}

void UiPainter::icon_enemy(const Rect& r, bool locked) {
    // A red triangle pointing down at the car; the locked one has an amber edge.
    const Vec2 a{r.x, r.y};
    const Vec2 b{r.x + r.width, r.y};
    const Vec2 c{r.x + r.width * 0.5f, r.y + r.height};
    if (locked) {
        // The amber triangle is drawn first and larger, so that only its rim shows round the red
        // one. At a width of 20 it reaches 3.6 further out, and never less than one pixel.
        const float e = std::max(1.0f, r.width * 0.18f);
        tri({a.x - e, a.y - e}, {b.x + e, b.y - e}, {c.x, c.y + e}, k_amber);
    }
    tri(a, b, c, k_enemy);
}

// Draws one placed part. The index in it refers to the lists gathered before the layout ran, so
// they must still be unchanged here.
void UiPainter::draw_hud_part(const hud::Placed& p) {
    const float s = m_hud.scale;
    const Rect& r = p.rect;
    switch (p.part) {
        case hud::Part::PlayerHealth: {
            const HealthBar* health = m_player_health;
            if (health == nullptr) return;
            // A maximum of zero or less reads as an empty bar and avoids dividing by zero.
            const float fill = health->maximum > 0
                                   ? static_cast<float>(health->Value()) / static_cast<float>(health->maximum)
                                   : 0.0f;
            rect(r, k_back);
            const float icon = r.height - 10.0f * s;
            icon_health({r.x + 5.0f * s, r.y + 5.0f * s, icon, icon});
            // At scale 1 the part is 300 by 44: the icon is 34, the bar runs from 48 to 213, and
            // the number gets the 77 from 221 on.
            const Rect bar{r.x + icon + 14.0f * s, r.y + r.height * 0.3f, r.width * 0.55f, r.height * 0.4f};
            draw_bar(bar, fill, health_colour(fill));
            // The limit itself counts as low: 30 out of 100 is shown as "30 LOW".
            const bool low = fill <= k_low_health;
            char number[24];
            // snprintf returns a negative value on failure; holding it at zero below yields an
            // empty text where the cast would give a huge length. The buffer has room for the
            // longest int with the suffix.
            const int n = std::snprintf(number, sizeof number, low ? "%d LOW" : "%d", health->Value());
            text({number, static_cast<std::size_t>(std::max(n, 0))},
                 {bar.x + bar.width + 8.0f * s, r.y, r.x + r.width - bar.x - bar.width - 10.0f * s, r.height},
                 20.0f * s, low ? Color{1.0f, 0.45f, 0.4f, 1.0f} : k_white, Align::Left, true);
            return;
        }
        case hud::Part::Timer: {
            SceneObject* timer = m_hud_timers[static_cast<std::size_t>(p.index)];
            const Image* fill = timer != nullptr ? timer_fill(*timer) : nullptr;
            const float left = fill != nullptr ? fill->fill_amount() : 0.0f;
            const Vec2 c{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
            disc(c, r.width * 0.5f, k_back);
            // The time left as a pie from the top, round an icon saying which pick-up it is.
            const std::string_view name = timer != nullptr ? timer->name() : std::string_view{};
            const Color ring = name == "ShieldBar" ? Color{0.35f, 0.7f, 1.0f, 0.9f}
                               : name == "FuseBar" ? k_amber
                                                   : Color{0.45f, 0.95f, 0.45f, 0.9f};
            // The start moves as the time runs out while the end stays at the top: with a quarter
            // left, the pie covers the last quarter before the top, from the left side upwards.
            disc(c, r.width * 0.46f, ring, 1.0f - left, left);
            // An opaque disc over the pie's middle leaves a ring between 0.34 and 0.46 of the
            // width and gives the icon a plain ground.
            disc(c, r.width * 0.34f, Color{0.04f, 0.06f, 0.10f, 1.0f});
            const Rect inner{c.x - r.width * 0.25f, c.y - r.height * 0.25f, r.width * 0.5f, r.height * 0.5f};
            if (name == "ShieldBar")
                icon_shield(inner);
            else if (name == "FuseBar")
                icon_bomb(inner);
            else
                icon_boost(inner);
            return;
        }
        case hud::Part::Fire: {
            Button* fire = m_hud_fire;
            if (fire == nullptr) return;
            const bool ready = fire->interactable;
            // Hovering changes the colour only when the button is ready; an empty one keeps its
            // grey.
            const bool hovered = contains(r, m_pointer);
            rect(r, ready ? (hovered ? Color{0.29f, 0.45f, 0.72f, 0.97f} : k_ready) : k_empty);
            const float icon = r.height - 12.0f * s;
            icon_rocket({r.x + 6.0f * s, r.y + 6.0f * s, icon, icon}, ready);
            const Rect words{r.x + icon + 12.0f * s, r.y, r.width - icon - 16.0f * s, r.height};
            text(ready ? "FIRE\nREADY" : "FIRE\nEMPTY", words, 20.0f * s,
                 ready ? k_white : Color{0.75f, 0.76f, 0.8f, 1.0f}, Align::Left, false);
            // The button is noted with the rectangle the layout gave it, not with its own place in
            // the scene, and this is done when it is empty too.
            note(r, *fire);
            return;
        }
        case hud::Part::FireHint: {
            rect(r, k_back);
            const float icon = r.height - 10.0f * s;
            icon_bomb({r.x + 5.0f * s, r.y + 5.0f * s, icon, icon});
            text("Drive over a bomb pad to re-arm",
                 {r.x + icon + 12.0f * s, r.y, r.width - icon - 16.0f * s, r.height}, 16.0f * s, k_white,
                 Align::Left, false);
            return;
        }
        case hud::Part::Minimap:
            // Kept for hud_overlay, which hides marks over the map. If the layout left the minimap
            // out, this never runs and the rectangle stays empty.
            m_minimap_rect = r;
            draw_hud_minimap(r);
            return;
        case hud::Part::FeedLine: {
            const Text* line = m_feed_lines[static_cast<std::size_t>(p.index)];
            if (line == nullptr) return;
            // Each further line has a fainter ground: the first keeps an alpha of 0.72, the third
            // gets 0.6 of that, about 0.43.
            rect(r,
                 Color{k_back.r, k_back.g, k_back.b, k_back.a * (1.0f - 0.2f * static_cast<float>(p.index))});
            const float icon = r.height * 0.5f;
            icon_enemy({r.x + 8.0f * s, r.y + (r.height - icon) * 0.5f, icon, icon}, false);
            text(line->text, {r.x + icon + 16.0f * s, r.y, r.width - icon - 20.0f * s, r.height}, 17.0f * s,
                 k_white, Align::Left, true);
            return;
        }
        case hud::Part::EnemyBar: {
            const HudBar& bar = m_bars[static_cast<std::size_t>(p.index)];
            const HealthBar* health = bar.health;
            const float fill = health->maximum > 0
                                   ? static_cast<float>(health->Value()) / static_cast<float>(health->maximum)
                                   : 0.0f;
            const bool locked = health == m_locked;
            // Sizes here follow the rectangle and not the HUD scale, because the layout has
            // already shrunk or grown it with distance.
            const float icon = r.height;
            icon_enemy({r.x, r.y, icon, icon}, locked);
            const Rect track{r.x + icon * 1.3f, r.y + r.height * 0.15f, r.width * 0.62f, r.height * 0.7f};
            draw_bar(track, fill, health_colour(fill));
            char number[16];
            const int n = std::snprintf(number, sizeof number, "%d", health->Value());
            // The number's box is 1.4 times the bar's height and starts 0.2 above it, so it stays
            // centred on the bar while holding text taller than the bar.
            text({number, static_cast<std::size_t>(std::max(n, 0))},
                 {track.x + track.width + 3.0f, r.y - r.height * 0.2f,
                  r.x + r.width - track.x - track.width - 3.0f, r.height * 1.4f},
                 r.height * 1.2f, k_white, Align::Left, true);
            return;
        }
        case hud::Part::LockLabel:
            return;  // drawn in the overlay's turn, with the lock's text
    }
}

// Later shapes cover earlier ones, so the order matters: water, land, smaller pieces, marks and
// enemies, the player, and the frame last.
void UiPainter::draw_hud_minimap(const Rect& map) {
    // A top view around the player, north (world +z) up: water, the land and the arena's pieces as their
    // outlines from above, pick-ups and bomb pads as marks, the cars as arrows (the player's green, the
    // enemies' red, the locked one edged amber).
    const float s = m_hud.scale;
    rect(map, Color{0.05f, 0.22f, 0.36f, 0.85f});
    const SceneObject* player = find_with_tag("Player");
    // Without a player the map is centred on the world's origin, and no player arrow is drawn.
    const Vec3 centre = player != nullptr ? player->transform().position() : Vec3(0.0f);
    const float half = map.width * 0.5f;
    const Vec2 middle{map.x + half, map.y + half};
    // Half the map's width stands for k_map_range units. On a map 190 wide, something 50 units
    // away along +x lands 47.5 pixels right of the middle; z is subtracted because screen y runs
    // down.
    auto to_map = [&](Vec3 at) {
        return Vec2(middle.x + (at.x - centre.x) / k_map_range * half,
                    middle.y - (at.z - centre.z) / k_map_range * half);
    };
    // The margin is the room a mark needs round its centre, so that it does not stick out over the
    // edge.
    auto on_map = [&](Vec2 p, float margin) {
        return p.x >= map.x + margin && p.x <= map.x + map.width - margin && p.y >= map.y + margin &&
               p.y <= map.y + map.height - margin;
    };
    // Bundles what both walks need. It points at locals of this call, so the callbacks must not be
    // kept after it returns.
    struct Walk {
        UiPainter* painter;
        const Rect* map;
        decltype(to_map)* project;
        decltype(on_map)* inside;
        const SceneObject* player;
        float s;
    } walk{this, &map, &to_map, &on_map, player, s};
    // Static pieces: the biggest (the land) first, then the rest over it.
    for (int pass = 0; pass < 2; ++pass)
        m_world->walk(
            [&walk, pass](SceneObject& o) {
                // A box collider is preferred because its centre and size give local bounds
                // directly. Other colliders use the mesh's bounds, or a unit cube when there is no
                // mesh.
                const auto* box = o.get_component<BoxCollider>();
                const Collider* collider = box != nullptr ? box : o.get_component<Collider>();
                // Triggers and anything attached to a rigid body are not static ground, so they
                // are left out here.
                if (collider == nullptr || collider->is_trigger || collider->attached_rigid_body() != nullptr)
                    return true;
                const auto* filter = o.get_component<MeshFilter>();
                const Mesh* mesh = filter != nullptr ? filter->mesh.get() : nullptr;
                Vec3 lo{-0.5f};
                Vec3 hi{0.5f};
                if (box != nullptr) {
                    lo = box->center - box->size * 0.5f;
                    hi = box->center + box->size * 0.5f;
                } else if (mesh != nullptr) {
                    lo = mesh->bounds.min();
                    hi = mesh->bounds.max();
                }
                const Transform& t = o.transform();
                // The difference between two opposite corners can be negative once the piece is
                // turned, hence the absolute values in the size test.
                const Vec3 extent = t.transform_point(hi) - t.transform_point(lo);
                const bool land = std::abs(extent.x) > 60.0f || std::abs(extent.z) > 60.0f;
                // The first pass takes only land and the second only the rest, so no piece is
                // drawn twice and land never covers a smaller piece.
                if (land != (pass == 0)) return true;
                // The top face's corners, in order round its edge, so that the two triangles
                // sharing corners 0 and 2 fill it. A turned piece keeps its angle on the map.
                const Vec2 c[4] = {(*walk.project)(t.transform_point({lo.x, hi.y, lo.z})),
                                   (*walk.project)(t.transform_point({hi.x, hi.y, lo.z})),
                                   (*walk.project)(t.transform_point({hi.x, hi.y, hi.z})),
                                   (*walk.project)(t.transform_point({lo.x, hi.y, hi.z}))};
                const Rect& m = *walk.map;
                if (land) {
                    // Cut to the map: the land's outline is where its sand meets the water.
                    const float x0 =
                        std::clamp(std::min({c[0].x, c[1].x, c[2].x, c[3].x}), m.x, m.x + m.width);
                    const float x1 =
                        std::clamp(std::max({c[0].x, c[1].x, c[2].x, c[3].x}), m.x, m.x + m.width);
                    const float y0 =
                        std::clamp(std::min({c[0].y, c[1].y, c[2].y, c[3].y}), m.y, m.y + m.height);
                    const float y1 =
                        std::clamp(std::max({c[0].y, c[1].y, c[2].y, c[3].y}), m.y, m.y + m.height);
                    // Land is drawn as the upright box round its corners. When it lies wholly off
                    // the map, both sides clamp to the same edge and the rectangle has no area.
                    walk.painter->rect({x0, y0, x1 - x0, y1 - y0}, Color{0.78f, 0.70f, 0.50f, 0.95f});
                    return true;
                }
                // Triangles are not cut to the map, so a smaller piece is drawn only when all four
                // corners are on it.
                for (const Vec2& p : c)
                    if (!(*walk.inside)(p, 0.0f)) return true;
                const bool jump = o.name().starts_with("Jump");
                const Color col = jump ? Color{0.95f, 0.8f, 0.2f, 1.0f} : Color{0.30f, 0.32f, 0.36f, 1.0f};
                walk.painter->tri(c[0], c[1], c[2], col);
                walk.painter->tri(c[0], c[2], c[3], col);
                return true;
            },
            true);
    // Pick-ups, bomb pads and enemies.
    m_world->walk(
        [&walk](SceneObject& o) {
            const float u = walk.s;
            const Vec2 p = (*walk.project)(o.transform().position());
            if (o.compare_tag("PowerUp") || o.compare_tag("Shield") || o.compare_tag("BoostPower")) {
                // The margin of 5 is one more than the disc's radius, which keeps the whole mark
                // just inside the edge.
                if ((*walk.inside)(p, 5.0f * u))
                    walk.painter->disc(p, 4.0f * u,
                                       o.compare_tag("Shield") ? Color{0.35f, 0.7f, 1.0f, 1.0f}
                                                               : Color{0.45f, 0.95f, 0.45f, 1.0f});
            } else if (o.compare_tag("Bomb")) {
                if ((*walk.inside)(p, 5.0f * u)) {
                    walk.painter->rect({p.x - 4.0f * u, p.y - 4.0f * u, 8.0f * u, 8.0f * u}, k_amber);
                    walk.painter->rect({p.x - 2.0f * u, p.y - 2.0f * u, 4.0f * u, 4.0f * u},
                                       Color{0.1f, 0.1f, 0.1f, 1.0f});
                }
            } else if (o.compare_tag("EnemyCollider") && o.get_component<RigidBody>() != nullptr) {
                if (!(*walk.inside)(p, 7.0f * u)) return true;
                const Vec3 f = o.transform().forward();
                // The heading is flattened to the ground, with z negated for the screen. A car
                // pointing straight up or down has almost no flat heading, and normalising that
                // would fail, so it is shown pointing north.
                const Vec2 ahead =
                    glm::length(Vec2(f.x, f.z)) > 1e-3f ? glm::normalize(Vec2(f.x, -f.z)) : Vec2(0.0f, -1.0f);
                // A quarter turn from the heading: facing up the map, (0, -1), this is (1, 0), to
                // the right.
                const Vec2 side{-ahead.y, ahead.x};
                const float r = 6.0f * u;
                const HealthBar* health = o.get_component<HealthBar>();
                // The amber disc goes down before the arrow so that it shows as a rim round it.
                // The lock is matched by the health bar paint_hud stored.
                if (health != nullptr && health == walk.painter->m_locked)
                    walk.painter->disc(p, r * 1.3f, k_amber);
                walk.painter->tri(p + ahead * r, p - ahead * r * 0.7f + side * r * 0.7f,
                                  p - ahead * r * 0.7f - side * r * 0.7f, k_enemy);
            }
            return true;
        },
        true);
    // Drawn after the other cars so that it stays on top, and at the middle, since the map is
    // centred on the player.
    if (player != nullptr) {
        const Vec3 f = player->transform().forward();
        const Vec2 ahead =
            glm::length(Vec2(f.x, f.z)) > 1e-3f ? glm::normalize(Vec2(f.x, -f.z)) : Vec2(0.0f, -1.0f);
        const Vec2 side{-ahead.y, ahead.x};
        const float r = 8.0f * s;
        const Vec2 p = middle;
        // Two halves meet at a notch behind the centre, which makes the shape an arrowhead, unlike
        // the enemies' plain triangles. At scale 1 the tip is 8.8 ahead, the tails 5.6 behind and
        // the notch 2.8 behind.
        tri(p + ahead * r * 1.1f, p - ahead * r * 0.7f + side * r * 0.75f, p - ahead * r * 0.35f,
            Color{0.3f, 0.95f, 0.4f, 1.0f});
        tri(p + ahead * r * 1.1f, p - ahead * r * 0.35f, p - ahead * r * 0.7f - side * r * 0.75f,
            Color{0.3f, 0.95f, 0.4f, 1.0f});
    }
    // The frame and its label.
    const float t = std::max(1.0f, 2.0f * s);
    const Color edge{0.8f, 0.85f, 0.9f, 0.8f};
    // The four strips lie inside the map's rectangle, so the frame takes no room beyond what the
    // layout reserved.
    rect({map.x, map.y, map.width, t}, edge);
    rect({map.x, map.y + map.height - t, map.width, t}, edge);
    rect({map.x, map.y, t, map.height}, edge);
    rect({map.x + map.width - t, map.y, t, map.height}, edge);
    text("N", {map.x + map.width * 0.5f - 8.0f * s, map.y + 2.0f * s, 16.0f * s, 16.0f * s}, 14.0f * s,
         k_white, Align::Center, true);
}

}  // namespace rw::window
