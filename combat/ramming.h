#pragma once
// The ramming rules shared by the two contact components: the contact speed as a whole number and the
// damage each side takes at that speed.

#include <cstdint>

#include "platform/physics.h"
#include "platform/types.h"

namespace combat {

/// The contact speed: the relative velocity's length in units per second, truncated toward zero. A
/// length beyond any car's reach is held at a million, so the damage rules stay in the 32-bit range; a
/// length that is not a number counts as 0.
std::int32_t contact_speed(rw::Vec3 relative_velocity);

/// Health an enemy loses to the player's car at contact speed `s`: s below 60, else s - 5; with the power
/// boost, t = 2s below 40, else t - 10.
std::int32_t damage_to_enemy(std::int32_t s, bool power_boost);

/// Health the player's car loses to an enemy at contact speed `s`: s / 3 below 180, else s / 3 - 20;
/// nothing while the shield is up.
std::int32_t damage_to_player(std::int32_t s, bool shield);

/// Contact speeds from which a contact rams (louder up to the hardest) and below which it only scrapes.
inline constexpr std::int32_t k_ram_speed = 8;
inline constexpr std::int32_t k_scrape_speed = 2;
inline constexpr float k_hardest_ram = 40.0f;
/// Sounds a contact at contact speed `speed`: a ram, a scrape, or nothing for a touch.
void sound_contact(const rw::Contact& contact, std::int32_t speed);

}  // namespace combat
