#pragma once
// Frame drivers: a deterministic headless one with a fixed frame time and a simulated real clock, and a
// real-clock loop that paces frames to the target frame rate.

#include <algorithm>
#include <functional>

#include "runtime/core/world.h"

namespace rw::runtime {

/// Feeds a world fixed frame times; the real clock it simulates advances by the same amount, so every
/// run with the same inputs is identical.
class HeadlessDriver {
public:
    explicit HeadlessDriver(World& world, float frame_time = 1.0f / 60.0f)
        : m_world(world), m_frame_time(frame_time) {}

    float frame_time() const { return m_frame_time; }
    void set_frame_time(float seconds) { m_frame_time = seconds; }

    void step() { m_world.frame(m_frame_time); }
    void run_frames(long frames) {
        for (long i = 0; i < frames; ++i) step();
    }
    /// Runs frames until `seconds` of real (unscaled) time have passed. A frame time such as 0.02 is a
    /// float a hair below 0.02, so fifty of them fall short of a second by far less than a millionth of
    /// it; a shortfall that small does not cost another frame.
    void run_seconds(double seconds) {
        const double end = deadline(seconds);
        while (m_world.real_time() < end) step();
    }
    /// The real time at which `seconds` from now have passed, as run_seconds counts them.
    double deadline(double seconds) const {
        return m_world.real_time() + seconds - std::max(1e-9, seconds * 1e-6);
    }

private:
    World& m_world;
    float m_frame_time;
};

/// Runs frames on the real clock, sleeping to hold the world's target frame rate, while `keep_going`
/// returns true and the world has not been asked to quit.
void run_realtime(World& world, const std::function<bool()>& keep_going);

}  // namespace rw::runtime
