#include "combat/blast_effect.h"

#include <algorithm>

#include "game/camera_shake.h"
#include "platform/render.h"

void BlastEffect::on_enable() {
    // A blast authored in a prop (a barrel) goes off each time it is switched on.
    m_age = 0.0f;
    if (auto* light = get_component<rw::Light>()) {
        if (m_flash < 0.0f) m_flash = light->intensity;
        light->intensity = m_flash;
    }
    game::shake_camera(shake_strength, shake_frequency, shake_decay);
}

void BlastEffect::on_start() {
    if (lifetime > 0.0f && object().transform().parent() == nullptr) rw::destroy(object(), lifetime);
}

void BlastEffect::on_update() {
    m_age += rw::time::delta();
    auto* light = get_component<rw::Light>();
    if (light == nullptr || m_flash < 0.0f) return;
    const float left = flash_seconds > 0.0f ? std::max(0.0f, 1.0f - m_age / flash_seconds) : 0.0f;
    // Falls off fast at first, as a flash does.
    light->intensity = m_flash * left * left;
}

void BlastEffect::reflect(rw::Reflect<BlastEffect>& r) {
    r.field("shake_strength", &BlastEffect::shake_strength).min(0);
    r.field("shake_frequency", &BlastEffect::shake_frequency).min(0);
    r.field("shake_decay", &BlastEffect::shake_decay).min(0);
    r.field("flash_seconds", &BlastEffect::flash_seconds).min(0);
    r.field("lifetime", &BlastEffect::lifetime).min(0);
}
