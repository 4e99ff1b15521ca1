#include "tests/support/alloc_counter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define RAMWAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAMWAVE_ASAN 1
#endif
#endif

// Every function of the counting layer lives in this section, so a backtrace can step over the layer.
#define RAMWAVE_HEAP_HOOK __attribute__((section("ramwave_heap_hooks"), noinline))

// NOLINTBEGIN(bugprone-reserved-identifier): the linker names a section's bounds so.
extern "C" const char __start_ramwave_heap_hooks[];
extern "C" const char __stop_ramwave_heap_hooks[];
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// Plain thread-locals: reading them needs no allocation, so the heap functions below may touch them.
thread_local std::uint64_t t_allocations = 0;
thread_local std::uint64_t t_own_allocations = 0;
thread_local std::uint64_t t_bytes = 0;
thread_local int t_counters = 0;  // live AllocationCounters; while there are any, callers are looked at
thread_local bool t_looking = false;

// Where the code of each loaded module lies, and whose code it is.
enum class Owner : std::uint8_t { Program, PassThrough, Library };
struct Segment {
    std::uintptr_t begin = 0, end = 0;
    Owner owner = Owner::Library;
};
Segment g_segments[512];
std::atomic<int> g_segment_count{0};

bool named(const char* path, const char* part) {
    return std::strstr(path, part) != nullptr;
}

// The C and C++ runtimes and the sanitizers only pass an allocation on: the code that called them owns it.
Owner owner_of_module(const char* path) {
    if (path == nullptr || path[0] == '\0') return Owner::Program;
    for (const char* runtime : {"/libc.so", "/libstdc++.so", "/libgcc_s.so", "/libm.so", "/ld-linux",
                                "/libasan.so", "/libubsan.so", "linux-vdso"})
        if (named(path, runtime)) return Owner::PassThrough;
    return Owner::Library;
}

int add_module(dl_phdr_info* info, std::size_t, void*) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) continue;
        const int n = g_segment_count.load(std::memory_order_relaxed);
        if (n == static_cast<int>(std::size(g_segments))) return 1;
        g_segments[n].begin = info->dlpi_addr + header.p_vaddr;
        g_segments[n].end = g_segments[n].begin + header.p_memsz;
        g_segments[n].owner = owner_of_module(info->dlpi_name);
        g_segment_count.store(n + 1, std::memory_order_release);
    }
    return 0;
}

Owner owner_of(const void* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    const int n = g_segment_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (a >= g_segments[i].begin && a < g_segments[i].end) return g_segments[i].owner;
    return Owner::Library;  // loaded after the counter looked: a plug-in, not the program
}

// The first caller that is neither this layer nor a runtime that passes the allocation on decides.
RAMWAVE_HEAP_HOOK bool made_by_program() {
    void* frames[32];
    const int depth = backtrace(frames, static_cast<int>(std::size(frames)));
    for (int i = 0; i < depth; ++i) {
        const auto* address = static_cast<const char*>(frames[i]);
        if (address >= __start_ramwave_heap_hooks && address < __stop_ramwave_heap_hooks) continue;
        const Owner owner = owner_of(address);
        if (owner != Owner::PassThrough) return owner == Owner::Program;
    }
    return true;  // deeper than we look: count it rather than hide it
}

bool g_trace = false;  // RAMWAVE_ALLOC_TRACE set: the program's own allocations print their callers

RAMWAVE_HEAP_HOOK void trace() {
    void* frames[32];
    const int depth = backtrace(frames, static_cast<int>(std::size(frames)));
    static constexpr char k_line[] = "ramwave allocation counter: an allocation of the program's own, from\n";
    (void)!write(STDERR_FILENO, k_line, sizeof k_line - 1);
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
}

RAMWAVE_HEAP_HOOK void count(std::size_t size) {
    ++t_allocations;
    t_bytes += size;
    if (t_counters > 0 && !t_looking) {
        t_looking = true;
        if (made_by_program()) {
            ++t_own_allocations;
            if (g_trace) trace();
        }
        t_looking = false;
    }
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
RAMWAVE_HEAP_HOOK void on_malloc(const volatile void*, std::size_t size) {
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

RAMWAVE_HEAP_HOOK void* allocated(void* block, std::size_t size) {
    if (block != nullptr) {
        count(size);
        g_live_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)),
                               std::memory_order_relaxed);
    }
    return block;
}

RAMWAVE_HEAP_HOOK void released(void* block) {
    if (block != nullptr)
        g_live_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)),
                               std::memory_order_relaxed);
}

bool is_power_of_two(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

}  // namespace

extern "C" {

RAMWAVE_HEAP_HOOK void* malloc(std::size_t size) {
    return allocated(__libc_malloc(size), size);
}

RAMWAVE_HEAP_HOOK void* calloc(std::size_t count, std::size_t size) {
    return allocated(__libc_calloc(count, size), count * size);
}

RAMWAVE_HEAP_HOOK void* realloc(void* block, std::size_t size) {
    const auto before = static_cast<std::int64_t>(block != nullptr ? malloc_usable_size(block) : 0);
    void* moved = __libc_realloc(block, size);
    if (moved == nullptr && size != 0) return nullptr;  // failed: the block is untouched
    // Moved, resized in place, or (size 0) freed.
    g_live_bytes.fetch_sub(before, std::memory_order_relaxed);
    return allocated(moved, size);
}

RAMWAVE_HEAP_HOOK void* reallocarray(void* block, std::size_t count, std::size_t size) {
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

RAMWAVE_HEAP_HOOK void free(void* block) {
    released(block);
    __libc_free(block);
}

RAMWAVE_HEAP_HOOK void* memalign(std::size_t alignment, std::size_t size) {
    return allocated(__libc_memalign(alignment, size), size);
}

RAMWAVE_HEAP_HOOK void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}

RAMWAVE_HEAP_HOOK int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    if (!is_power_of_two(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* block = memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *result = block;
    return 0;
}

RAMWAVE_HEAP_HOOK void* valloc(std::size_t size) {
    return memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size);
}

RAMWAVE_HEAP_HOOK void* pvalloc(std::size_t size) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"

std::int64_t rw::test::live_heap_bytes() {
    return g_live_bytes.load(std::memory_order_relaxed);
}

#endif

rw::test::AllocationCounter::AllocationCounter() {
    // Once, before counting: backtrace loads its unwinder on first use, and the modules are listed.
    static std::once_flag ready;
    std::call_once(ready, [] {
        void* frame[1];
        backtrace(frame, 1);
        dl_iterate_phdr(add_module, nullptr);
        g_trace = std::getenv("RAMWAVE_ALLOC_TRACE") != nullptr;
    });
    ++t_counters;
    m_allocations = t_allocations;
    m_own_allocations = t_own_allocations;
    m_bytes = t_bytes;
}

rw::test::AllocationCounter::~AllocationCounter() {
    --t_counters;
}

std::uint64_t rw::test::AllocationCounter::allocations() const {
    return t_allocations - m_allocations;
}

std::uint64_t rw::test::AllocationCounter::own_allocations() const {
    return t_own_allocations - m_own_allocations;
}

std::uint64_t rw::test::AllocationCounter::bytes() const {
    return t_bytes - m_bytes;
}
