#pragma once
// Engine time: the frame clock, the global time scale, and routines (resumable operations).

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace rw {

namespace time {

/// Game seconds of this frame: the unscaled frame time times the time scale (the fixed step inside a
/// physics step). Zero while the time scale is 0.
float delta();
/// Real seconds of this frame, whatever the time scale.
float unscaled_delta();
/// The global time scale; one value for the whole game, the last write wins. Negative values are
/// stored as 0.
float scale();
void set_scale(float scale);
/// The fixed physics step in game seconds (0.02).
float fixed_delta();
/// Game seconds since the world started (scaled), and real seconds since it started.
double time();
double real_time();
/// Frames completed since the world started.
std::int64_t frame_count();
/// The frame rate the real-clock loop aims for; 0 or less means as fast as possible.
int target_frame_rate();
void set_target_frame_rate(int frames_per_second);

}  // namespace time

/// What a suspended routine waits for.
enum class WaitKind : std::uint8_t { None, GameSeconds, RealSeconds, NextFrame };

/// A resumable operation of a component, written as a C++20 coroutine returning Routine and started by
/// name (Component::start_routine). It runs at once up to its first wait; the engine resumes it when the
/// wait is over, always on a later frame. It stops when its object is deactivated or destroyed.
class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        float seconds = 0.0f;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : m_handle(handle) {}
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (m_handle) m_handle.destroy();
    }

    /// Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(m_handle, {}); }

private:
    Handle m_handle;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept {
        handle.promise().wait = kind;
        handle.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// `co_await wait_seconds(s)`: resume after s seconds of game time (stands still at time scale 0).
inline detail::WaitAwaiter wait_seconds(float seconds) {
    return {WaitKind::GameSeconds, seconds};
}
/// `co_await wait_real_seconds(s)`: resume after s seconds of real time, whatever the time scale.
inline detail::WaitAwaiter wait_real_seconds(float seconds) {
    return {WaitKind::RealSeconds, seconds};
}
/// `co_await next_frame()`: resume on the next frame.
inline detail::WaitAwaiter next_frame() {
    return {WaitKind::NextFrame, 0.0f};
}

}  // namespace rw
