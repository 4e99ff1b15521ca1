// The runtime's own invariants stop the program where RW_ASSERT checks (debug and sanitizer builds): a
// free list that hands out a slot in use would give two objects one handle, and one that points past
// its table would write outside it.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/assert.h"
#include "platform/engine.h"
#include "runtime/core/free_list.h"

namespace rw::test {
namespace {

class InvariantsDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RW_ASSERTS_ON) GTEST_SKIP() << "RW_ASSERT is compiled out where NDEBUG is defined";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(InvariantsDeathTest, AHandleSlotListedFreeWhileItHoldsAnObjectIsNotHandedOutAgain) {
    SceneObject first("first");
    SceneObject second("second");
    detail::HandleTable table;
    const Handle handle = table.acquire(&first);
    table.free_slots.push_back(handle.index);
    EXPECT_DEATH(table.acquire(&second), "a handle slot on the free list still holds an object");
}

TEST_F(InvariantsDeathTest, AFreeSlotPastTheEndOfItsTableIsNotHandedOut) {
    std::vector<int> slots(2);
    std::vector<std::uint32_t> free_slots{2};
    EXPECT_DEATH(runtime::take_slot(slots, free_slots), "a free slot index past the end of its table");
}

}  // namespace
}  // namespace rw::test
