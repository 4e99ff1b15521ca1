#pragma once
// A remaining-enemy counter with its own label, for scenes that wire their kill reports to it.

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "play/support.h"

/// The counter; the level controller keeps its own and does not use this one.
class EnemiesCount : public rw::Component {
public:
    /// Set on creation.
    static inline rw::Ref<EnemiesCount> instance;
    /// Remaining enemies and the level's total; class-wide, so they outlive a reload until the next start.
    static inline std::int32_t Count = 0;
    static inline std::int32_t Total = 0;

    /// Per level index: the total.
    std::vector<std::int32_t> Total_Enemy;
    rw::Ref<rw::Text> Total_Enemies_Text;

    void on_create() override { instance = this; }
    void on_start() override;
    void on_update() override;

    /// One enemy fewer; reachable only from scene wiring.
    void Enemy_Count() { --Count; }

    static void reflect(rw::Reflect<EnemiesCount>& r) {
        r.field("Total_Enemy", &EnemiesCount::Total_Enemy)
            .min(1)
            .field("Total_Enemies_Text", &EnemiesCount::Total_Enemies_Text);
        r.op("Enemy_Count", &EnemiesCount::Enemy_Count);
        r.static_field("instance", &EnemiesCount::instance).static_field("Count", &EnemiesCount::Count);
        r.static_field("Total", &EnemiesCount::Total);
    }

private:
    play::LabelText<std::int32_t> m_label;
};
