// Text for messages: "did you mean" within its bounds, and outside text printed so it cannot cut or
// forge a line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/message_text.h"

namespace rw::test {
namespace {

using runtime::printable;
using runtime::suggestion;

struct SuggestionCase {
    const char* name;
    std::string word;
    std::vector<std::string> candidates;
    std::string hint;
};

class Suggestions : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P(Suggestions, NameTheClosestCandidateWhenItIsCloseEnough) {
    const SuggestionCase& c = GetParam();
    EXPECT_EQ(suggestion(c.word, c.candidates), c.hint);
}

const std::string k_long(64, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, Suggestions,
    ::testing::Values(
        SuggestionCase{"Substitution", "Levle", {"Menu", "Level"}, " (did you mean 'Level'?)"},
        SuggestionCase{"IgnoringCase", "level_index", {"Level_Index"}, " (did you mean 'Level_Index'?)"},
        SuggestionCase{"FirstOfTwoAsClose", "cat", {"bat", "cut"}, " (did you mean 'bat'?)"},
        SuggestionCase{"TooFar", "Garage", {"Level", "Menu"}, ""},
        SuggestionCase{"ItselfIsNoHint", "Level", {"Level"}, ""},
        SuggestionCase{"AtTheLengthCap",
                       k_long + "",
                       {k_long.substr(1) + "b"},
                       " (did you mean '" + k_long.substr(1) + "b'?)"},
        // Past the cap a name is not compared at all: an 8 MB word costs no 8 MB-wide edit table.
        SuggestionCase{"PastTheLengthCap", k_long + "a", {k_long + "b"}, ""},
        SuggestionCase{"EightMegabytes", std::string(8 << 20, 'x'), {"frames", "seconds"}, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Printable, EscapesControlCharactersAndKeepsTheRest) {
    EXPECT_EQ(printable(std::string("a\0b", 3)), "a\\x00b");
    EXPECT_EQ(printable("line\nforged\r\x1b[2J\x7f"), "line\\x0aforged\\x0d\\x1b[2J\\x7f");
    EXPECT_EQ(printable("tab\tand caf\xc3\xa9"), "tab\tand caf\xc3\xa9");
    // Terminals obey the C1 controls too, U+009B (CSI) the most dangerous of them, whether it comes as
    // UTF-8 or as a raw byte; bytes that are no UTF-8 at all are shown as bytes.
    EXPECT_EQ(printable("\xc2\x9b"
                        "2J and \x9b"
                        "2J"),
              "\\u009b2J and \\x9b2J");
    EXPECT_EQ(printable("\xff\xc0\xaf\xed\xa0\x80 cut \xe2\x82"),
              "\\xff\\xc0\\xaf\\xed\\xa0\\x80 cut \\xe2\\x82");
    EXPECT_EQ(printable("\xc2\xa0nbsp \xe2\x82\xac \xf0\x9f\x9a\x97"),
              "\xc2\xa0nbsp \xe2\x82\xac \xf0\x9f\x9a\x97");
}

}  // namespace
}  // namespace rw::test
