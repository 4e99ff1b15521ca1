#pragma once
// Delayed calls, repeating calls, timed destruction and routines.
//
// Game-time entries wait on scaled time and stand still at time scale 0; real-time entries wait on
// unscaled time. An entry always fires on a frame later than the one that scheduled it. Delayed calls
// belong to their component: they survive deactivation and are dropped once the object is destroyed.
// Routines stop when their object is deactivated or destroyed.

#include <cstdint>
#include <queue>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace rw::runtime {

class World;

class Scheduler {
public:
    explicit Scheduler(World& world) : m_world(world) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// A call of `op` on `owner` after `delay` game seconds; with `interval` > 0, repeated.
    void schedule_call(Component& owner, const OperationInfo& op, float delay, float interval = 0.0f);
    /// Cancels pending calls of `op` (all of the owner's when null).
    void cancel_calls(Component& owner, const OperationInfo* op);
    bool has_pending_call(const Component& owner, std::string_view op) const;
    /// Destroys the object at the end of the frame in which `delay` game seconds have passed.
    void schedule_destroy(SceneObject& object, float delay);

    /// Starts a routine operation of `owner`; it runs at once up to its first wait.
    void start_routine(Component& owner, const OperationInfo& op);
    /// Stops the owner's routines started under `name`.
    void stop_routines(Component& owner, std::string_view name);
    /// Stops every routine of the owner.
    void stop_all_routines(Component& owner);
    std::size_t running_routines(const Component& owner) const;

    /// Fires everything that is due this frame.
    void run();
    std::size_t pending() const { return m_game.size() + m_real.size() + m_next_frame.size(); }
    /// Drops every entry and routine (the world is going away).
    void clear();

private:
    enum class Kind : std::uint8_t { Call, Destroy, Resume };
    /// What an entry does; kept in a slab so the queues move only small keys.
    struct Entry {
        std::int64_t frame;
        Handle owner;
        const OperationInfo* op;
        float interval;
        std::uint32_t stamp;
        std::uint32_t all_stamp;
        std::uint32_t routine;
        std::uint32_t routine_generation;
        Kind kind;
        bool used;  ///< the slot holds a pending entry
    };
    struct Key {
        double due;
        std::uint64_t seq;
        std::uint32_t slot;
    };
    struct Later {
        bool operator()(const Key& a, const Key& b) const {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };
    using Queue = std::priority_queue<Key, std::vector<Key>, Later>;

    struct RoutineRecord {
        Routine::Handle coroutine;
        Handle owner;
        const OperationInfo* op = nullptr;
        std::uint32_t generation = 1;
        bool in_use = false;
        bool running = false;
        bool stopped = false;
    };

    void push(Queue& queue, double due, const Entry& entry);
    void run_queue(Queue& queue, double now);
    void fire(double due, const Entry& entry, Queue& queue);
    void resume(std::uint32_t id);
    void finish(std::uint32_t id);
    void destroy_routine(std::uint32_t id);
    /// Stops the owner's routines named `name`, or all of them.
    void stop(Component& owner, bool all, std::string_view name);
    static std::uint32_t stamp_of(const Component& owner, const OperationInfo* op);

    World& m_world;
    Queue m_game;
    Queue m_real;
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_free_entries;
    struct NextFrame {
        std::uint32_t routine;
        std::uint32_t generation;
        std::int64_t frame;
    };
    std::vector<NextFrame> m_next_frame;
    std::vector<RoutineRecord> m_routines{RoutineRecord{}};
    std::vector<std::uint32_t> m_free_routines;
    std::uint64_t m_seq = 0;
};

}  // namespace rw::runtime
