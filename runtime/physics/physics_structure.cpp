// The physics world's structure: registering bodies, colliders and cars, and building what Bullet
// simulates from them: which body each collider belongs to, the shapes, the compounds, the cars.

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render.h"
#include "runtime/physics/physics_world_impl.h"

namespace rw::runtime {

using detail::PhysicsAccess;

namespace {
// Enabling or disabling a component changes its entry and queues a mark; most of the Bullet work
// waits for `flush`. There dirty colliders are detached and attached again to the nearest body
// above them, then marked bodies get their shape rebuilt, and last the waiting cars are put on
// bodies that are in the world. That order matters, since attaching colliders marks bodies and a
// car needs a finished body. Components reach their entries through a link, and removal nulls the
// entry's `component` at once but leaves the entry in memory, because queues and lists hold raw
// pointers to it, until `collect_garbage` frees it.
constexpr float k_min_mass = 1e-4f;
// Thinnest box side; a flat box (a single triangle's bounds) gets this thickness.
constexpr float k_min_box_size = 0.01f;
// A body moving less than this in a step cannot jump over a wall as thick (it would overlap it after the
// step, which the discrete test sees), so it needs no sweep.
constexpr float k_ccd_min_motion = 0.1f;
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Registration.

void PhysicsWorld::Impl::add_body(RigidBody& component) {
    if (entry_of(component) != nullptr) return;
    SceneObject& object = component.object();
    // The rejected component keeps a null link, so a later `remove_body` on it returns at once and
    // leaves the first body alone.
    if (body_of_object.contains(&object)) {
        warn(component, "a second RigidBody on one object is ignored");
        return;
    }
    auto entry = std::make_unique<BodyEntry>();
    BodyEntry& b = *entry;
    b.component = &component;
    b.object = &object;
    b.id = next_id++;
    // Depth is the number of ancestors: 0 for a root object, 2 for a grandchild of one.
    // `order_bodies` sorts by it.
    for (const SceneObject* p = object.parent(); p != nullptr; p = p->parent()) ++b.depth;
    b.position = object.transform().position();
    b.rotation = object.transform().rotation();
    // Bullet takes a mass of 0 to mean a static body, so the mass is kept above zero.
    b.mass = std::max(component.mass, k_min_mass);
    // No motion state, so poses are passed in and read out by hand, and no shape yet: `build_body`
    // sets the shape and puts the body in the world at the next flush.
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, nullptr);
    info.m_startWorldTransform = to_bt(b.position, b.rotation);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(k_body_object);
    b.body->setUserPointer(&b);
    b.body->setDamping(0.0f, 0.0f);
    // Velocity kept in the component while it had no body moves into Bullet's body, and the stored
    // copy is cleared so that only one of them counts from here on.
    b.body->setLinearVelocity(to_bt(PhysicsAccess::stored_velocity(component)));
    b.body->setAngularVelocity(to_bt(PhysicsAccess::stored_angular_velocity(component)));
    PhysicsAccess::stored_velocity(component) = Vec3{0.0f};
    PhysicsAccess::stored_angular_velocity(component) = Vec3{0.0f};
    PhysicsAccess::link(component).entry = &b;
    body_of_object[&object] = &b;
    ++bodies_changed;
    bodies.push_back(std::move(entry));
    write_order_dirty = true;
    mark(b);
    // Colliders below may belong to this body from now on.
    claim_subtree(object);
    // A car waiting on this object may already have warned that it has no body. Clearing the flag
    // lets it warn again if this body is removed later.
    for (VehicleEntry* v : pending_vehicles)
        if (v->object == &object) v->warned = false;
}

// The walk does not stop at nested bodies, so colliders that belong to one of those are marked
// too. That is harmless: `attach` looks up the nearest body afresh and gives them back to the same
// one.
void PhysicsWorld::Impl::claim_subtree(SceneObject& root) {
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

void PhysicsWorld::Impl::remove_body(RigidBody& component) {
    BodyEntry* b = entry_of(component);
    if (b == nullptr) return;
    PhysicsAccess::link(component).entry = nullptr;
    PhysicsAccess::stored_velocity(component) = Vec3{0.0f};
    PhysicsAccess::stored_angular_velocity(component) = Vec3{0.0f};
    // The car goes first, while the body is still whole: its raycast vehicle is a Bullet action
    // that works on this `btRigidBody`.
    if (b->vehicle != nullptr) drop_vehicle(*b->vehicle);
    if (b->in_world) {
        // Waking has to come before the removal, because Bullet discards the body's contact
        // manifolds with it and the neighbours could no longer be found.
        wake_touching(*b->body);
        dynamics.removeRigidBody(b->body.get());
    }
    b->in_world = false;
    for (ColliderEntry* part : b->parts) {
        // Cleared now so that the `detach` in the next flush does not reach back into this entry,
        // which is on its way out.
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
    // With the map entry gone, `body_for` finds the next body further up for these colliders, or
    // none, and then they become static.
    body_of_object.erase(b->object);
    ++bodies_changed;
    // From here `alive()` is false. The entry may still sit in `dirty_bodies`, where `flush` skips
    // it, and it is freed only by `collect_garbage`.
    b->component = nullptr;
    write_order_dirty = true;
    garbage = true;
}

void PhysicsWorld::Impl::add_collider(Collider& component) {
    if (entry_of(component) != nullptr) return;
    auto entry = std::make_unique<ColliderEntry>();
    ColliderEntry& c = *entry;
    c.component = &component;
    c.object = &component.object();
    c.id = next_id++;
    // The kind found here decides which `static_cast` `key_of` makes later. Whatever is not a
    // sphere, capsule or mesh is treated as a `BoxCollider`, so a new collider class needs its own
    // case here and there.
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
void PhysicsWorld::Impl::wake_touching(const btCollisionObject& object) {
    // An object without contact response, such as a trigger, holds nothing up, so nothing needs
    // waking.
    if (!object.hasContactResponse()) return;
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        // Bullet keeps a manifold for pairs whose bounds overlap, even when they do not touch; one
        // without contact points supports nobody.
        if (manifold->getNumContacts() == 0) continue;
        const btCollisionObject* other = manifold->getBody0() == &object   ? manifold->getBody1()
                                         : manifold->getBody1() == &object ? manifold->getBody0()
                                                                           : nullptr;
        if (other == nullptr) continue;
        // Only a body of this world is looked at through the manifold: while a scene is torn down a
        // manifold can still name an object whose collider went before it (seen under AddressSanitizer in
        // the bot's runs), and reading that object would read freed memory.
        const auto live = std::find_if(bodies.begin(), bodies.end(), [other](const auto& b) {
            return b->in_world && b->body.get() == other;
        });
        if (live == bodies.end() || other->isStaticOrKinematicObject()) continue;
        // Activating also restarts the body's sleep timer. It does not override
        // DISABLE_DEACTIVATION, so a car's chassis or a kinematic body keeps that state.
        const_cast<btCollisionObject*>(other)->activate(true);
    }
}

// Undoes `attach`, for a rebuild or for good. It works for a collider that was never attached too,
// since each part is done only if there is something to undo.
void PhysicsWorld::Impl::detach(ColliderEntry& c) {
    if (c.own) {
        wake_touching(*c.own);
        dynamics.removeCollisionObject(c.own.get());
        c.own.reset();
    }
    // `trigger()` reads the key of the last attach and not the component's present flag, so it
    // tells how the collider is held now even if the flag has just been switched. A trigger on a
    // body only points at it and is not in `parts`.
    if (c.body != nullptr && !c.trigger()) {
        auto& parts = c.body->parts;
        parts.erase(std::remove(parts.begin(), parts.end(), &c), parts.end());
        mark(*c.body);
    }
    c.body = nullptr;
    // A body may still hold the shape in its compound until it is rebuilt.
    if (c.shape) retired_shapes.push_back(std::move(c.shape));
}

void PhysicsWorld::Impl::remove_collider(Collider& component) {
    ColliderEntry* c = entry_of(component);
    if (c == nullptr) return;
    PhysicsAccess::link(component).entry = nullptr;
    detach(*c);
    // The entry may still be queued in `dirty_colliders`; both loops of `flush` pass over it once
    // this is null.
    c->component = nullptr;
    garbage = true;
}

// The car is only queued, so it does not matter whether it or its RigidBody is registered first.
void PhysicsWorld::Impl::add_vehicle(VehicleController& component) {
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

void PhysicsWorld::Impl::drop_vehicle(VehicleEntry& v) {
    if (v.vehicle) {
        dynamics.removeAction(v.vehicle.get());
        v.vehicle.reset();
    }
    if (v.body != nullptr) {
        v.body->vehicle = nullptr;
        // `build_vehicle` barred the chassis from sleeping. Without a car that ends, and only the
        // forced call can replace DISABLE_DEACTIVATION.
        if (v.body->alive()) v.body->body->forceActivationState(ACTIVE_TAG);
        v.body = nullptr;
    }
    // A car whose component is still there waits for a body again and is rebuilt by a later flush.
    // The search keeps it from being queued twice.
    if (v.alive() &&
        std::find(pending_vehicles.begin(), pending_vehicles.end(), &v) == pending_vehicles.end())
        pending_vehicles.push_back(&v);
}

void PhysicsWorld::Impl::remove_vehicle(VehicleController& component) {
    VehicleEntry* v = entry_of(component);
    if (v == nullptr) return;
    PhysicsAccess::link(component).entry = nullptr;
    // Cleared before `drop_vehicle`, which would otherwise queue the car again. The erase after it
    // covers a car that was already waiting.
    v->component = nullptr;
    drop_vehicle(*v);
    std::erase(pending_vehicles, v);
    garbage = true;
}

// ---------------------------------------------------------------------------------------------------
// Structure: which body each collider belongs to, the shapes, the compounds, the cars.

BodyEntry* PhysicsWorld::Impl::body_for(const SceneObject& object) const {
    // The search starts at the object itself and goes up, so the nearest body wins: a collider
    // under a body nested in another belongs to the inner one.
    for (const SceneObject* o = &object; o != nullptr; o = o->parent())
        if (auto it = body_of_object.find(o); it != body_of_object.end()) return it->second;
    return nullptr;
}

ShapeKey PhysicsWorld::Impl::key_of(const ColliderEntry& c, bool on_body) const {
    return key_of(c, on_body, c.object->transform().lossy_scale());
}

// Fields a kind does not use keep their defaults, so two keys differ only in what matters to the
// shape. A sphere of radius 0.5 has the dimensions (0.5, 0, 0).
ShapeKey PhysicsWorld::Impl::key_of(const ColliderEntry& c, bool on_body, Vec3 scale) const {
    ShapeKey key;
    key.kind = c.kind;
    key.center = c.component->center;
    key.scale = scale;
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
            key.dimensions = Vec3{capsule->radius, capsule->height, static_cast<float>(capsule->direction)};
            break;
        }
        case ShapeKind::Mesh: {
            const auto* mesh = static_cast<const MeshCollider*>(c.component);
            key.convex = mesh->convex;
            // The collider's own mesh goes before the one in the object's MeshFilter. The key
            // compares the handle, not the vertices behind it. With neither mesh set the handle
            // stays at its default.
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

// Builds from `c.key`, so the key must be set first. A null result means there is nothing to
// collide with, and `attach` then gives the collider no place in Bullet. Mirroring scales are made
// positive for boxes, spheres and capsules, while a mesh gets the signed scale and stays mirrored.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::make_shape(ColliderEntry& c) {
    const ShapeKey& key = c.key;
    const Vec3 scale = glm::abs(key.scale);
    const float largest = std::max({scale.x, scale.y, scale.z});
    c.triangles.reset();
    c.vertices.clear();
    c.indices.clear();
    switch (key.kind) {
        case ShapeKind::Box: {
            // The minimum applies to the full side before halving: a size of (2, 0, 4) at scale 1
            // becomes (2, 0.01, 4), so the half sides are (1, 0.005, 2).
            const Vec3 half = glm::max(glm::abs(key.dimensions) * scale, Vec3{k_min_box_size}) * 0.5f;
            auto box = std::make_unique<btBoxShape>(to_bt(half));
            // Bullet counts a box's margin inside its half sides, so it must stay smaller than the
            // thinnest one. A half side of 0.005 gets 0.0025; one of 0.5 gets Bullet's usual 0.04.
            box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
            return box;
        }
        case ShapeKind::Sphere:
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 under a scale
            // of (1, 3, 2) gives 1.5.
            return std::make_unique<btSphereShape>(std::max(std::abs(key.dimensions.x) * largest, 1e-3f));
        case ShapeKind::Capsule: {
            int axis = static_cast<int>(key.dimensions.z);
            // The axis picks a component of `scale` below, so it has to be within 0 to 2 before
            // that.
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
            // The component's height runs from tip to tip, while Bullet wants only the straight
            // part between the caps. Radius 0.5 and height 2 leave 1; a height of 0.8 would leave
            // less than nothing, becomes 0, and the capsule is a plain sphere.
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

std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::make_mesh_shape(ColliderEntry& c, Vec3 scale) {
    const Mesh* mesh = dynamic_cast<const Mesh*>(detail::resolve(c.key.mesh));
    if (mesh == nullptr || mesh->positions.empty()) {
        // Both warnings in this method share one flag, so a collider that is rebuilt again and
        // again reports only once.
        if (!c.warned) warn(*c.component, "no mesh to collide with (set mesh, or a MeshFilter with a mesh)");
        c.warned = true;
        return nullptr;
    }
    // Bullet's triangle mesh shape is meant for objects that do not move, so a mesh on a body,
    // trigger or solid, becomes a convex hull even when `convex` is off.
    if (c.key.convex || c.key.on_body) {
        auto hull = std::make_unique<btConvexHullShape>();
        // False puts off the bounds, which are worked out once after the last point instead of
        // after each.
        for (const Vec3& p : mesh->positions) hull->addPoint(to_bt(p * scale), false);
        hull->recalcLocalAabb();
        return hull;
    }
    const auto count = static_cast<std::uint32_t>(mesh->positions.size());
    // Incomplete triples at the end are dropped (7 indices make two triangles), and so is a
    // triangle naming a vertex that does not exist, which would have Bullet read past the vertex
    // array.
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
    // Bullet keeps pointers into `indices` and `vertices` and copies neither, so both are complete
    // before this and must not be resized while the shape is in use. The scale is already in the
    // vertices, so a new scale needs a new shape.
    c.triangles = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(c.indices.size() / 3), c.indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(c.vertices.size() / 3), c.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    return std::make_unique<btBvhTriangleMeshShape>(c.triangles.get(), true);
}

// The world pose of a collider's shape: its object's pose, moved by its centre.
void PhysicsWorld::Impl::world_pose(const ColliderEntry& c, Vec3& position, Quat& rotation) {
    const Transform& t = c.object->transform();
    position = c.component->center == Vec3{0.0f} ? t.position() : t.transform_point(c.component->center);
    rotation = t.rotation();
}

// Takes the body's offset away, then turns the rest into the body's axes. With an unrotated body
// at (10, 0, 0), a collider at (12, 1, 0) comes out at (2, 1, 0). It uses the pose stored in the
// entry, which must be current.
void PhysicsWorld::Impl::relative_pose(const ColliderEntry& c, const BodyEntry& b, Vec3& position,
                                       Quat& rotation) const {
    Vec3 world_position;
    Quat world_rotation;
    world_pose(c, world_position, world_rotation);
    const Quat inverse = glm::inverse(b.rotation);
    position = inverse * (world_position - b.position);
    rotation = inverse * world_rotation;
}

// Rebuilds what changed since the last flush: collider shapes and attachments, body shapes, cars.
void PhysicsWorld::Impl::flush() {
    // Detaching needs the old key and body, which `attach` overwrites. It also marks the bodies
    // that lose a part, so they are rebuilt below.
    for (ColliderEntry* c : dirty_colliders)
        if (c->alive()) detach(*c);
    std::vector<ColliderEntry*> changed;
    // The queue is swapped out before the walk, so a mark made meanwhile goes into a fresh list
    // and not into the one being walked.
    changed.swap(dirty_colliders);
    for (ColliderEntry* c : changed) {
        c->dirty = false;
        if (c->alive()) attach(*c);
    }
    // Bodies come after all colliders, when their `parts` are final, so a body that gained and
    // lost several parts is built once.
    std::vector<BodyEntry*> rebuilt;
    rebuilt.swap(dirty_bodies);
    for (BodyEntry* b : rebuilt) {
        b->dirty = false;
        if (b->alive()) build_body(*b);
    }
    // The bodies that held these shapes have now been rebuilt without them or have left the world,
    // so the shapes can go.
    retired_shapes.clear();
    if (!pending_vehicles.empty()) build_vehicles();
    // While events are being delivered, the lists of touches still point at entries, so freeing
    // waits for a later flush.
    if (garbage && !delivering) collect_garbage();
}

void PhysicsWorld::Impl::order_bodies() {
    if (!write_order_dirty) return;
    write_order.clear();
    for (auto& b : bodies)
        if (b->alive()) write_order.push_back(b.get());
    // Parents come first because writing a parent's pose also moves its children. The sort is
    // stable, so bodies of equal depth stay in id order.
    std::stable_sort(write_order.begin(), write_order.end(),
                     [](const BodyEntry* x, const BodyEntry* y) { return x->depth < y->depth; });
    write_order_dirty = false;
}

void PhysicsWorld::Impl::attach(ColliderEntry& c) {
    BodyEntry* body = body_for(*c.object);
    // Whether there is a body has to be known before the shape is made, since it turns a triangle
    // mesh into a hull.
    c.key = key_of(c, body != nullptr);
    c.shape = make_shape(c);
    c.body = body;
    // The body is already noted, but without a shape the collider is neither one of its parts nor
    // an object of its own until something marks it again.
    if (!c.shape) return;
    if (body != nullptr && !c.trigger()) {
        auto& parts = body->parts;
        // Parts stay sorted by id whatever order they are attached in: 5 goes between 3 and 9. The
        // compound's children follow this order.
        parts.insert(
            std::upper_bound(parts.begin(), parts.end(), &c,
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
    c.chain_length = 0;
    c.own->setWorldTransform(to_bt(c.pose_position, c.pose_rotation));
    if (c.trigger()) {
        c.own->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Bullet skips a pair when both sides are inactive. A trigger that stays active is still
        // tested against a body asleep inside it.
        c.own->forceActivationState(DISABLE_DEACTIVATION);
        // Otherwise a trigger carried by a body would keep overlapping that body's own solid
        // colliders.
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

void PhysicsWorld::Impl::build_body(BodyEntry& b) {
    btRigidBody& body = *b.body;
    // Out of the world, nothing reads the body's shape while the old compound is freed and
    // replaced, and adding it again below chooses its group and mask anew.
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
        // Bullet derives a kinematic body's velocity from the way between this transform and the
        // world transform; left behind, it would turn the jump into speed.
        body.setInterpolationWorldTransform(body.getWorldTransform());
    }
    // A single collider on the body's own object with no centre offset has the body's pose, so its
    // shape is used directly and no compound is needed. `collider_of` relies on this flag to read
    // child indices.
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
        // With more than four parts the compound gets a bounds tree of its own to find the
        // children near a contact. Child i is `parts[i]`, which `collider_of` depends on.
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
    // Forced, because inertia depends on the shape just set even when the mass is unchanged. The
    // body is out of the world here, so this call does not add it; `add_to_world` at the end does.
    apply_settings(b, true);
    btVector3 aabb_min, aabb_max;
    shape->getAabb(btTransform::getIdentity(), aabb_min, aabb_max);
    const btVector3 extent = aabb_max - aabb_min;
    // The bounds are taken unrotated, so these are the sides along the body's own axes. A cube of
    // 0.6 is swept from 0.3 of motion with a sphere of 0.24; a cube of 0.1 only from the minimum
    // of 0.1, with a sphere of 0.04.
    const btScalar thinnest = b.parts.empty() ? 0 : std::min({extent.x(), extent.y(), extent.z()});
    // Fast small bodies sweep a sphere between steps instead of passing through thin walls; none of our
    // walls is thinner than 0.15, so a flat piece of debris sliding along the ground is not swept.
    body.setCcdMotionThreshold(std::max(0.5f * thinnest, k_ccd_min_motion));
    body.setCcdSweptSphereRadius(0.4f * thinnest);
    add_to_world(b);
}

void PhysicsWorld::Impl::add_to_world(BodyEntry& b) {
    const bool kinematic = b.kinematic;
    // Bullet pairs two objects only if each one's mask has the other's group, so a mask of 0 keeps
    // a body without parts away from everything.
    const int mask = b.parts.empty() ? 0 : kinematic ? k_mask_kinematic : k_mask_dynamic;
    dynamics.addRigidBody(b.body.get(), kinematic ? k_group_kinematic : k_group_dynamic, mask);
    // Adding resets the body's gravity to the world's.
    if (!b.gravity) b.body->setGravity(btVector3(0, 0, 0));
    b.in_world = true;
}

// Mass, kinematic flag and gravity switch from the component; `force` applies them even when unchanged.
void PhysicsWorld::Impl::apply_settings(BodyEntry& b, bool force) {
    const RigidBody& component = *b.component;
    const float mass = std::max(component.mass, k_min_mass);
    const bool kinematic = component.is_kinematic;
    const bool gravity = component.use_gravity;
    // The mass is compared after the minimum is applied: a component mass of 0 is stored as
    // 0.0001, equals it at the next unforced call, and is neither applied nor warned about again.
    if (!force && mass == b.mass && kinematic == b.kinematic && gravity == b.gravity) return;
    if (component.mass < k_min_mass && (force || mass != b.mass))
        warn(component, "mass " + std::to_string(component.mass) + " is below 0.0001; using 0.0001");
    const bool kinematic_changed = kinematic != b.kinematic;
    const bool in_world = b.in_world;
    // Bullet takes group and mask only when a body is added, so a switch between kinematic and
    // dynamic takes it out here and adds it back at the end.
    if (in_world && kinematic_changed) dynamics.removeRigidBody(b.body.get());
    b.mass = mass;
    b.kinematic = kinematic;
    b.gravity = gravity;
    btRigidBody& body = *b.body;
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    if (kinematic) {
        // A mass of 0 makes Bullet treat the body as immovable, so contacts and forces do not push
        // it.
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        btVector3 inertia(0, 0, 0);
        // The inertia comes from the current shape, so a shape must be set before this method is
        // called.
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        // A body that stops being kinematic may sleep again, unless it carries a car, whose
        // chassis has to stay awake.
        if (body.getActivationState() == DISABLE_DEACTIVATION && b.vehicle == nullptr)
            body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    body.updateInertiaTensor();
    int body_flags = body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    // The flag keeps Bullet from handing the world's gravity to this body when that gravity is
    // changed later.
    if (!gravity) body_flags |= BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(body_flags);
    body.setGravity(gravity ? dynamics.getGravity() : btVector3(0, 0, 0));
    if (in_world && kinematic_changed) add_to_world(b);
}

void PhysicsWorld::Impl::build_vehicles() {
    std::vector<VehicleEntry*> waiting;
    for (VehicleEntry* v : pending_vehicles) {
        if (!v->alive()) continue;
        auto it = body_of_object.find(v->object);
        // A body that is registered but not yet in the world counts as missing too. Such cars go
        // to `waiting` and are tried again at each flush, with one warning until `add_body` resets
        // it.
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

void PhysicsWorld::Impl::build_vehicle(VehicleEntry& v, BodyEntry& b) {
    const VehicleController& car = *v.component;
    v.body = &b;
    b.vehicle = &v;
    v.raycaster.chassis = b.body.get();
    v.raycaster.step = &steps;
    btRaycastVehicle::btVehicleTuning tuning;
    v.vehicle = std::make_unique<CarVehicle>(tuning, b.body.get(), &v.raycaster);
    v.raycaster.vehicle = v.vehicle.get();
    // No step has the number -1, so the first ray gathers its leaves anew and does not use those
    // of an earlier build.
    v.raycaster.gathered_step = -1;
    v.raycaster.leaves.reserve(32);  // more than a car's wheels ever reach
    // The axes are x for right, y for up and z for forward, which the wheels' downward direction
    // and -x axle below have to match.
    v.vehicle->setCoordinateSystem(0, 1, 2);
    // These copies are what `vehicle_changed` compares with the component, so they are taken in
    // the same pass that builds the wheels.
    v.wheel_positions.clear();
    v.wheel_radius = car.wheel_radius;
    v.rest_length = car.suspension_rest_length;
    for (const VehicleWheel& wheel : car.wheels) {
        v.wheel_positions.push_back(wheel.position);
        v.vehicle->addWheel(to_bt(wheel.position), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                            car.suspension_rest_length, car.wheel_radius, tuning, wheel.steer);
    }
    // Bullet leaves a new wheel's suspension length unset, and the first step places the wheel with it.
    v.vehicle->resetSuspension();
    // A sleeping chassis would not answer the engine or steering. `drop_vehicle` takes this back.
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    dynamics.addAction(v.vehicle.get());
}

bool PhysicsWorld::Impl::vehicle_changed(const VehicleEntry& v) const {
    const VehicleController& car = *v.component;
    // The wheel counts are compared before the loop, which indexes both lists with one counter.
    if (car.wheel_radius != v.wheel_radius || car.suspension_rest_length != v.rest_length ||
        car.wheels.size() != v.wheel_positions.size())
        return true;
    for (std::size_t i = 0; i < car.wheels.size(); ++i)
        if (car.wheels[i].position != v.wheel_positions[i]) return true;
    return false;
}

void PhysicsWorld::Impl::collect_garbage() {
    // Run this only when the dirty queues have been emptied and no events are being delivered, as
    // `flush` does. The Bullet objects die with their entries, so they must have left the world
    // already, which the remove methods see to. Erasing keeps the lists in id order.
    garbage = false;
    std::erase_if(bodies, [](const auto& b) { return !b->alive(); });
    std::erase_if(colliders, [](const auto& c) { return !c->alive(); });
    std::erase_if(vehicles, [](const auto& v) { return !v->alive(); });
}

// The collider of a Bullet object; `index` is the compound child for a body.
ColliderEntry* PhysicsWorld::Impl::collider_of(const btCollisionObject* object, int index) {
    if (object->getUserIndex() == k_collider_object)
        return static_cast<ColliderEntry*>(object->getUserPointer());
    if (object->getUserIndex() != k_body_object) return nullptr;
    const auto* b = static_cast<const BodyEntry*>(object->getUserPointer());
    if (b->parts.empty()) return nullptr;
    // With a single direct shape there are no children and the index means nothing, so it is
    // ignored; only a compound's index is checked and used.
    if (!b->compound_mode) return b->parts[0];
    if (index < 0 || static_cast<std::size_t>(index) >= b->parts.size()) return nullptr;
    return b->parts[static_cast<std::size_t>(index)];
}

}  // namespace rw::runtime
