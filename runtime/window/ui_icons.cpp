/*
 * Draws small icons into RGBA pixels from geometry, with no image files. An icon is a list of
 * layers, back to front, each pairing a signed-distance function on the unit square with a flat
 * colour. rasterize_icon fetches the list through layers_of, samples the functions at each pixel
 * centre and turns distance into antialiased coverage. The remaining functions convert between
 * icons, their names and UiIcon values, relying on matching enum order. Nothing mutable is shared
 * between calls.
 */
#include "runtime/window/ui_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace rw::window {

namespace {

// Used both as a point and as a vector; y grows downwards, as rows do in rasterize_icon.
struct P {
    float x, y;
};

P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
float dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
float length(P a) {
    return std::sqrt(dot(a, a));
}

struct Rgb {
    float r, g, b;
};

/// A filled shape: its signed distance (negative inside) at a point of the unit square, and its colour.
struct Layer {
    // Measured in unit-square lengths, because rasterize_icon divides it by the pixel size; a
    // function that scales its input must scale its result back. It outlives the function that
    // built the layer, so it may capture only by value or use statics.
    std::function<float(P)> distance;
    Rgb color;
};

float circle(P p, P c, float r) {
    return length(p - c) - r;
}

// hw and hh are half extents that already include the rounding: the box is shrunk by radius, then
// grown again. With hw 0.06 and radius 0.03, a point 0.1 right of the centre gives q.x = 0.07, and
// 0.07 - 0.03 = 0.04 outside. Keep radius no larger than either half extent.
float box(P p, P c, float hw, float hh, float radius) {
    const P q{std::abs(p.x - c.x) - hw + radius, std::abs(p.y - c.y) - hh + radius};
    const P outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// A bar with round ends; thickness is half its width. a and b must differ, or the projection
// divides by zero.
float segment(P p, P a, P b, float thickness) {
    const P pa = p - a;
    const P ba = b - a;
    const float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
    return length(P{pa.x - ba.x * h, pa.y - ba.y * h}) - thickness;
}

/// A simple polygon (any winding).
float polygon(P p, std::span<const P> v) {
    // Holds the squared distance to the nearest edge so far, so one square root at the end is
    // enough. v must not be empty, and neighbouring vertices must differ because each edge's
    // squared length is a divisor.
    float d = dot(p - v[0], p - v[0]);
    float sign = 1.0f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const P e = v[j] - v[i];
        const P w = p - v[i];
        const float h = std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
        const P b{w.x - e.x * h, w.y - e.y * h};
        d = std::min(d, dot(b, b));
        const bool c1 = p.y >= v[i].y;
        const bool c2 = p.y < v[j].y;
        const bool c3 = e.x * w.y > e.y * w.x;
        // Flips the sign for each edge crossed by a ray from p towards +x; an odd count leaves it
        // negative, meaning inside. Pairing >= with < counts a vertex shared by two edges once,
        // not twice.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

/// A point in the frame of a shape turned by `degrees` about `c` (positive: clockwise on screen).
P turned(P p, P c, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    const P d = p - c;
    // Turns the sample point the opposite way to the shape, and returns it relative to c, so
    // shapes used with it are laid out around (0, 0).
    return {d.x * std::cos(a) + d.y * std::sin(a), -d.x * std::sin(a) + d.y * std::cos(a)};
}

constexpr Rgb k_gold_dark{0.70f, 0.47f, 0.07f};
constexpr Rgb k_gold{1.0f, 0.80f, 0.22f};
constexpr Rgb k_red{0.90f, 0.17f, 0.18f};
constexpr Rgb k_white{0.97f, 0.97f, 0.97f};

std::vector<Layer> coin() {
    return {
        {[](P p) {
             return circle(p, {0.5f, 0.5f}, 0.46f);
         },
         k_gold_dark},
        {[](P p) {
             return circle(p, {0.5f, 0.5f}, 0.38f);
         },
         k_gold},
        {[](P p) {
             // Taking abs of a circle's distance makes a ring: 0.29 give or take 0.025, so radii
             // 0.265 to 0.315.
             return std::abs(circle(p, {0.5f, 0.5f}, 0.29f)) - 0.025f;
         },
         {0.88f, 0.62f, 0.12f}},
        {[](P p) {
             return box(p, {0.5f, 0.5f}, 0.06f, 0.16f, 0.03f);
         },
         {0.86f, 0.58f, 0.10f}},
        {[](P p) {
             return circle(p, {0.35f, 0.33f}, 0.05f);
         },
         {1.0f, 0.95f, 0.72f}},
    };
}

std::vector<Layer> health() {
    // min of two distances is the union of the shapes. The white cross is larger than the red one
    // by 0.08 at the arm ends and 0.07 along their sides, which leaves a border.
    auto cross = [](P p, float arm, float half, float r) {
        return std::min(box(p, {0.5f, 0.5f}, arm, half, r), box(p, {0.5f, 0.5f}, half, arm, r));
    };
    return {
        {[cross](P p) { return cross(p, 0.44f, 0.17f, 0.07f); }, k_white},
        {[cross](P p) { return cross(p, 0.36f, 0.10f, 0.04f); }, k_red},
    };
}

std::vector<Layer> rocket() {
    // Drawn along its own axis (nose towards -y), then turned to point up and to the right.
    static constexpr P c{0.5f, 0.5f};
    // At 45 degrees the nose tip, (0, -0.46) in local coordinates, lands near (0.825, 0.175) in
    // the icon.
    auto local = [](P p) { return turned(p, c, 45.0f); };
    return {
        {[local](P p) {
             // The flame starts at y 0.26 while the body, drawn later, reaches 0.27, so the body
             // hides the joint. The fins and nose overlap it in the same way.
             static constexpr std::array<P, 3> flame{{{-0.08f, 0.26f}, {0.08f, 0.26f}, {0.0f, 0.47f}}};
             return polygon(local(p), flame);
         },
         {1.0f, 0.62f, 0.12f}},
        {[local](P p) {
             static constexpr std::array<P, 4> left{
                 {{-0.11f, 0.06f}, {-0.25f, 0.28f}, {-0.25f, 0.34f}, {-0.11f, 0.24f}}};
             static constexpr std::array<P, 4> right{
                 {{0.11f, 0.06f}, {0.25f, 0.28f}, {0.25f, 0.34f}, {0.11f, 0.24f}}};
             const P q = local(p);
             return std::min(polygon(q, left), polygon(q, right));
         },
         k_red},
        {[local](P p) {
             return box(local(p), {0.0f, 0.0f}, 0.115f, 0.27f, 0.05f);
         },
         {0.86f, 0.88f, 0.91f}},
        {[local](P p) {
             static constexpr std::array<P, 3> nose{{{-0.115f, -0.22f}, {0.115f, -0.22f}, {0.0f, -0.46f}}};
             return polygon(local(p), nose);
         },
         k_red},
        {[local](P p) {
             return circle(local(p), {0.0f, -0.06f}, 0.05f);
         },
         {0.30f, 0.60f, 0.90f}},
    };
}

std::vector<Layer> bomb() {
    return {
        {[](P p) {
             return segment(p, {0.66f, 0.28f}, {0.79f, 0.15f}, 0.025f);
         },
         {0.80f, 0.66f, 0.45f}},
        {[](P p) {
             return circle(p, {0.44f, 0.58f}, 0.33f);
         },
         {0.14f, 0.15f, 0.19f}},
        {[](P p) {
             // Follows the fuse and the body in the list so that it covers the fuse's lower end
             // and the body's rim.
             return box(turned(p, {0.65f, 0.33f}, 45.0f), {0.0f, 0.0f}, 0.08f, 0.06f, 0.02f);
         },
         {0.32f, 0.33f, 0.38f}},
        {[](P p) {
             return circle(p, {0.33f, 0.47f}, 0.075f);
         },
         {0.44f, 0.47f, 0.55f}},
        {[](P p) {
             // A four-pointed spark at the fuse's end.
             static constexpr std::array<P, 8> star{{{0.83f, 0.01f},
                                                     {0.86f, 0.09f},
                                                     {0.95f, 0.12f},
                                                     {0.86f, 0.15f},
                                                     {0.83f, 0.23f},
                                                     {0.80f, 0.15f},
                                                     {0.71f, 0.12f},
                                                     {0.80f, 0.09f}}};
             return polygon(p, star);
         },
         {1.0f, 0.62f, 0.12f}},
        {[](P p) {
             return circle(p, {0.83f, 0.12f}, 0.03f);
         },
         {1.0f, 0.95f, 0.55f}},
    };
}

std::vector<Layer> shield() {
    static constexpr std::array<P, 6> outline{
        {{0.5f, 0.05f}, {0.89f, 0.17f}, {0.85f, 0.55f}, {0.5f, 0.95f}, {0.15f, 0.55f}, {0.11f, 0.17f}}};
    static constexpr P c{0.5f, 0.47f};
    auto inset = [](P p, float k) {
        // The outline shrunk by k about the centre.
        const P q{c.x + (p.x - c.x) / k, c.y + (p.y - c.y) / k};
        // Dividing the offset by k also stretches distances by 1/k; multiplying by k restores
        // them, keeping the antialiased edge one pixel wide.
        return polygon(q, outline) * k;
    };
    // The last layer uses max, an intersection, to keep only the part left of x = 0.5 as a lighter
    // half.
    return {
        {[](P p) { return polygon(p, outline); }, {0.10f, 0.28f, 0.58f}},
        {[inset](P p) { return inset(p, 0.78f); }, {0.25f, 0.58f, 0.95f}},
        {[inset](P p) { return std::max(inset(p, 0.78f), p.x - 0.5f); }, {0.42f, 0.72f, 1.0f}},
    };
}

std::vector<Layer> lock() {
    return {
        {[](P p) {
             // The shackle: a half ring over two legs.
             constexpr P c{0.5f, 0.38f};
             constexpr float r = 0.19f;
             constexpr float t = 0.055f;
             // At p.y == c.y both branches give the same distance, so ring and legs meet without a
             // seam. The legs end at 0.6, behind the body, whose top is at 0.43.
             if (p.y <= c.y) return std::abs(circle(p, c, r)) - t;
             const float legs = std::abs(std::abs(p.x - c.x) - r) - t;
             return std::max(legs, p.y - 0.6f);
         },
         {0.72f, 0.74f, 0.79f}},
        {[](P p) {
             return box(p, {0.5f, 0.68f}, 0.31f, 0.25f, 0.07f);
         },
         {0.96f, 0.72f, 0.20f}},
        {[](P p) {
             static constexpr std::array<P, 4> slot{
                 {{0.465f, 0.66f}, {0.535f, 0.66f}, {0.56f, 0.82f}, {0.44f, 0.82f}}};
             return std::min(circle(p, {0.5f, 0.63f}, 0.07f), polygon(p, slot));
         },
         {0.30f, 0.20f, 0.05f}},
    };
}

std::vector<Layer> layers_of(Icon icon) {
    // Each case returns at least one layer, which rasterize_icon needs for layers.front().
    switch (icon) {
        case Icon::Coin:
            return coin();
        case Icon::Health:
            return health();
        case Icon::Rocket:
            return rocket();
        case Icon::Bomb:
            return bomb();
        case Icon::Shield:
            return shield();
        case Icon::Lock:
            return lock();
    }
    return {};
}

// Indexed by the Icon value in both directions, so the order must follow the enum.
constexpr std::array<std::string_view, k_icon_count> k_names{"coin", "health", "rocket",
                                                             "bomb", "shield", "lock"};

}  // namespace

// The match is exact and case-sensitive; an unknown name gives nullopt.
std::optional<Icon> icon_named(std::string_view name) {
    for (std::size_t i = 0; i < k_names.size(); ++i)
        if (k_names[i] == name) return static_cast<Icon>(i);
    return std::nullopt;
}

std::optional<Icon> icon_of(UiIcon icon) {
    if (icon == UiIcon::None) return std::nullopt;
    // UiIcon values must follow Icon's order shifted up by one to make room for None: 1 becomes
    // Icon 0.
    return static_cast<Icon>(static_cast<int>(icon) - 1);
}

std::string_view icon_name(Icon icon) {
    return k_names[static_cast<std::size_t>(icon)];
}

// rgba needs at least size * size * 4 bytes, 4096 for size 32; rows are packed without padding.
// Colour is not multiplied by alpha. A size of 0 writes nothing.
void rasterize_icon(Icon icon, int size, std::span<std::uint8_t> rgba) {
    const std::vector<Layer> layers = layers_of(icon);
    const float pixel = 1.0f / static_cast<float>(size);
    auto to_byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const P p{(static_cast<float>(x) + 0.5f) * pixel, (static_cast<float>(y) + 0.5f) * pixel};
            // Shapes composed front over back; an empty pixel takes the colour of the nearest shape.
            Rgb color{0.0f, 0.0f, 0.0f};
            float alpha = 0.0f;
            float nearest = 1e9f;
            Rgb nearest_color = layers.front().color;
            for (const Layer& layer : layers) {
                const float d = layer.distance(p);
                // Includes layers that do not cover the pixel; on a tie the earlier layer keeps
                // its place.
                if (d < nearest) {
                    nearest = d;
                    nearest_color = layer.color;
                }
                // Coverage ramps across one pixel: half a pixel inside gives 1, on the edge 0.5,
                // half a pixel outside 0.
                const float cover = std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
                // Besides saving work, this keeps a above zero for the divisions below.
                if (cover <= 0.0f) continue;
                const float a = cover + alpha * (1.0f - cover);
                // Dividing by a keeps the colour unmultiplied: cover 0.5 over an empty pixel gives
                // the layer's own colour at alpha 0.5, while over an opaque one it gives an even
                // mix at alpha 1.
                color = {(layer.color.r * cover + color.r * alpha * (1.0f - cover)) / a,
                         (layer.color.g * cover + color.g * alpha * (1.0f - cover)) / a,
                         (layer.color.b * cover + color.b * alpha * (1.0f - cover)) / a};
                alpha = a;
            }
            // Without this, empty pixels would be black, and filtering the image when scaled could
            // bleed a dark fringe into the edges.
            if (alpha <= 0.0f) color = nearest_color;
            const std::size_t at =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) *
                4;
            rgba[at] = to_byte(color.r);
            rgba[at + 1] = to_byte(color.g);
            rgba[at + 2] = to_byte(color.b);
            rgba[at + 3] = to_byte(alpha);
        }
}

}  // namespace rw::window
