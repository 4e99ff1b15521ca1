#pragma once
// The names of every key the game keeps in the persistent store, spelled as saved files have them
// (typos included: they are part of every existing save).

#include <string_view>

namespace game::keys {

/// Index of the level to play (0 the first, 9 the last). Integer, default 0.
inline constexpr std::string_view SelectedLevelIndex = "SelectedLevelIndex";
/// Catalog index of the chosen car. Integer, default 0.
inline constexpr std::string_view SelectedPlayerCarIndex = "SelectedPlayerCarIndex";
/// The player's balance. Integer, default 0.
inline constexpr std::string_view Currency = "Currency";
/// Highest playable level index. Integer, default 0 (a won level reads it with its own index as default).
inline constexpr std::string_view UnlockedLevels = "UnlockedLevels";
/// Suffix of a car's ownership flag: the garage showcase copy's object name followed by this.
inline constexpr std::string_view Owned = "Owned";
/// Highest enemy slot to spawn in free drive. Integer, default 0; the garage stepper is unbounded.
inline constexpr std::string_view Seleced_Vehicle_cars = "Seleced_Vehicle_cars";
/// Chosen track and mode; kept, not read.
inline constexpr std::string_view SelectedTrackIndex = "SelectedTrackIndex";
inline constexpr std::string_view SelectedModeIndex = "SelectedModeIndex";
/// Course currency collected at score checkpoints, banked at the last one. Integer, default 0.
inline constexpr std::string_view SessionCurrency = "SessionCurrency";
/// When 1, the main menu opens its fourth panel directly. Integer, default 0.
inline constexpr std::string_view CalledByNext = "CalledByNext";
/// Effects and music volumes, 0 to 1. Float, default 1.0.
inline constexpr std::string_view SoundsVolume = "SoundsVolume";
inline constexpr std::string_view MusicVolume = "MusicVolume";
/// Steering sensitivity; kept, not read. Float.
inline constexpr std::string_view SteerSenstivity = "SteerSenstivity";
/// Whether the recommended settings are in force. Integer, default 1.
inline constexpr std::string_view RecomendedTiltSenstivity = "RecomendedTiltSenstivity";
/// Analytics consent. Integer, default 0.
inline constexpr std::string_view ConsentValue = "ConsentValue";
/// The ramp editor's finished ramp: how many editable pieces (1 to 30), and each piece's tilt step under
/// this prefix followed by its index ("CustomRampTilt0", ...). Integers; absent until a ramp is done.
inline constexpr std::string_view CustomRampPieces = "CustomRampPieces";
inline constexpr std::string_view CustomRampTilt = "CustomRampTilt";

}  // namespace game::keys
