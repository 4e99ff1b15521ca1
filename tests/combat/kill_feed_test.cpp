// The kill feed: the newest line on top, older ones moving down and the oldest giving way, each line
// gone after its seconds; a rammed enemy is in the feed at once, long before the level counts it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/kill_feed.h"
#include "combat_fixture.h"
#include "platform/ui.h"

namespace combat::test {
namespace {

class Feed : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        rw::SceneObject& holder = world->create_object("KillFeed");
        for (const char* name : {"Line0", "Line1", "Line2"})
            world->create_object(name, &holder).add_component<rw::Text>();
        feed = &holder.add_component<KillFeed>();
        feed->line_seconds = 2.0f;
        frames(1);
    }
    /// The lines shown, top first.
    std::vector<std::string> shown() const {
        std::vector<std::string> lines;
        for (const rw::SceneObject* line : feed->object().children())
            if (line->active_in_hierarchy()) lines.push_back(line->get_component<rw::Text>()->text);
        return lines;
    }
    KillFeed* feed = nullptr;
};

TEST_F(Feed, TheNewestLineIsOnTopAndLinesGoAfterTheirTime) {
    EXPECT_TRUE(shown().empty());
    KillFeed::report("Grinder(Clone)", "rocket");
    EXPECT_EQ(shown(), std::vector<std::string>{"Grinder wrecked by rocket"});
    seconds(1.0);
    KillFeed::report("Mauler", "ramming");
    KillFeed::report("Howler", "bomb");
    KillFeed::report("Rattler", "rocket");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Rattler wrecked by rocket", "Howler wrecked by bomb",
                                                 "Mauler wrecked by ramming"}));
    seconds(2.1);
    EXPECT_TRUE(shown().empty());
}

TEST_F(Feed, ARammedEnemyIsInTheFeedAtOnceWhileTheCountWaits) {
    rw::SceneObject& car = player();
    rw::SceneObject& enemy = spawn("Enemy", {-20.0f, 0.0f, 0.0f});
    set_health(enemy, 10);
    contact(car, enemy, 40.0f);
    EXPECT_EQ(shown(), std::vector<std::string>{"Enemy wrecked by ramming"});
    EXPECT_TRUE(ReportLog::reports().empty());
}

}  // namespace
}  // namespace combat::test
