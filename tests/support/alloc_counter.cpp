#include "tests/support/alloc_counter.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define RAMWAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAMWAVE_ASAN 1
#endif
#endif

namespace {

// Plain thread-locals: reading them needs no allocation, so the heap functions below may touch them.
thread_local std::uint64_t t_allocations = 0;
thread_local std::uint64_t t_bytes = 0;

void count(std::size_t size) {
    ++t_allocations;
    t_bytes += size;
}

}  // namespace

#ifdef RAMWAVE_ASAN

// The sanitizer owns malloc; it calls these for every allocation and free of its allocator.
// NOLINTBEGIN(bugprone-reserved-identifier): the sanitizer's interface has these names.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_current_allocated_bytes();
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {
void on_malloc(const volatile void*, std::size_t size) {
    count(size);
}
void on_free(const volatile void*) {}
const int k_hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}  // namespace

std::int64_t rw::test::live_heap_bytes() {
    (void)k_hooks_installed;
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
}

#else

// The C heap, replaced as glibc allows: every entry point counts and hands over to glibc's own
// allocator. Live bytes are tallied by usable size, so a block counts the same going in and out.
// NOLINTBEGIN(bugprone-reserved-identifier): glibc's allocator has these names.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

std::atomic<std::int64_t> g_live_bytes{0};

void* allocated(void* block, std::size_t size) {
    if (block != nullptr) {
        count(size);
        g_live_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)),
                               std::memory_order_relaxed);
    }
    return block;
}

void released(void* block) {
    if (block != nullptr)
        g_live_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)),
                               std::memory_order_relaxed);
}

bool is_power_of_two(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    return allocated(__libc_malloc(size), size);
}

void* calloc(std::size_t count, std::size_t size) {
    return allocated(__libc_calloc(count, size), count * size);
}

void* realloc(void* block, std::size_t size) {
    const auto before = static_cast<std::int64_t>(block != nullptr ? malloc_usable_size(block) : 0);
    void* moved = __libc_realloc(block, size);
    if (moved == nullptr && size != 0) return nullptr;  // failed: the block is untouched
    // Moved, resized in place, or (size 0) freed.
    g_live_bytes.fetch_sub(before, std::memory_order_relaxed);
    return allocated(moved, size);
}

void* reallocarray(void* block, std::size_t count, std::size_t size) {
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

void free(void* block) {
    released(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) {
    return allocated(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    if (!is_power_of_two(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(std::size_t size) {
    return memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(std::size_t size) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"

std::int64_t rw::test::live_heap_bytes() {
    return g_live_bytes.load(std::memory_order_relaxed);
}

#endif

rw::test::AllocationCounter::AllocationCounter() : m_allocations(t_allocations), m_bytes(t_bytes) {}

std::uint64_t rw::test::AllocationCounter::allocations() const {
    return t_allocations - m_allocations;
}

std::uint64_t rw::test::AllocationCounter::bytes() const {
    return t_bytes - m_bytes;
}
