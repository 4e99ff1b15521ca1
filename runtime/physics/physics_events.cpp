// The physics world's events: after each step, the pairs of colliders touching and overlapping are
// compared with the last step's, and contact-begin and trigger enter, stay and exit are delivered.

#include <algorithm>
#include <iterator>

#include "runtime/physics/physics_world_impl.h"

namespace rw::runtime {

namespace {

btVector3 velocity_at(const ColliderEntry& c, const btVector3& point) {
    const BodyEntry* b = c.body;
    if (b == nullptr || !b->in_world) return btVector3(0, 0, 0);
    if (b->kinematic)
        return b->body->getVelocityInLocalPoint(point - b->body->getWorldTransform().getOrigin());
    return b->step_velocity + b->step_angular.cross(point - b->step_origin);
}

// Whether the contact points of a Bullet object may belong to different colliders.
bool several_colliders(const btCollisionObject* object) {
    if (object->getUserIndex() != k_body_object) return false;
    const auto* b = static_cast<const BodyEntry*>(object->getUserPointer());
    return b->compound_mode && b->parts.size() > 1;
}

// The object of the body a collider belongs to; null for a static collider.
SceneObject* body_object_of(const ColliderEntry& c) {
    return c.body != nullptr ? c.body->object : nullptr;
}

}  // namespace

void PhysicsWorld::Impl::add_touch(std::vector<Touch>& list, const btCollisionObject* o0,
                                   const btCollisionObject* o1, const btManifoldPoint& point) {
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

void PhysicsWorld::Impl::deliver_events() {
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

    now_touching.clear();
    for (const Touch& t : contacts) now_touching.push_back(t.key());
    now_overlapping.clear();
    for (const Touch& t : triggers) now_overlapping.push_back(t.key());

    // Exits: pairs that overlapped before and no longer do, between colliders that are still there.
    exits.clear();
    std::set_difference(overlapping.begin(), overlapping.end(), now_overlapping.begin(),
                        now_overlapping.end(), std::back_inserter(exits));
    exit_entries.clear();
    auto alive_by_id = [this](std::uint64_t id) -> ColliderEntry* {
        // The colliders are kept in id order.
        auto it = std::lower_bound(colliders.begin(), colliders.end(), id,
                                   [](const auto& c, std::uint64_t wanted) { return c->id < wanted; });
        return it != colliders.end() && (*it)->id == id && (*it)->alive() ? it->get() : nullptr;
    };
    for (const auto& [x, y] : exits) {
        ColliderEntry* cx = alive_by_id(x);
        ColliderEntry* cy = alive_by_id(y);
        if (cx != nullptr && cy != nullptr) exit_entries.emplace_back(cx, cy);
    }

    // Velocities are read before any handler runs.
    begins.clear();
    for (const Touch& t : contacts)
        if (!std::binary_search(touching.begin(), touching.end(), t.key()))
            begins.push_back({t, velocity_at(*t.a, t.point), velocity_at(*t.b, t.point)});
    enters.clear();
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
    for (const Touch* t : enters) trigger_pair(*t->a, *t->b, TriggerPhase::Enter);
    for (const Touch& t : triggers) trigger_pair(*t.a, *t.b, TriggerPhase::Stay);
    for (const auto& [a, b] : exit_entries) trigger_pair(*a, *b, TriggerPhase::Exit);
    delivering = false;
    if (garbage) flush();
}

// Both parties hear of a trigger overlap, each with the other's collider.
void PhysicsWorld::Impl::trigger_pair(ColliderEntry& a, ColliderEntry& b, TriggerPhase phase) {
    trigger_to(a, b, phase);
    trigger_to(b, a, phase);
}

// Events between two colliders stop once either leaves the physics world (disabled or destroyed).
void PhysicsWorld::Impl::contact_to(ColliderEntry& self, ColliderEntry& other, const btVector3& point,
                                    const btVector3& normal, const btVector3& relative) {
    if (!self.alive() || !other.alive()) return;
    Contact contact;
    contact.other_object = &other.reported_object();
    contact.other_collider = other.component;
    contact.this_collider = self.component;
    contact.relative_velocity = to_vec(relative);
    contact.point = to_vec(point);
    contact.normal = to_vec(normal);
    deliver_to_party(
        *self.object, body_object_of(self), [&] { return self.alive() && other.alive(); },
        [&](SceneObject& receiver) { world.deliver_contact(receiver, contact); });
}

void PhysicsWorld::Impl::trigger_to(ColliderEntry& self, ColliderEntry& other, TriggerPhase phase) {
    if (!self.alive() || !other.alive()) return;
    deliver_to_party(
        *self.object, body_object_of(self), [&] { return self.alive() && other.alive(); },
        [&](SceneObject& receiver) { world.deliver_trigger(receiver, *other.component, phase); });
}

}  // namespace rw::runtime
