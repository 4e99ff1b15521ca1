/*
 * Turns the time a frame was presented into how long to sleep, moving a deadline on by one period
 * per call; a negative deadline means no schedule has started.
 */
#include "runtime/window/frame_pacer.h"

namespace rw::window {

void FramePacer::reset(int target_rate, bool vsync_matches) {
    m_period = target_rate > 0 ? 1.0 / target_rate : 0.0;
    m_vsync_matches = vsync_matches;
    m_deadline = -1.0;
}

double FramePacer::wait_after(double now) {
    if (m_period <= 0.0 || m_vsync_matches) return 0.0;
    if (m_deadline < 0.0 || now - m_deadline > m_period) {
        m_deadline = now + m_period;
        return m_period;
    }
    // With a period of 0.02 and a deadline of 1.00, a call at 1.01 moves the deadline to 1.02 and
    // returns 0.01.
    m_deadline += m_period;
    return m_deadline > now ? m_deadline - now : 0.0;
}

}  // namespace rw::window
