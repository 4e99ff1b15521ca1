// The health bar: a clamped health value shown on a fill image and a label, and the vehicle's death.

#include "platform/health_bar.h"

#include <algorithm>
#include <string>

#include "platform/audio.h"
#include "platform/math.h"

namespace rw {

namespace {
/// How big a car's death sounds: louder than a barrel, softer than a bomb.
constexpr float k_death_blast = 0.85f;
}  // namespace

// Without an owner assigned, the object that death destroys is the bar's own.
SceneObject& HealthBar::owner_object() const {
    return owner ? *owner : object();
}

void HealthBar::SetValue(std::int32_t value) {
    // The upper bound is raised to at least 0 because std::clamp needs low <= high. With a maximum
    // of 100, 130 is stored as 100 and -5 as 0; a negative maximum stores 0.
    m_value = std::clamp(value, std::int32_t{0}, std::max(maximum, std::int32_t{0}));
    if (Image* image = fill.get())
        image->set_fill_amount(maximum > 0 ? static_cast<float>(m_value) / static_cast<float>(maximum)
                                           : 0.0f);
    if (Text* text = value_text.get()) text->text = std::to_string(m_value);
}

void HealthBar::death() {
    SceneObject& dying = owner_object();
    const Transform& pose = dying.transform();
    audio::play_sound("explosion", pose.position(), k_death_blast);
    if (const Template* effect = death_effect.get())
        spawn(*effect, pose.position() + math::k_up * 3.0f, pose.rotation());
    destroy(dying);
}

void HealthBar::on_create() {
    SetValue(start_value);
}

void HealthBar::reflect(Reflect<HealthBar>& r) {
    r.field("maximum", &HealthBar::maximum).field("start_value", &HealthBar::start_value);
    r.field("fill", &HealthBar::fill).field("value_text", &HealthBar::value_text);
    r.field("death_effect", &HealthBar::death_effect).field("owner", &HealthBar::owner);
    r.property("Value", &HealthBar::Value, &HealthBar::SetValue);
    r.op("death", &HealthBar::death);
}

}  // namespace rw
