#include "combat/ramming.h"

#include <cmath>

#include "platform/audio.h"

namespace combat {

namespace {
constexpr float k_fastest_contact = 1.0e6f;
}

std::int32_t contact_speed(rw::Vec3 relative_velocity) {
    const float length = std::sqrt(glm::dot(relative_velocity, relative_velocity));
    if (std::isnan(length)) return 0;
    if (length >= k_fastest_contact) return static_cast<std::int32_t>(k_fastest_contact);
    return static_cast<std::int32_t>(length);
}

void sound_contact(const rw::Contact& contact, std::int32_t speed) {
    // A hard hit rams, a glancing one scrapes.
    if (speed >= k_ram_speed)
        rw::audio::play_sound("ram_impact", contact.point, static_cast<float>(speed) / k_hardest_ram);
    else if (speed >= k_scrape_speed)
        rw::audio::play_sound("scrape", contact.point, static_cast<float>(speed) / k_ram_speed);
}

std::int32_t damage_to_enemy(std::int32_t s, bool power_boost) {
    if (!power_boost) return s < 60 ? s : s - 5;
    const std::int32_t t = 2 * s;
    return t < 40 ? t : t - 10;
}

std::int32_t damage_to_player(std::int32_t s, bool shield) {
    if (shield) return 0;
    const std::int32_t q = s / 3;
    return s < 180 ? q : q - 20;
}

}  // namespace combat
