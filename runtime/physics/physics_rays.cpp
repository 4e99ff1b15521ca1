// The physics world's rays and sphere overlaps. Rays walk Bullet's broadphase with a narrow phase of
// our own for boxes; the cars' wheels cast the same rays.

#include <algorithm>
#include <cmath>

#include "runtime/physics/physics_world_impl.h"

namespace rw::runtime {

namespace {

// Rays of unlimited length stop this far away.
constexpr float k_ray_limit = 1e5f;

// The closest solid hit, skipping triggers and one object (a car's own chassis).
struct SolidRayCallback final : btCollisionWorld::ClosestRayResultCallback {
    SolidRayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
        m_collisionFilterGroup = k_group_all;
        m_collisionFilterMask = k_group_all;
    }
    const btCollisionObject* ignore = nullptr;
    int part = -1;
    int testing_child = -1;  // the compound child being tested, or -1

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object != ignore && object->hasContactResponse();
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world) override {
        part = testing_child;
        return ClosestRayResultCallback::addSingleResult(result, normal_in_world);
    }
};

// Where a ray from `from` to `to` enters a box, as a fraction of its length, with the face's normal.
// A ray that starts inside the box does not hit it.
bool ray_box(const btTransform& pose, const btVector3& half, const btVector3& from, const btVector3& to,
             btScalar& fraction, btVector3& normal) {
    const btTransform inverse = pose.inverse();
    const btVector3 a = inverse(from);
    const btVector3 d = inverse(to) - a;
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < btScalar(1e-12)) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        btScalar near_t = (-half[i] - a[i]) / d[i];
        btScalar far_t = (half[i] - a[i]) / d[i];
        btScalar face = -1;
        if (near_t > far_t) {
            std::swap(near_t, far_t);
            face = 1;
        }
        if (near_t > enter) {
            enter = near_t;
            axis = i;
            side = face;
        }
        leave = std::min(leave, far_t);
        if (enter > leave) return false;
    }
    if (axis < 0) return false;
    btVector3 local(0, 0, 0);
    local[axis] = side;
    fraction = enter;
    normal = pose.getBasis() * local;
    return true;
}

// Bullet's broadphase walk with our narrow phase: boxes are hit exactly (Bullet's convex ray cast loses
// centimetres on boxes hundreds of units wide, which is what grounds are), other shapes by Bullet.
struct RayWalk final : btBroadphaseRayCallback {
    btVector3 from, to;
    SolidRayCallback& result;

    RayWalk(const btVector3& a, const btVector3& b, SolidRayCallback& callback)
        : from(a), to(b), result(callback) {
        btVector3 direction = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1u : 0u;
        }
        m_lambda_max = direction.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == 0) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                test(object, compound->getChildShape(i), pose * compound->getChildTransform(i), i);
        } else {
            test(object, shape, pose, -1);
        }
        return true;
    }

    void test(btCollisionObject* object, const btCollisionShape* shape, const btTransform& pose, int child) {
        result.testing_child = child;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            btScalar fraction;
            btVector3 normal;
            const auto* box = static_cast<const btBoxShape*>(shape);
            if (ray_box(pose, box->getHalfExtentsWithMargin(), from, to, fraction, normal) &&
                fraction < result.m_closestHitFraction) {
                btCollisionWorld::LocalRayResult hit(object, nullptr, normal, fraction);
                result.addSingleResult(hit, true);
            }
        } else {
            const btTransform from_pose(btMatrix3x3::getIdentity(), from);
            const btTransform to_pose(btMatrix3x3::getIdentity(), to);
            btCollisionWorld::rayTestSingle(from_pose, to_pose, object, shape, pose, result);
        }
        result.testing_child = -1;
    }
};

void ray_test(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              SolidRayCallback& callback) {
    RayWalk walk(from, to, callback);
    world.getBroadphase()->rayTest(from, to, walk);
}

// Collects the leaves of a broadphase tree whose volumes meet a box, as btDbvt walks them.
struct LeafCollector final : btDbvt::ICollide {
    std::vector<const btDbvtNode*>& leaves;
    explicit LeafCollector(std::vector<const btDbvtNode*>& list) : leaves(list) {}
    void Process(const btDbvtNode* leaf) override { leaves.push_back(leaf); }
};

bool inside(const btVector3& point, const btVector3& lo, const btVector3& hi) {
    return point.x() >= lo.x() && point.y() >= lo.y() && point.z() >= lo.z() && point.x() <= hi.x() &&
           point.y() <= hi.y() && point.z() <= hi.z();
}

}  // namespace

void WheelRaycaster::gather() {
    gathered_step = *step;
    leaves.clear();
    const int wheels = vehicle->getNumWheels();
    if (wheels == 0) return;
    // The rays as btRaycastVehicle::rayCast makes them: Bullet has placed every wheel before the first.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 hi = -lo;
    for (int i = 0; i < wheels; ++i) {
        const btWheelInfo& wheel = vehicle->getWheelInfo(i);
        const btVector3& source = wheel.m_raycastInfo.m_hardPointWS;
        const btVector3 target = source + wheel.m_raycastInfo.m_wheelDirectionWS *
                                              (wheel.getSuspensionRestLength() + wheel.m_wheelsRadius);
        lo.setMin(source);
        lo.setMin(target);
        hi.setMax(source);
        hi.setMax(target);
    }
    // A little wider than the rays, so that no rounding in the tests below sees a leaf the box missed.
    const btVector3 slack(btScalar(0.01), btScalar(0.01), btScalar(0.01));
    gathered_min = lo - slack;
    gathered_max = hi + slack;
    const btDbvtVolume box = btDbvtVolume::FromMM(gathered_min, gathered_max);
    auto* broadphase = static_cast<btDbvtBroadphase*>(world->getBroadphase());
    LeafCollector collect(leaves);
    for (btDbvt& set : broadphase->m_sets) set.collideTV(set.m_root, box, collect);
    // The chassis is in every ray's way and never hit.
    std::erase_if(leaves, [this](const btDbvtNode* leaf) {
        return static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject == chassis;
    });
}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    SolidRayCallback callback(from, to);
    callback.ignore = chassis;
    if (gathered_step != *step) gather();
    if (inside(from, gathered_min, gathered_max) && inside(to, gathered_min, gathered_max)) {
        // The leaf test of btDbvt's ray walk, over the leaves it would reach.
        RayWalk walk(from, to, callback);
        for (const btDbvtNode* leaf : leaves) {
            const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
            btScalar tmin = 1;
            if (btRayAabb2(from, walk.m_rayDirectionInverse, walk.m_signs, bounds, tmin, 0,
                           walk.m_lambda_max) &&
                !walk.process(static_cast<const btBroadphaseProxy*>(leaf->data)))
                break;
        }
    } else {
        ray_test(*world, from, to, callback);
    }
    if (!callback.hasHit()) return nullptr;
    result.m_hitPointInWorld = callback.m_hitPointWorld;
    result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
    result.m_distFraction = callback.m_closestHitFraction;
    return const_cast<btCollisionObject*>(callback.m_collisionObject);
}

std::optional<RaycastHit> PhysicsWorld::Impl::raycast(Vec3 origin, Vec3 direction, float max_distance) {
    flush();
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !std::isfinite(length) || !(max_distance > 0.0f)) return std::nullopt;
    const float reach = std::min(max_distance, k_ray_limit);
    const btVector3 from = to_bt(origin);
    const btVector3 to = to_bt(origin + direction / length * reach);
    SolidRayCallback callback(from, to);
    ray_test(dynamics, from, to, callback);
    if (!callback.hasHit()) return std::nullopt;
    ColliderEntry* c = collider_of(callback.m_collisionObject, callback.part);
    if (c == nullptr || !c->alive()) return std::nullopt;
    RaycastHit hit;
    hit.collider = c->component;
    hit.object = c->object;
    hit.body_object = &c->reported_object();
    hit.point = to_vec(callback.m_hitPointWorld);
    hit.normal = to_vec(callback.m_hitNormalWorld.normalized());
    hit.distance = callback.m_closestHitFraction * reach;
    return hit;
}

std::vector<Collider*> PhysicsWorld::Impl::overlap_sphere(Vec3 center, float radius) {
    flush();
    std::vector<Collider*> result;
    if (!(radius > 0.0f) || !std::isfinite(radius)) return result;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(center)));
    struct Collect final : btCollisionWorld::ContactResultCallback {
        std::vector<ColliderEntry*> found;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            // One side is the probe, which stands for no collider.
            if (ColliderEntry* c = collider_of(w0->getCollisionObject(), index0)) found.push_back(c);
            if (ColliderEntry* c = collider_of(w1->getCollisionObject(), index1)) found.push_back(c);
            return 0;
        }
    } collect;
    collect.m_collisionFilterGroup = k_group_all;
    collect.m_collisionFilterMask = k_group_all;
    dynamics.contactTest(&probe, collect);
    std::sort(collect.found.begin(), collect.found.end(),
              [](const ColliderEntry* x, const ColliderEntry* y) { return x->id < y->id; });
    collect.found.erase(std::unique(collect.found.begin(), collect.found.end()), collect.found.end());
    for (ColliderEntry* c : collect.found)
        if (c->alive()) result.push_back(c->component);
    return result;
}

}  // namespace rw::runtime
