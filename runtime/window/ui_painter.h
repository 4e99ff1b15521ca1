#pragma once
// Draws the UI widgets (text, image, button, slider, toggle) of every canvas, the floating widgets of
// scene objects (health bars) and the overlay's draw calls on top of the rendered frame, and takes the
// mouse: a click presses the button, toggle or slider under it. docs/rendering.md gives the layout.

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/health_bar.h"
#include "platform/render.h"
#include "platform/types.h"
#include "platform/ui.h"
#include "runtime/core/world.h"
#include "runtime/window/font.h"
#include "runtime/window/gl.h"
#include "runtime/window/hud_layout.h"
#include "runtime/window/ui_icons.h"
#include "runtime/window/ui_theme.h"

namespace rw::window {

class GlRenderer;

class UiPainter {
public:
    explicit UiPainter(GlRenderer& renderer);
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    /// Draws the UI of the world's last frame onto the renderer's screen and notes where the widgets are.
    void paint(runtime::World& world);

    /// The mouse, in screen pixels from the top-left. A button or toggle is pressed when the button goes
    /// down and comes up over it; a slider follows the pointer while the button is down on it.
    void pointer_move(float x, float y);
    void pointer_down(float x, float y);
    void pointer_up(float x, float y);

    /// Keyboard and gamepad focus, on the controls of the menus drawn last (docs/rendering.md).
    bool menu_open() const { return !m_focusable.empty(); }
    /// Moves the focus by `step` controls (wrapping), and shows it.
    void move_focus(int step);
    /// Presses the focused button or toggle.
    void activate_focus();
    /// Moves the focused slider by `step` tenths of its range.
    void adjust_focus(int step);
    /// The focused control, if any.
    Component* focused() const { return m_focus.get(); }
    /// The first active button that calls an operation of that name ("PauseGame", "Fire1").
    static Button* button_calling(std::string_view operation);

    // Drawing with the theme, for whatever lays out a screen (the menus here, the HUD). Rectangles are in
    // screen pixels from the top-left; call between the start and the end of a paint.

    /// One of the theme's generated images, nine-sliced over `r` and tinted (its corners scale with the
    /// screen, never past half the rectangle).
    void draw_look(const Rect& r, theme::Look look, Color tint);
    /// The icon of that name (ui_icons.h) in the largest square centred in `r`, tinted (white keeps its
    /// own colours). False, and nothing drawn, for a name that is no icon.
    bool draw_icon(std::string_view name, const Rect& r, Color tint = Color{});
    void draw_icon(Icon icon, const Rect& r, Color tint = Color{});
    /// A line of text (wrapped, shrunk to fit `r`) at a step of the type scale.
    void draw_label(std::string_view s, const Rect& r, theme::Type type, Color c, bool centred = true);
    /// The screen's scale against the 1280 x 720 reference (sizes in the theme are reference pixels).
    float scale() const { return m_scale; }

    /// Where the last paint put a widget: its screen rectangle and its component.
    struct Placed {
        Rect rect;
        Ref<Component> widget;
    };
    const std::vector<Placed>& placed() const { return m_placed; }
    /// The rectangle of the widget on that object in the last paint, if it was drawn.
    const Rect* rect_of(const SceneObject& object) const;

    /// The player's HUD-scale option (held to 0.75..1.5); the app sets it.
    void set_hud_scale(float scale) { m_hud_scale = scale; }
    /// Where the last paint put the parts of a play scene's HUD (hud_painter.cpp).
    const std::vector<hud::Placed>& hud_placed() const { return m_hud_placed; }

private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    enum class Align { Left, Center };

    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c);
    void rect(const Rect& r, Color c);
    void text(std::string_view s, const Rect& area, float size, Color c, Align align, bool shadow);
    void use_texture(GLuint texture, bool coverage);
    /// The UI font, loaded on first use (null, reported once, when it cannot be).
    Font* font();
    /// Text broken into lines at '\n' and between words so each fits `width` at `size`.
    /// The lines of `s` (into a list kept from call to call: valid until the next call).
    const std::vector<std::string_view>& wrap(std::string_view s, float size, float width);
    /// The height of a widget's row in reference pixels, for a row `width` reference pixels wide.
    float row_height(const SceneObject& o, float width);
    void flush();

    void layout_group(SceneObject& group, Rect area);
    void place_panel(SceneObject& panel, Rect area);
    /// The ring round the focused control.
    void focus_ring(const Rect& r);
    void draw_widget(SceneObject& object, const Rect& r, Align align);
    void draw_floating(SceneObject& root, const Camera& camera);

    // The HUD of a play scene, in hud_painter.cpp: its parts are taken out of the generic layout and
    // placed by hud::layout once every canvas is laid out.
    struct HudBar {
        const HealthBar* health = nullptr;
        Vec2 point{0.0f};
        Vec2 car{0.0f};
        float distance = 0.0f;
    };
    void begin_hud(float width, float height);
    /// Whether an object is one of the HUD's own parts (the fire button, the pick-up timers, the
    /// minimap, the kill feed): the HUD draws it, not its group's bar.
    static bool hud_part(const SceneObject& o);
    /// Whether a group holds HUD parts (shown or not): a play scene's HUD.
    static bool is_hud(const SceneObject& group);
    /// Remembers a HUD group's parts, and where its bar along the top ends.
    void note_hud(SceneObject& group, float bar_bottom, float bar_right);
    /// A vehicle's floating health bar (or its number): kept for the HUD rather than drawn here.
    bool take_health_bar(SceneObject& o, const Camera& camera);
    void keep_out(const Rect& r) { m_keep_out.push_back(r); }
    /// Places and draws the HUD over the canvases; the overlay's draws come after.
    void paint_hud(runtime::World& world);
    /// Whether the HUD drew (or left out) one of the overlay's draws: the lock label beside its bracket,
    /// marks that would lie over the minimap or a menu.
    bool hud_overlay(const runtime::OverlayDraw& d);
    void draw_hud_part(const hud::Placed& p);
    void draw_hud_minimap(const Rect& map);
    void draw_bar(const Rect& r, float fill, Color fill_color);
    void tri(Vec2 a, Vec2 b, Vec2 c, Color col);
    void disc(Vec2 centre, float radius, Color col, float from = 0.0f, float share = 1.0f);
    // Icons as shapes, one small function each (health, rocket, bomb, shield, enemy).
    void icon_health(const Rect& r);
    void icon_rocket(const Rect& r, bool ready);
    void icon_bomb(const Rect& r);
    void icon_shield(const Rect& r);
    void icon_boost(const Rect& r);
    void icon_enemy(const Rect& r, bool locked);
    void note(const Rect& r, Component& widget);
    Component* hit(float x, float y) const;
    static Component* focusable(const SceneObject& o);

    GlRenderer& m_renderer;
    std::unique_ptr<Font> m_font;
    bool m_font_reported = false;
    GLuint m_vao = 0;
    GLuint m_vbo = 0;
    std::vector<Vertex> m_vertices;
    GLuint m_texture = 0;
    /// The theme's generated images and the icons, each a row of squares in one texture.
    GLuint m_looks = 0;
    GLuint m_icons = 0;
    /// Icon names already reported as unknown (each once).
    std::vector<std::string> m_unknown_icons;
    bool m_coverage = false;
    float m_scale = 1.0f;
    bool m_world_in_view = false;
    runtime::World* m_world = nullptr;

    std::vector<Placed> m_placed;
    Vec2 m_pointer{-1.0f};
    bool m_down = false;
    Ref<Component> m_pressed;
    Ref<Component> m_hovered;  // the button under the pointer, for its hover sound
    std::vector<Ref<Component>> m_focusable;
    // Scratch lists kept from frame to frame: wrapped lines, a group's bar, a panel's rows.
    std::vector<std::string_view> m_lines;
    std::vector<SceneObject*> m_bar;
    std::vector<SceneObject*> m_rows;
    /// The top of the strips placed so far this paint: the next strip goes above it.
    float m_strips_top = 0.0f;
    Ref<Component> m_focus;
    bool m_show_focus = false;

    // The HUD's state for one paint (hud_painter.cpp).
    float m_hud_scale = 1.0f;
    hud::Metrics m_hud;
    std::vector<hud::Placed> m_hud_placed;
    std::vector<Rect> m_keep_out;
    std::vector<Rect> m_marks;
    std::vector<HudBar> m_bars;
    std::vector<hud::EnemyBar> m_enemy_input;
    const HealthBar* m_player_health = nullptr;
    Ref<SceneObject> m_hud_group;
    float m_hud_top = 0.0f;
    Rect m_minimap_rect{};
    Rect m_lock_label_rect{};
    const runtime::OverlayDraw* m_lock_label = nullptr;
    const HealthBar* m_locked = nullptr;
    // The HUD group's parts this paint (valid during it only).
    std::array<SceneObject*, 3> m_hud_timers{};
    int m_hud_timer_count = 0;
    Button* m_hud_fire = nullptr;
    std::array<const Text*, 3> m_feed_lines{};
    int m_feed_count = 0;
    bool m_hud_minimap = false;
};

}  // namespace rw::window
