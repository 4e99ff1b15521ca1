#include "runtime/physics/physics_world.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/render.h"
#include "runtime/physics/access.h"

namespace rw::runtime {

using detail::PhysicsAccess;

namespace {

btVector3 to_bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 to_vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion to_bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat to_quat(const btQuaternion& q) {
    return Quat{q.w(), q.x(), q.y(), q.z()};
}
btTransform to_bt(Vec3 position, Quat rotation) {
    return btTransform(to_bt(rotation), to_bt(position));
}

// What a Bullet collision object's user index says it stands for.
constexpr int k_body_object = 1;
constexpr int k_collider_object = 2;

// Collision groups. Static colliders never meet static colliders or static triggers, kinematic bodies
// never meet static colliders or each other; a trigger needs a body on one side.
constexpr int k_group_dynamic = 1 << 6;
constexpr int k_group_kinematic = 1 << 7;
constexpr int k_group_static = 1 << 8;
constexpr int k_group_body_trigger = 1 << 9;
constexpr int k_group_static_trigger = 1 << 10;
constexpr int k_group_all =
    k_group_dynamic | k_group_kinematic | k_group_static | k_group_body_trigger | k_group_static_trigger;
constexpr int k_mask_dynamic = k_group_all;
constexpr int k_mask_kinematic = k_group_dynamic | k_group_body_trigger | k_group_static_trigger;
constexpr int k_mask_static = k_group_dynamic | k_group_body_trigger;
constexpr int k_mask_body_trigger = k_group_all;
constexpr int k_mask_static_trigger = k_group_dynamic | k_group_kinematic | k_group_body_trigger;

constexpr float k_min_mass = 1e-4f;
// Rays of unlimited length stop this far away.
constexpr float k_ray_limit = 1e5f;
// Thinnest box side; a flat box (a single triangle's bounds) gets this thickness.
constexpr float k_min_box_size = 0.01f;

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Mesh };

// What a collider's shape is built from; a change rebuilds the shape.
struct ShapeKey {
    ShapeKind kind = ShapeKind::Box;
    Vec3 dimensions{0.0f};  // box size; sphere (radius); capsule (radius, height, direction)
    Vec3 center{0.0f};
    Vec3 scale{1.0f};
    Handle mesh{};
    bool convex = false;
    bool trigger = false;
    bool on_body = false;
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};

std::string path_of(const SceneObject& object) {
    std::string path = object.name();
    for (const SceneObject* p = object.parent(); p != nullptr; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

}  // namespace

struct BodyEntry;

struct ColliderEntry {
    Collider* component = nullptr;  // null once removed
    SceneObject* object = nullptr;
    std::uint64_t id = 0;
    ShapeKind kind = ShapeKind::Box;
    ShapeKey key;
    BodyEntry* body = nullptr;  // the body it belongs to; null for a static collider
    std::unique_ptr<btCollisionShape> shape;
    // Triangle data a concave mesh shape reads from.
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    // Its own collision object: static colliders and triggers.
    std::unique_ptr<btCollisionObject> own;
    Vec3 pose_position{0.0f};  // world pose of `own`, or the pose relative to the body in its compound
    Quat pose_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool dirty = false;
    bool warned = false;

    bool alive() const { return component != nullptr; }
    bool trigger() const { return key.trigger; }
    SceneObject& reported_object() const;
};

struct VehicleEntry;

struct BodyEntry {
    RigidBody* component = nullptr;  // null once removed
    SceneObject* object = nullptr;
    std::uint64_t id = 0;
    int depth = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> empty;
    std::vector<ColliderEntry*> parts;  // solid colliders, in compound order
    bool compound_mode = false;
    bool in_world = false;
    bool dirty = false;
    // Settings as last given to Bullet.
    float mass = 0.0f;
    bool kinematic = false;
    bool gravity = true;
    // The pose last written to or read from the transform; a different transform means game code moved it.
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    // Forces gathered for the next step (world space).
    btVector3 force{0, 0, 0};
    btVector3 torque{0, 0, 0};
    // Velocities and origin as the step began, for contact velocities.
    btVector3 step_velocity{0, 0, 0};
    btVector3 step_angular{0, 0, 0};
    btVector3 step_origin{0, 0, 0};
    bool step_awake = false;
    VehicleEntry* vehicle = nullptr;

    bool alive() const { return component != nullptr; }
};

SceneObject& ColliderEntry::reported_object() const {
    return body != nullptr ? *body->object : *object;
}

namespace {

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
    btTransform from_pose, to_pose;
    SolidRayCallback& result;

    RayWalk(const btVector3& a, const btVector3& b, SolidRayCallback& callback)
        : from(a),
          to(b),
          from_pose(btQuaternion::getIdentity(), a),
          to_pose(btQuaternion::getIdentity(), b),
          result(callback) {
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

struct WheelRaycaster final : btVehicleRaycaster {
    btCollisionWorld* world = nullptr;
    const btCollisionObject* chassis = nullptr;

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        SolidRayCallback callback(from, to);
        callback.ignore = chassis;
        ray_test(*world, from, to, callback);
        if (!callback.hasHit()) return nullptr;
        result.m_hitPointInWorld = callback.m_hitPointWorld;
        result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
        result.m_distFraction = callback.m_closestHitFraction;
        return const_cast<btCollisionObject*>(callback.m_collisionObject);
    }
};

}  // namespace

struct VehicleEntry {
    VehicleController* component = nullptr;
    SceneObject* object = nullptr;
    std::uint64_t id = 0;
    BodyEntry* body = nullptr;
    WheelRaycaster raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    // What the wheels were built from; a change rebuilds the car.
    std::vector<Vec3> wheel_positions;
    float wheel_radius = 0.0f;
    float rest_length = 0.0f;
    bool warned = false;

    bool alive() const { return component != nullptr; }
};

struct PhysicsWorld::Impl {
    World& world;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};

    std::uint64_t next_id = 1;
    std::vector<std::unique_ptr<BodyEntry>> bodies;         // in id order
    std::vector<std::unique_ptr<ColliderEntry>> colliders;  // in id order
    std::vector<std::unique_ptr<VehicleEntry>> vehicles;    // in id order
    std::unordered_map<const SceneObject*, BodyEntry*> body_of_object;
    std::vector<BodyEntry*> write_order;  // parents before nested bodies
    bool write_order_dirty = false;

    std::vector<ColliderEntry*> dirty_colliders;
    std::vector<BodyEntry*> dirty_bodies;
    std::vector<std::unique_ptr<btCollisionShape>> retired_shapes;  // freed once no body holds them
    std::vector<VehicleEntry*> pending_vehicles;
    bool garbage = false;
    bool delivering = false;
    std::int64_t steps = 0;

    // Pairs of collider ids touching (contacts) or overlapping (triggers) after the last step.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> touching;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> overlapping;

    explicit Impl(World& w) : world(w) {
        dynamics.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        dynamics.setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        for (auto& v : vehicles)
            if (v->vehicle) dynamics.removeAction(v->vehicle.get());
        for (auto& c : colliders)
            if (c->own) dynamics.removeCollisionObject(c->own.get());
        for (auto& b : bodies)
            if (b->in_world) dynamics.removeRigidBody(b->body.get());
        // Components that outlive the physics world keep no link to it.
        for (auto& b : bodies)
            if (b->component) PhysicsAccess::link(*b->component).entry = nullptr;
        for (auto& c : colliders)
            if (c->component) PhysicsAccess::link(*c->component).entry = nullptr;
        for (auto& v : vehicles)
            if (v->component) PhysicsAccess::link(*v->component).entry = nullptr;
    }

    void warn(const Component& component, const std::string& message) {
        world.log().write(LogLevel::Warning,
                          path_of(component.object()) + "/" + component.class_info().name + ": " + message);
    }

    // ----------------------------------------------------------------------------------------------
    // Registration.

    static BodyEntry* entry_of(const RigidBody& b) {
        return static_cast<BodyEntry*>(PhysicsAccess::link(b).entry);
    }
    static ColliderEntry* entry_of(const Collider& c) {
        return static_cast<ColliderEntry*>(PhysicsAccess::link(c).entry);
    }
    static VehicleEntry* entry_of(const VehicleController& v) {
        return static_cast<VehicleEntry*>(PhysicsAccess::link(v).entry);
    }

    void mark(ColliderEntry& c) {
        if (c.dirty) return;
        c.dirty = true;
        dirty_colliders.push_back(&c);
    }
    void mark(BodyEntry& b) {
        if (b.dirty) return;
        b.dirty = true;
        dirty_bodies.push_back(&b);
    }

    void add_body(RigidBody& component) {
        if (entry_of(component) != nullptr) return;
        SceneObject& object = component.object();
        if (body_of_object.contains(&object)) {
            warn(component, "a second RigidBody on one object is ignored");
            return;
        }
        auto entry = std::make_unique<BodyEntry>();
        BodyEntry& b = *entry;
        b.component = &component;
        b.object = &object;
        b.id = next_id++;
        for (const SceneObject* p = object.parent(); p != nullptr; p = p->parent()) ++b.depth;
        b.position = object.transform().position();
        b.rotation = object.transform().rotation();
        b.mass = std::max(component.mass, k_min_mass);
        btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, nullptr);
        info.m_startWorldTransform = to_bt(b.position, b.rotation);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserIndex(k_body_object);
        b.body->setUserPointer(&b);
        b.body->setDamping(0.0f, 0.0f);
        b.body->setLinearVelocity(to_bt(PhysicsAccess::stored_velocity(component)));
        b.body->setAngularVelocity(to_bt(PhysicsAccess::stored_angular_velocity(component)));
        PhysicsAccess::stored_velocity(component) = Vec3{0.0f};
        PhysicsAccess::stored_angular_velocity(component) = Vec3{0.0f};
        PhysicsAccess::link(component).entry = &b;
        body_of_object[&object] = &b;
        bodies.push_back(std::move(entry));
        write_order_dirty = true;
        mark(b);
        // Colliders below may belong to this body from now on.
        claim_subtree(object);
        for (VehicleEntry* v : pending_vehicles)
            if (v->object == &object) v->warned = false;
    }

    void claim_subtree(SceneObject& root) {
        std::vector<SceneObject*> stack{&root};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            for (const auto& component : o->components())
                if (auto* collider = dynamic_cast<Collider*>(component.get()))
                    if (ColliderEntry* c = entry_of(*collider)) mark(*c);
            for (SceneObject* child : o->children()) stack.push_back(child);
        }
    }

    void remove_body(RigidBody& component) {
        BodyEntry* b = entry_of(component);
        if (b == nullptr) return;
        PhysicsAccess::link(component).entry = nullptr;
        PhysicsAccess::stored_velocity(component) = Vec3{0.0f};
        PhysicsAccess::stored_angular_velocity(component) = Vec3{0.0f};
        if (b->vehicle != nullptr) drop_vehicle(*b->vehicle);
        if (b->in_world) {
            wake_touching(*b->body);
            dynamics.removeRigidBody(b->body.get());
        }
        b->in_world = false;
        for (ColliderEntry* part : b->parts) {
            part->body = nullptr;
            mark(*part);
        }
        b->parts.clear();
        // Triggers that rode on this body look for their body again.
        for (auto& c : colliders)
            if (c->body == b) {
                c->body = nullptr;
                mark(*c);
            }
        body_of_object.erase(b->object);
        b->component = nullptr;
        write_order_dirty = true;
        garbage = true;
    }

    void add_collider(Collider& component) {
        if (entry_of(component) != nullptr) return;
        auto entry = std::make_unique<ColliderEntry>();
        ColliderEntry& c = *entry;
        c.component = &component;
        c.object = &component.object();
        c.id = next_id++;
        if (dynamic_cast<SphereCollider*>(&component) != nullptr)
            c.kind = ShapeKind::Sphere;
        else if (dynamic_cast<CapsuleCollider*>(&component) != nullptr)
            c.kind = ShapeKind::Capsule;
        else if (dynamic_cast<MeshCollider*>(&component) != nullptr)
            c.kind = ShapeKind::Mesh;
        else
            c.kind = ShapeKind::Box;
        PhysicsAccess::link(component).entry = &c;
        colliders.push_back(std::move(entry));
        mark(c);
    }

    // Bodies touching `object` are woken before it leaves the world or changes its shape: Bullet leaves a
    // body asleep when what it rests on goes away, and it would hang where it was.
    void wake_touching(const btCollisionObject& object) {
        if (!object.hasContactResponse()) return;
        const int manifolds = dispatcher.getNumManifolds();
        for (int m = 0; m < manifolds; ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            if (manifold->getNumContacts() == 0) continue;
            const btCollisionObject* other = manifold->getBody0() == &object   ? manifold->getBody1()
                                             : manifold->getBody1() == &object ? manifold->getBody0()
                                                                               : nullptr;
            if (other == nullptr || other->getUserIndex() != k_body_object ||
                other->isStaticOrKinematicObject())
                continue;
            const_cast<btCollisionObject*>(other)->activate(true);
        }
    }

    void detach(ColliderEntry& c) {
        if (c.own) {
            wake_touching(*c.own);
            dynamics.removeCollisionObject(c.own.get());
            c.own.reset();
        }
        if (c.body != nullptr && !c.trigger()) {
            auto& parts = c.body->parts;
            parts.erase(std::remove(parts.begin(), parts.end(), &c), parts.end());
            mark(*c.body);
        }
        c.body = nullptr;
        // A body may still hold the shape in its compound until it is rebuilt.
        if (c.shape) retired_shapes.push_back(std::move(c.shape));
    }

    void remove_collider(Collider& component) {
        ColliderEntry* c = entry_of(component);
        if (c == nullptr) return;
        PhysicsAccess::link(component).entry = nullptr;
        detach(*c);
        c->component = nullptr;
        garbage = true;
    }

    void add_vehicle(VehicleController& component) {
        if (entry_of(component) != nullptr) return;
        auto entry = std::make_unique<VehicleEntry>();
        VehicleEntry& v = *entry;
        v.component = &component;
        v.object = &component.object();
        v.id = next_id++;
        v.raycaster.world = &dynamics;
        PhysicsAccess::link(component).entry = &v;
        vehicles.push_back(std::move(entry));
        pending_vehicles.push_back(&v);
    }

    void drop_vehicle(VehicleEntry& v) {
        if (v.vehicle) {
            dynamics.removeAction(v.vehicle.get());
            v.vehicle.reset();
        }
        if (v.body != nullptr) {
            v.body->vehicle = nullptr;
            if (v.body->alive()) v.body->body->forceActivationState(ACTIVE_TAG);
            v.body = nullptr;
        }
        if (v.alive() &&
            std::find(pending_vehicles.begin(), pending_vehicles.end(), &v) == pending_vehicles.end())
            pending_vehicles.push_back(&v);
    }

    void remove_vehicle(VehicleController& component) {
        VehicleEntry* v = entry_of(component);
        if (v == nullptr) return;
        PhysicsAccess::link(component).entry = nullptr;
        v->component = nullptr;
        drop_vehicle(*v);
        std::erase(pending_vehicles, v);
        garbage = true;
    }

    // ----------------------------------------------------------------------------------------------
    // Structure: which body each collider belongs to, the shapes, the compounds, the cars.

    BodyEntry* body_for(const SceneObject& object) const {
        for (const SceneObject* o = &object; o != nullptr; o = o->parent())
            if (auto it = body_of_object.find(o); it != body_of_object.end()) return it->second;
        return nullptr;
    }

    ShapeKey key_of(const ColliderEntry& c, bool on_body) const {
        ShapeKey key;
        key.kind = c.kind;
        key.center = c.component->center;
        key.scale = c.object->transform().lossy_scale();
        key.trigger = c.component->is_trigger;
        key.on_body = on_body;
        switch (c.kind) {
            case ShapeKind::Box:
                key.dimensions = static_cast<const BoxCollider*>(c.component)->size;
                break;
            case ShapeKind::Sphere:
                key.dimensions = Vec3{static_cast<const SphereCollider*>(c.component)->radius, 0.0f, 0.0f};
                break;
            case ShapeKind::Capsule: {
                const auto* capsule = static_cast<const CapsuleCollider*>(c.component);
                key.dimensions =
                    Vec3{capsule->radius, capsule->height, static_cast<float>(capsule->direction)};
                break;
            }
            case ShapeKind::Mesh: {
                const auto* mesh = static_cast<const MeshCollider*>(c.component);
                key.convex = mesh->convex;
                if (mesh->mesh)
                    key.mesh = mesh->mesh.handle();
                else if (const auto* filter = c.object->get_component<MeshFilter>();
                         filter != nullptr && filter->mesh)
                    key.mesh = filter->mesh.handle();
                break;
            }
        }
        return key;
    }

    std::unique_ptr<btCollisionShape> make_shape(ColliderEntry& c) {
        const ShapeKey& key = c.key;
        const Vec3 scale = glm::abs(key.scale);
        const float largest = std::max({scale.x, scale.y, scale.z});
        c.triangles.reset();
        c.vertices.clear();
        c.indices.clear();
        switch (key.kind) {
            case ShapeKind::Box: {
                const Vec3 half = glm::max(glm::abs(key.dimensions) * scale, Vec3{k_min_box_size}) * 0.5f;
                auto box = std::make_unique<btBoxShape>(to_bt(half));
                box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
                return box;
            }
            case ShapeKind::Sphere:
                return std::make_unique<btSphereShape>(std::max(std::abs(key.dimensions.x) * largest, 1e-3f));
            case ShapeKind::Capsule: {
                int axis = static_cast<int>(key.dimensions.z);
                if (axis < 0 || axis > 2) {
                    warn(*c.component,
                         "direction " + std::to_string(axis) + " is not 0 (x), 1 (y) or 2 (z); using 1");
                    axis = 1;
                }
                const float across = axis == 0   ? std::max(scale.y, scale.z)
                                     : axis == 1 ? std::max(scale.x, scale.z)
                                                 : std::max(scale.x, scale.y);
                const float radius = std::max(std::abs(key.dimensions.x) * across, 1e-3f);
                const float height = std::abs(key.dimensions.y) * scale[axis];
                const float cylinder = std::max(0.0f, height - 2.0f * radius);
                if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, cylinder);
                if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
                return std::make_unique<btCapsuleShape>(radius, cylinder);
            }
            case ShapeKind::Mesh:
                return make_mesh_shape(c, key.scale);
        }
        return nullptr;
    }

    std::unique_ptr<btCollisionShape> make_mesh_shape(ColliderEntry& c, Vec3 scale) {
        const Mesh* mesh = dynamic_cast<const Mesh*>(detail::resolve(c.key.mesh));
        if (mesh == nullptr || mesh->positions.empty()) {
            if (!c.warned)
                warn(*c.component, "no mesh to collide with (set mesh, or a MeshFilter with a mesh)");
            c.warned = true;
            return nullptr;
        }
        if (c.key.convex || c.key.on_body) {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const Vec3& p : mesh->positions) hull->addPoint(to_bt(p * scale), false);
            hull->recalcLocalAabb();
            return hull;
        }
        const auto count = static_cast<std::uint32_t>(mesh->positions.size());
        for (const auto& submesh : mesh->submeshes)
            for (std::size_t i = 0; i + 2 < submesh.size(); i += 3) {
                if (submesh[i] >= count || submesh[i + 1] >= count || submesh[i + 2] >= count) continue;
                for (std::size_t j = 0; j < 3; ++j) c.indices.push_back(static_cast<int>(submesh[i + j]));
            }
        if (c.indices.empty()) {
            if (!c.warned) warn(*c.component, "the mesh has no triangles to collide with");
            c.warned = true;
            return nullptr;
        }
        for (const Vec3& p : mesh->positions) {
            const Vec3 s = p * scale;
            c.vertices.insert(c.vertices.end(), {s.x, s.y, s.z});
        }
        c.triangles = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(c.indices.size() / 3), c.indices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(c.vertices.size() / 3), c.vertices.data(),
            static_cast<int>(3 * sizeof(btScalar)));
        return std::make_unique<btBvhTriangleMeshShape>(c.triangles.get(), true);
    }

    // The world pose of a collider's shape: its object's pose, moved by its centre.
    static void world_pose(const ColliderEntry& c, Vec3& position, Quat& rotation) {
        const Transform& t = c.object->transform();
        position = c.component->center == Vec3{0.0f} ? t.position() : t.transform_point(c.component->center);
        rotation = t.rotation();
    }

    void relative_pose(const ColliderEntry& c, const BodyEntry& b, Vec3& position, Quat& rotation) const {
        Vec3 world_position;
        Quat world_rotation;
        world_pose(c, world_position, world_rotation);
        const Quat inverse = glm::inverse(b.rotation);
        position = inverse * (world_position - b.position);
        rotation = inverse * world_rotation;
    }

    // Rebuilds what changed since the last flush: collider shapes and attachments, body shapes, cars.
    void flush() {
        for (ColliderEntry* c : dirty_colliders)
            if (c->alive()) detach(*c);
        std::vector<ColliderEntry*> changed;
        changed.swap(dirty_colliders);
        for (ColliderEntry* c : changed) {
            c->dirty = false;
            if (c->alive()) attach(*c);
        }
        std::vector<BodyEntry*> rebuilt;
        rebuilt.swap(dirty_bodies);
        for (BodyEntry* b : rebuilt) {
            b->dirty = false;
            if (b->alive()) build_body(*b);
        }
        retired_shapes.clear();
        if (!pending_vehicles.empty()) build_vehicles();
        if (garbage && !delivering) collect_garbage();
    }

    void order_bodies() {
        if (!write_order_dirty) return;
        write_order.clear();
        for (auto& b : bodies)
            if (b->alive()) write_order.push_back(b.get());
        std::stable_sort(write_order.begin(), write_order.end(),
                         [](const BodyEntry* x, const BodyEntry* y) { return x->depth < y->depth; });
        write_order_dirty = false;
    }

    void attach(ColliderEntry& c) {
        BodyEntry* body = body_for(*c.object);
        c.key = key_of(c, body != nullptr);
        c.shape = make_shape(c);
        c.body = body;
        if (!c.shape) return;
        if (body != nullptr && !c.trigger()) {
            auto& parts = body->parts;
            parts.insert(std::upper_bound(
                             parts.begin(), parts.end(), &c,
                             [](const ColliderEntry* x, const ColliderEntry* y) { return x->id < y->id; }),
                         &c);
            mark(*body);
            return;
        }
        c.own = std::make_unique<btCollisionObject>();
        c.own->setCollisionShape(c.shape.get());
        c.own->setUserIndex(k_collider_object);
        c.own->setUserPointer(&c);
        world_pose(c, c.pose_position, c.pose_rotation);
        c.own->setWorldTransform(to_bt(c.pose_position, c.pose_rotation));
        if (c.trigger()) {
            c.own->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
            c.own->forceActivationState(DISABLE_DEACTIVATION);
            if (body != nullptr) c.own->setIgnoreCollisionCheck(body->body.get(), true);
            const bool on_body = body != nullptr;
            dynamics.addCollisionObject(c.own.get(), on_body ? k_group_body_trigger : k_group_static_trigger,
                                        on_body ? k_mask_body_trigger : k_mask_static_trigger);
        } else {
            c.own->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            // As Bullet's own static bodies: bodies asleep on it are left alone, its bounds are not
            // refreshed every step (sync_colliders does that when it moves).
            c.own->setActivationState(ISLAND_SLEEPING);
            dynamics.addCollisionObject(c.own.get(), k_group_static, k_mask_static);
        }
    }

    void build_body(BodyEntry& b) {
        btRigidBody& body = *b.body;
        if (b.in_world) {
            wake_touching(body);
            dynamics.removeRigidBody(&body);
            b.in_world = false;
        }
        // Game code may have moved the object since it was registered.
        const Vec3 position = b.object->transform().position();
        const Quat rotation = b.object->transform().rotation();
        if (position != b.position || rotation != b.rotation) {
            b.position = position;
            b.rotation = rotation;
            body.setWorldTransform(to_bt(position, rotation));
            body.setInterpolationWorldTransform(body.getWorldTransform());
        }
        b.compound_mode = !(b.parts.size() == 1 && b.parts[0]->object == b.object &&
                            b.parts[0]->component->center == Vec3{0.0f});
        btCollisionShape* shape = nullptr;
        if (b.parts.empty()) {
            if (!b.empty) b.empty = std::make_unique<btSphereShape>(0.5f);
            shape = b.empty.get();
            b.compound.reset();
        } else if (!b.compound_mode) {
            shape = b.parts[0]->shape.get();
            b.compound.reset();
        } else {
            auto compound =
                std::make_unique<btCompoundShape>(b.parts.size() > 4, static_cast<int>(b.parts.size()));
            for (ColliderEntry* part : b.parts) {
                relative_pose(*part, b, part->pose_position, part->pose_rotation);
                compound->addChildShape(to_bt(part->pose_position, part->pose_rotation), part->shape.get());
            }
            b.compound = std::move(compound);
            shape = b.compound.get();
        }
        body.setCollisionShape(shape);
        // Without a solid collider (none, or triggers only) the body moves but touches nothing; its
        // stand-in shape only gives it an inertia, and no ray or query finds it.
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (b.parts.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body.setCollisionFlags(flags);
        apply_settings(b, true);
        btVector3 aabb_min, aabb_max;
        shape->getAabb(btTransform::getIdentity(), aabb_min, aabb_max);
        const btVector3 extent = aabb_max - aabb_min;
        const btScalar thinnest = b.parts.empty() ? 0 : std::min({extent.x(), extent.y(), extent.z()});
        // Fast small bodies sweep a sphere between steps instead of passing through thin walls.
        body.setCcdMotionThreshold(0.5f * thinnest);
        body.setCcdSweptSphereRadius(0.4f * thinnest);
        add_to_world(b);
    }

    void add_to_world(BodyEntry& b) {
        const bool kinematic = b.kinematic;
        const int mask = b.parts.empty() ? 0 : kinematic ? k_mask_kinematic : k_mask_dynamic;
        dynamics.addRigidBody(b.body.get(), kinematic ? k_group_kinematic : k_group_dynamic, mask);
        // Adding resets the body's gravity to the world's.
        if (!b.gravity) b.body->setGravity(btVector3(0, 0, 0));
        b.in_world = true;
    }

    // Mass, kinematic flag and gravity switch from the component; `force` applies them even when unchanged.
    void apply_settings(BodyEntry& b, bool force) {
        const RigidBody& component = *b.component;
        const float mass = std::max(component.mass, k_min_mass);
        const bool kinematic = component.is_kinematic;
        const bool gravity = component.use_gravity;
        if (!force && mass == b.mass && kinematic == b.kinematic && gravity == b.gravity) return;
        if (component.mass < k_min_mass && (force || mass != b.mass))
            warn(component, "mass " + std::to_string(component.mass) + " is below 0.0001; using 0.0001");
        const bool kinematic_changed = kinematic != b.kinematic;
        const bool in_world = b.in_world;
        if (in_world && kinematic_changed) dynamics.removeRigidBody(b.body.get());
        b.mass = mass;
        b.kinematic = kinematic;
        b.gravity = gravity;
        btRigidBody& body = *b.body;
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setCollisionFlags(flags);
        if (kinematic) {
            body.setMassProps(0.0f, btVector3(0, 0, 0));
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            btVector3 inertia(0, 0, 0);
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            body.setMassProps(mass, inertia);
            if (body.getActivationState() == DISABLE_DEACTIVATION && b.vehicle == nullptr)
                body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        }
        body.updateInertiaTensor();
        int body_flags = body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
        if (!gravity) body_flags |= BT_DISABLE_WORLD_GRAVITY;
        body.setFlags(body_flags);
        body.setGravity(gravity ? dynamics.getGravity() : btVector3(0, 0, 0));
        if (in_world && kinematic_changed) add_to_world(b);
    }

    void build_vehicles() {
        std::vector<VehicleEntry*> waiting;
        for (VehicleEntry* v : pending_vehicles) {
            if (!v->alive()) continue;
            auto it = body_of_object.find(v->object);
            if (it == body_of_object.end() || !it->second->in_world) {
                if (!v->warned) warn(*v->component, "no RigidBody on this object; the car cannot drive");
                v->warned = true;
                waiting.push_back(v);
                continue;
            }
            build_vehicle(*v, *it->second);
        }
        pending_vehicles.swap(waiting);
    }

    void build_vehicle(VehicleEntry& v, BodyEntry& b) {
        const VehicleController& car = *v.component;
        v.body = &b;
        b.vehicle = &v;
        v.raycaster.chassis = b.body.get();
        btRaycastVehicle::btVehicleTuning tuning;
        v.vehicle = std::make_unique<btRaycastVehicle>(tuning, b.body.get(), &v.raycaster);
        v.vehicle->setCoordinateSystem(0, 1, 2);
        v.wheel_positions.clear();
        v.wheel_radius = car.wheel_radius;
        v.rest_length = car.suspension_rest_length;
        for (const VehicleWheel& wheel : car.wheels) {
            v.wheel_positions.push_back(wheel.position);
            v.vehicle->addWheel(to_bt(wheel.position), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                car.suspension_rest_length, car.wheel_radius, tuning, wheel.steer);
        }
        b.body->forceActivationState(DISABLE_DEACTIVATION);
        dynamics.addAction(v.vehicle.get());
    }

    bool vehicle_changed(const VehicleEntry& v) const {
        const VehicleController& car = *v.component;
        if (car.wheel_radius != v.wheel_radius || car.suspension_rest_length != v.rest_length ||
            car.wheels.size() != v.wheel_positions.size())
            return true;
        for (std::size_t i = 0; i < car.wheels.size(); ++i)
            if (car.wheels[i].position != v.wheel_positions[i]) return true;
        return false;
    }

    void collect_garbage() {
        garbage = false;
        std::erase_if(bodies, [](const auto& b) { return !b->alive(); });
        std::erase_if(colliders, [](const auto& c) { return !c->alive(); });
        std::erase_if(vehicles, [](const auto& v) { return !v->alive(); });
    }

    // ----------------------------------------------------------------------------------------------
    // The step.

    void step(float dt) {
        ++steps;
        check_structure();
        flush();
        order_bodies();
        sync_bodies(dt);
        sync_colliders();
        drive_vehicles(dt);
        for (BodyEntry* b : write_order) {
            if (!b->in_world) continue;
            b->step_velocity = b->body->getLinearVelocity();
            b->step_angular = b->body->getAngularVelocity();
            b->step_origin = b->body->getWorldTransform().getOrigin();
            b->step_awake = b->body->isActive();
        }
        dynamics.stepSimulation(dt, 0);
        write_back();
        deliver_events();
    }

    // Colliders whose body, shape values or scale changed since they were built.
    void check_structure() {
        for (auto& c : colliders) {
            if (!c->alive() || c->dirty) continue;
            BodyEntry* body = body_for(*c->object);
            if (body != c->body || key_of(*c, body != nullptr) != c->key) mark(*c);
        }
        for (auto& v : vehicles)
            if (v->alive() && v->vehicle && vehicle_changed(*v)) drop_vehicle(*v);
    }

    void sync_bodies(float dt) {
        for (BodyEntry* b : write_order) {
            if (!b->in_world || !b->alive()) continue;
            apply_settings(*b, false);
            btRigidBody& body = *b->body;
            const Transform& t = b->object->transform();
            const Vec3 position = t.position();
            const Quat rotation = t.rotation();
            if (position != b->position || rotation != b->rotation) {
                const btTransform pose = to_bt(position, rotation);
                body.setWorldTransform(pose);
                // A kinematic body keeps its previous pose as the interpolation pose: Bullet derives its
                // velocity from the move. A dynamic body is teleported.
                if (!b->kinematic) {
                    body.setInterpolationWorldTransform(pose);
                    body.activate(true);
                }
                b->position = position;
                b->rotation = rotation;
                if (b->compound_mode) {
                    for (std::size_t i = 0; i < b->parts.size(); ++i) update_part(*b, i);
                }
            }
            if (b->kinematic) continue;
            const RigidBody& component = *b->component;
            if (component.drag > 0.0f)
                body.setLinearVelocity(body.getLinearVelocity() * std::max(0.0f, 1.0f - component.drag * dt));
            if (component.angular_drag > 0.0f)
                body.setAngularVelocity(body.getAngularVelocity() *
                                        std::max(0.0f, 1.0f - component.angular_drag * dt));
            if (!b->force.isZero() || !b->torque.isZero()) {
                body.activate(true);
                body.applyCentralForce(b->force);
                body.applyTorque(b->torque);
                b->force.setZero();
                b->torque.setZero();
            }
        }
    }

    void update_part(BodyEntry& b, std::size_t index) {
        ColliderEntry& part = *b.parts[index];
        Vec3 position;
        Quat rotation;
        relative_pose(part, b, position, rotation);
        if (position == part.pose_position && rotation == part.pose_rotation) return;
        part.pose_position = position;
        part.pose_rotation = rotation;
        b.compound->updateChildTransform(static_cast<int>(index), to_bt(position, rotation), true);
    }

    void sync_colliders() {
        for (auto& entry : colliders) {
            ColliderEntry& c = *entry;
            if (!c.alive()) continue;
            if (c.own) {
                Vec3 position;
                Quat rotation;
                world_pose(c, position, rotation);
                if (position == c.pose_position && rotation == c.pose_rotation) continue;
                c.pose_position = position;
                c.pose_rotation = rotation;
                c.own->setWorldTransform(to_bt(position, rotation));
                dynamics.updateSingleAabb(c.own.get());
            } else if (c.body != nullptr && c.body->compound_mode && c.body->in_world) {
                // Parts of a compound may move relative to their body (an animated child).
                const auto& parts = c.body->parts;
                const auto it = std::find(parts.begin(), parts.end(), &c);
                if (it != parts.end()) update_part(*c.body, static_cast<std::size_t>(it - parts.begin()));
            }
        }
    }

    void drive_vehicles(float dt) {
        for (auto& entry : vehicles) {
            VehicleEntry& v = *entry;
            if (!v.alive() || !v.vehicle) continue;
            const VehicleController& car = *v.component;
            btRaycastVehicle& vehicle = *v.vehicle;
            int driven = 0;
            for (const VehicleWheel& wheel : car.wheels) driven += wheel.drive ? 1 : 0;
            const float speed = forward_speed(v);
            const float throttle = car.throttle();
            const bool limited =
                (throttle > 0.0f && speed >= car.max_speed) || (throttle < 0.0f && speed <= -car.max_speed);
            const bool braking = car.brake() > 0.0f;
            const float engine = braking || limited || driven == 0
                                     ? 0.0f
                                     : throttle * car.max_engine_force / static_cast<float>(driven);
            const int count = std::min(vehicle.getNumWheels(), static_cast<int>(car.wheels.size()));
            // Bullet brakes with an impulse per step, per wheel.
            const float brake =
                count > 0 ? car.brake() * car.max_brake_force * dt / static_cast<float>(count) : 0.0f;
            const float steer = glm::radians(car.steering() * car.max_steer_angle);
            for (int i = 0; i < count; ++i) {
                const VehicleWheel& authored = car.wheels[static_cast<std::size_t>(i)];
                btWheelInfo& wheel = vehicle.getWheelInfo(i);
                wheel.m_suspensionStiffness = car.suspension_stiffness;
                wheel.m_wheelsDampingRelaxation = car.suspension_damping;
                wheel.m_wheelsDampingCompression = car.suspension_compression;
                wheel.m_frictionSlip = car.friction_slip;
                wheel.m_rollInfluence = car.roll_influence;
                wheel.m_maxSuspensionTravelCm = car.suspension_rest_length * 100.0f;
                // Never the limit in normal driving: ten times the car's weight on one wheel.
                wheel.m_maxSuspensionForce = 10.0f * v.body->mass * dynamics.getGravity().length();
                vehicle.applyEngineForce(authored.drive ? engine : 0.0f, i);
                vehicle.setBrake(brake, i);
                vehicle.setSteeringValue(authored.steer ? steer : 0.0f, i);
            }
        }
    }

    float forward_speed(const VehicleEntry& v) const {
        if (v.body == nullptr) return 0.0f;
        const btRigidBody& body = *v.body->body;
        const btVector3 forward = body.getWorldTransform().getBasis().getColumn(2);
        return body.getLinearVelocity().dot(forward);
    }

    void write_back() {
        for (BodyEntry* b : write_order) {
            if (!b->in_world || !b->alive() || b->kinematic) continue;
            // A body that fell asleep in this step still moved in it.
            if (!b->body->isActive() && !b->step_awake) continue;
            const btTransform& pose = b->body->getWorldTransform();
            Transform& t = b->object->transform();
            t.set_position_and_rotation(to_vec(pose.getOrigin()), to_quat(pose.getRotation()));
            b->position = t.position();
            b->rotation = t.rotation();
        }
        for (auto& entry : vehicles) {
            VehicleEntry& v = *entry;
            if (!v.alive() || !v.vehicle) continue;
            const VehicleController& car = *v.component;
            const int count = std::min(v.vehicle->getNumWheels(), static_cast<int>(car.wheels.size()));
            for (int i = 0; i < count; ++i) {
                Transform* visual = car.wheels[static_cast<std::size_t>(i)].visual.get();
                if (visual == nullptr) continue;
                // Placing the wheel resets Bullet's ground-contact flag; it belongs to the last step.
                btWheelInfo& info = v.vehicle->getWheelInfo(i);
                const bool in_contact = info.m_raycastInfo.m_isInContact;
                v.vehicle->updateWheelTransform(i, false);
                info.m_raycastInfo.m_isInContact = in_contact;
                const btTransform& pose = v.vehicle->getWheelTransformWS(i);
                visual->set_position_and_rotation(to_vec(pose.getOrigin()), to_quat(pose.getRotation()));
            }
        }
    }

    // ----------------------------------------------------------------------------------------------
    // Events.

    // The collider of a Bullet object; `index` is the compound child for a body.
    static ColliderEntry* collider_of(const btCollisionObject* object, int index) {
        if (object->getUserIndex() == k_collider_object)
            return static_cast<ColliderEntry*>(object->getUserPointer());
        if (object->getUserIndex() != k_body_object) return nullptr;
        const auto* b = static_cast<const BodyEntry*>(object->getUserPointer());
        if (b->parts.empty()) return nullptr;
        if (!b->compound_mode) return b->parts[0];
        if (index < 0 || static_cast<std::size_t>(index) >= b->parts.size()) return nullptr;
        return b->parts[static_cast<std::size_t>(index)];
    }

    struct Touch {
        ColliderEntry* a = nullptr;  // the lower id
        ColliderEntry* b = nullptr;
        btVector3 point{0, 0, 0};
        btVector3 normal{0, 0, 0};  // from b towards a
        btScalar distance = 0;
        std::pair<std::uint64_t, std::uint64_t> key() const { return {a->id, b->id}; }
    };

    static btVector3 velocity_at(const ColliderEntry& c, const btVector3& point) {
        const BodyEntry* b = c.body;
        if (b == nullptr || !b->in_world) return btVector3(0, 0, 0);
        if (b->kinematic)
            return b->body->getVelocityInLocalPoint(point - b->body->getWorldTransform().getOrigin());
        return b->step_velocity + b->step_angular.cross(point - b->step_origin);
    }

    // Whether the contact points of a Bullet object may belong to different colliders.
    static bool several_colliders(const btCollisionObject* object) {
        if (object->getUserIndex() != k_body_object) return false;
        const auto* b = static_cast<const BodyEntry*>(object->getUserPointer());
        return b->compound_mode && b->parts.size() > 1;
    }

    void add_touch(std::vector<Touch>& list, const btCollisionObject* o0, const btCollisionObject* o1,
                   const btManifoldPoint& point) {
        ColliderEntry* c0 = collider_of(o0, point.m_index0);
        ColliderEntry* c1 = collider_of(o1, point.m_index1);
        if (c0 == nullptr || c1 == nullptr || c0 == c1) return;
        if (c0->body != nullptr && c0->body == c1->body) return;
        Touch touch;
        const bool swap = c1->id < c0->id;
        touch.a = swap ? c1 : c0;
        touch.b = swap ? c0 : c1;
        touch.point = (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * btScalar(0.5);
        touch.normal = swap ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
        touch.distance = point.getDistance();
        list.push_back(touch);
    }

    std::vector<Touch> contacts;  // this step's, reused from step to step
    std::vector<Touch> triggers;

    void deliver_events() {
        contacts.clear();
        triggers.clear();
        const int manifolds = dispatcher.getNumManifolds();
        for (int m = 0; m < manifolds; ++m) {
            const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
            const int points = manifold->getNumContacts();
            if (points == 0) continue;
            const btCollisionObject* o0 = manifold->getBody0();
            const btCollisionObject* o1 = manifold->getBody1();
            const bool sensor = !o0->hasContactResponse() || !o1->hasContactResponse();
            std::vector<Touch>& list = sensor ? triggers : contacts;
            // Triggers count only real overlaps; contacts keep Bullet's small margin so that a resting
            // contact does not flicker.
            if (several_colliders(o0) || several_colliders(o1)) {
                for (int p = 0; p < points; ++p) {
                    const btManifoldPoint& point = manifold->getContactPoint(p);
                    if (!sensor || point.getDistance() < 0) add_touch(list, o0, o1, point);
                }
                continue;
            }
            // One collider on each side: the deepest point speaks for the pair.
            int deepest = -1;
            for (int p = 0; p < points; ++p) {
                const btScalar distance = manifold->getContactPoint(p).getDistance();
                if (sensor && distance >= 0) continue;
                if (deepest < 0 || distance < manifold->getContactPoint(deepest).getDistance()) deepest = p;
            }
            if (deepest >= 0) add_touch(list, o0, o1, manifold->getContactPoint(deepest));
        }
        auto order = [](const Touch& x, const Touch& y) {
            return x.key() != y.key() ? x.key() < y.key() : x.distance < y.distance;
        };
        auto same = [](const Touch& x, const Touch& y) { return x.key() == y.key(); };
        std::sort(contacts.begin(), contacts.end(), order);
        contacts.erase(std::unique(contacts.begin(), contacts.end(), same), contacts.end());
        std::sort(triggers.begin(), triggers.end(), order);
        triggers.erase(std::unique(triggers.begin(), triggers.end(), same), triggers.end());

        std::vector<std::pair<std::uint64_t, std::uint64_t>> now_touching, now_overlapping;
        now_touching.reserve(contacts.size());
        for (const Touch& t : contacts) now_touching.push_back(t.key());
        now_overlapping.reserve(triggers.size());
        for (const Touch& t : triggers) now_overlapping.push_back(t.key());

        // Exits: pairs that overlapped before and no longer do, between colliders that are still there.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> exits;
        std::set_difference(overlapping.begin(), overlapping.end(), now_overlapping.begin(),
                            now_overlapping.end(), std::back_inserter(exits));
        std::vector<std::pair<ColliderEntry*, ColliderEntry*>> exit_entries;
        if (!exits.empty()) {
            std::unordered_map<std::uint64_t, ColliderEntry*> by_id;
            for (auto& c : colliders)
                if (c->alive()) by_id.emplace(c->id, c.get());
            for (const auto& [x, y] : exits) {
                auto ix = by_id.find(x), iy = by_id.find(y);
                if (ix != by_id.end() && iy != by_id.end()) exit_entries.emplace_back(ix->second, iy->second);
            }
        }

        // Velocities are read before any handler runs.
        struct Begin {
            Touch touch;
            btVector3 velocity_a, velocity_b;
        };
        std::vector<Begin> begins;
        for (const Touch& t : contacts)
            if (!std::binary_search(touching.begin(), touching.end(), t.key()))
                begins.push_back({t, velocity_at(*t.a, t.point), velocity_at(*t.b, t.point)});
        std::vector<const Touch*> enters;
        for (const Touch& t : triggers)
            if (!std::binary_search(overlapping.begin(), overlapping.end(), t.key())) enters.push_back(&t);

        touching.swap(now_touching);
        overlapping.swap(now_overlapping);

        delivering = true;
        for (const Begin& begin : begins) {
            const Touch& t = begin.touch;
            contact_to(*t.a, *t.b, t.point, t.normal, begin.velocity_a - begin.velocity_b);
            contact_to(*t.b, *t.a, t.point, -t.normal, begin.velocity_b - begin.velocity_a);
        }
        for (const Touch* t : enters) trigger_pair(*t->a, *t->b, 0);
        for (const Touch& t : triggers) trigger_pair(*t.a, *t.b, 1);
        for (const auto& [a, b] : exit_entries) trigger_pair(*a, *b, 2);
        delivering = false;
        if (garbage) flush();
    }

    // Both parties hear of a trigger overlap, each with the other's collider.
    void trigger_pair(ColliderEntry& a, ColliderEntry& b, int phase) {
        trigger_to(a, b, phase);
        trigger_to(b, a, phase);
    }

    // The event goes to the party's body object and, when different, to the collider's own object; it
    // stops as soon as either collider is gone.
    template <class Deliver>
    void to_party(ColliderEntry& self, ColliderEntry& other, Deliver deliver) {
        if (!self.alive() || !other.alive()) return;
        Ref<SceneObject> own(self.object);
        Ref<SceneObject> body_object(self.body != nullptr ? self.body->object : nullptr);
        if (SceneObject* target = body_object.get()) deliver(*target);
        if (own.get() == body_object.get() || !self.alive() || !other.alive()) return;
        if (SceneObject* target = own.get()) deliver(*target);
    }

    void contact_to(ColliderEntry& self, ColliderEntry& other, const btVector3& point,
                    const btVector3& normal, const btVector3& relative) {
        if (!self.alive() || !other.alive()) return;
        Contact contact;
        contact.other_object = &other.reported_object();
        contact.other_collider = other.component;
        contact.this_collider = self.component;
        contact.relative_velocity = to_vec(relative);
        contact.point = to_vec(point);
        contact.normal = to_vec(normal);
        to_party(self, other, [&](SceneObject& receiver) {
            if (self.alive() && other.alive()) world.deliver_contact(receiver, contact);
        });
    }

    void trigger_to(ColliderEntry& self, ColliderEntry& other, int phase) {
        to_party(self, other, [&](SceneObject& receiver) {
            if (self.alive() && other.alive()) world.deliver_trigger(receiver, *other.component, phase);
        });
    }

    // ----------------------------------------------------------------------------------------------
    // Queries.

    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance) {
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

    std::vector<Collider*> overlap_sphere(Vec3 center, float radius) {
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

    // ----------------------------------------------------------------------------------------------
    // Forces.

    // The body with its structure built and its mass and flags as the component has them now.
    BodyEntry* current(const RigidBody& component) {
        if (entry_of(component) == nullptr) return nullptr;
        flush();
        BodyEntry* b = entry_of(component);
        if (b != nullptr && b->in_world) apply_settings(*b, false);
        return b;
    }

    void add_force(BodyEntry& b, const btVector3& force, ForceMode mode) {
        if (b.kinematic) return;
        btRigidBody& body = *b.body;
        switch (mode) {
            case ForceMode::Force:
                b.force += force;
                break;
            case ForceMode::Acceleration:
                b.force += force * b.mass;
                break;
            case ForceMode::Impulse:
                body.activate(true);
                body.applyCentralImpulse(force);
                break;
            case ForceMode::VelocityChange:
                body.activate(true);
                body.setLinearVelocity(body.getLinearVelocity() + force);
                break;
        }
    }

    // The torque that gives `acceleration` (world space) to the body.
    static btVector3 torque_for(const btRigidBody& body, const btVector3& acceleration) {
        const btMatrix3x3& basis = body.getWorldTransform().getBasis();
        const btVector3 local = basis.transpose() * acceleration;
        const btVector3& inverse = body.getInvInertiaDiagLocal();
        auto scale = [](btScalar value, btScalar inverse_inertia) {
            return inverse_inertia != 0 ? value / inverse_inertia : 0;
        };
        return basis * btVector3(scale(local.x(), inverse.x()), scale(local.y(), inverse.y()),
                                 scale(local.z(), inverse.z()));
    }

    void add_torque(BodyEntry& b, const btVector3& torque, ForceMode mode) {
        if (b.kinematic) return;
        btRigidBody& body = *b.body;
        switch (mode) {
            case ForceMode::Force:
                b.torque += torque;
                break;
            case ForceMode::Acceleration:
                b.torque += torque_for(body, torque);
                break;
            case ForceMode::Impulse:
                body.activate(true);
                body.applyTorqueImpulse(torque);
                break;
            case ForceMode::VelocityChange:
                body.activate(true);
                body.setAngularVelocity(body.getAngularVelocity() + torque);
                break;
        }
    }

    void add_explosion_force(BodyEntry& b, float force, Vec3 position, float radius, float upwards_modifier,
                             ForceMode mode) {
        if (!(radius > 0.0f) || b.kinematic) return;
        // Distance from the centre to the closest point of the body's bounds.
        const btVector3 centre = to_bt(position);
        btVector3 closest = b.body->getWorldTransform().getOrigin();
        if (b.in_world) {
            btVector3 lo, hi;
            b.body->getAabb(lo, hi);
            closest = centre;
            closest.setMax(lo);
            closest.setMin(hi);
        }
        const btScalar distance = (closest - centre).length();
        if (distance > radius) return;
        const float falloff = 1.0f - static_cast<float>(distance) / radius;
        // The upward modifier lowers the centre the push comes from, so bodies are thrown upwards.
        const btVector3 source = centre - btVector3(0, upwards_modifier, 0);
        btVector3 direction = b.body->getWorldTransform().getOrigin() - source;
        direction = direction.fuzzyZero() ? btVector3(0, 1, 0) : direction.normalized();
        add_force(b, direction * (force * falloff), mode);
    }
};

// -------------------------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::of(World& world) {
    if (auto* existing = world.system<PhysicsWorld>()) return *existing;
    return world.add_system(std::make_unique<PhysicsWorld>(world));
}

PhysicsWorld::PhysicsWorld(World& world) : m_impl(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::physics_step(float dt) {
    m_impl->step(dt);
}

void PhysicsWorld::add(RigidBody& body) {
    m_impl->add_body(body);
}
void PhysicsWorld::remove(RigidBody& body) {
    m_impl->remove_body(body);
}
void PhysicsWorld::add(Collider& collider) {
    m_impl->add_collider(collider);
}
void PhysicsWorld::remove(Collider& collider) {
    m_impl->remove_collider(collider);
}
void PhysicsWorld::add(VehicleController& vehicle) {
    m_impl->add_vehicle(vehicle);
}
void PhysicsWorld::remove(VehicleController& vehicle) {
    m_impl->remove_vehicle(vehicle);
}

Vec3 PhysicsWorld::velocity(const RigidBody& body) const {
    const BodyEntry* b = Impl::entry_of(body);
    return b != nullptr ? to_vec(b->body->getLinearVelocity()) : PhysicsAccess::stored_velocity(body);
}

void PhysicsWorld::set_velocity(RigidBody& body, Vec3 velocity) {
    BodyEntry* b = m_impl->current(body);
    if (b == nullptr) {
        PhysicsAccess::stored_velocity(body) = velocity;
        return;
    }
    if (b->kinematic) return;
    b->body->setLinearVelocity(to_bt(velocity));
    b->body->activate(true);
}

Vec3 PhysicsWorld::angular_velocity(const RigidBody& body) const {
    const BodyEntry* b = Impl::entry_of(body);
    return b != nullptr ? to_vec(b->body->getAngularVelocity())
                        : PhysicsAccess::stored_angular_velocity(body);
}

void PhysicsWorld::set_angular_velocity(RigidBody& body, Vec3 velocity) {
    BodyEntry* b = m_impl->current(body);
    if (b == nullptr) {
        PhysicsAccess::stored_angular_velocity(body) = velocity;
        return;
    }
    if (b->kinematic) return;
    b->body->setAngularVelocity(to_bt(velocity));
    b->body->activate(true);
}

Vec3 PhysicsWorld::velocity_at_point(const RigidBody& body, Vec3 point) const {
    const BodyEntry* b = Impl::entry_of(body);
    if (b == nullptr) {
        return PhysicsAccess::stored_velocity(body) +
               glm::cross(PhysicsAccess::stored_angular_velocity(body), point - body.transform().position());
    }
    return to_vec(b->body->getVelocityInLocalPoint(to_bt(point) - b->body->getWorldTransform().getOrigin()));
}

void PhysicsWorld::add_force(RigidBody& body, Vec3 force, ForceMode mode) {
    if (BodyEntry* b = m_impl->current(body)) m_impl->add_force(*b, to_bt(force), mode);
}

void PhysicsWorld::add_torque(RigidBody& body, Vec3 torque, ForceMode mode) {
    if (BodyEntry* b = m_impl->current(body)) m_impl->add_torque(*b, to_bt(torque), mode);
}

void PhysicsWorld::add_explosion_force(RigidBody& body, float force, Vec3 position, float radius,
                                       float upwards_modifier, ForceMode mode) {
    if (BodyEntry* b = m_impl->current(body))
        m_impl->add_explosion_force(*b, force, position, radius, upwards_modifier, mode);
}

bool PhysicsWorld::sleeping(const RigidBody& body) const {
    const BodyEntry* b = Impl::entry_of(body);
    return b != nullptr && b->in_world && b->body->getActivationState() == ISLAND_SLEEPING;
}

float PhysicsWorld::forward_speed(const VehicleController& vehicle) const {
    if (const VehicleEntry* v = Impl::entry_of(vehicle); v != nullptr && v->body != nullptr)
        return m_impl->forward_speed(*v);
    const auto* body = vehicle.object().get_component<RigidBody>();
    return body != nullptr ? glm::dot(velocity(*body), vehicle.transform().forward()) : 0.0f;
}

int PhysicsWorld::wheels_on_ground(const VehicleController& vehicle) const {
    const VehicleEntry* v = Impl::entry_of(vehicle);
    if (v == nullptr || !v->vehicle) return 0;
    int count = 0;
    for (int i = 0; i < v->vehicle->getNumWheels(); ++i)
        count += v->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
    return count;
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance) {
    return m_impl->raycast(origin, direction, max_distance);
}

std::vector<Collider*> PhysicsWorld::overlap_sphere(Vec3 center, float radius) {
    return m_impl->overlap_sphere(center, radius);
}

Vec3 PhysicsWorld::gravity() const {
    return to_vec(m_impl->dynamics.getGravity());
}

void PhysicsWorld::set_gravity(Vec3 gravity) {
    m_impl->dynamics.setGravity(to_bt(gravity));
    for (auto& b : m_impl->bodies)
        if (b->alive() && !b->kinematic && b->in_world) b->body->activate(true);
}

PhysicsStats PhysicsWorld::stats() const {
    PhysicsStats s;
    for (const auto& b : m_impl->bodies) s.bodies += b->alive() ? 1u : 0u;
    for (const auto& c : m_impl->colliders) s.colliders += c->alive() ? 1u : 0u;
    for (const auto& v : m_impl->vehicles) s.vehicles += v->vehicle ? 1u : 0u;
    s.steps = m_impl->steps;
    return s;
}

}  // namespace rw::runtime
