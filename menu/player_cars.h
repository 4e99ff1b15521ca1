#pragma once
// The vehicle catalog: the cars the player can own, in garage order. A car's position in `cars` is its
// car index everywhere (garage, level scene, free drive).

#include <cstdint>
#include <vector>

#include "platform/engine.h"

/// One catalog entry.
struct Cars {
    rw::Ref<rw::Template> playerCar;
    rw::Ref<rw::Template> playerCarShowcase;
    float maxSpeed = 200.0f;
    float maxHandling = 4.0f;
    float maxBraking = 4.0f;
    /// The car starts owned; the garage also sets it in memory once it finds the car owned.
    bool unlocked = false;
    /// A price of 0 or less makes the car free.
    std::int32_t price = 25000;

    static void reflect(rw::Reflect<Cars>& r);
};

/// The catalog asset, loaded from the resource "PlayerCars" on first request and kept for the run.
class PlayerCars : public rw::DataAsset {
public:
    static inline rw::Ref<PlayerCars> instance;
    rw::Ref<rw::Template> bombedVehicleForBombMode;
    std::vector<Cars> cars;

    /// The cached catalog; loads it when the cache is empty. Null while the resource is missing or is
    /// not a catalog (each request tries again).
    static PlayerCars* Instance();

    static void reflect(rw::Reflect<PlayerCars>& r);
};
