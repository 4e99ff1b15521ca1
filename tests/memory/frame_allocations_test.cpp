// The allocation counter counts.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "tests/support/alloc_counter.h"

namespace rw::test {
namespace {

// Keeps the compiler from leaving out an allocation whose block is never used.
void* volatile g_sink = nullptr;

TEST(AllocationCounterTest, CountsOperatorNewAndMalloc) {
    AllocationCounter counter;
    auto number = std::make_unique<int>(1);
    g_sink = std::malloc(100);
    std::free(g_sink);
    std::vector<int> values(1000);
    g_sink = values.data();
    EXPECT_EQ(counter.allocations(), 3u);
    EXPECT_GE(counter.bytes(), sizeof(int) + 100 + 1000 * sizeof(int));

    AllocationCounter nothing;
    values.assign(10, 2);  // within the capacity
    *number = 3;
    EXPECT_EQ(nothing.allocations(), 0u);
}

TEST(AllocationCounterTest, LiveHeapRisesAndFallsWithWhatIsHeld) {
    const std::int64_t before = live_heap_bytes();
    auto held = std::make_unique<std::array<char, 1 << 20>>();
    EXPECT_GE(live_heap_bytes() - before, 1 << 20);
    held.reset();
    EXPECT_LT(live_heap_bytes() - before, 4096);
}

}  // namespace
}  // namespace rw::test
