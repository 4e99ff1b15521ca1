#pragma once
// The camera behind the main menu's screens: at its own pose (the pier, the car on its turntable) for
// the menu and the garage, and in a slow orbit round the island while one of `OrbitPanels` is shown
// (level selection, the loading panel). The orbit runs on real time, so it is the same at any frame rate.
// While the garage shows none of its display copies (the main panel, settings), the chosen car stands on
// the turntable all the same: a copy of its showcase of the backdrop's own, never one of the garage's.

#include <cstdint>
#include <vector>

#include "platform/engine.h"

class MenuBackdrop : public rw::Component {
public:
    /// The panels behind which the camera orbits the island.
    std::vector<rw::Ref<rw::SceneObject>> OrbitPanels;
    /// The point the orbit circles and looks at, the orbit's radius and height above that point.
    rw::Vec3 Centre{0.0f, 0.0f, 0.0f};
    float Radius = 190.0f;
    float Height = 60.0f;
    /// Degrees of the orbit per second.
    float DegreesPerSecond = 4.0f;
    /// Where the chosen car stands while the garage shows none.
    rw::Ref<rw::Transform> Stand;

    void on_start() override;
    void on_update() override;
    static void reflect(rw::Reflect<MenuBackdrop>& r);

private:
    bool orbiting() const;
    /// Shows the stored chosen car at `Stand` (spawned again when the choice changed), or hides it.
    void show_chosen_car(bool show);
    rw::Ref<rw::SceneObject> m_car;
    std::int32_t m_car_index = -1;
    rw::Vec3 m_home_position{0.0f};
    rw::Quat m_home_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float m_angle = 0.0f;
};
