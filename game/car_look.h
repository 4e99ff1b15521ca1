#pragma once
// A car's paint and wheels as the player chose them in the garage: kept in the store under the car's
// key followed by "Color" and "Wheel" (the customisation's own keys, beside the game's), and shown on
// the car this component sits on, in the garage and in the level alike.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace game {

class CarLook final : public rw::Component {
public:
    /// Names the car in the store: the same on the garage's copy and on the car that is driven.
    std::string key;
    /// The paints to choose from; entry 0 is the car's own.
    std::vector<rw::Color> colors;
    /// The wheels to choose from; entry 0 is the car's own.
    std::vector<rw::Ref<rw::Mesh>> wheels;
    /// What shows the choice: the body (its first material is the paint) and the four wheels.
    rw::Ref<rw::MeshRenderer> body;
    std::vector<rw::Ref<rw::MeshFilter>> wheel_filters;

    /// The stored choices; a stored value outside the lists reads as entry 0.
    std::int32_t color_index() const;
    std::int32_t wheel_index() const;
    /// Stores the next paint (or wheels), wrapping round, and shows it.
    void NextColor();
    void NextWheel();
    /// Shows the stored choices.
    void apply();

    void on_start() override { apply(); }

    static void reflect(rw::Reflect<CarLook>& r);
};

}  // namespace game
