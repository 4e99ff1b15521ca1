// The ocean follows the graphics quality level: a coarser grid and no caustics below the full level.

#include "ocean/ocean_quality.h"
#include "ocean/caustics_image_effect.h"
#include "ocean_fixture.h"

namespace ocean::test {
namespace {

TEST_F(OceanTest, QualityLevelSetsTheGridAndTheCausticsAndFollowsChanges) {
    Tidewright::Ocean& ocean = make_ocean();
    ocean.meshResolutionX = 200;
    ocean.meshResolutionY = 150;
    ocean.object().add_component<Tidewright::OceanQuality>();
    auto& caustics = make_camera({0, 5, 0}).object().add_component<Tidewright::CausticsImageEffect>();
    struct Case {
        int level;
        std::int32_t x, y;
        bool caustics;
    };
    // Up and down again: each change is followed, and the full level gives back the authored grid.
    const Case cases[] = {{2, 200, 150, true}, {0, 100, 75, false}, {1, 100, 75, false},
                          {5, 200, 150, true}, {0, 100, 75, false}, {3, 200, 150, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        rw::quality::set_level(c.level);
        frames(1);
        EXPECT_EQ(ocean.meshResolutionX, c.x);
        EXPECT_EQ(ocean.meshResolutionY, c.y);
        EXPECT_EQ(caustics.enabled(), c.caustics);
    }
}

}  // namespace
}  // namespace ocean::test
