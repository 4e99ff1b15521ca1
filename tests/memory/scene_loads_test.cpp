// Scene loads leave nothing behind: the live heap after a thousand loads of the level and free-drive
// scenes is where it was after ten. What the scenes make at run time (the ocean's grid mesh, the
// renderers' own materials) goes with them.

#include <gtest/gtest.h>

#include <cstdint>

#include "app/register_all_types.h"
#include "game/keys.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"
#include "tests/support/alloc_counter.h"

namespace rw::test {
namespace {

class SceneLoads : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        app::register_all_types();
    }
    /// Load number `n`: the levels in turn, every other load the free drive; two frames each, so the
    /// scene's objects start and make what they make.
    void load(int n) {
        store.set_int(game::keys::SelectedLevelIndex, n / 2 % 10);
        store.set_int(game::keys::Seleced_Vehicle_cars, 9);
        ASSERT_TRUE(world->load_scene_now(n % 2 == 0 ? "GamePlay" : "FreeModeScene")) << capture->last();
        frames(2);
    }
};

// A thousand loads take about a second; under the address sanitizer fifty times that, so it loads a
// hundred, which still finds a leak of 25 kB a load.
constexpr int k_loads = k_address_sanitizer ? 100 : 1000;

TEST_F(SceneLoads, LeaveTheLiveHeapWhereItWas) {
    start(RAMWAVE_CONTENT_DIR);
    int n = 0;
    for (; n < 10; ++n) load(n);
    const std::int64_t after_ten = live_heap_bytes();
    const std::size_t assets_after_ten = world->content().runtime_asset_count();
    for (; n < k_loads; ++n) load(n);
    RecordProperty("growth_bytes", std::to_string(live_heap_bytes() - after_ten));
    EXPECT_LT(live_heap_bytes() - after_ten, std::int64_t{2} << 20);
    EXPECT_EQ(world->content().runtime_asset_count(), assets_after_ten);
}

}  // namespace
}  // namespace rw::test
