// A stored level index the level scene has no entries for plays the first level's entries and says so
// in one log line; an index the lists cover says nothing.

#include <gtest/gtest.h>

#include "level_fixture.h"

namespace play::test {
namespace {

class LevelIndexTest : public PlayTest {};

TEST_F(LevelIndexTest, AnIndexWithoutEntriesIsLoggedOnceAndOneWithEntriesIsNot) {
    const std::pair<int, std::size_t> cases[] = {{0, 0}, {9, 0}, {10, 1}, {-1, 1}, {2147483647, 1}};
    write_level(content);
    for (const auto& [index, lines] : cases) {
        SCOPED_TRACE(index);
        store.set_int(keys::SelectedLevelIndex, index);
        play_level();
        frames(1);
        EXPECT_EQ(capture->count("GameManager: the stored level index " + std::to_string(index) +
                                 " has no entry in the level lists (10 entries)"),
                  lines);
    }
}

}  // namespace
}  // namespace play::test
