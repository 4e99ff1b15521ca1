/*
 * Fits the ocean's grid and the caustics passes to the graphics quality level. The start call
 * records the authored resolution before the first apply replaces it, and every apply scales from
 * that record, so repeated level changes do not compound.
 */
#include "ocean/ocean_quality.h"

#include <algorithm>
#include <cmath>

#include "ocean/caustics_image_effect.h"
#include "ocean/ocean.h"
#include "platform/render.h"

namespace Tidewright {

void OceanQuality::on_start() {
    if (const Ocean* ocean = get_component<Ocean>()) {
        m_authored_x = ocean->meshResolutionX;
        m_authored_y = ocean->meshResolutionY;
    }
    apply(rw::quality::level());
}

void OceanQuality::on_update() {
    if (const int level = rw::quality::level(); level != m_applied) apply(level);
}

void OceanQuality::apply(int level) {
    m_applied = level;
    const bool full = level >= full_level;
    // The recorded sizes stay 0 if start found no ocean; the grid is then left alone, but the
    // caustics still switch.
    if (Ocean* ocean = get_component<Ocean>(); ocean != nullptr && m_authored_x > 0 && m_authored_y > 0) {
        const float scale = full ? 1.0f : std::clamp(low_grid_scale, 0.0f, 1.0f);
        auto scaled = [scale](std::int32_t authored) {
            // At scale 0.5 an authored 200 by 150 becomes 100 by 75; at scale 0 each axis still
            // gets 2.
            return std::max<std::int32_t>(
                static_cast<std::int32_t>(std::lround(static_cast<float>(authored) * scale)), 2);
        };
        ocean->SetScreenSpaceMeshResolutionX(scaled(m_authored_x));
        ocean->SetScreenSpaceMeshResolutionY(scaled(m_authored_y));
    }
    for (CausticsImageEffect* caustics : rw::find_all<CausticsImageEffect>()) caustics->set_enabled(full);
}

void OceanQuality::reflect(rw::Reflect<OceanQuality>& r) {
    r.field("full_level", &OceanQuality::full_level).field("low_grid_scale", &OceanQuality::low_grid_scale);
}

}  // namespace Tidewright
