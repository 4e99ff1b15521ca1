// The icons drawn from their vector shapes: each one a shape of its own, whole inside its square.

#include "runtime/window/ui_icons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace rw::test {
namespace {

using window::Icon;

constexpr int k_size = 64;

std::vector<bool> mask(Icon icon) {
    std::vector<std::uint8_t> rgba(k_size * k_size * 4);
    window::rasterize_icon(icon, k_size, rgba);
    std::vector<bool> inside(k_size * k_size);
    for (std::size_t i = 0; i < inside.size(); ++i) inside[i] = rgba[i * 4 + 3] >= 128;
    return inside;
}

TEST(UiIcons, EachNameDrawsAWholeIconOfItsOwnShape) {
    std::vector<std::vector<bool>> masks;
    for (const char* name : {"coin", "health", "rocket", "bomb", "shield", "lock"}) {
        const auto icon = window::icon_named(name);
        ASSERT_TRUE(icon) << name;
        EXPECT_EQ(window::icon_name(*icon), name);
        const std::vector<bool> m = mask(*icon);
        int covered = 0;
        int on_edge = 0;
        for (int y = 0; y < k_size; ++y)
            for (int x = 0; x < k_size; ++x) {
                const bool in = m[static_cast<std::size_t>(y * k_size + x)];
                covered += in ? 1 : 0;
                on_edge += in && (x == 0 || y == 0 || x == k_size - 1 || y == k_size - 1) ? 1 : 0;
            }
        // Readable at a glance: a good part of the square, and not cut off at its edge.
        EXPECT_GT(covered, k_size * k_size / 6) << name;
        EXPECT_LT(covered, k_size * k_size * 9 / 10) << name;
        EXPECT_EQ(on_edge, 0) << name << " reaches the edge of its square";
        masks.push_back(m);
    }
    // Told apart by outline alone, not only by colour.
    for (std::size_t i = 0; i < masks.size(); ++i)
        for (std::size_t j = i + 1; j < masks.size(); ++j) {
            int both = 0;
            int either = 0;
            for (std::size_t k = 0; k < masks[i].size(); ++k) {
                both += masks[i][k] && masks[j][k] ? 1 : 0;
                either += masks[i][k] || masks[j][k] ? 1 : 0;
            }
            EXPECT_LT(static_cast<double>(both) / either, 0.8) << "icons " << i << " and " << j;
        }
    // Content names an image's icon through the UiIcon enumeration: each one draws the icon of its name.
    const std::vector<std::pair<UiIcon, const char*>> named{
        {UiIcon::Coin, "coin"}, {UiIcon::Health, "health"}, {UiIcon::Rocket, "rocket"},
        {UiIcon::Bomb, "bomb"}, {UiIcon::Shield, "shield"}, {UiIcon::Lock, "lock"}};
    for (const auto& [value, name] : named) {
        const auto icon = window::icon_of(value);
        ASSERT_TRUE(icon) << name;
        EXPECT_EQ(window::icon_name(*icon), name);
    }
    EXPECT_FALSE(window::icon_of(UiIcon::None));
    EXPECT_FALSE(window::icon_named("Coin")) << "names are exact";
    EXPECT_FALSE(window::icon_named(""));
}

}  // namespace
}  // namespace rw::test
