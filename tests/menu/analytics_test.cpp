// The labels the main menu's buttons send to the analytics front-end.

#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace menu::test {
namespace {

using AnalyticsTest = MenuTest;

// Operations are looked up by name with no arguments and called through the class information, so
// a renamed or unregistered one fails at the lookup.
TEST_F(AnalyticsTest, TheMenuButtonsSendTheirLabels) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"playstat", "level_started_OnPlay_MainMenu"},
        {"Backstat", "level_started_levelBackBtn_levelSelection"},
        {"Backstat1", "level_started_BackBtn_PlayerSelection"},
        {"moreapps", "level_started_MainMenu_More"},
        {"rateus", "level_started_MainMenu_RateUS"},
        {"ExitButton", "level_started_OnExit_MainMenu"},
        {"ButtonNO", "level_started_OnExit_No"},
        {"QuitGame", "level_started_OnExit_Yes"},
    };
    PL_MainMenuHandler& menu = enter_menu();
    for (const auto& [operation, event] : cases) {
        SCOPED_TRACE(operation);
        // Events pile up across the rows. Taking the size before each call proves that the
        // operation adds exactly one, and back() is then the new one.
        const std::size_t before = world->analytics_events().size();
        const rw::OperationInfo* op = menu.class_info().find_operation(operation, 0);
        ASSERT_NE(op, nullptr);
        op->call(&menu, {});
        ASSERT_EQ(world->analytics_events().size(), before + 1);
        EXPECT_EQ(world->analytics_events().back(), event);
    }
    // Checked after the loop because QuitGame is the last row; the flag belongs to the world all
    // rows share.
    EXPECT_TRUE(world->quit_requested()) << "QuitGame quits after its label";
}

}  // namespace
}  // namespace menu::test
