#pragma once
// Holds a window's frames to the engine's target frame rate whatever the display refreshes at: game
// timers that count frames (boosts, fuses, spinners) then run at the speed the game was made for.

namespace rw::window {

class FramePacer {
public:
    /// `vsync_matches`: the swap already waits for a display refreshing at the target rate, so the pacer
    /// need not sleep.
    FramePacer(int target_rate, bool vsync_matches) { reset(target_rate, vsync_matches); }
    void reset(int target_rate, bool vsync_matches);

    /// Called once a frame has been presented, at `now` seconds: how long to sleep before the next one.
    /// Deadlines follow each other at the target period; a frame that ran late by more than a period
    /// starts a new schedule instead of rushing frames to catch up.
    double wait_after(double now);

private:
    double m_period = 1.0 / 60.0;
    double m_deadline = -1.0;
    bool m_vsync_matches = false;
};

}  // namespace rw::window
