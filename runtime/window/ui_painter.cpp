#include "runtime/window/ui_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "platform/audio.h"
#include "platform/health_bar.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "runtime/window/gl_renderer.h"
#include "runtime/window/ui_icons.h"

namespace rw::window {

namespace {

// Sizes in reference pixels of a 1280 x 720 screen; the painter scales them to the real one.
constexpr float k_reference_width = 1280.0f;
constexpr float k_reference_height = 720.0f;
constexpr float k_panel_width = 440.0f;
constexpr float k_gap = 10.0f;
constexpr float k_bar_height = 44.0f;

// The icons' atlas: one square cell per icon, the icon drawn inside a margin so that mipmaps do not
// bleed from one into the next.
constexpr int k_icon_pixels = 96;
constexpr int k_icon_margin = 8;
constexpr int k_icon_cell = k_icon_pixels + 2 * k_icon_margin;

bool is_widget(const Component& c) {
    return dynamic_cast<const Text*>(&c) != nullptr || dynamic_cast<const Image*>(&c) != nullptr ||
           dynamic_cast<const Button*>(&c) != nullptr || dynamic_cast<const Slider*>(&c) != nullptr ||
           dynamic_cast<const Toggle*>(&c) != nullptr;
}

bool is_widget_object(const SceneObject& o) {
    for (const auto& c : o.components())
        if (is_widget(*c)) return true;
    return false;
}

bool is_interactive(const SceneObject& o) {
    return o.get_component<Button>() != nullptr || o.get_component<Slider>() != nullptr ||
           o.get_component<Toggle>() != nullptr;
}

/// Whether an object tree belongs to the 3D world (it carries something drawn or simulated there).
bool is_world_object(const SceneObject& o) {
    for (const auto& c : o.components())
        if (dynamic_cast<const Camera*>(c.get()) != nullptr ||
            dynamic_cast<const MeshRenderer*>(c.get()) != nullptr ||
            dynamic_cast<const Collider*>(c.get()) != nullptr ||
            dynamic_cast<const RigidBody*>(c.get()) != nullptr ||
            dynamic_cast<const Light*>(c.get()) != nullptr ||
            dynamic_cast<const HealthBar*>(c.get()) != nullptr)
            return true;
    for (const SceneObject* child : o.children())
        if (is_world_object(*child)) return true;
    return false;
}

bool has_widgets(const SceneObject& o) {
    if (is_widget_object(o)) return true;
    for (const SceneObject* child : o.children())
        if (has_widgets(*child)) return true;
    return false;
}

/// A panel of widgets with exactly one control (a notice and its button: the time-up message and its
/// "+10 SECONDS"). In a panel its rows join the panel's own.
bool is_notice(const SceneObject& o) {
    if (is_widget_object(o) || o.children().empty()) return false;
    int controls = 0;
    for (const SceneObject* child : o.children()) {
        if (!is_widget_object(*child)) return false;
        controls += is_interactive(*child) ? 1 : 0;
    }
    return controls == 1;
}

/// Whether an object is a panel rather than a group: it has no widget of its own and every child carries
/// one or is a notice. Judged on every child, active or not, so that a HUD stays a group (a bar along the
/// top) while its minimap and key strip are hidden.
bool is_panel(const SceneObject& o) {
    if (is_widget_object(o) || o.children().empty()) return false;
    for (const SceneObject* child : o.children())
        if (!is_widget_object(*child) && !is_notice(*child)) return false;
    return true;
}

/// Two controls or more make a menu, and so does one under a column of four rows or more (a list with its
/// "Back"); fewer (a HUD's pause button, a hint's "Ok") a strip.
bool makes_menu(int controls, std::size_t rows) {
    return controls >= 2 || (controls == 1 && rows >= 4);
}

/// Whether a group has a menu among its panels, shown or not.
bool holds_menu(const SceneObject& group) {
    for (const SceneObject* panel : group.children()) {
        if (!is_panel(*panel)) continue;
        int controls = 0;
        std::size_t rows = 0;
        for (const SceneObject* child : panel->children()) {
            if (is_widget_object(*child)) {
                controls += is_interactive(*child) ? 1 : 0;
                ++rows;
            } else {  // a notice: its rows and its one control
                controls += 1;
                rows += child->children().size();
            }
        }
        if (makes_menu(controls, rows)) return true;
    }
    return false;
}

template <class T>
T* active(const SceneObject& o) {
    T* c = o.get_component<T>();
    return c != nullptr && c->is_active_and_enabled() ? c : nullptr;
}

/// The first active text on the object's children (a button's or slider's label).
Text* label_of(const SceneObject& o) {
    for (const SceneObject* child : o.children()) {
        if (!child->active_in_hierarchy()) continue;
        if (Text* t = active<Text>(*child)) return t;
    }
    return nullptr;
}

/// A label's size in reference pixels: its authored size snapped to the theme's type scale.
float type_px(int font_size) {
    return theme::size_of(theme::type_of(font_size));
}

Color dim(Color c, float a) {
    return {c.r, c.g, c.b, c.a * a};
}

/// A texture of `cells` squares side by side, each filled by `draw(cell, pixels)`.
template <class Draw>
GLuint make_row_texture(int cells, int cell, int margin, int inner, bool mipmaps, Draw&& draw) {
    const std::size_t width = static_cast<std::size_t>(cells) * static_cast<std::size_t>(cell);
    std::vector<std::uint8_t> row(width * static_cast<std::size_t>(cell) * 4, 0);
    std::vector<std::uint8_t> one(static_cast<std::size_t>(inner) * static_cast<std::size_t>(inner) * 4);
    for (int i = 0; i < cells; ++i) {
        draw(i, std::span<std::uint8_t>(one));
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                // The margin repeats the nearest edge pixel's colour, fully transparent.
                const int sx = std::clamp(x - margin, 0, inner - 1);
                const int sy = std::clamp(y - margin, 0, inner - 1);
                const bool inside = x - margin == sx && y - margin == sy;
                const std::size_t from = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(inner) +
                                          static_cast<std::size_t>(sx)) *
                                         4;
                const std::size_t to =
                    (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(i * cell + x)) * 4;
                for (int k = 0; k < 3; ++k)
                    row[to + static_cast<std::size_t>(k)] = one[from + static_cast<std::size_t>(k)];
                row[to + 3] = inside ? one[from + 3] : 0;
            }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, cells * cell, cell, 0, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace

UiPainter::UiPainter(GlRenderer& renderer) : m_renderer(renderer) {
    // Room for a crowded fight (every car's bar, each mark, every part placed) from the start, so that a
    // frame with more enemies in view than any before allocates nothing.
    constexpr std::size_t k_hud_room = 64;
    m_bars.reserve(k_hud_room);
    m_marks.reserve(k_hud_room);
    m_enemy_input.reserve(k_hud_room);
    m_hud_placed.reserve(2 * k_hud_room);
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    constexpr GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, buffer_offset(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, buffer_offset(4 * sizeof(float)));
    glBindVertexArray(0);
    m_looks = make_row_texture(theme::k_look_count, theme::k_look_size, 0, theme::k_look_size, false,
                               [](int i, std::span<std::uint8_t> pixels) {
                                   theme::rasterize_look(static_cast<theme::Look>(i), pixels);
                               });
    m_icons = make_row_texture(k_icon_count, k_icon_cell, k_icon_margin, k_icon_pixels, true,
                               [](int i, std::span<std::uint8_t> pixels) {
                                   rasterize_icon(static_cast<Icon>(i), k_icon_pixels, pixels);
                               });
}

UiPainter::~UiPainter() {
    glDeleteTextures(1, &m_icons);
    glDeleteTextures(1, &m_looks);
    glDeleteBuffers(1, &m_vbo);
    glDeleteVertexArrays(1, &m_vao);
}

// ---------------------------------------------------------------------------------------------------
// Drawing primitives: quads batched per texture.

void UiPainter::use_texture(GLuint texture, bool coverage) {
    if (texture == m_texture && coverage == m_coverage) return;
    flush();
    m_texture = texture;
    m_coverage = coverage;
}

void UiPainter::flush() {
    if (m_vertices.empty()) return;
    const Program* ui = m_renderer.shaders().find("rw/UI");
    glUseProgram(ui->id);
    glUniform1f(ui->coverage, m_coverage ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)),
                 m_vertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
    glBindVertexArray(0);
    m_vertices.clear();
}

void UiPainter::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                     Color c) {
    const Vertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a};
    const Vertex b{x1, y0, u1, v0, c.r, c.g, c.b, c.a};
    const Vertex d{x1, y1, u1, v1, c.r, c.g, c.b, c.a};
    const Vertex e{x0, y1, u0, v1, c.r, c.g, c.b, c.a};
    m_vertices.insert(m_vertices.end(), {a, b, d, a, d, e});
}

void UiPainter::rect(const Rect& r, Color c) {
    use_texture(m_renderer.white_texture(), false);
    quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, c);
}

void UiPainter::draw_look(const Rect& r, theme::Look look, Color tint) {
    if (r.width <= 0.0f || r.height <= 0.0f) return;
    use_texture(m_looks, false);
    const Color c{tint.r * theme::k_look_gain, tint.g * theme::k_look_gain, tint.b * theme::k_look_gain,
                  tint.a};
    // Nine slices: the corners keep their (scaled) size, never more than half the rectangle.
    const float corner = std::min(
        {static_cast<float>(theme::k_look_corner) * 0.6f * m_scale, r.width * 0.5f, r.height * 0.5f});
    const float total = static_cast<float>(theme::k_look_count * theme::k_look_size);
    const float u0 = static_cast<float>(static_cast<int>(look) * theme::k_look_size) / total;
    const float du = static_cast<float>(theme::k_look_size) / total;
    const float k = static_cast<float>(theme::k_look_corner) / static_cast<float>(theme::k_look_size);
    const std::array<float, 4> xs{r.x, r.x + corner, r.x + r.width - corner, r.x + r.width};
    const std::array<float, 4> ys{r.y, r.y + corner, r.y + r.height - corner, r.y + r.height};
    const std::array<float, 4> us{u0, u0 + du * k, u0 + du * (1.0f - k), u0 + du};
    const std::array<float, 4> vs{0.0f, k, 1.0f - k, 1.0f};
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                quad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], c);
}

bool UiPainter::draw_icon(std::string_view name, const Rect& r, Color tint) {
    const std::optional<Icon> icon = icon_named(name);
    if (!icon) {
        if (m_world != nullptr &&
            std::find(m_unknown_icons.begin(), m_unknown_icons.end(), name) == m_unknown_icons.end()) {
            m_unknown_icons.emplace_back(name);
            m_world->log().write(runtime::LogLevel::Error,
                                 "UI: no icon \"" + std::string(name) +
                                     "\" (expected coin, health, rocket, bomb, shield or lock); not drawn");
        }
        return false;
    }
    draw_icon(*icon, r, tint);
    return true;
}

void UiPainter::draw_icon(Icon icon, const Rect& r, Color tint) {
    use_texture(m_icons, false);
    const float side = std::min(r.width, r.height);
    // The drawn square covers the cell's margin too, so the icon itself fills `side`.
    const float pad = side * static_cast<float>(k_icon_margin) / static_cast<float>(k_icon_pixels);
    const float x = r.x + (r.width - side) * 0.5f - pad;
    const float y = r.y + (r.height - side) * 0.5f - pad;
    const float full = side + 2.0f * pad;
    const float du = 1.0f / static_cast<float>(k_icon_count);
    const float u = du * static_cast<float>(static_cast<int>(icon));
    quad(x, y, x + full, y + full, u, 0.0f, u + du, 1.0f, tint);
}

void UiPainter::draw_label(std::string_view s, const Rect& r, theme::Type type, Color c, bool centred) {
    text(s, r, theme::size_of(type) * m_scale, c, centred ? Align::Center : Align::Left, false);
}

void UiPainter::text(std::string_view s, const Rect& area, float size, Color c, Align align, bool shadow) {
    if (s.empty() || font() == nullptr) return;
    // Lines broken at '\n' and between words to fit the width, centred vertically in the area.
    const std::vector<std::string_view>& lines = wrap(s, size, area.width);
    // Shrink to fit the area's height and width.
    const float line = m_font->line_height(size);
    float fit = size;
    if (line * static_cast<float>(lines.size()) > area.height && area.height > 0.0f)
        fit = size * area.height / (line * static_cast<float>(lines.size()));
    for (std::string_view l : lines) {
        const float w = m_font->width(l, fit);
        if (w > area.width && area.width > 0.0f) fit = std::min(fit, fit * area.width / w);
    }
    fit = std::max(fit, 6.0f);
    const float total = m_font->line_height(fit) * static_cast<float>(lines.size());
    float y = area.y + (area.height - total) * 0.5f + (m_font->line_height(fit) - fit) * 0.5f;
    use_texture(m_font->texture(fit), true);
    for (std::string_view l : lines) {
        const float w = m_font->width(l, fit);
        const float x = align == Align::Center ? area.x + (area.width - w) * 0.5f : area.x;
        for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
            const float o = pass == 0 ? std::max(1.0f, fit / 16.0f) : 0.0f;
            const Color col = pass == 0 ? Color{0.0f, 0.0f, 0.0f, c.a * 0.7f} : c;
            m_font->layout(l, fit, std::round(x + o), std::round(y + o), [&](const GlyphQuad& g) {
                quad(g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, col);
            });
        }
        y += m_font->line_height(fit);
    }
}

Font* UiPainter::font() {
    if (!m_font && !m_font_reported && m_world != nullptr) {
        std::string error;
        m_font = Font::load(Font::default_file(), error);
        if (!m_font) {
            m_world->log().write(runtime::LogLevel::Warning,
                                 error + "; text is drawn in the built-in bitmap font");
            m_font = Font::built_in();
        }
        m_font_reported = true;
    }
    return m_font.get();
}

const std::vector<std::string_view>& UiPainter::wrap(std::string_view s, float size, float width) {
    std::vector<std::string_view>& lines = m_lines;
    lines.clear();
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find('\n', start);
        std::string_view paragraph =
            s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Take as many words as fit; a single word too long for the line stands alone (and shrinks).
        while (width > 0.0f && m_font && m_font->width(paragraph, size) > width) {
            std::size_t cut = std::string_view::npos;
            for (std::size_t space = paragraph.find(' '); space != std::string_view::npos;
                 space = paragraph.find(' ', space + 1)) {
                if (m_font->width(paragraph.substr(0, space), size) > width) break;
                cut = space;
            }
            if (cut == std::string_view::npos) break;
            lines.push_back(paragraph.substr(0, cut));
            paragraph = paragraph.substr(cut + 1);
        }
        lines.push_back(paragraph);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

float UiPainter::row_height(const SceneObject& o, float width) {
    if (o.get_component<Button>() != nullptr) return 52.0f;
    if (o.get_component<Slider>() != nullptr) return 44.0f;
    if (o.get_component<Toggle>() != nullptr) return 40.0f;
    if (o.get_component<Image>() != nullptr)
        if (const Text* label = label_of(o)) return type_px(label->font_size) * 2.0f;
    if (const Text* t = o.get_component<Text>()) {
        const float size = type_px(t->font_size);
        const std::size_t lines = font() != nullptr ? wrap(t->text, size, width).size() : 1;
        return size * 1.3f * static_cast<float>(lines);
    }
    return 26.0f;
}

void UiPainter::note(const Rect& r, Component& widget) {
    m_placed.push_back(Placed{r, Ref<Component>(widget)});
}

// ---------------------------------------------------------------------------------------------------
// Layout.

void UiPainter::paint(runtime::World& world) {
    m_world = &world;
    m_placed.clear();
    m_focusable.clear();
    m_renderer.bind_screen_for_overlay();
    const float w = static_cast<float>(m_renderer.width());
    const float h = static_cast<float>(m_renderer.height());
    m_scale = std::min(w / k_reference_width, h / k_reference_height);
    m_strips_top = h - k_gap * m_scale;
    begin_hud(w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    Camera* camera = Camera::main();
    m_world_in_view = camera != nullptr;
    auto each_root = [&](auto&& visit) {
        for (SceneObject* root : world.scene_roots()) visit(*root);
        for (SceneObject* root : world.persistent_roots()) visit(*root);
    };
    // Floating widgets first, so the canvases lie over them.
    if (camera != nullptr)
        each_root([&](SceneObject& root) {
            if (root.active_in_hierarchy() && is_world_object(root)) draw_floating(root, *camera);
        });
    each_root([&](SceneObject& root) {
        if (root.active_in_hierarchy() && !is_world_object(root) && has_widgets(root))
            layout_group(root, {0, 0, w, h});
    });
    paint_hud(world);
    // The overlay's draw calls of the frame (pixels, origin top-left).
    for (const runtime::OverlayDraw& d : world.overlay_draws()) {
        if (hud_overlay(d)) continue;
        if (d.texture != nullptr) {
            const auto* texture = dynamic_cast<const Texture*>(d.texture);
            use_texture(texture != nullptr ? m_renderer.texture_of(*texture) : m_renderer.white_texture(),
                        false);
            quad(d.rect.x, d.rect.y, d.rect.x + d.rect.width, d.rect.y + d.rect.height, 0, 1, 1, 0, Color{});
        } else {
            text(d.text, d.rect, std::max(12.0f, 20.0f * m_scale), Color{}, Align::Left, true);
        }
    }
    flush();
    glDisable(GL_BLEND);
    // Focus stays on its control while that is in an open menu, else it goes to the first one.
    const bool kept = std::any_of(m_focusable.begin(), m_focusable.end(),
                                  [&](const Ref<Component>& c) { return c == m_focus; });
    if (!kept) m_focus = m_focusable.empty() ? Ref<Component>() : m_focusable.front();
}

void UiPainter::layout_group(SceneObject& group, Rect area) {
    // A play scene's HUD keeps its bar inside the safe margins, at the HUD's scale.
    const bool hud = is_hud(group);
    const float screen_scale = m_scale;
    if (hud) m_scale = m_hud.scale;
    const float s = m_scale;
    const Rect bar_area = hud ? m_hud.safe : area;
    // The group's own widgets: a bar along its top edge, left to right. (Drawn before the sub-groups'
    // turn, so the list is free again for theirs.)
    std::vector<SceneObject*>& bar = m_bar;
    bar.clear();
    // On a menu screen a hidden control keeps its place, so the others never move under the pointer
    // (the garage's bar when BUY comes and goes).
    const bool menu_screen = holds_menu(group);
    for (SceneObject* child : group.children())
        if (is_widget_object(*child) && !hud_part(*child) &&
            (child->active_in_hierarchy() || (menu_screen && is_interactive(*child))))
            bar.push_back(child);
    if (is_widget_object(group) && group.active_in_hierarchy()) bar.insert(bar.begin(), &group);
    const std::size_t bar_from = m_placed.size();
    float bar_right = bar_area.x;
    if (!bar.empty()) {
        const float cell = std::min(
            220.0f * s, (bar_area.width - (hud ? 0.0f : k_gap * s)) / static_cast<float>(bar.size()));
        float x = bar_area.x + (hud ? 0.0f : k_gap * s);
        for (SceneObject* o : bar) {
            const bool small = o->get_component<Button>() == nullptr;
            const Rect r{x, bar_area.y + (hud ? 0.0f : k_gap * s),
                         small ? cell - k_gap * s : std::min(cell, 160.0f * s) - k_gap * s, k_bar_height * s};
            if (o->active_in_hierarchy()) draw_widget(*o, r, Align::Left);
            x += small ? cell : std::min(cell, 160.0f * s);
        }
        bar_right = x;
    }
    note_hud(group, bar.empty() ? bar_area.y : bar_area.y + (hud ? k_bar_height : k_gap + k_bar_height) * s,
             bar_right);
    m_scale = screen_scale;
    const std::size_t bar_to = m_placed.size();
    // Sub-groups are layers over the whole area; panels without controls stack up from the bottom of
    // the screen, one stack for every group and canvas (a level's message stays clear of the HUD's keys).
    for (SceneObject* child : group.children()) {
        if (!child->active_in_hierarchy() || is_widget_object(*child) || hud_part(*child)) continue;
        if (is_panel(*child))
            place_panel(*child, area);
        else
            layout_group(*child, area);
    }
    // A group with a menu of its own (shown or not) is a menu screen: its bar's controls take the focus
    // too, after the menu's column (the garage's arrows, BUY and BACK). A HUD has none, and its bar stays
    // out of the focus, so the arrows and the gamepad keep driving.
    if (bar_to > bar_from && holds_menu(group))
        for (std::size_t i = bar_from; i < bar_to; ++i)
            if (Component* control = m_placed[i].widget.get();
                control != nullptr && focusable(control->object()) == control) {
                m_focusable.emplace_back(*control);
                if (m_show_focus && m_focus.get() == control) focus_ring(m_placed[i].rect);
            }
}

void UiPainter::place_panel(SceneObject& panel, Rect area) {
    const float s = m_scale;
    std::vector<SceneObject*>& rows = m_rows;
    rows.clear();
    int controls = 0;
    auto add_row = [&](SceneObject& o) {
        rows.push_back(&o);
        controls += is_interactive(o) ? 1 : 0;
    };
    // In tree order; a notice's rows in its place. A hidden control is listed too: in a menu it keeps its
    // row empty, so the controls below it stay where they were (TILT DOWN, UNLOCK ALL LEVELS).
    std::size_t shown = 0;
    for (SceneObject* child : panel.children()) {
        if (is_widget_object(*child)) {
            if (child->active_in_hierarchy()) {
                add_row(*child);
                ++shown;
            } else if (is_interactive(*child)) {
                rows.push_back(child);
            }
            continue;
        }
        if (!child->active_in_hierarchy()) continue;
        for (SceneObject* row : child->children())
            if (row->active_in_hierarchy()) {
                add_row(*row);
                ++shown;
            }
    }
    if (shown == 0) return;
    const bool menu = makes_menu(controls, shown);
    if (!menu)
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const SceneObject* o) { return !o->active_in_hierarchy(); }),
                   rows.end());
    if (menu) {
        // A menu: a centred column on a dark backing.
        float height = k_gap * s;
        const float inner = k_panel_width - k_gap * 4.0f;
        for (SceneObject* o : rows) height += (row_height(*o, inner) + k_gap) * s;
        // A column taller than the screen (ten levels and their BACK on a low window) is squeezed to fit;
        // its texts shrink with their rows.
        const float squeeze = std::min(1.0f, (area.height - 2.0f * k_gap * s) / height);
        height *= squeeze;
        const float width = k_panel_width * s;
        // Over a 3D view the column keeps to the left, so the world (a car in the garage) stays in sight.
        const float x = m_world_in_view ? area.x + 3.0f * k_gap * s : area.x + (area.width - width) * 0.5f;
        const Rect back{x, area.y + (area.height - height) * 0.5f, width, height};
        draw_look(
            {back.x - k_gap * s, back.y - k_gap * s, back.width + 2 * k_gap * s, back.height + 2 * k_gap * s},
            theme::Look::Panel, theme::k_panel);
        keep_out(back);
        float y = back.y + k_gap * s * squeeze;
        for (SceneObject* o : rows) {
            const float rh = row_height(*o, inner) * s * squeeze;
            const Rect row{back.x + k_gap * 2.0f * s, y, width - k_gap * 4.0f * s, rh};
            y += rh + k_gap * s * squeeze;
            if (!o->active_in_hierarchy()) continue;
            draw_widget(*o, row, Align::Center);
            if (Component* control = focusable(*o)) {
                m_focusable.emplace_back(*control);
                if (m_show_focus && m_focus.get() == control) focus_ring(row);
            }
        }
        return;
    }
    // Other panels (messages, bars, a lone button): a strip above the ones below it, side by side. An
    // icon before a label shares the label's cell, right beside it (the coin and the balance).
    auto icon_image = [](const SceneObject& o) {
        const Image* image = active<Image>(o);
        return image != nullptr && icon_of(image->icon) && active<Text>(o) == nullptr ? image : nullptr;
    };
    auto leads = [&](std::size_t i) {
        return icon_image(*rows[i]) != nullptr && i + 1 < rows.size() &&
               active<Text>(*rows[i + 1]) != nullptr;
    };
    std::size_t cells = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) cells += leads(i) ? 0U : 1U;
    float height = 0.0f;
    const float width = std::min(area.width - 2.0f * k_gap * s, 900.0f * s);
    for (SceneObject* o : rows)
        height = std::max(height, row_height(*o, width / s / static_cast<float>(cells)) * s);
    const Rect strip{area.x + (area.width - width) * 0.5f, m_strips_top - height, width, height};
    keep_out(strip);
    const float cell = width / static_cast<float>(cells);
    std::size_t at = 0;
    for (std::size_t i = 0; i < rows.size(); ++i, ++at) {
        Rect r{strip.x + cell * static_cast<float>(at), strip.y, cell, height};
        if (leads(i)) {
            const Image* image = icon_image(*rows[i]);
            const Text* label = active<Text>(*rows[i + 1]);
            const float size = type_px(label->font_size) * s;
            const float side = std::min(height, size * 1.2f);
            const float w =
                font() != nullptr ? std::min(m_font->width(label->text, size), r.width - side) : 0.0f;
            const float x = r.x + (r.width - side - size * 0.3f - w) * 0.5f;
            draw_icon(*icon_of(image->icon), {x, r.y + (height - side) * 0.5f, side, side}, image->color);
            text(label->text, {x + side + size * 0.3f, r.y, w + size * 0.2f, height}, size, label->color,
                 Align::Left, true);
            ++i;
            continue;
        }
        // A button keeps a button's size in the middle of its cell (beside a hint of three lines).
        if (rows[i]->get_component<Button>() != nullptr) {
            const float bw = std::min(r.width, 220.0f * s);
            const float bh = std::min(r.height, k_bar_height * s);
            r = {r.x + (r.width - bw) * 0.5f, r.y + (r.height - bh) * 0.5f, bw, bh};
        }
        draw_widget(*rows[i], r, Align::Center);
    }
    m_strips_top = strip.y - k_gap * s;
}

void UiPainter::focus_ring(const Rect& r) {
    const float t = std::max(3.0f, 5.0f * m_scale);
    draw_look({r.x - t, r.y - t, r.width + 2 * t, r.height + 2 * t}, theme::Look::Ring, theme::k_focus);
}

void UiPainter::draw_widget(SceneObject& o, const Rect& r, Align align) {
    const float s = m_scale;
    const bool hovered = m_pointer.x >= r.x && m_pointer.x < r.x + r.width && m_pointer.y >= r.y &&
                         m_pointer.y < r.y + r.height;
    if (Button* button = active<Button>(o)) {
        if (hovered && m_hovered.get() != button && button->interactable) audio::play_sound("ui_hover");
        if (hovered)
            m_hovered = button;
        else if (m_hovered.get() == button)
            m_hovered = {};
        const bool pressed = m_down && m_pressed.get() == button;
        const bool enabled = button->interactable;
        const Color back = !enabled  ? theme::k_button_disabled
                           : pressed ? theme::k_button_pressed
                           : hovered ? theme::k_button_hover
                                     : theme::k_button;
        draw_look(r, pressed && enabled ? theme::Look::ButtonPressed : theme::Look::Button, back);
        // A second label under the first is a smaller line below it (a level's description).
        Text* second = nullptr;
        Text* label = label_of(o);
        for (SceneObject* child : o.children())
            if (Text* t = child->active_in_hierarchy() ? active<Text>(*child) : nullptr;
                t != nullptr && t != label)
                second = second != nullptr ? second : t;
        // An image with a label of its own is a lock: its icon before the name, which is dimmed, and its
        // label (what unlocks the button) in place of the second line. One without is a mark at the end.
        Image* lock = nullptr;
        Text* lock_label = nullptr;
        for (SceneObject* child : o.children()) {
            Image* image = child->active_in_hierarchy() ? active<Image>(*child) : nullptr;
            if (image == nullptr) continue;
            if (Text* cover = label_of(*child); cover != nullptr && lock == nullptr) {
                lock = image;
                lock_label = cover;
            } else {
                const float m = r.height * 0.42f;
                const Rect mark{r.x + r.width - m - 12 * s, r.y + (r.height - m) * 0.5f, m, m};
                if (const std::optional<Icon> icon = icon_of(image->icon))
                    draw_icon(*icon, mark, image->color);
                else
                    draw_look(mark, theme::Look::Button, image->color);
            }
        }
        const float a = enabled ? 1.0f : theme::k_disabled_alpha;
        const float sink = pressed && enabled ? std::max(1.0f, s) : 0.0f;
        float left = r.x + 8 * s;
        if (lock != nullptr) {
            const float side = std::min(r.height * 0.62f, 40.0f * s);
            const std::optional<Icon> icon = icon_of(lock->icon);
            draw_icon(icon.value_or(Icon::Lock), {r.x + 12 * s, r.y + (r.height - side) * 0.5f, side, side},
                      icon ? lock->color : Color{});
            left = r.x + 20 * s + side;
            second = lock_label;
        }
        const float inner = r.x + r.width - 8 * s - left - (lock != nullptr ? left - r.x - 8 * s : 0.0f);
        if (label != nullptr) {
            const Color c = lock != nullptr ? dim(theme::k_text_dim, 0.8f) : dim(label->color, a);
            text(label->text, {left, r.y + sink, inner, second != nullptr ? r.height * 0.6f : r.height},
                 type_px(label->font_size) * s, c, Align::Center, false);
        }
        if (second != nullptr) {
            const Color c = lock != nullptr ? theme::k_focus : dim(second->color, a * 0.85f);
            text(second->text, {left, r.y + r.height * 0.55f + sink, inner, r.height * 0.4f},
                 type_px(second->font_size) * s, c, Align::Center, false);
        }
        note(r, *button);
        return;
    }
    if (Slider* slider = active<Slider>(o)) {
        const Text* label = label_of(o);
        const float label_width = label != nullptr ? r.width * 0.38f : 0.0f;
        if (label != nullptr)
            text(label->text, {r.x, r.y, label_width - 8 * s, r.height}, type_px(label->font_size) * s,
                 label->color, Align::Left, false);
        const Rect track{r.x + label_width, r.y + r.height * 0.36f, r.width - label_width, r.height * 0.28f};
        const float span = slider->max_value - slider->min_value;
        const float t =
            span != 0.0f ? std::clamp((slider->value() - slider->min_value) / span, 0.0f, 1.0f) : 0.0f;
        draw_look(track, theme::Look::ButtonPressed, theme::k_track);
        draw_look({track.x, track.y, track.width * t, track.height}, theme::Look::Button,
                  dim(theme::k_fill, slider->interactable ? 1.0f : theme::k_disabled_alpha));
        const float knob = r.height * 0.7f;
        draw_look(
            {track.x + track.width * t - knob * 0.3f, r.y + (r.height - knob) * 0.5f, knob * 0.6f, knob},
            theme::Look::Button, hovered ? Color{1, 1, 1, 1} : Color{0.80f, 0.84f, 0.90f, 1});
        note({track.x, r.y, track.width, r.height}, *slider);
        return;
    }
    if (Toggle* toggle = active<Toggle>(o)) {
        const float box = r.height * 0.72f;
        const Rect b{r.x, r.y + (r.height - box) * 0.5f, box, box};
        draw_look(b, theme::Look::ButtonPressed, hovered ? theme::k_button_hover : theme::k_track);
        if (toggle->is_on())
            draw_look({b.x + box * 0.2f, b.y + box * 0.2f, box * 0.6f, box * 0.6f}, theme::Look::Button,
                      theme::k_fill);
        if (const Text* label = label_of(o))
            text(label->text, {b.x + box + 10 * s, r.y, r.width - box - 10 * s, r.height},
                 type_px(label->font_size) * s, label->color, Align::Left, false);
        note(r, *toggle);
        return;
    }
    if (Image* image = active<Image>(o)) {
        if (const std::optional<Icon> icon = icon_of(image->icon)) {
            draw_icon(*icon, r, image->color);
            return;
        }
        Text* label = label_of(o);
        if (label != nullptr && !image->sprite) {
            // A plain image under a label is a plate as wide as its text (a notice).
            const float size = type_px(label->font_size) * s;
            const float w = font() != nullptr ? m_font->width(label->text, size) + 2.0f * size : r.width;
            const Rect plate{r.x + (r.width - std::min(w, r.width)) * 0.5f, r.y, std::min(w, r.width),
                             r.height};
            draw_look(plate, theme::Look::Panel, image->color);
            text(label->text, plate, size, label->color, Align::Center, false);
            return;
        }
        const Rect bar{r.x, r.y + r.height * 0.2f, r.width, r.height * 0.6f};
        rect(bar, theme::k_track);
        if (image->sprite) {
            use_texture(m_renderer.texture_of(*image->sprite), false);
            const float f = image->fill_amount();
            quad(bar.x, bar.y, bar.x + bar.width * f, bar.y + bar.height, 0, 1, f, 0, image->color);
        } else {
            rect({bar.x, bar.y, bar.width * image->fill_amount(), bar.height}, image->color);
        }
        if (label != nullptr)
            text(label->text, r, type_px(label->font_size) * s, label->color, Align::Center, true);
        return;
    }
    if (Text* t = active<Text>(o)) text(t->text, r, type_px(t->font_size) * s, t->color, align, true);
}

void UiPainter::draw_floating(SceneObject& object, const Camera& camera) {
    // A text or image on an object in the world floats over the object's screen position (health bars).
    if (!object.active_in_hierarchy()) return;
    const Image* image = active<Image>(object);
    const Text* label = active<Text>(object);
    // A vehicle's health bar goes to the HUD: the player's in its corner, the enemies' placed clear of it.
    const bool taken = (image != nullptr || label != nullptr) && take_health_bar(object, camera);
    if (!taken && (image != nullptr || label != nullptr)) {
        const Vec3 p = camera.world_to_screen_point(object.transform().position());
        const float scale =
            static_cast<float>(m_renderer.height()) / static_cast<float>(std::max(camera.pixel_height(), 1));
        if (p.z > camera.near_clip_plane) {
            const float x = p.x * scale;
            const float y = static_cast<float>(m_renderer.height()) - p.y * scale;
            const float s = m_scale * std::clamp(30.0f / p.z, 0.5f, 1.4f);
            if (image != nullptr) {
                const Rect bar{x - 45 * s, y - 5 * s, 90 * s, 10 * s};
                rect({bar.x - 1, bar.y - 1, bar.width + 2, bar.height + 2}, Color{0, 0, 0, 0.7f});
                const float f = image->fill_amount();
                // An untinted bar shows health: green when full, through yellow to red.
                const Color c = image->color == Color{} ? Color{std::min(1.0f, 2.0f - 2.0f * f),
                                                                std::min(1.0f, 2.0f * f), 0.15f, 1.0f}
                                                        : image->color;
                rect({bar.x, bar.y, bar.width * f, bar.height}, c);
            }
            // A bar's number (on the bar's object or a sibling of it) goes beside the bar, not above it:
            // above the player's own bar it sat under the crosshair's resting point.
            bool beside_bar = image != nullptr;
            if (const SceneObject* parent = object.parent();
                label != nullptr && !beside_bar && parent != nullptr)
                for (const SceneObject* sibling : parent->children())
                    beside_bar =
                        beside_bar || (sibling->active_in_hierarchy() && active<Image>(*sibling) != nullptr);
            if (label != nullptr && beside_bar)
                text(label->text, {x + 49 * s, y - 8 * s, 60 * s, 16 * s}, 16.0f * s, label->color,
                     Align::Left, true);
            else if (label != nullptr)
                text(label->text, {x - 60 * s, y - 26 * s, 120 * s, 16 * s}, 16.0f * s, label->color,
                     Align::Center, true);
        }
    }
    for (SceneObject* child : object.children()) draw_floating(*child, camera);
}

// ---------------------------------------------------------------------------------------------------
// The mouse.

Component* UiPainter::focusable(const SceneObject& o) {
    if (Button* b = active<Button>(o); b != nullptr && b->interactable) return b;
    if (Slider* s = active<Slider>(o); s != nullptr && s->interactable) return s;
    if (Toggle* t = active<Toggle>(o); t != nullptr && t->interactable) return t;
    return nullptr;
}

void UiPainter::move_focus(int step) {
    m_show_focus = true;
    if (m_focusable.empty()) return;
    const auto n = static_cast<int>(m_focusable.size());
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (m_focusable[static_cast<std::size_t>(i)] == m_focus) at = i;
    m_focus = m_focusable[static_cast<std::size_t>(((at + step) % n + n) % n)];
}

void UiPainter::activate_focus() {
    m_show_focus = true;
    Component* focus = m_focus.get();
    if (focus == nullptr || m_world == nullptr) return;
    if (auto* button = dynamic_cast<Button*>(focus))
        m_world->guarded(button, "click", [&] { button->click(); });
    else if (auto* toggle = dynamic_cast<Toggle*>(focus))
        m_world->guarded(toggle, "press", [&] { toggle->press(); });
}

void UiPainter::adjust_focus(int step) {
    m_show_focus = true;
    auto* slider = dynamic_cast<Slider*>(m_focus.get());
    if (slider == nullptr || m_world == nullptr) return;
    const float tenth = (slider->max_value - slider->min_value) * 0.1f;
    m_world->guarded(slider, "slide",
                     [&] { slider->slide(slider->value() + tenth * static_cast<float>(step)); });
}

Button* UiPainter::button_calling(std::string_view operation) {
    for (Button* button : find_all<Button>()) {
        if (!button->is_active_and_enabled()) continue;
        for (const Listener& l : button->on_click)
            if (l.operation == operation) return button;
    }
    return nullptr;
}

Component* UiPainter::hit(float x, float y) const {
    for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) {
        const Rect& r = it->rect;
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return it->widget.get();
    }
    return nullptr;
}

const Rect* UiPainter::rect_of(const SceneObject& object) const {
    for (const Placed& p : m_placed)
        if (Component* c = p.widget.get(); c != nullptr && &c->object() == &object) return &p.rect;
    return nullptr;
}

void UiPainter::pointer_move(float x, float y) {
    m_pointer = {x, y};
    m_show_focus = false;
    if (!m_down) return;
    if (auto* slider = dynamic_cast<Slider*>(m_pressed.get())) {
        for (const Placed& p : m_placed)
            if (p.widget.get() == slider && p.rect.width > 0.0f) {
                const float t = std::clamp((x - p.rect.x) / p.rect.width, 0.0f, 1.0f);
                if (m_world != nullptr)
                    m_world->guarded(slider, "slide", [&] {
                        slider->slide(slider->min_value + t * (slider->max_value - slider->min_value));
                    });
            }
    }
}

void UiPainter::pointer_down(float x, float y) {
    m_down = true;
    m_pressed = hit(x, y);
    pointer_move(x, y);
}

void UiPainter::pointer_up(float x, float y) {
    m_pointer = {x, y};
    Component* pressed = m_pressed.get();
    const bool over = pressed != nullptr && hit(x, y) == pressed;
    m_down = false;
    m_pressed.reset();
    if (!over || m_world == nullptr) return;
    if (auto* button = dynamic_cast<Button*>(pressed))
        m_world->guarded(button, "click", [&] { button->click(); });
    else if (auto* toggle = dynamic_cast<Toggle*>(pressed))
        m_world->guarded(toggle, "press", [&] { toggle->press(); });
}

}  // namespace rw::window
