#pragma once
// Counting heap allocations, for tests and benchmarks that hold code to an allocation budget. Linking
// the ramwave_alloc_counter library into a program puts a counting layer over the C heap (malloc,
// calloc, realloc, the aligned forms, and so operator new, which calls malloc); under AddressSanitizer
// the sanitizer's allocator hooks count instead. Only programs that link the library pay for it.
// The program must be linked with its shared libraries (Bullet, SQLite) as shared objects, as ours
// are: the program's own code is told from theirs by where it lies.

#include <cstdint>

namespace rw::test {

/// Whether this program runs under AddressSanitizer (whose allocator counts instead).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool k_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool k_address_sanitizer = true;
#else
inline constexpr bool k_address_sanitizer = false;
#endif
#else
inline constexpr bool k_address_sanitizer = false;
#endif

/// Counts the heap allocations the current thread makes while it lives: every call of malloc, calloc,
/// realloc or an aligned allocation (operator new calls malloc). Counters nest; each counts from its own
/// construction. While one lives, every allocation's callers are looked at to tell the program's own
/// allocations from those a shared library makes inside itself (Bullet growing its solver pools): the
/// first caller outside the C and C++ runtimes decides. That costs microseconds an allocation, so keep
/// counters off timed code. With RAMWAVE_ALLOC_TRACE set in the environment, each of the program's own
/// allocations prints its callers to stderr (resolve them with addr2line -f -C -e PROGRAM).
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    /// Allocations since construction, whoever made them.
    std::uint64_t allocations() const;
    /// Those made by the program's own code (the engine, the game, the standard library on their behalf).
    std::uint64_t own_allocations() const;
    /// Bytes asked for by all of them.
    std::uint64_t bytes() const;

private:
    std::uint64_t m_allocations = 0;
    std::uint64_t m_own_allocations = 0;
    std::uint64_t m_bytes = 0;
};

/// Bytes of heap in use by the whole process now (all threads): what was allocated and not yet freed.
std::int64_t live_heap_bytes();

}  // namespace rw::test
