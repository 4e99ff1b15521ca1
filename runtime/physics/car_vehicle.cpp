// A car's step, as btRaycastVehicle::updateVehicle of Bullet 3.24 does it, in one pass: each wheel is
// placed once on the chassis (Bullet places it for the wheel's transform and again before its ray, on the
// same chassis pose, to the same values), the fixed ground body is fetched once, and the friction keeps
// its scratch between steps. The arithmetic is Bullet's, expression by expression and in its order; where
// Bullet computes a value and drops it (a relative velocity in resolveSingleBilateral, a velocity for a
// wheel in the air) it is not computed. Bullet's speed in km/h is not kept: nothing here reads it.

#include "runtime/physics/car_vehicle.h"

#include <BulletDynamics/ConstraintSolver/btJacobianEntry.h>
#include <LinearMath/btMinMax.h>

namespace rw::runtime {

namespace {

// resolveSingleBilateral (btContactConstraint.cpp) without its unused relative velocity.
btScalar bilateral_impulse(btRigidBody& body1, const btVector3& pos1, btRigidBody& body2,
                           const btVector3& pos2, const btVector3& normal) {
    const btScalar normalLenSqr = normal.length2();
    if (normalLenSqr > btScalar(1.1)) return btScalar(0.);
    const btVector3 rel_pos1 = pos1 - body1.getCenterOfMassPosition();
    const btVector3 rel_pos2 = pos2 - body2.getCenterOfMassPosition();
    const btVector3 vel1 = body1.getVelocityInLocalPoint(rel_pos1);
    const btVector3 vel2 = body2.getVelocityInLocalPoint(rel_pos2);
    const btVector3 vel = vel1 - vel2;
    const btJacobianEntry jac(body1.getCenterOfMassTransform().getBasis().transpose(),
                              body2.getCenterOfMassTransform().getBasis().transpose(), rel_pos1, rel_pos2,
                              normal, body1.getInvInertiaDiagLocal(), body1.getInvMass(),
                              body2.getInvInertiaDiagLocal(), body2.getInvMass());
    const btScalar jacDiagAB = jac.getDiagonal();
    const btScalar jacDiagABInv = btScalar(1.) / jacDiagAB;
    const btScalar rel_vel = normal.dot(vel);
    const btScalar contactDamping = btScalar(0.2);
    return -contactDamping * rel_vel * jacDiagABInv;
}

// btWheelContactPoint and calcRollingFriction (btRaycastVehicle.cpp) in one.
btScalar rolling_friction(btRigidBody& body0, btRigidBody& body1, const btVector3& frictionPosWorld,
                          const btVector3& frictionDirectionWorld, btScalar maxImpulse,
                          int numWheelsOnGround) {
    const btScalar denom0 = body0.computeImpulseDenominator(frictionPosWorld, frictionDirectionWorld);
    const btScalar denom1 = body1.computeImpulseDenominator(frictionPosWorld, frictionDirectionWorld);
    const btScalar relaxation = 1.f;
    const btScalar jacDiagABInv = relaxation / (denom0 + denom1);

    const btVector3 rel_pos1 = frictionPosWorld - body0.getCenterOfMassPosition();
    const btVector3 rel_pos2 = frictionPosWorld - body1.getCenterOfMassPosition();
    const btVector3 vel1 = body0.getVelocityInLocalPoint(rel_pos1);
    const btVector3 vel2 = body1.getVelocityInLocalPoint(rel_pos2);
    const btVector3 vel = vel1 - vel2;
    const btScalar vrel = frictionDirectionWorld.dot(vel);
    btScalar j1 = -vrel * jacDiagABInv / btScalar(numWheelsOnGround);
    btSetMin(j1, maxImpulse);
    btSetMax(j1, -maxImpulse);
    return j1;
}

}  // namespace

// updateWheelTransformsWS and updateWheelTransform.
void CarVehicle::place_wheel(btWheelInfo& wheel, const btTransform& chassis) const {
    btWheelInfo::RaycastInfo& ray = wheel.m_raycastInfo;
    ray.m_isInContact = false;
    ray.m_hardPointWS = chassis(wheel.m_chassisConnectionPointCS);
    ray.m_wheelDirectionWS = chassis.getBasis() * wheel.m_wheelDirectionCS;
    ray.m_wheelAxleWS = chassis.getBasis() * wheel.m_wheelAxleCS;

    const btVector3 up = -ray.m_wheelDirectionWS;
    const btVector3& right = ray.m_wheelAxleWS;
    btVector3 fwd = up.cross(right);
    fwd = fwd.normalize();
    const btQuaternion steeringOrn(up, wheel.m_steering);
    const btMatrix3x3 steeringMat(steeringOrn);
    const btQuaternion rotatingOrn(right, -wheel.m_rotation);
    const btMatrix3x3 rotatingMat(rotatingOrn);
    btMatrix3x3 basis2;
    basis2[0][getRightAxis()] = -right[0];
    basis2[1][getRightAxis()] = -right[1];
    basis2[2][getRightAxis()] = -right[2];
    basis2[0][getUpAxis()] = up[0];
    basis2[1][getUpAxis()] = up[1];
    basis2[2][getUpAxis()] = up[2];
    basis2[0][getForwardAxis()] = fwd[0];
    basis2[1][getForwardAxis()] = fwd[1];
    basis2[2][getForwardAxis()] = fwd[2];
    wheel.m_worldTransform.setBasis(steeringMat * rotatingMat * basis2);
    wheel.m_worldTransform.setOrigin(ray.m_hardPointWS + ray.m_wheelDirectionWS * ray.m_suspensionLength);
}

// rayCast, on the wheel as place_wheel left it.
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
    for (int i = 0; i < count; ++i) place_wheel(m_wheelInfo[i], chassis.getCenterOfMassTransform());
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
        auto* groundObject = static_cast<btRigidBody*>(wheelInfo.m_raycastInfo.m_groundObject);
        if (groundObject == nullptr) continue;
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
        f.side_impulse = bilateral_impulse(chassis, wheelInfo.m_raycastInfo.m_contactPointWS, *groundObject,
                                           wheelInfo.m_raycastInfo.m_contactPointWS, f.axle);
    }

    // Forwards: the engine's impulse, or rolling friction and the brake; both within the tyre's grip.
    const btScalar sideFactor = btScalar(1.);
    const btScalar fwdFactor = 0.5;
    bool sliding = false;
    for (int wheel = 0; wheel < numWheel; ++wheel) {
        btWheelInfo& wheelInfo = m_wheelInfo[wheel];
        auto* groundObject = static_cast<btRigidBody*>(wheelInfo.m_raycastInfo.m_groundObject);
        Friction& f = m_friction[static_cast<std::size_t>(wheel)];
        btScalar rollingFriction = 0.f;
        if (groundObject != nullptr) {
            if (wheelInfo.m_engineForce != 0.f) {
                rollingFriction = wheelInfo.m_engineForce * timeStep;
            } else {
                const btScalar defaultRollingFrictionImpulse = 0.f;
                const btScalar maxImpulse =
                    wheelInfo.m_brake != btScalar(0) ? wheelInfo.m_brake : defaultRollingFrictionImpulse;
                rollingFriction =
                    rolling_friction(chassis, *groundObject, wheelInfo.m_raycastInfo.m_contactPointWS,
                                     f.forward, maxImpulse, numWheelsOnGround);
            }
        }
        f.forward_impulse = btScalar(0.);
        wheelInfo.m_skidInfo = btScalar(1.);
        if (groundObject == nullptr) continue;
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
            auto* groundObject = static_cast<btRigidBody*>(wheelInfo.m_raycastInfo.m_groundObject);
            const btVector3 rel_pos2 =
                wheelInfo.m_raycastInfo.m_contactPointWS - groundObject->getCenterOfMassPosition();
            const btVector3 sideImp = f.axle * f.side_impulse;
            // Bullet's rolling influence for any up axis (its ROLLING_INFLUENCE_FIX).
            const btVector3 vChassisWorldUp = chassis.getCenterOfMassTransform().getBasis().getColumn(up);
            rel_pos -= vChassisWorldUp * (vChassisWorldUp.dot(rel_pos) * (1.f - wheelInfo.m_rollInfluence));
            chassis.applyImpulse(sideImp, rel_pos);
            groundObject->applyImpulse(-sideImp, rel_pos2);
        }
    }
}

}  // namespace rw::runtime
