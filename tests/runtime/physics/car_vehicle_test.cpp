// CarVehicle against Bullet's own btRaycastVehicle: the same car, driven the same way in two equal
// worlds, must move to the bit the same, wheel by wheel and step by step.

#include "runtime/physics/car_vehicle.h"

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace rw::test {
namespace {

// Two rigs are built alike except for the vehicle class, fed the same controls, and compared bit
// for bit after every step. A drive holds what varies between runs, and the step number alone
// decides throttle, brake and steering, so both cars get identical input. Since rounding depends
// on the order of operations, any change to how a rig is set up or driven has to reach both.
// Counters of wheels in the air and wheels slipping make sure that the drives reach the situations
// they are meant to cover.
struct Drive {
    const char* name;
    float engine;         // force on each rear wheel while accelerating
    float friction_slip;  // the tyres' grip
    bool bump;            // a ramp across the road that throws the car up
};
// gtest finds this by argument lookup and prints the name where it would otherwise dump the bytes
// of the struct.
void PrintTo(const Drive& drive, std::ostream* out) {
    *out << drive.name;
}

// A world with a floor, maybe a ramp, and one car on it.
struct Rig {
    // The order of the members matters: the world keeps pointers to the four above it, so they
    // must be built before it and destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet takes half extents, so the floor is 2 thick, and centred at y = -1 it has its top at
    // 0.
    btBoxShape floor_shape{btVector3(200, 1, 200)};
    // A mass of 0 makes a body static in Bullet.
    btRigidBody floor{0, nullptr, &floor_shape};
    btBoxShape ramp_shape{btVector3(6, 0.4f, 1.5f)};
    btRigidBody ramp{0, nullptr, &ramp_shape};
    btBoxShape chassis_shape{btVector3(0.9f, 0.4f, 2.0f)};
    std::unique_ptr<btRigidBody> chassis;
    btDefaultVehicleRaycaster raycaster{&world};
    std::unique_ptr<btRaycastVehicle> vehicle;

    Rig(const Drive& drive, bool ours) {
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)));
        world.addRigidBody(&floor);
        if (drive.bump) {
            ramp.setWorldTransform(btTransform(btQuaternion(btVector3(1, 0, 0), 0.3f), btVector3(0, 0, 14)));
            world.addRigidBody(&ramp);
        }
        const btScalar mass = 1200;
        btVector3 inertia(0, 0, 0);
        chassis_shape.calculateLocalInertia(mass, inertia);
        chassis = std::make_unique<btRigidBody>(mass, nullptr, &chassis_shape, inertia);
        chassis->setWorldTransform(
            btTransform(btQuaternion(btVector3(0, 1, 0), 0.05f), btVector3(0, 0.5f, 0)));
        // Bullet would otherwise be free to put the chassis to sleep when it is nearly still, as
        // it may be between braking and reversing.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(chassis.get());

        btRaycastVehicle::btVehicleTuning tuning;
        if (ours)
            vehicle = std::make_unique<runtime::CarVehicle>(tuning, chassis.get(), &raycaster);
        else
            vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), &raycaster);
        // Indices of the right, up and forward axes: x, y and z.
        vehicle->setCoordinateSystem(0, 1, 2);
        // The order sets the wheel numbers that step() relies on: 0 and 1 are in front, 2 and 3 at
        // the rear.
        for (const btVector3& at : {btVector3(-0.8f, 0.2f, 1.3f), btVector3(0.8f, 0.2f, 1.3f),
                                    btVector3(-0.8f, 0.2f, -1.3f), btVector3(0.8f, 0.2f, -1.3f)}) {
            btWheelInfo& wheel = vehicle->addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.35f,
                                                   tuning, at.z() > 0);
            wheel.m_suspensionStiffness = 30;
            wheel.m_wheelsDampingRelaxation = 2.3f;
            wheel.m_wheelsDampingCompression = 4.4f;
            wheel.m_frictionSlip = drive.friction_slip;
            wheel.m_rollInfluence = 0.1f;
            // In centimetres, unlike the lengths above: 30 is the same as the rest length of 0.3.
            wheel.m_maxSuspensionTravelCm = 30;
        }
        vehicle->resetSuspension();  // Bullet leaves the suspension lengths unset
        world.addAction(vehicle.get());
    }
    // The world holds plain pointers, and the vehicle and chassis, declared after it, are
    // destroyed before it. They have to be taken out first.
    ~Rig() {
        world.removeAction(vehicle.get());
        world.removeRigidBody(chassis.get());
        world.removeRigidBody(&floor);
        // The ramp is in the world only for drives with a bump.
        if (ramp.isInWorld()) world.removeRigidBody(&ramp);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Accelerate while weaving, brake, coast, then reverse; the front wheels steer a little apart.
    void step(const Drive& drive, int k) {
        // The phases by step: accelerate up to 199, brake from 200 to 259, coast from 260 to 299,
        // reverse from 300 on.
        const bool braking = k >= 200 && k < 260;
        const float engine =
            braking || (k >= 260 && k < 300) ? 0.0f : (k < 260 ? drive.engine : -drive.engine);
        const float steer = 0.35f * std::sin(static_cast<float>(k) * 0.05f);
        for (int i = 0; i < 4; ++i) {
            btWheelInfo& wheel = vehicle->getWheelInfo(i);
            wheel.m_engineForce = i >= 2 ? engine : 0.0f;
            wheel.m_brake = braking ? 40.0f : 0.0f;
            wheel.m_steering = i == 0 ? steer : (i == 1 ? steer * 0.9f : 0.0f);
        }
        // With 0 substeps Bullet advances by exactly the time given, in one step and without
        // interpolation.
        world.stepSimulation(1.0f / 50.0f, 0);
    }
};

// Compares bits and not values: == would take 0 and -0 for equal and a NaN for different from
// itself. The cast also requires btScalar to be a 32-bit float.
bool same(const btScalar* a, const btScalar* b, int count) {
    for (int i = 0; i < count; ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
    return true;
}
// A btVector3 stores four floats; the fourth is no part of the vector and is left out.
bool same(const btVector3& a, const btVector3& b) {
    return same(a.m_floats, b.m_floats, 3);
}
bool same(const btTransform& a, const btTransform& b) {
    return same(a.getOrigin(), b.getOrigin()) && same(a.getBasis()[0], b.getBasis()[0]) &&
           same(a.getBasis()[1], b.getBasis()[1]) && same(a.getBasis()[2], b.getBasis()[2]);
}

class CarVehicleMatchesBullet : public testing::TestWithParam<Drive> {};

TEST_P(CarVehicleMatchesBullet, StepByStep) {
    const Drive& drive = GetParam();
    Rig bullet(drive, false);
    Rig ours(drive, true);
    int airborne = 0;
    int skidding = 0;
    for (int k = 0; k < 400; ++k) {
        bullet.step(drive, k);
        ours.step(drive, k);
        // The assertions end the test at the first difference, so the message names the step where
        // the two cars part, before the error spreads.
        ASSERT_TRUE(same(bullet.chassis->getWorldTransform(), ours.chassis->getWorldTransform()))
            << "step " << k;
        ASSERT_TRUE(same(bullet.chassis->getLinearVelocity(), ours.chassis->getLinearVelocity()))
            << "step " << k;
        ASSERT_TRUE(same(bullet.chassis->getAngularVelocity(), ours.chassis->getAngularVelocity()))
            << "step " << k;
        for (int i = 0; i < 4; ++i) {
            const btWheelInfo& a = bullet.vehicle->getWheelInfo(i);
            const btWheelInfo& b = ours.vehicle->getWheelInfo(i);
            const btScalar values_a[] = {a.m_rotation, a.m_deltaRotation, a.m_raycastInfo.m_suspensionLength,
                                         a.m_wheelsSuspensionForce, a.m_skidInfo};
            const btScalar values_b[] = {b.m_rotation, b.m_deltaRotation, b.m_raycastInfo.m_suspensionLength,
                                         b.m_wheelsSuspensionForce, b.m_skidInfo};
            ASSERT_TRUE(same(values_a, values_b, 5)) << "step " << k << ", wheel " << i;
            ASSERT_EQ(a.m_raycastInfo.m_isInContact, b.m_raycastInfo.m_isInContact) << "step " << k;
            ASSERT_TRUE(same(a.m_worldTransform, b.m_worldTransform)) << "step " << k << ", wheel " << i;
            airborne += k > 25 && !a.m_raycastInfo.m_isInContact ? 1 : 0;  // once it has settled
            // Bullet lowers m_skidInfo below 1 when a wheel needs more grip than it has. Counting
            // on one car is enough, as the values were just found equal.
            skidding += a.m_skidInfo < 1.0f ? 1 : 0;
        }
    }
    // The drive went where it was meant to: over the ramp into the air, or past the tyres' grip.
    if (drive.bump) {
        EXPECT_GT(airborne, 0);
    }
    if (drive.friction_slip < 1.0f) {
        EXPECT_GT(skidding, 0);
    }
}

// Only Sliding has a grip below 1 and must skid, and only OverARamp must leave the ground; Grip is
// held to the comparison alone.
INSTANTIATE_TEST_SUITE_P(Drives, CarVehicleMatchesBullet,
                         testing::Values(Drive{"Grip", 1500.0f, 10.5f, false},
                                         Drive{"Sliding", 3000.0f, 0.6f, false},
                                         Drive{"OverARamp", 3000.0f, 2.0f, true}),
                         [](const testing::TestParamInfo<Drive>& drive) {
                             return std::string(drive.param.name);
                         });

}  // namespace
}  // namespace rw::test
