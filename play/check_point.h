#pragma once
// A trigger volume on the course: score points pay course currency, the last point banks it.

#include <cstdint>

#include "platform/engine.h"

enum class CheckPointType : std::int32_t {
    /// Adds 100 to "SessionCurrency".
    Score = 0,
    /// Adds "SessionCurrency" to "Currency" (without clearing it).
    LastPoint = 1,
    /// Nothing.
    CityGround = 2,
};

class CheckPoint : public rw::Component {
public:
    CheckPointType type = CheckPointType::Score;

    /// Every entry of a collider whose own object is tagged "Player" counts, repeated passes included.
    void on_trigger_enter(rw::Collider& other) override;

    static void reflect(rw::Reflect<CheckPoint>& r) { r.field("type", &CheckPoint::type); }
};
