#pragma once
// What the ocean draws follows the graphics quality level, so the low levels stay cheap.

#include <cstdint>

#include "platform/engine.h"

namespace Tidewright {

class Ocean;

/// Sits on an ocean's object. Below quality level `full_level` the ocean's grid has `low_grid_scale` of
/// its authored resolution along each axis (at least 2 vertices) and every caustics pass is off; from
/// that level up both are as authored. It follows the level when it changes (the settings panel's
/// buttons, the developer overlay).
class OceanQuality final : public rw::Component {
public:
    std::int32_t full_level = 2;
    float low_grid_scale = 0.5f;

    void on_start() override;
    void on_update() override;
    static void reflect(rw::Reflect<OceanQuality>& r);

private:
    void apply(int level);

    std::int32_t m_authored_x = 0;
    std::int32_t m_authored_y = 0;
    int m_applied = -1;
};

}  // namespace Tidewright
