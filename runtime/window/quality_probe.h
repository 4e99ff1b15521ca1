#pragma once
// The quality level a run starts at, chosen from the frame times of its first second on this machine:
// the highest of the settings panel's levels (Low 0, Medium 2, High 5) whose frames are expected to hold
// 60 a second, Low when none does. A level the player picks meanwhile is left alone.

#include <array>
#include <optional>
#include <vector>

namespace rw::window {

class QualityProbe {
public:
    /// What a frame costs at each level relative to Medium, drawn by the same renderer: the internal
    /// resolution, the shadow map, the ocean's grid and the caustics (measured with `shot --bench
    /// --passes` on llvmpipe).
    static constexpr std::array<double, 6> k_relative_cost{0.5, 0.65, 1.0, 1.7, 2.6, 2.8};
    static constexpr std::array<int, 3> k_choices{5, 2, 0};
    static constexpr double k_budget_ms = 1000.0 / 60.0;
    static constexpr int k_warm_up_frames = 5;  ///< first frames compile shaders and upload: not counted
    static constexpr double k_probe_ms = 1000.0;

    explicit QualityProbe(int level);
    /// One frame's time in milliseconds at `level_now`, the level in use. Once a second of frames has
    /// been measured (after the warm-up), the level to switch to; nothing before, after, or when the
    /// level changed under the probe.
    std::optional<int> frame(double ms, int level_now);
    bool done() const { return m_done; }
    /// The level chosen for frames of median `ms` measured at `level`.
    static int choose(double ms, int level);

private:
    int m_level;
    int m_seen = 0;
    double m_measured_ms = 0.0;
    bool m_done = false;
    std::vector<double> m_times;
};

}  // namespace rw::window
