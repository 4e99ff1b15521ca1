/*
 * Keeps delayed calls, timed destruction and waiting coroutines in time-ordered queues and fires
 * those that are due when run() is called. The queues hold small keys into a slab of entries, one
 * queue for game time and one for real time, while routines waiting for the next frame sit in a
 * plain list. Cancelling does not search the queues: calls carry stamps and routines carry
 * generations, and an entry whose number no longer matches is dropped when it comes up. Fired code
 * may schedule, cancel or start more work, so entries are copied out and records looked up again
 * around such code.
 */
#include "runtime/core/scheduler.h"

#include <algorithm>
#include <limits>

#include "platform/assert.h"

#include "runtime/core/access.h"
#include "runtime/core/free_list.h"
#include "runtime/core/world.h"

namespace rw::runtime {

using detail::EngineAccess;

Scheduler::~Scheduler() {
    // Coroutine handles do not free their frames by themselves, so the remaining ones must be
    // destroyed explicitly.
    clear();
}

// An operation that was never cancelled on this owner has stamp 0; cancel_calls() starts its count
// at 1.
std::uint32_t Scheduler::stamp_of(const Component& owner, const OperationInfo* op) {
    for (const auto& [cancelled, stamp] : EngineAccess::cancel_stamps(owner))
        if (cancelled == op) return stamp;
    return 0;
}

// `entry` must not refer into m_entries, because taking a slot can grow the vector. The rising
// sequence number makes entries with equal due times fire in the order they were scheduled.
void Scheduler::push(Queue& queue, double due, const Entry& entry) {
    const std::uint32_t slot = take_slot(m_entries, m_free_entries);
    RW_ASSERT(!m_entries[slot].used, "a scheduler entry on the free list is in use");
    m_entries[slot] = entry;
    m_entries[slot].used = true;
    queue.push(Key{due, ++m_seq, slot});
}

void Scheduler::schedule_call(Component& owner, const OperationInfo& op, float delay, float interval) {
    Entry e{};
    e.frame = m_world.frame_count();
    e.owner = owner.handle();
    e.op = &op;
    e.interval = interval;
    // Both stamps are recorded as they stand now, so later cancels affect this call and earlier
    // ones do not.
    e.stamp = stamp_of(owner, &op);
    e.all_stamp = EngineAccess::cancel_all_stamp(owner);
    e.kind = Kind::Call;
    // A negative delay counts as 0.
    push(m_game, m_world.game_time() + std::max(0.0f, delay), e);
}

// Only counters change; the entries stay queued. A call scheduled with stamp 0 and then cancelled
// finds stamp 1 when due and is dropped, while one scheduled after the cancel carries 1 and fires.
void Scheduler::cancel_calls(Component& owner, const OperationInfo* op) {
    if (op == nullptr) {
        ++EngineAccess::cancel_all_stamp(owner);
        return;
    }
    auto& stamps = EngineAccess::cancel_stamps(owner);
    for (auto& [cancelled, stamp] : stamps) {
        if (cancelled == op) {
            ++stamp;
            return;
        }
    }
    stamps.emplace_back(op, 1u);
}

// Scans the whole slab and compares stamps as fire() does, so a cancelled call still in the queue
// does not count.
bool Scheduler::has_pending_call(const Component& owner, std::string_view op) const {
    for (const Entry& e : m_entries) {
        if (!e.used || e.kind != Kind::Call || e.owner != owner.handle() || e.op->name != op) continue;
        if (e.stamp == stamp_of(owner, e.op) && e.all_stamp == EngineAccess::cancel_all_stamp(owner))
            return true;
    }
    return false;
}

void Scheduler::schedule_destroy(SceneObject& object, float delay) {
    Entry e{};
    e.frame = m_world.frame_count();
    e.owner = object.handle();
    e.kind = Kind::Destroy;
    push(m_game, m_world.game_time() + std::max(0.0f, delay), e);
}

void Scheduler::start_routine(Component& owner, const OperationInfo& op) {
    Routine routine = op.start(owner.class_info().self(&owner));
    // From here the scheduler owns the coroutine frame, and destroy_routine() or clear() must free
    // it.
    Routine::Handle coroutine = routine.release();
    if (!coroutine) return;
    const std::uint32_t id = take_slot(m_routines, m_free_routines);
    RoutineRecord& r = m_routines[id];
    RW_ASSERT(!r.in_use, "a routine record on the free list is in use");
    r.coroutine = coroutine;
    r.owner = owner.handle();
    r.op = &op;
    r.in_use = true;
    r.running = false;
    r.stopped = false;
    // Listed before the first resume, because the routine may end during it and finish() then
    // removes the id again.
    EngineAccess::routines(owner).push_back(id);
    resume(id);
}

void Scheduler::resume(std::uint32_t id) {
    {
        RoutineRecord& r = m_routines[id];
        RW_ASSERT(r.in_use && !r.running, "a routine resumed after its end or from inside itself");
        r.running = true;
        // Cleared so that an earlier wait is not taken for a new one; a suspension that sets no
        // wait resumes next frame.
        r.coroutine.promise().wait = WaitKind::None;
        r.coroutine.resume();
    }
    // The routine may have started others, which can grow the record table.
    RoutineRecord& r = m_routines[id];
    r.running = false;
    auto& promise = r.coroutine.promise();
    // The error and the wait live in the coroutine's frame, so they must be read before finish()
    // destroys it.
    if (promise.error) {
        auto* owner = static_cast<Component*>(detail::resolve(r.owner));
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& error) {
            m_world.report_error(owner, "routine " + r.op->name, error.what());
        } catch (...) {
            m_world.report_error(owner, "routine " + r.op->name, "unknown error");
        }
        finish(id);
        return;
    }
    // `stopped` is set when the routine was stopped while running; its frame can be destroyed now
    // that it is suspended.
    if (r.coroutine.done() || r.stopped) {
        finish(id);
        return;
    }
    Entry e{};
    e.frame = m_world.frame_count();
    e.owner = r.owner;
    e.kind = Kind::Resume;
    e.routine = id;
    e.routine_generation = r.generation;
    switch (promise.wait) {
        case WaitKind::GameSeconds:
            push(m_game, m_world.game_time() + std::max(0.0f, promise.seconds), e);
            break;
        case WaitKind::RealSeconds:
            push(m_real, m_world.real_time() + std::max(0.0f, promise.seconds), e);
            break;
        case WaitKind::NextFrame:
        case WaitKind::None:
            m_next_frame.push_back({id, r.generation, m_world.frame_count()});
            break;
    }
}

void Scheduler::finish(std::uint32_t id) {
    RoutineRecord& r = m_routines[id];
    // The owner may have been destroyed meanwhile, and then there is no list to clean up.
    if (auto* owner = static_cast<Component*>(detail::resolve(r.owner))) {
        auto& list = EngineAccess::routines(*owner);
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
    }
    destroy_routine(id);
}

void Scheduler::destroy_routine(std::uint32_t id) {
    RoutineRecord& r = m_routines[id];
    RW_ASSERT(r.in_use, "a routine record freed twice");
    if (r.coroutine) r.coroutine.destroy();
    r.coroutine = {};
    r.owner = {};
    r.in_use = false;
    // Makes waits still queued for this record stale. A wait queued at generation 5 finds 6 and is
    // ignored, even if another routine has taken the record since.
    ++r.generation;
    m_free_routines.push_back(id);
}

void Scheduler::stop_routines(Component& owner, std::string_view name) {
    stop(owner, false, name);
}

void Scheduler::stop_all_routines(Component& owner) {
    stop(owner, true, {});
}

void Scheduler::stop(Component& owner, bool all, std::string_view name) {
    auto& list = EngineAccess::routines(owner);
    for (std::size_t i = 0; i < list.size();) {
        const std::uint32_t id = list[i];
        RoutineRecord& r = m_routines[id];
        if (!all && r.op->name != name) {
            ++i;
            continue;
        }
        // Destroying a coroutine while it executes is undefined behaviour, so it is only marked
        // and resume() finishes it.
        if (r.running) {
            // A routine stopping itself runs on to its next wait and ends there.
            r.stopped = true;
            ++i;
            continue;
        }
        // The index is not advanced, since the next id has moved into this position.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        destroy_routine(id);
    }
}

std::size_t Scheduler::running_routines(const Component& owner) const {
    std::size_t n = 0;
    for (std::uint32_t id : EngineAccess::routines(owner))
        if (!m_routines[id].stopped) ++n;
    return n;
}

void Scheduler::fire(double due, const Entry& e, Queue& queue) {
    switch (e.kind) {
        case Kind::Call: {
            auto* owner = static_cast<Component*>(detail::resolve(e.owner));
            // Dropping the call here also ends a repeating one, because its next turn has not been
            // queued yet.
            if (owner == nullptr) return;
            if (e.stamp != stamp_of(*owner, e.op) || e.all_stamp != EngineAccess::cancel_all_stamp(*owner))
                return;
            // The next turn is queued before the call so that the call can cancel it: the copy
            // keeps the old stamps, and a cancel advances them. It is counted from the due time,
            // not from now, so lateness does not add up: due at 2.0 with interval 0.5 and fired at
            // 2.03, it is next due at 2.5.
            if (e.interval > 0.0f) {
                Entry next = e;
                next.frame = m_world.frame_count();
                push(queue, due + e.interval, next);
            }
            void* self = owner->class_info().self(owner);
            m_world.guarded(owner, e.op->name, [&] { e.op->call(self, {}); });
            return;
        }
        case Kind::Destroy:
            // The object may be gone already, in which case there is nothing left to destroy.
            if (auto* object = dynamic_cast<SceneObject*>(detail::resolve(e.owner)))
                m_world.destroy_at_end_of_frame(*object);
            return;
        case Kind::Resume: {
            const RoutineRecord& r = m_routines[e.routine];
            if (!r.in_use || r.generation != e.routine_generation) return;
            resume(e.routine);
            return;
        }
    }
}

void Scheduler::run_queue(Queue& queue, double now) {
    const std::int64_t frame = m_world.frame_count();
    [[maybe_unused]] double last_due = -std::numeric_limits<double>::infinity();
    while (!queue.empty()) {
        const Key top = queue.top();
        RW_ASSERT(m_entries[top.slot].used, "a queued key whose entry is free");
        RW_ASSERT(top.due >= last_due, "the scheduler fired a call before one due earlier");
        // Entries made this frame wait at least until the next one; they sort after every older entry
        // with the same due time, so nothing behind them is due yet.
        if (top.due > now || m_entries[top.slot].frame >= frame) break;
        queue.pop();
        last_due = top.due;
        // Copied, and its slot freed, before firing, because the fired code can grow the slab or
        // reuse the slot.
        const Entry e = m_entries[top.slot];
        m_entries[top.slot].used = false;
        m_free_entries.push_back(top.slot);
        fire(top.due, e, queue);
    }
}

void Scheduler::run() {
    run_queue(m_game, m_world.game_time());
    run_queue(m_real, m_world.real_time());
    if (!m_next_frame.empty()) {
        const std::int64_t frame = m_world.frame_count();
        std::vector<NextFrame> due;
        std::vector<NextFrame> later;
        // Waits are split and the later ones stored back before any routine resumes, since
        // resuming can add to m_next_frame. A routine that begins waiting in frame 10 resumes in
        // frame 11 at the earliest.
        for (const NextFrame& n : m_next_frame) (n.frame < frame ? due : later).push_back(n);
        m_next_frame = std::move(later);
        for (const NextFrame& n : due) {
            const RoutineRecord& r = m_routines[n.routine];
            // Checked just before each resume, because a routine resumed earlier in this loop may
            // have stopped this one.
            if (r.in_use && r.generation == n.generation) resume(n.routine);
        }
    }
}

void Scheduler::clear() {
    m_game = Queue();
    m_real = Queue();
    m_entries.clear();
    m_free_entries.clear();
    m_next_frame.clear();
    // Record 0 is a placeholder that holds no routine; it is skipped here and kept by the resize
    // below.
    for (std::uint32_t id = 1; id < m_routines.size(); ++id) {
        RoutineRecord& r = m_routines[id];
        if (r.in_use && r.coroutine) r.coroutine.destroy();
        r = RoutineRecord{};
    }
    m_routines.resize(1);
    m_free_routines.clear();
}

}  // namespace rw::runtime
