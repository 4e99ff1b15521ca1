/*
 * Runs the standard sine and power functions on four components separately.
 */
#include "ocean/vector_helpers.h"

#include <cmath>

namespace Tidewright {

rw::Vec4 VectorHelpers::Sin(rw::Vec4 v) {
    return {std::sin(v.x), std::sin(v.y), std::sin(v.z), std::sin(v.w)};
}

// A negative base with a fractional exponent gives NaN.
rw::Vec4 VectorHelpers::Pow(rw::Vec4 v, rw::Vec4 e) {
    return {std::pow(v.x, e.x), std::pow(v.y, e.y), std::pow(v.z, e.z), std::pow(v.w, e.w)};
}

}  // namespace Tidewright
