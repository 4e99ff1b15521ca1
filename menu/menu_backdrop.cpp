/*
 * Chooses between two camera states on each update. While an orbit panel is shown, the camera
 * circles Centre and the backdrop's car is hidden; otherwise the camera takes the pose saved in
 * on_start(), and the chosen car is shown unless one of the garage's copies is active. That car is
 * spawned when first needed, then only switched on and off until the stored choice changes.
 */
#include "menu/menu_backdrop.h"

#include <cmath>

#include "game/keys.h"
#include "menu/pl_main_menu_handler.h"
#include "menu/player_cars.h"
#include "platform/store.h"
#include "platform/time.h"

void MenuBackdrop::on_start() {
    m_home_position = transform().position();
    m_home_rotation = transform().rotation();
}

bool MenuBackdrop::orbiting() const {
    for (const auto& panel : OrbitPanels)
        if (panel && panel->active_in_hierarchy()) return true;
    return false;
}

void MenuBackdrop::show_chosen_car(bool show) {
    if (show) {
        const std::int32_t index = rw::store().get_int(game::keys::SelectedPlayerCarIndex, 0);
        // The old copy has to go first, because the spawn below runs only while m_car is empty.
        if (m_car && index != m_car_index) {
            rw::destroy_now(*m_car);
            m_car.reset();
        }
        PlayerCars* catalog = PlayerCars::Instance();
        if (!m_car && Stand && catalog != nullptr && index >= 0 &&
            static_cast<std::size_t>(index) < catalog->cars.size()) {
            if (const rw::Template* showcase =
                    catalog->cars[static_cast<std::size_t>(index)].playerCarShowcase.get()) {
                rw::SceneObject& car = rw::spawn(*showcase, Stand->position(), Stand->rotation());
                // A name of its own: the garage's copies' names are the cars' ownership keys.
                car.set_name("BackdropCar");
                m_car = car;
            }
        }
        // Recorded even when nothing was spawned; m_car is then still empty, so the next call
        // tries again.
        m_car_index = index;
    }
    if (m_car) m_car->set_active(show);
}

void MenuBackdrop::on_update() {
    bool garage_car = false;
    if (PL_MainMenuHandler* menu = PL_MainMenuHandler::Instance())
        for (const auto& car : menu->createdCars) garage_car = garage_car || (car && car->active_self());
    const bool orbit = orbiting();
    show_chosen_car(!orbit && !garage_car);
    if (!orbit) {
        // m_angle is left alone here, so the next orbit goes on from where this one stopped.
        transform().set_position_and_rotation(m_home_position, m_home_rotation);
        return;
    }
    // Wrapping at 360 keeps the float small and precise however long the menu stays open. At 4
    // degrees per second one orbit takes 90 seconds.
    m_angle = std::fmod(m_angle + DegreesPerSecond * rw::time::unscaled_delta(), 360.0f);
    const float a = m_angle * 3.14159265f / 180.0f;
    // At angle 0 the offset from Centre is (0, Height, Radius); at 90 degrees it is (Radius,
    // Height, 0).
    transform().set_position(Centre + rw::Vec3(std::sin(a) * Radius, Height, std::cos(a) * Radius));
    transform().look_at(Centre);
}

void MenuBackdrop::reflect(rw::Reflect<MenuBackdrop>& r) {
    r.field("OrbitPanels", &MenuBackdrop::OrbitPanels).field("Centre", &MenuBackdrop::Centre);
    r.field("Radius", &MenuBackdrop::Radius).min(1.0);
    r.field("Height", &MenuBackdrop::Height);
    r.field("DegreesPerSecond", &MenuBackdrop::DegreesPerSecond).field("Stand", &MenuBackdrop::Stand);
}
