// A car's step, as btRaycastVehicle::updateVehicle of Bullet 3.24 does it, in one pass: each wheel is
// placed once on the chassis (Bullet places it for the wheel's transform and again before its ray, on the
// same chassis pose, to the same values), what the wheels share is computed once per car, the fixed
// ground body is fetched once, and the friction keeps its scratch between steps. The arithmetic is
// Bullet's, expression by expression and in its order. Left out are only values Bullet computes and drops
// (a relative velocity in resolveSingleBilateral, a velocity for a wheel in the air) and the fixed
// ground body's terms, which change no bit (see below). Bullet's speed in km/h is not kept: nothing here
// reads it.

#include "runtime/physics/car_vehicle.h"

#include <LinearMath/btMinMax.h>

#include <bit>
#include <cstdint>

namespace rw::runtime {

namespace {

// The wheels stand on Bullet's fixed body: no mass, no inertia, at rest at the origin. In Bullet's sums
// its terms are +0 added to a positive denominator and a velocity of +0 taken from the chassis's, which
// change no bit, and its impulse does nothing; so they are left out below.

// resolveSingleBilateral (btContactConstraint.cpp) for the chassis on the fixed body, without its unused
// relative velocity.
btScalar bilateral_impulse(const btRigidBody& chassis, const btVector3& pos, const btVector3& normal) {
    const btScalar normalLenSqr = normal.length2();
    if (normalLenSqr > btScalar(1.1)) return btScalar(0.);
    const btVector3 rel_pos1 = pos - chassis.getCenterOfMassPosition();
    const btVector3 vel = chassis.getVelocityInLocalPoint(rel_pos1);
    // btJacobianEntry's diagonal.
    const btVector3 aJ = chassis.getCenterOfMassTransform().getBasis().transpose() * (rel_pos1.cross(normal));
    const btVector3 MinvJt = chassis.getInvInertiaDiagLocal() * aJ;
    const btScalar jacDiagAB = chassis.getInvMass() + MinvJt.dot(aJ);
    const btScalar jacDiagABInv = btScalar(1.) / jacDiagAB;
    const btScalar rel_vel = normal.dot(vel);
    const btScalar contactDamping = btScalar(0.2);
    return -contactDamping * rel_vel * jacDiagABInv;
}

// btWheelContactPoint and calcRollingFriction (btRaycastVehicle.cpp) for the chassis on the fixed body.
btScalar rolling_friction(const btRigidBody& chassis, const btVector3& frictionPosWorld,
                          const btVector3& frictionDirectionWorld, btScalar maxImpulse,
                          int numWheelsOnGround) {
    const btScalar denom0 = chassis.computeImpulseDenominator(frictionPosWorld, frictionDirectionWorld);
    const btScalar relaxation = 1.f;
    const btScalar jacDiagABInv = relaxation / denom0;
    const btVector3 rel_pos1 = frictionPosWorld - chassis.getCenterOfMassPosition();
    const btVector3 vel = chassis.getVelocityInLocalPoint(rel_pos1);
    const btScalar vrel = frictionDirectionWorld.dot(vel);
    btScalar j1 = -vrel * jacDiagABInv / btScalar(numWheelsOnGround);
    btSetMin(j1, maxImpulse);
    btSetMax(j1, -maxImpulse);
    return j1;
}

// Whether two values are the same to the bit (a steering angle of -0 is not one of +0).
bool same(btScalar a, btScalar b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool same(const btVector3& a, const btVector3& b) {
    return same(a.x(), b.x()) && same(a.y(), b.y()) && same(a.z(), b.z());
}

}  // namespace

// updateWheelTransformsWS and updateWheelTransform for every wheel. What depends only on the chassis and
// on values the wheels share (their directions in the car, a steering angle) is computed once for the
// wheels that share it: the same operations on the same values give the same floats.
void CarVehicle::place_wheels() {
    const btTransform& chassis = getRigidBody()->getCenterOfMassTransform();
    const btWheelInfo* shared = nullptr;  // the wheel the directions below were computed for
    btVector3 direction(0, 0, 0);
    btVector3 axle(0, 0, 0);
    btVector3 up(0, 0, 0);
    btMatrix3x3 basis2(0, 0, 0, 0, 0, 0, 0, 0, 0);
    const btWheelInfo* steered = nullptr;  // the wheel steeringMat was computed for
    btMatrix3x3 steeringMat(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < getNumWheels(); ++i) {
        btWheelInfo& wheel = m_wheelInfo[i];
        btWheelInfo::RaycastInfo& ray = wheel.m_raycastInfo;
        ray.m_isInContact = false;
        ray.m_hardPointWS = chassis(wheel.m_chassisConnectionPointCS);
        if (shared == nullptr || !same(wheel.m_wheelDirectionCS, shared->m_wheelDirectionCS) ||
            !same(wheel.m_wheelAxleCS, shared->m_wheelAxleCS)) {
            shared = &wheel;
            steered = nullptr;
            direction = chassis.getBasis() * wheel.m_wheelDirectionCS;
            axle = chassis.getBasis() * wheel.m_wheelAxleCS;
            up = -direction;
            const btVector3& right = axle;
            btVector3 fwd = up.cross(right);
            fwd = fwd.normalize();
            basis2[0][getRightAxis()] = -right[0];
            basis2[1][getRightAxis()] = -right[1];
            basis2[2][getRightAxis()] = -right[2];
            basis2[0][getUpAxis()] = up[0];
            basis2[1][getUpAxis()] = up[1];
            basis2[2][getUpAxis()] = up[2];
            basis2[0][getForwardAxis()] = fwd[0];
            basis2[1][getForwardAxis()] = fwd[1];
            basis2[2][getForwardAxis()] = fwd[2];
        }
        ray.m_wheelDirectionWS = direction;
        ray.m_wheelAxleWS = axle;
        if (steered == nullptr || !same(wheel.m_steering, steered->m_steering)) {
            steered = &wheel;
            const btQuaternion steeringOrn(up, wheel.m_steering);
            steeringMat = btMatrix3x3(steeringOrn);
        }
        const btQuaternion rotatingOrn(axle, -wheel.m_rotation);
        const btMatrix3x3 rotatingMat(rotatingOrn);
        wheel.m_worldTransform.setBasis(steeringMat * rotatingMat * basis2);
        wheel.m_worldTransform.setOrigin(ray.m_hardPointWS + ray.m_wheelDirectionWS * ray.m_suspensionLength);
    }
}

// rayCast, on the wheel as place_wheels left it.
void CarVehicle::cast_ray(btWheelInfo& wheel, btRigidBody& ground) {
    btWheelInfo::RaycastInfo& ray = wheel.m_raycastInfo;
    const btScalar rest = wheel.m_suspensionRestLength1;
    const btScalar raylen = rest + wheel.m_wheelsRadius;
    const btVector3 rayvector = ray.m_wheelDirectionWS * (raylen);
    const btVector3& source = ray.m_hardPointWS;
    ray.m_contactPointWS = source + rayvector;
    const btVector3& target = ray.m_contactPointWS;

    btVehicleRaycaster::btVehicleRaycasterResult rayResults;
    void* object = m_raycaster->castRay(source, target, rayResults);
    ray.m_groundObject = nullptr;
    if (object == nullptr) {
        // At rest, as Bullet puts a wheel in the air.
        ray.m_suspensionLength = rest;
        wheel.m_suspensionRelativeVelocity = btScalar(0.0);
        ray.m_contactNormalWS = -ray.m_wheelDirectionWS;
        wheel.m_clippedInvContactDotSuspension = btScalar(1.0);
        return;
    }
    const btScalar param = rayResults.m_distFraction;
    ray.m_contactNormalWS = rayResults.m_hitNormalInWorld;
    ray.m_isInContact = true;
    ray.m_groundObject = &ground;

    const btScalar hitDistance = param * raylen;
    ray.m_suspensionLength = hitDistance - wheel.m_wheelsRadius;
    const btScalar minSuspensionLength = rest - wheel.m_maxSuspensionTravelCm * btScalar(0.01);
    const btScalar maxSuspensionLength = rest + wheel.m_maxSuspensionTravelCm * btScalar(0.01);
    if (ray.m_suspensionLength < minSuspensionLength) ray.m_suspensionLength = minSuspensionLength;
    if (ray.m_suspensionLength > maxSuspensionLength) ray.m_suspensionLength = maxSuspensionLength;
    ray.m_contactPointWS = rayResults.m_hitPointInWorld;

    const btScalar denominator = ray.m_contactNormalWS.dot(ray.m_wheelDirectionWS);
    const btRigidBody& chassis = *getRigidBody();
    const btVector3 relpos = ray.m_contactPointWS - chassis.getCenterOfMassPosition();
    const btVector3 chassis_velocity_at_contactPoint = chassis.getVelocityInLocalPoint(relpos);
    const btScalar projVel = ray.m_contactNormalWS.dot(chassis_velocity_at_contactPoint);
    if (denominator >= btScalar(-0.1)) {
        wheel.m_suspensionRelativeVelocity = btScalar(0.0);
        wheel.m_clippedInvContactDotSuspension = btScalar(1.0) / btScalar(0.1);
    } else {
        const btScalar inv = btScalar(-1.) / denominator;
        wheel.m_suspensionRelativeVelocity = projVel * inv;
        wheel.m_clippedInvContactDotSuspension = inv;
    }
}

// updateSuspension and the suspension impulses of updateVehicle in one loop: a wheel's force reads
// nothing the impulses of the wheels before it change.
void CarVehicle::apply_suspension(btScalar step) {
    btRigidBody& chassis = *getRigidBody();
    const btScalar chassisMass = btScalar(1.) / chassis.getInvMass();
    for (int i = 0; i < getNumWheels(); ++i) {
        btWheelInfo& wheel = m_wheelInfo[i];
        if (wheel.m_raycastInfo.m_isInContact) {
            const btScalar length_diff =
                wheel.m_suspensionRestLength1 - wheel.m_raycastInfo.m_suspensionLength;
            btScalar force =
                wheel.m_suspensionStiffness * length_diff * wheel.m_clippedInvContactDotSuspension;
            const btScalar projected_rel_vel = wheel.m_suspensionRelativeVelocity;
            const btScalar susp_damping = projected_rel_vel < btScalar(0.0) ? wheel.m_wheelsDampingCompression
                                                                            : wheel.m_wheelsDampingRelaxation;
            force -= susp_damping * projected_rel_vel;
            wheel.m_wheelsSuspensionForce = force * chassisMass;
            if (wheel.m_wheelsSuspensionForce < btScalar(0.)) wheel.m_wheelsSuspensionForce = btScalar(0.);
        } else {
            wheel.m_wheelsSuspensionForce = btScalar(0.0);
        }

        btScalar suspensionForce = wheel.m_wheelsSuspensionForce;
        if (suspensionForce > wheel.m_maxSuspensionForce) suspensionForce = wheel.m_maxSuspensionForce;
        // Applied also when zero, as Bullet does: adding a zero can still turn -0 into +0.
        const btVector3 impulse = wheel.m_raycastInfo.m_contactNormalWS * suspensionForce * step;
        const btVector3 relpos = wheel.m_raycastInfo.m_contactPointWS - chassis.getCenterOfMassPosition();
        chassis.applyImpulse(impulse, relpos);
    }
}

void CarVehicle::updateVehicle(btScalar step) {
    btRigidBody& chassis = *getRigidBody();
    const int count = getNumWheels();
    // Every wheel is placed before the first ray: the wheel raycaster reads them all then.
    place_wheels();
    btRigidBody& ground = getFixedBody();
    for (int i = 0; i < count; ++i) cast_ray(m_wheelInfo[i], ground);
    apply_suspension(step);
    updateFriction(step);

    const btTransform& chassisWorldTransform = chassis.getCenterOfMassTransform();
    const int forward = getForwardAxis();
    for (int i = 0; i < count; ++i) {
        btWheelInfo& wheel = m_wheelInfo[i];
        if (wheel.m_raycastInfo.m_isInContact) {
            const btVector3 relpos = wheel.m_raycastInfo.m_hardPointWS - chassis.getCenterOfMassPosition();
            const btVector3 vel = chassis.getVelocityInLocalPoint(relpos);
            btVector3 fwd(chassisWorldTransform.getBasis()[0][forward],
                          chassisWorldTransform.getBasis()[1][forward],
                          chassisWorldTransform.getBasis()[2][forward]);
            const btScalar proj = fwd.dot(wheel.m_raycastInfo.m_contactNormalWS);
            fwd -= wheel.m_raycastInfo.m_contactNormalWS * proj;
            const btScalar proj2 = fwd.dot(vel);
            wheel.m_deltaRotation = (proj2 * step) / (wheel.m_wheelsRadius);
        }
        wheel.m_rotation += wheel.m_deltaRotation;
        wheel.m_deltaRotation *= btScalar(0.99);  // the spin of a wheel in the air dies down
    }
}

void CarVehicle::updateFriction(btScalar timeStep) {
    const int numWheel = getNumWheels();
    if (numWheel == 0) return;
    if (m_friction.size() != static_cast<std::size_t>(numWheel))
        m_friction.resize(static_cast<std::size_t>(numWheel));
    btRigidBody& chassis = *getRigidBody();

    int numWheelsOnGround = 0;
    for (int i = 0; i < numWheel; ++i) {
        if (m_wheelInfo[i].m_raycastInfo.m_groundObject != nullptr) ++numWheelsOnGround;
        m_friction[static_cast<std::size_t>(i)].side_impulse = btScalar(0.);
        m_friction[static_cast<std::size_t>(i)].forward_impulse = btScalar(0.);
    }

    // Sideways: the impulse that stops the wheel sliding along its axle.
    const int right = getRightAxis();
    for (int i = 0; i < numWheel; ++i) {
        const btWheelInfo& wheelInfo = m_wheelInfo[i];
        if (wheelInfo.m_raycastInfo.m_groundObject == nullptr) continue;
        Friction& f = m_friction[static_cast<std::size_t>(i)];
        const btMatrix3x3& wheelBasis0 = wheelInfo.m_worldTransform.getBasis();
        f.axle = -btVector3(wheelBasis0[0][right], wheelBasis0[1][right], wheelBasis0[2][right]);
        const btVector3& surfNormalWS = wheelInfo.m_raycastInfo.m_contactNormalWS;
        const btScalar proj = f.axle.dot(surfNormalWS);
        f.axle -= surfNormalWS * proj;
        f.axle = f.axle.normalize();
        f.forward = surfNormalWS.cross(f.axle);
        f.forward.normalize();
        // Bullet then scales the impulse by its side friction stiffness, 1.
        f.side_impulse = bilateral_impulse(chassis, wheelInfo.m_raycastInfo.m_contactPointWS, f.axle);
    }

    // Forwards: the engine's impulse, or rolling friction and the brake; both within the tyre's grip.
    const btScalar sideFactor = btScalar(1.);
    const btScalar fwdFactor = 0.5;
    bool sliding = false;
    for (int wheel = 0; wheel < numWheel; ++wheel) {
        btWheelInfo& wheelInfo = m_wheelInfo[wheel];
        const bool on_ground = wheelInfo.m_raycastInfo.m_groundObject != nullptr;
        Friction& f = m_friction[static_cast<std::size_t>(wheel)];
        btScalar rollingFriction = 0.f;
        if (on_ground) {
            if (wheelInfo.m_engineForce != 0.f) {
                rollingFriction = wheelInfo.m_engineForce * timeStep;
            } else {
                const btScalar defaultRollingFrictionImpulse = 0.f;
                const btScalar maxImpulse =
                    wheelInfo.m_brake != btScalar(0) ? wheelInfo.m_brake : defaultRollingFrictionImpulse;
                rollingFriction = rolling_friction(chassis, wheelInfo.m_raycastInfo.m_contactPointWS,
                                                   f.forward, maxImpulse, numWheelsOnGround);
            }
        }
        f.forward_impulse = btScalar(0.);
        wheelInfo.m_skidInfo = btScalar(1.);
        if (!on_ground) continue;
        const btScalar maximp = wheelInfo.m_wheelsSuspensionForce * timeStep * wheelInfo.m_frictionSlip;
        const btScalar maximpSide = maximp;
        const btScalar maximpSquared = maximp * maximpSide;
        f.forward_impulse = rollingFriction;
        const btScalar x = (f.forward_impulse) * fwdFactor;
        const btScalar y = (f.side_impulse) * sideFactor;
        const btScalar impulseSquared = (x * x + y * y);
        if (impulseSquared > maximpSquared) {
            sliding = true;
            const btScalar factor = maximp / btSqrt(impulseSquared);
            wheelInfo.m_skidInfo *= factor;
        }
    }

    if (sliding) {
        for (int wheel = 0; wheel < numWheel; ++wheel) {
            Friction& f = m_friction[static_cast<std::size_t>(wheel)];
            if (f.side_impulse != btScalar(0.) && m_wheelInfo[wheel].m_skidInfo < btScalar(1.)) {
                f.forward_impulse *= m_wheelInfo[wheel].m_skidInfo;
                f.side_impulse *= m_wheelInfo[wheel].m_skidInfo;
            }
        }
    }

    const int up = getUpAxis();
    for (int wheel = 0; wheel < numWheel; ++wheel) {
        const btWheelInfo& wheelInfo = m_wheelInfo[wheel];
        const Friction& f = m_friction[static_cast<std::size_t>(wheel)];
        btVector3 rel_pos = wheelInfo.m_raycastInfo.m_contactPointWS - chassis.getCenterOfMassPosition();
        if (f.forward_impulse != btScalar(0.)) chassis.applyImpulse(f.forward * (f.forward_impulse), rel_pos);
        if (f.side_impulse != btScalar(0.)) {
            const btVector3 sideImp = f.axle * f.side_impulse;
            // Bullet's rolling influence for any up axis (its ROLLING_INFLUENCE_FIX).
            const btVector3 vChassisWorldUp = chassis.getCenterOfMassTransform().getBasis().getColumn(up);
            rel_pos -= vChassisWorldUp * (vChassisWorldUp.dot(rel_pos) * (1.f - wheelInfo.m_rollInfluence));
            chassis.applyImpulse(sideImp, rel_pos);
        }
    }
}

}  // namespace rw::runtime
