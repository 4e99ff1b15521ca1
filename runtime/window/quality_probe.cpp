/*
 * Collects frame times after a warm-up, takes their median and scales it by relative cost to pick
 * one level, at most once per probe.
 */
#include "runtime/window/quality_probe.h"

#include <algorithm>
#include <cstddef>

namespace rw::window {

QualityProbe::QualityProbe(int level) : m_level(level) {
    m_times.reserve(256);
}

int QualityProbe::choose(double ms, int level) {
    const auto cost = [](int l) { return k_relative_cost[static_cast<std::size_t>(std::clamp(l, 0, 5))]; };
    // 20 ms at level 2 predicts 56 ms at 5 and 10 ms at 0, so 0 is chosen.
    for (int candidate : k_choices)
        if (ms * cost(candidate) / cost(level) <= k_budget_ms) return candidate;
    return k_choices.back();
}

std::optional<int> QualityProbe::frame(double ms, int level_now) {
    if (m_done) return std::nullopt;
    if (level_now != m_level) {  // the player chose
        m_done = true;
        return std::nullopt;
    }
    if (++m_seen <= k_warm_up_frames) return std::nullopt;
    // The reserved capacity caps the samples; later frames still count towards the measured time
    // but not the median.
    if (m_times.size() < m_times.capacity()) m_times.push_back(ms);
    m_measured_ms += ms;
    if (m_measured_ms < k_probe_ms) return std::nullopt;
    m_done = true;
    auto middle = m_times.begin() + static_cast<std::ptrdiff_t>(m_times.size() / 2);
    std::nth_element(m_times.begin(), middle, m_times.end());
    const int chosen = choose(*middle, m_level);
    if (chosen == m_level) return std::nullopt;
    return chosen;
}

}  // namespace rw::window
