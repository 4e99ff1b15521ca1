#pragma once
// The inside of the physics world, shared by its files: the records kept for each registered body,
// collider and car, and PhysicsWorld::Impl, which owns the Bullet world. Only runtime/physics/ includes
// this.
//
//   physics_world.cpp      the public face, set-up and teardown, forces
//   physics_structure.cpp  registration; which body each collider belongs to, shapes, compounds, cars
//   physics_step.cpp       the fixed step: game-side changes in, Bullet steps, poses out
//   physics_events.cpp     contact-begin and trigger events after each step
//   physics_rays.cpp       rays (also the cars' wheels) and sphere overlaps
//   box_pairs.cpp          the collision algorithm for pairs of single boxes
//   contact_solver.cpp     the constraint solver's rows
//   car_vehicle.cpp        a car's raycast vehicle step

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics.h"
#include "platform/vehicle.h"
#include "runtime/core/world.h"
#include "runtime/physics/access.h"
#include "runtime/physics/car_vehicle.h"
#include "runtime/physics/physics_world.h"

namespace rw::runtime {

inline btVector3 to_bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 to_vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion to_bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat to_quat(const btQuaternion& q) {
    return Quat{q.w(), q.x(), q.y(), q.z()};
}
inline btTransform to_bt(Vec3 position, Quat rotation) {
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

struct BodyEntry;

/// A registered collider: its shape, and the body it is part of or a collision object of its own.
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
    // The local poses of the object and its ancestors (to the root) that the world pose of `own` was last
    // worked out from, and the collider's centre then: while none of them changes, neither does the pose.
    struct Link {
        const Transform* transform = nullptr;
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 scale{1.0f};
    };
    static constexpr std::size_t k_chain = 8;  // deeper objects have their pose worked out every step
    std::array<Link, k_chain> chain{};
    std::size_t chain_length = 0;  // 0: nothing kept
    Vec3 chain_center{0.0f};
    // The count of bodies added and removed when the collider's body was last looked up; `settled` this
    // step: the chain and the bodies as they were then, so its body, scale and pose are as they were.
    std::uint64_t bodies_seen = 0;
    bool settled = false;
    bool dirty = false;
    bool warned = false;

    bool alive() const { return component != nullptr; }
    bool trigger() const { return key.trigger; }
    /// The object its events and hits report: its body's object, or its own.
    SceneObject& reported_object() const;
};

struct VehicleEntry;

/// A registered body: Bullet's body, its shape from the colliders it carries, and what the step keeps.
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

inline SceneObject& ColliderEntry::reported_object() const {
    return body != nullptr ? *body->object : *object;
}

// Casts the wheels' rays of one car, past its own chassis. The broadphase is walked once per car and
// step for the box around all its wheels' rays; each ray then tests the leaves in that box that it
// crosses, in the order a walk of its own would have met them, so the hits are those of one walk per ray.
struct WheelRaycaster final : btVehicleRaycaster {
    btDiscreteDynamicsWorld* world = nullptr;
    const btCollisionObject* chassis = nullptr;
    const btRaycastVehicle* vehicle = nullptr;
    const std::int64_t* step = nullptr;  // the physics world's step count
    std::int64_t gathered_step = -1;     // the step `leaves` belong to
    btVector3 gathered_min{0, 0, 0};
    btVector3 gathered_max{0, 0, 0};
    std::vector<const btDbvtNode*> leaves;  // broadphase leaves in the box, in walk order

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;
    void gather();
};

/// A registered car: Bullet's raycast vehicle on the car's body, once the body is there.
struct VehicleEntry {
    VehicleController* component = nullptr;
    SceneObject* object = nullptr;
    std::uint64_t id = 0;
    BodyEntry* body = nullptr;
    WheelRaycaster raycaster;
    std::unique_ptr<CarVehicle> vehicle;
    // What the wheels were built from; a change rebuilds the car.
    std::vector<Vec3> wheel_positions;
    float wheel_radius = 0.0f;
    float rest_length = 0.0f;
    bool warned = false;

    bool alive() const { return component != nullptr; }
};

/// Bullet's sequential-impulse solver with its rows on SSE2 and its iterations over contacts run on a
/// compact copy of the rows and bodies, bit for bit the same (contact_solver.cpp).
class ContactSolver final : public btSequentialImpulseConstraintSolver {
public:
    ContactSolver();
    ~ContactSolver() override;
    ContactSolver(const ContactSolver&) = delete;
    ContactSolver& operator=(const ContactSolver&) = delete;

protected:
    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int body_count,
                                               btPersistentManifold** manifolds, int manifold_count,
                                               btTypedConstraint** constraints, int constraint_count,
                                               const btContactSolverInfo& info, btIDebugDraw* debug) override;
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int body_count,
                                          btPersistentManifold** manifolds, int manifold_count,
                                          btTypedConstraint** constraints, int constraint_count,
                                          const btContactSolverInfo& info, btIDebugDraw* debug) override;

private:
    struct Rows;
    /// Copies Bullet's rows and bodies into `m_rows`; false if they are not all rows it solves.
    bool copy_rows(int constraint_count, const btContactSolverInfo& info);
    /// Copies the impulses and velocity changes back for Bullet's finish.
    void copy_back();
    std::unique_ptr<Rows> m_rows;
};

/// Bullet's collision algorithms for pairs of single boxes, registered with a dispatcher for as long as
/// this lives (box_pairs.cpp).
class BoxPairAlgorithms {
public:
    BoxPairAlgorithms(btCollisionDispatcher& dispatcher, btCollisionConfiguration& configuration);
    ~BoxPairAlgorithms();
    BoxPairAlgorithms(const BoxPairAlgorithms&) = delete;
    BoxPairAlgorithms& operator=(const BoxPairAlgorithms&) = delete;

private:
    struct Funcs;
    std::unique_ptr<Funcs> m_funcs;
};

/// Everything one physics world keeps; its work is spread over the files listed at the top.
struct PhysicsWorld::Impl {
    using TriggerPhase = World::TriggerPhase;

    World& world;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    BoxPairAlgorithms box_pairs{dispatcher, configuration};
    btDbvtBroadphase broadphase;
    ContactSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};

    std::uint64_t next_id = 1;
    std::uint64_t bodies_changed = 1;                       // counts bodies added and removed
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

    // Two colliders touching (a contact) or overlapping (a trigger) in this step.
    struct Touch {
        ColliderEntry* a = nullptr;  // the lower id
        ColliderEntry* b = nullptr;
        btVector3 point{0, 0, 0};
        btVector3 normal{0, 0, 0};  // from b towards a
        btScalar distance = 0;
        std::pair<std::uint64_t, std::uint64_t> key() const { return {a->id, b->id}; }
    };

    std::vector<Touch> contacts;  // this step's, reused from step to step
    std::vector<Touch> triggers;
    // The rest of deliver_events' working lists, also reused.
    struct Begin {
        Touch touch;
        btVector3 velocity_a, velocity_b;
    };
    std::vector<std::pair<std::uint64_t, std::uint64_t>> now_touching, now_overlapping, exits;
    std::vector<std::pair<ColliderEntry*, ColliderEntry*>> exit_entries;
    std::vector<Begin> begins;
    std::vector<const Touch*> enters;

    explicit Impl(World& w);
    ~Impl();
    void warn(const Component& component, const std::string& message);

    static BodyEntry* entry_of(const RigidBody& b) {
        return static_cast<BodyEntry*>(detail::PhysicsAccess::link(b).entry);
    }
    static ColliderEntry* entry_of(const Collider& c) {
        return static_cast<ColliderEntry*>(detail::PhysicsAccess::link(c).entry);
    }
    static VehicleEntry* entry_of(const VehicleController& v) {
        return static_cast<VehicleEntry*>(detail::PhysicsAccess::link(v).entry);
    }
    /// Queues a collider or body for the next flush.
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

    // Registration (physics_structure.cpp), from the components' enable and disable hooks.
    void add_body(RigidBody& component);
    void claim_subtree(SceneObject& root);
    void remove_body(RigidBody& component);
    void add_collider(Collider& component);
    void wake_touching(const btCollisionObject& object);
    void detach(ColliderEntry& c);
    void remove_collider(Collider& component);
    void add_vehicle(VehicleController& component);
    void drop_vehicle(VehicleEntry& v);
    void remove_vehicle(VehicleController& component);

    // Structure (physics_structure.cpp).
    BodyEntry* body_for(const SceneObject& object) const;
    ShapeKey key_of(const ColliderEntry& c, bool on_body) const;
    ShapeKey key_of(const ColliderEntry& c, bool on_body, Vec3 scale) const;
    std::unique_ptr<btCollisionShape> make_shape(ColliderEntry& c);
    std::unique_ptr<btCollisionShape> make_mesh_shape(ColliderEntry& c, Vec3 scale);
    static void world_pose(const ColliderEntry& c, Vec3& position, Quat& rotation);
    void relative_pose(const ColliderEntry& c, const BodyEntry& b, Vec3& position, Quat& rotation) const;
    /// Brings Bullet up to date with every change queued since the last flush.
    void flush();
    void order_bodies();
    void attach(ColliderEntry& c);
    void build_body(BodyEntry& b);
    void add_to_world(BodyEntry& b);
    void apply_settings(BodyEntry& b, bool force);
    void build_vehicles();
    void build_vehicle(VehicleEntry& v, BodyEntry& b);
    bool vehicle_changed(const VehicleEntry& v) const;
    void collect_garbage();
    static ColliderEntry* collider_of(const btCollisionObject* object, int index);

    // The step (physics_step.cpp).
    void step(float dt);
    void check_structure();
    void sync_bodies(float dt);
    void update_part(BodyEntry& b, std::size_t index);
    void sync_colliders();
    void drive_vehicles(float dt);
    float forward_speed(const VehicleEntry& v) const;
    void write_back();

    // Events (physics_events.cpp).
    void add_touch(std::vector<Touch>& list, const btCollisionObject* o0, const btCollisionObject* o1,
                   const btManifoldPoint& point);
    void deliver_events();
    void trigger_pair(ColliderEntry& a, ColliderEntry& b, TriggerPhase phase);
    void contact_to(ColliderEntry& self, ColliderEntry& other, const btVector3& point,
                    const btVector3& normal, const btVector3& relative);
    void trigger_to(ColliderEntry& self, ColliderEntry& other, TriggerPhase phase);

    // Queries (physics_rays.cpp).
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance);
    std::vector<Collider*> overlap_sphere(Vec3 center, float radius);

    // Forces (physics_world.cpp).
    BodyEntry* current(const RigidBody& component);
    void add_force(BodyEntry& b, const btVector3& force, ForceMode mode);
    void add_torque(BodyEntry& b, const btVector3& torque, ForceMode mode);
    void add_explosion_force(BodyEntry& b, float force, Vec3 position, float radius, float upwards_modifier,
                             ForceMode mode);
};

}  // namespace rw::runtime
