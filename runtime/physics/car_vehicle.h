#pragma once
// A car's raycast vehicle: Bullet's btRaycastVehicle with its step done in one pass (car_vehicle.cpp).

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <vector>

namespace rw::runtime {

/// btRaycastVehicle whose step places each wheel once, casts its ray from there and applies the friction
/// without Bullet's repeated work (each wheel placed twice before its ray, the directions and steering the
/// wheels share computed for each, the fixed ground body set up for every hit, the friction scratch
/// resized every step). The floats are Bullet 3.24's, computed in the same order, so the car moves to the
/// bit as Bullet's does.
class CarVehicle final : public btRaycastVehicle {
public:
    CarVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, btVehicleRaycaster* raycaster)
        : btRaycastVehicle(tuning, chassis, raycaster), m_raycaster(raycaster) {}

    void updateVehicle(btScalar step) override;
    void updateFriction(btScalar timeStep) override;

private:
    // What btRaycastVehicle keeps per wheel for its friction.
    struct Friction {
        btVector3 forward;
        btVector3 axle;
        btScalar forward_impulse = 0;
        btScalar side_impulse = 0;
    };

    void place_wheels();
    void cast_ray(btWheelInfo& wheel, btRigidBody& ground);
    void apply_suspension(btScalar step);

    btVehicleRaycaster* m_raycaster;
    std::vector<Friction> m_friction;
};

}  // namespace rw::runtime
