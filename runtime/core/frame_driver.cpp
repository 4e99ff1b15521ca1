/*
 * Runs a world's frames against the steady clock: each frame gets the time since the previous one
 * began, sleep included.
 */
#include "runtime/core/frame_driver.h"

#include <chrono>
#include <thread>

namespace rw::runtime {

void run_realtime(World& world, const std::function<bool()>& keep_going) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!world.quit_requested() && keep_going()) {
        const auto start = Clock::now();
        const float dt = std::chrono::duration<float>(start - last).count();
        last = start;
        world.frame(dt);
        const int rate = world.target_frame_rate();
        // At a rate of 50 the budget is 0.02 s, so a frame that took 0.005 s sleeps 0.015 s.
        if (rate > 0) {
            const auto budget = std::chrono::duration<double>(1.0 / rate);
            const auto spent = Clock::now() - start;
            if (spent < budget) std::this_thread::sleep_for(budget - spent);
        }
    }
}

}  // namespace rw::runtime
