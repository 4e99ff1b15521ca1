/*
 * Each component is checked with EXPECT_NEAR, so one mismatch neither hides the others nor ends
 * the test.
 */
#pragma once
// Vector comparison with a tolerance, component by component.

#include <gtest/gtest.h>

#include "platform/types.h"

namespace rw::test {

// The tolerance is absolute: near 1000 neighbouring floats lie about 6e-5 apart, so the default
// accepts only equal values there.
inline void expect_near(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void expect_near(Vec4 actual, Vec4 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

}  // namespace rw::test
