#pragma once
// Counting heap allocations, for tests and benchmarks that hold code to an allocation budget. Linking
// the ramwave_alloc_counter library into a program puts a counting layer over the C heap (malloc,
// calloc, realloc, the aligned forms, and so operator new, which calls malloc); under AddressSanitizer
// the sanitizer's allocator hooks count instead. Only programs that link the library pay for it.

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
/// realloc or an aligned allocation, whoever makes it (operator new, the standard library, a library
/// the code calls). Counters nest; each counts from its own construction.
class AllocationCounter {
public:
    AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    /// Allocations since construction.
    std::uint64_t allocations() const;
    /// Bytes asked for by those allocations.
    std::uint64_t bytes() const;

private:
    std::uint64_t m_allocations;
    std::uint64_t m_bytes;
};

/// Bytes of heap in use by the whole process now (all threads): what was allocated and not yet freed.
std::int64_t live_heap_bytes();

}  // namespace rw::test
