#pragma once
// RW_ASSERT(condition, message): an invariant of the engine's own bookkeeping (handle slots, free lists,
// the scheduler's queues, a store's open transaction) that no content, save, script or key press can
// break. A broken one means the runtime itself is wrong, and going on would spread the damage: it prints
// the condition, the message and where, and aborts. Bad input never reaches an RW_ASSERT; it gets an
// error that names the file and place instead.
//
// On in debug and sanitizer builds, compiled out where NDEBUG is defined (the release and CI builds);
// the condition is still compiled there, so it cannot rot, but never evaluated.

#include <cstdio>
#include <cstdlib>

namespace rw::detail {

[[noreturn]] inline void assert_failed(const char* condition, const char* message, const char* file,
                                       int line) {
    std::fprintf(stderr, "%s:%d: RW_ASSERT(%s) failed: %s\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
}

}  // namespace rw::detail

/// RW_ASSERTS_ON says whether RW_ASSERT checks in this build (death tests skip where it does not).
#ifdef NDEBUG
#define RW_ASSERTS_ON 0
#define RW_ASSERT(condition, message) static_cast<void>(sizeof(static_cast<bool>(condition)))
#else
#define RW_ASSERTS_ON 1
#define RW_ASSERT(condition, message)   \
    ((condition) ? static_cast<void>(0) \
                 : ::rw::detail::assert_failed(#condition, message, __FILE__, __LINE__))
#endif
