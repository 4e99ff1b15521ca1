// The batch height query. Built with its own flags (ocean/CMakeLists.txt: -O3 and -fno-trapping-math,
// so that the selects below become vector blends) and, on x86-64, also for AVX2. Nothing that changes
// results: each wave's phase is computed with exactly the operations of the single-point query, so both
// forms see the same phase and differ only in the sine and power polynomials.

#include "ocean/wave_heights.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace Tidewright {

namespace {

constexpr std::size_t k_block = 256;

// Phases up to this size reduce by pi without error: q * k_pi_a stays exact for |q| < 2^16.
constexpr float k_max_phase = 2.0e5f;
constexpr float k_inv_pi = 0.318309886183790672f;
constexpr float k_pi_a = 3.140625f;
constexpr float k_pi_b = 9.67502593994140625e-4f;
constexpr float k_pi_c = 1.509957990978376432e-7f;
// Adding and subtracting 1.5 * 2^23 rounds a float below 2^22 to the nearest integer.
constexpr float k_round = 12582912.0f;

// sin(x) for |x| <= k_max_phase: x = q * pi + r with r in [-pi/2, pi/2]; sin(x) = (-1)^q sin(r).
[[gnu::always_inline]] inline float fast_sin(float x) {
    const float q = (x * k_inv_pi + k_round) - k_round;
    float r = x - q * k_pi_a;
    r = r - q * k_pi_b;
    r = r - q * k_pi_c;
    const float r2 = r * r;
    // Taylor series to r^13: below 1e-9 on [-pi/2, pi/2].
    float p = 1.0f / 6227020800.0f;
    p = p * r2 - 1.0f / 39916800.0f;
    p = p * r2 + 1.0f / 362880.0f;
    p = p * r2 - 1.0f / 5040.0f;
    p = p * r2 + 1.0f / 120.0f;
    p = p * r2 - 1.0f / 6.0f;
    const float s = r + r * r2 * p;
    const auto odd = static_cast<std::uint32_t>(static_cast<std::int32_t>(q)) << 31;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(s) ^ odd);
}

// w^e for w in [0, 1] and e >= 1, as 2^(e log2 w).
[[gnu::always_inline]] inline float fast_pow(float w, float e) {
    const auto bits = std::bit_cast<std::uint32_t>(w);
    float exponent = static_cast<float>(static_cast<std::int32_t>(bits >> 23) - 127);
    float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f800000u);  // [1, 2)
    const bool high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    exponent = high ? exponent + 1.0f : exponent;
    // log2 m = 2 / ln 2 * atanh(t), t = (m - 1) / (m + 1), |t| <= 0.172.
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    float a = 1.0f / 9.0f;
    a = a * t2 + 1.0f / 7.0f;
    a = a * t2 + 1.0f / 5.0f;
    a = a * t2 + 1.0f / 3.0f;
    a = a * t2 + 1.0f;
    const float log2w = exponent + 2.88539008f * t * a;

    // Below 2^-126 (w = 0 included, whose log2 comes out as -127) the result stays at 2^-126, about
    // 1e-38, where the exact power is 0 or a denormal.
    float y = e * log2w;
    y = y < -126.0f ? -126.0f : y;
    const float n = (y + k_round) - k_round;
    const float f = (y - n) * 0.693147181f;  // |f| <= ln 2 / 2
    float b = 1.0f / 5040.0f;
    b = b * f + 1.0f / 720.0f;
    b = b * f + 1.0f / 120.0f;
    b = b * f + 1.0f / 24.0f;
    b = b * f + 1.0f / 6.0f;
    b = b * f + 0.5f;
    b = b * f + 1.0f;
    b = b * f + 1.0f;
    const float scale =
        std::bit_cast<float>(static_cast<std::uint32_t>(static_cast<std::int32_t>(n) + 127) << 23);
    return b * scale;
}

enum class PowerKind { One, Two, Three, Four, General };

PowerKind power_kind(float e) {
    if (e == 1.0f) return PowerKind::One;
    if (e == 2.0f) return PowerKind::Two;
    if (e == 3.0f) return PowerKind::Three;
    if (e == 4.0f) return PowerKind::Four;
    return PowerKind::General;
}

struct Wave {
    float dx, dz, offset, constant, scale, exponent;
    PowerKind kind;
    bool contributes;
};

// Adds scale * w^e of one wave to acc; returns false when a phase is out of the exact range (or NaN).
// Inlined into each target version of WaveHeightsAt, so that it is compiled for that instruction set.
template <PowerKind Kind>
[[gnu::always_inline]] inline bool add_wave(const Wave& wave, const float* __restrict xs,
                                            const float* __restrict zs, float* __restrict acc,
                                            std::size_t n) {
    alignas(32) float theta[k_block];
    int bad = 0;
    for (std::size_t i = 0; i < n; ++i) {
        theta[i] = ((wave.dx * xs[i] + wave.dz * zs[i]) + wave.offset) * wave.constant;
        bad |= !(std::fabs(theta[i]) <= k_max_phase);
    }
    if (bad != 0) return false;
    for (std::size_t i = 0; i < n; ++i) {
        float w = fast_sin(theta[i]) * 0.5f + 0.5f;
        w = w < 0.0f ? 0.0f : w;  // the polynomial may overshoot -1 by an ulp
        float p;
        if constexpr (Kind == PowerKind::One)
            p = w;
        else if constexpr (Kind == PowerKind::Two)
            p = w * w;
        else if constexpr (Kind == PowerKind::Three)
            p = (w * w) * w;
        else if constexpr (Kind == PowerKind::Four)
            p = (w * w) * (w * w);
        else
            p = fast_pow(w, wave.exponent);
        acc[i] = acc[i] + wave.scale * p;
    }
    return true;
}

[[gnu::always_inline]] inline bool add_any_wave(const Wave& wave, const float* xs, const float* zs,
                                                float* acc, std::size_t n) {
    switch (wave.kind) {
        case PowerKind::One:
            return add_wave<PowerKind::One>(wave, xs, zs, acc, n);
        case PowerKind::Two:
            return add_wave<PowerKind::Two>(wave, xs, zs, acc, n);
        case PowerKind::Three:
            return add_wave<PowerKind::Three>(wave, xs, zs, acc, n);
        case PowerKind::Four:
            return add_wave<PowerKind::Four>(wave, xs, zs, acc, n);
        case PowerKind::General:
            return add_wave<PowerKind::General>(wave, xs, zs, acc, n);
    }
    return false;
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
#define TIDEWRIGHT_TARGET_VERSIONS __attribute__((target_clones("avx2", "default")))
#else
#define TIDEWRIGHT_TARGET_VERSIONS
#endif

// One version for AVX2 (8 lanes) and the baseline (SSE2, 4 lanes), chosen once at load time. Neither
// enables FMA, so no product-and-sum is fused differently from the single-point query.
TIDEWRIGHT_TARGET_VERSIONS
void WaveHeightsAt(const WaveSet& waves, const float* xs, const float* zs, float* heights,
                   std::size_t count) {
    const rw::Vec4 dx{waves.direction01.x, waves.direction01.z, waves.direction23.x, waves.direction23.z};
    const rw::Vec4 dz{waves.direction01.y, waves.direction01.w, waves.direction23.y, waves.direction23.w};
    Wave set[4];
    bool vectorisable = true;
    for (int i = 0; i < 4; ++i) {
        Wave& w = set[i];
        w = {dx[i],
             dz[i],
             waves.offsets[i],
             waves.constants[i],
             waves.scales[i],
             waves.exponents[i],
             power_kind(waves.exponents[i]),
             true};
        if (!(w.exponent >= 1.0f) || !std::isfinite(w.exponent) || !std::isfinite(w.scale))
            vectorisable = false;
        // A wave of scale 0 adds nothing, as in the single-point query (even where its phase overflows).
        const bool finite = std::isfinite(w.dx) && std::isfinite(w.dz) && std::isfinite(w.offset) &&
                            std::isfinite(w.constant);
        w.contributes = w.scale != 0.0f || !finite;
    }
    if (!vectorisable) {
        for (std::size_t i = 0; i < count; ++i) heights[i] = WaveHeightAt(waves, xs[i], zs[i]);
        return;
    }
    alignas(32) float acc[k_block];
    for (std::size_t first = 0; first < count; first += k_block) {
        const std::size_t n = std::min(k_block, count - first);
        const float* x = xs + first;
        const float* z = zs + first;
        std::fill_n(acc, n, 0.0f);
        bool exact = true;
        for (const Wave& w : set)
            if (w.contributes && !add_any_wave(w, x, z, acc, n)) {
                exact = false;
                break;
            }
        float* out = heights + first;
        if (exact) {
            for (std::size_t i = 0; i < n; ++i) out[i] = acc[i] + waves.position;
        } else {
            for (std::size_t i = 0; i < n; ++i) out[i] = WaveHeightAt(waves, x[i], z[i]);
        }
    }
}

}  // namespace Tidewright
