/*
 * Steps a material's texture offset through eight sprite cells: start schedules a repeating call,
 * and each call shows the current cell, then advances the index.
 */
#include <array>

#include "combat/animate_crowd.h"
#include "platform/system.h"

void Animate_Crowd::on_start() {
    Rend = get_component<rw::MeshRenderer>();
    // Replaces any delay set beforehand.
    StartDelay = rw::random::range(0.1f, 0.75f);
    invoke_repeating(&Animate_Crowd::Anim, StartDelay, TimeDiff);
}

void Animate_Crowd::Anim() {
    static const rw::ShaderProperty k_main_texture = rw::shader_id("_MainTex");
    static constexpr std::array<rw::Vec2, 8> k_cells{{
        {0.0f, 0.0f},
        {0.5f, 0.0f},
        {0.0f, 0.25f},
        {0.5f, 0.25f},
        {0.0f, 0.5f},
        {0.5f, 0.5f},
        {0.0f, 0.75f},
        {0.5f, 0.75f},
    }};
    // An index outside 0 to 7 returns before it advances, so the picture stays still until the
    // index is set again.
    if (step < 0 || step >= static_cast<std::int32_t>(k_cells.size()) || !Rend) return;
    rw::Material* material = Rend->material();
    if (material == nullptr) return;
    material->set_texture_offset(k_main_texture, k_cells[static_cast<std::size_t>(step)]);
    // Wraps after the last cell: 7 gives (7 + 1) % 8 = 0.
    step = (step + 1) % static_cast<std::int32_t>(k_cells.size());
}
