// The physics world's rays and sphere overlaps. Rays walk Bullet's broadphase with a narrow phase of
// our own for boxes; the cars' wheels cast the same rays.

#include <emmintrin.h>

#include <algorithm>
#include <array>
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

// One ray through the broadphase with our narrow phase: boxes are hit exactly (Bullet's convex ray cast
// loses centimetres on boxes hundreds of units wide, which is what grounds are), other shapes by Bullet.
struct RayWalk {
    btVector3 from, to;
    SolidRayCallback& result;
    // The ray's terms as btBroadphaseRayCallback holds them for btDbvtBroadphase::rayTest, in four
    // lanes (x, y, z and an unused one): the start, the inverse of the direction (large where it is 0),
    // the length; `flip` has the lanes where the inverse is negative, where the ray enters a volume
    // through its maximum.
    __m128 from4, inverse4, flip, lambda4;

    RayWalk(const btVector3& a, const btVector3& b, SolidRayCallback& callback)
        : from(a), to(b), result(callback) {
        const btVector3 direction = (to - from).normalized();
        // Each lane's 1 / d is the division Bullet does one axis at a time.
        const __m128 d = _mm_setr_ps(direction.x(), direction.y(), direction.z(), 1);
        const __m128 zero = _mm_cmpeq_ps(d, _mm_setzero_ps());
        inverse4 = _mm_or_ps(_mm_and_ps(zero, _mm_set1_ps(BT_LARGE_FLOAT)),
                             _mm_andnot_ps(zero, _mm_div_ps(_mm_set1_ps(1), d)));
        flip = _mm_cmplt_ps(inverse4, _mm_setzero_ps());
        from4 = _mm_setr_ps(from.x(), from.y(), from.z(), 0);
        lambda4 = _mm_set_ss(direction.dot(to - from));
    }

    // btRayAabb2, the volume test of btDbvt's ray walk, with the same float operations in lanes: its
    // six products, then its comparisons and its choices of the larger entry and the smaller exit in
    // the same order with the same operands (maxss and minss pick as its ?: do, NaN included). (The walk
    // subtracts a zero box from the volume first, which changes no float.)
    bool meets(const btDbvtVolume& volume) const {
        const __m128 lo = _mm_loadu_ps(volume.Mins().m_floats);
        const __m128 hi = _mm_loadu_ps(volume.Maxs().m_floats);
        const __m128 near = _mm_or_ps(_mm_and_ps(flip, hi), _mm_andnot_ps(flip, lo));
        const __m128 far = _mm_or_ps(_mm_and_ps(flip, lo), _mm_andnot_ps(flip, hi));
        const __m128 enter = _mm_mul_ps(_mm_sub_ps(near, from4), inverse4);  // tmin, tymin, tzmin
        const __m128 leave = _mm_mul_ps(_mm_sub_ps(far, from4), inverse4);   // tmax, tymax, tzmax
        const __m128 enter_yx = _mm_shuffle_ps(enter, enter, _MM_SHUFFLE(3, 2, 0, 1));
        const __m128 leave_yx = _mm_shuffle_ps(leave, leave, _MM_SHUFFLE(3, 2, 0, 1));
        const __m128 miss_xy = _mm_cmpgt_ps(enter, leave_yx);  // tmin > tymax, tymin > tmax
        const __m128 enter_xy = _mm_max_ss(enter_yx, enter);   // tymin > tmin ? tymin : tmin
        const __m128 leave_xy = _mm_min_ss(leave_yx, leave);   // tymax < tmax ? tymax : tmax
        const __m128 enter_z = _mm_movehl_ps(enter, enter);
        const __m128 leave_z = _mm_movehl_ps(leave, leave);
        const __m128 miss_z = _mm_or_ps(_mm_cmpgt_ss(enter_xy, leave_z), _mm_cmpgt_ss(enter_z, leave_xy));
        const __m128 enter_all = _mm_max_ss(enter_z, enter_xy);
        const __m128 leave_all = _mm_min_ss(leave_z, leave_xy);
        const __m128 within =
            _mm_and_ps(_mm_cmplt_ss(enter_all, lambda4), _mm_cmpgt_ss(leave_all, _mm_setzero_ps()));
        return (_mm_movemask_ps(miss_xy) & 3) == 0 &&
               (_mm_movemask_ps(_mm_andnot_ps(miss_z, within)) & 1) != 0;
    }

    // Tests one broadphase leaf; false once no later leaf can be hit.
    bool process(const btBroadphaseProxy* proxy) {
        if (result.m_closestHitFraction == 0) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (object == result.ignore || !object->hasContactResponse()) return true;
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

// btDbvt's walks of a tree (rayTestInternal and collideTV walk alike): the leaves whose volumes `meets`
// accepts, inside nodes it accepts, in the same order (a node's second child before its first), each
// going straight to `leaf`. False once `leaf` has said the walk may stop. A node's children are tested
// as soon as it is met and only those met go on the stack: `meets` has no effects, so only the order of
// the leaves counts, and it stays Bullet's.
template <class Meets, class Leaf>
bool walk_tree(const btDbvtNode* root, const Meets& meets, const Leaf& leaf) {
    if (root == nullptr || !meets(root->volume)) return true;
    constexpr std::size_t k_stack = 64;
    std::array<const btDbvtNode*, k_stack> stack;
    std::size_t depth = 1;
    stack[0] = root;
    do {
        const btDbvtNode* node = stack[--depth];
        if (node->isleaf()) {
            if (!leaf(node)) return false;
        } else if (depth + 2 > k_stack) {
            // A tree this deep walks the two subtrees itself, in the order the stack would give them.
            if (!walk_tree(node->childs[1], meets, leaf) || !walk_tree(node->childs[0], meets, leaf))
                return false;
        } else {
            if (meets(node->childs[0]->volume)) stack[depth++] = node->childs[0];
            if (meets(node->childs[1]->volume)) stack[depth++] = node->childs[1];
        }
    } while (depth > 0);
    return true;
}

// btDbvtBroadphase::rayTest: the moving set's tree, then the resting set's.
void ray_test(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              SolidRayCallback& callback) {
    RayWalk walk(from, to, callback);
    auto* broadphase = static_cast<btDbvtBroadphase*>(world.getBroadphase());
    const auto meets = [&walk](const btDbvtVolume& volume) { return walk.meets(volume); };
    const auto process = [&walk](const btDbvtNode* leaf) {
        return walk.process(static_cast<const btBroadphaseProxy*>(leaf->data));
    };
    if (walk_tree(broadphase->m_sets[0].m_root, meets, process))
        walk_tree(broadphase->m_sets[1].m_root, meets, process);
}

// Whether a point is inside a box, bounds included.
bool inside(const btVector3& point, const btVector3& lo, const btVector3& hi) {
    const __m128 p = _mm_loadu_ps(point.m_floats);
    const __m128 within =
        _mm_and_ps(_mm_cmpge_ps(p, _mm_loadu_ps(lo.m_floats)), _mm_cmple_ps(p, _mm_loadu_ps(hi.m_floats)));
    return (_mm_movemask_ps(within) & 7) == 7;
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
    // btDbvt's overlap test of two volumes (Intersect), in lanes.
    const __m128 lo4 = _mm_setr_ps(gathered_min.x(), gathered_min.y(), gathered_min.z(), 0);
    const __m128 hi4 = _mm_setr_ps(gathered_max.x(), gathered_max.y(), gathered_max.z(), 0);
    const auto meets = [lo4, hi4](const btDbvtVolume& volume) {
        const __m128 overlap = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(volume.Mins().m_floats), hi4),
                                          _mm_cmpge_ps(_mm_loadu_ps(volume.Maxs().m_floats), lo4));
        return (_mm_movemask_ps(overlap) & 7) == 7;
    };
    // The chassis is in every ray's way and never hit.
    const auto collect = [this](const btDbvtNode* leaf) {
        if (static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject != chassis)
            leaves.push_back(leaf);
        return true;
    };
    auto* broadphase = static_cast<btDbvtBroadphase*>(world->getBroadphase());
    for (const btDbvt& set : broadphase->m_sets) walk_tree(set.m_root, meets, collect);
}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    SolidRayCallback callback(from, to);
    callback.ignore = chassis;
    if (gathered_step != *step) gather();
    if (inside(from, gathered_min, gathered_max) && inside(to, gathered_min, gathered_max)) {
        // The leaf test of btDbvt's ray walk, over the leaves it would reach.
        RayWalk walk(from, to, callback);
        for (const btDbvtNode* leaf : leaves)
            if (walk.meets(leaf->volume) && !walk.process(static_cast<const btBroadphaseProxy*>(leaf->data)))
                break;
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
