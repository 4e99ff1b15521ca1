#pragma once
// The player's options that the game logic reads: one table of every option with its range and default.
// The app fills `options()` at start-up (from its flags and, where kept, the player's options file); the
// logic only reads it. Options the player changes in the window are written back by the app.

#include <string_view>

namespace game {

/// How hard the enemies fight. Scales the enemies' tiers and nothing else of the rules.
enum class Difficulty { Easy, Normal, Hard };

/// The options in force for this run.
struct Options {
    Difficulty difficulty = Difficulty::Normal;
    /// Strength of camera shakes, 0 (off) to 1 (full).
    float camera_shake = 1.0f;
    /// Size of the HUD relative to its default, 0.75 to 1.5.
    float hud_scale = 1.0f;
};

/// The options of this process; defaults until the app sets them.
Options& options();

/// "easy", "normal", "hard" for a difficulty, and back; false for any other text.
std::string_view difficulty_name(Difficulty difficulty);
bool parse_difficulty(std::string_view text, Difficulty& difficulty);

}  // namespace game
