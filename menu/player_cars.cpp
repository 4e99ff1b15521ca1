/*
 * Loads the car catalog on demand and shares one instance, so flags the garage sets on an entry
 * are seen by later callers.
 */
#include "menu/player_cars.h"

void Cars::reflect(rw::Reflect<Cars>& r) {
    r.field("playerCar", &Cars::playerCar).field("playerCarShowcase", &Cars::playerCarShowcase);
    r.field("maxSpeed", &Cars::maxSpeed)
        .field("maxHandling", &Cars::maxHandling)
        .field("maxBraking", &Cars::maxBraking);
    r.field("unlocked", &Cars::unlocked).field("price", &Cars::price);
}

PlayerCars* PlayerCars::Instance() {
    // A failed load leaves the reference empty, so callers must handle null.
    if (!instance) instance = rw::resources::load<PlayerCars>("PlayerCars");
    return instance.get();
}

void PlayerCars::reflect(rw::Reflect<PlayerCars>& r) {
    r.static_field("instance", &PlayerCars::instance);
    r.static_property("Instance", &PlayerCars::Instance);
    // Publishing cars here exposes the whole list; the members of each entry are described by
    // Cars::reflect.
    r.field("bombedVehicleForBombMode", &PlayerCars::bombedVehicleForBombMode)
        .field("cars", &PlayerCars::cars);
}
