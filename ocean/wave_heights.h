#pragma once
// The wave model's height function, for one point and for many points at once.

#include <cstddef>

#include "platform/types.h"

namespace Tidewright {

/// The four summed waves as of the ocean's last parameter update.
struct WaveSet {
    rw::Vec4 direction01{0.0f};  ///< (D0.x, D0.z, D1.x, D1.z)
    rw::Vec4 direction23{0.0f};  ///< (D2.x, D2.z, D3.x, D3.z)
    rw::Vec4 offsets{0.0f};
    rw::Vec4 constants{0.0f};
    rw::Vec4 scales{0.0f};
    rw::Vec4 exponents{0.0f};
    float position = 0.0f;
};

/// The water height above the horizontal position (x, z).
float WaveHeightAt(const WaveSet& waves, float x, float z);

/// The heights above `count` horizontal positions (xs[i], zs[i]) into heights[i]. Agrees with
/// WaveHeightAt to within 1e-5 of the larger of the height and the wave band, for finite positions.
/// Vectorised; falls back to WaveHeightAt for exponents below 1 (which only stored settings can
/// hold) and for wave phases too large to reduce exactly in single precision.
void WaveHeightsAt(const WaveSet& waves, const float* xs, const float* zs, float* heights, std::size_t count);

}  // namespace Tidewright
