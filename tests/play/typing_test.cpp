// The typewriter: what the label shows step by step, the clear four seconds after typing, and standing
// still at time scale 0.

#include <gtest/gtest.h>

#include "level_fixture.h"
#include "play/typing.h"

namespace play::test {
namespace {

// Drives the typewriter on a label inside a panel and records what a player would see.
// typewriter() loads a one-panel scene and returns the component; a test then starts typing with
// Typer or by routine name. shown_texts() steps frame by frame and collects the changing label
// texts until the panel hides or its limit passes.
class TypingTest : public PlayTest {
protected:
    // A panel holding a label with the typewriter, the label starting with "old".
    Typing& typewriter() {
        content.build({"Main"});
        content.write("scenes/Main.json", R"({"kind":"scene","objects":[{"name":"Panel","children":[
            {"name":"Label","components":[{"$type":"Text","text":"old"},{"$type":"Typing"}]}]}]})");
        start(content.root());
        EXPECT_TRUE(world->load_scene_now("Main"));
        return *object("/Panel/Label").get_component<Typing>();
    }
    std::string text() const { return label("/Panel/Label"); }

    /// Each distinct text the label shows, frame by frame, until the panel hides or `limit` seconds pass.
    std::vector<std::string> shown_texts(double limit) {
        // Begins with the text already showing, before any frame runs.
        std::vector<std::string> texts{text()};
        const double end = world->real_time() + limit;
        while (shown("/Panel") && world->real_time() < end) {
            frames(1);
            // Only changes are recorded, and just one look is taken per frame, so two steps within
            // one frame would lose a text.
            if (text() != texts.back()) texts.push_back(text());
        }
        return texts;
    }
};

struct TypingCase {
    const char* message;
    // The full expected sequence, starting with the label's original "old".
    std::vector<std::string> texts;
};

class TypedMessages : public TypingTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypedMessages, ShowOneMoreCharacterPerStepThenHideThePanelAndEmptyTheLabel) {
    Typing& typing = typewriter();
    typing.Typer(GetParam().message, 1.0f);
    EXPECT_EQ(shown_texts(30.0), GetParam().texts);
    EXPECT_FALSE(shown("/Panel"));
}

// Steps count characters, not bytes: é takes two bytes in UTF-8, and stepping by bytes would show
// half of it between "Caf" and "Café".
INSTANTIATE_TEST_SUITE_P(Messages, TypedMessages,
                         ::testing::Values(TypingCase{"", {"old", ""}}, TypingCase{"A", {"old", "", "A", ""}},
                                           TypingCase{"Go!", {"old", "", "G", "Go", "Go!", ""}},
                                           TypingCase{"Café", {"old", "", "C", "Ca", "Caf", "Café", ""}}));

TEST_F(TypingTest, KeepsItsOldTextThroughTheStartDelayAndClearsFourSecondsAfterTyping) {
    Typing& typing = typewriter();
    typing.Typer("Hi", 1.0f);
    seconds(0.95);
    EXPECT_EQ(text(), "old");
    seconds(0.2);
    EXPECT_EQ(text(), "Hi");
    // This makes 4.95 seconds in all, just before the clear; the next 0.2 seconds pass it.
    seconds(3.8);
    EXPECT_TRUE(shown("/Panel"));
    seconds(0.2);
    EXPECT_FALSE(shown("/Panel"));
}

TEST_F(TypingTest, TypeOffTakesTheWholeMessageBackToTheEmptyTextAndLeavesThePanelShown) {
    Typing& typing = typewriter();
    typing.message = "Go!";
    typing.start_routine("TypeOff");
    // The first text is already the whole message, so the routine sets it before its first wait.
    EXPECT_EQ(shown_texts(2.0), (std::vector<std::string>{"Go!", "Go", "G", ""}));
    EXPECT_TRUE(shown("/Panel"));
}

TEST_F(TypingTest, StandsStillAtTimeScaleZero) {
    Typing& typing = typewriter();
    typing.Typer("Hello there", 0.0f);
    // Few enough frames to stop in the middle of the message.
    frames(4);
    const std::string partial = text();
    ASSERT_FALSE(partial.empty());
    world->set_time_scale(0.0f);
    seconds(10.0);
    EXPECT_EQ(text(), partial);
    world->set_time_scale(1.0f);
    seconds(1.0);
    EXPECT_EQ(text(), "Hello there");
    // Typing is complete now, so this shows that the wait before hiding stands still as well.
    world->set_time_scale(0.0f);
    seconds(10.0);
    EXPECT_TRUE(shown("/Panel"));
}

}  // namespace
}  // namespace play::test
