#pragma once
// The floating health bar every vehicle carries: its health value, the bar and label that show it, and
// the vehicle's death.

#include <cstdint>

#include "platform/engine.h"
#include "platform/ui.h"

namespace rw {

/// Health of the vehicle that carries it. The owner is the vehicle: `owner` when set, otherwise the
/// object the health bar is on (vehicle templates carry it on the vehicle's collision object or an
/// ancestor of it, never below).
class HealthBar final : public Component {
public:
    std::int32_t maximum = 100;
    /// The value on creation (clamped like any write).
    std::int32_t start_value = 100;
    /// Filled to Value / maximum.
    Ref<Image> fill;
    /// Shows Value as a whole number.
    Ref<Text> value_text;
    /// Shown where the owner dies.
    Ref<Template> death_effect;
    Ref<SceneObject> owner;

    /// Current health.
    std::int32_t Value() const { return m_value; }
    /// Stores `value` clamped to 0..maximum and refreshes the fill and the label.
    void SetValue(std::int32_t value);

    /// Shows the death effect 3 units above the owner (along world up) with the owner's rotation and
    /// destroys the owner at the end of this frame.
    void death();

    /// The object that dies: `owner`, or the health bar's own object.
    SceneObject& owner_object() const;

    void on_create() override;
    static void reflect(Reflect<HealthBar>& r);

private:
    std::int32_t m_value = 0;
};

}  // namespace rw
