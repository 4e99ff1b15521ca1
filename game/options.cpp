/*
 * Holds the one Options object that callers share by reference, and converts difficulties to and
 * from text.
 */
#include "game/options.h"

namespace game {

Options& options() {
    static Options current;
    return current;
}

std::string_view difficulty_name(Difficulty difficulty) {
    switch (difficulty) {
        case Difficulty::Easy:
            return "easy";
        case Difficulty::Normal:
            return "normal";
        case Difficulty::Hard:
            return "hard";
    }
    // Reached only by a value outside the enumerators.
    return "normal";
}

bool parse_difficulty(std::string_view text, Difficulty& difficulty) {
    // Matching against difficulty_name keeps both directions on one spelling; without a match,
    // `difficulty` stays unchanged.
    for (Difficulty d : {Difficulty::Easy, Difficulty::Normal, Difficulty::Hard}) {
        if (text == difficulty_name(d)) {
            difficulty = d;
            return true;
        }
    }
    return false;
}

}  // namespace game
