// The physics world's own contact solver against Bullet's: the same pile of bodies in two equal worlds
// must move to the bit the same, body by body and step by step.

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/physics/physics_world_impl.h"

namespace rw::test {
namespace {

// A floor and a pile of boxes and one-box compounds (as cars and props are) of several sizes and masses,
// dropped onto each other turned a little, so that they meet, push in and slide.
struct Pile {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape floor_shape{btVector3(50, 1, 50)};
    btRigidBody floor{0, nullptr, &floor_shape};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit Pile(bool ours) {
        if (ours)
            solver = std::make_unique<runtime::ContactSolver>();
        else
            solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &config);
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)));
        world->addRigidBody(&floor);
        for (int i = 0; i < 24; ++i) {
            const btVector3 half(0.4f + 0.15f * static_cast<float>(i % 4),
                                 0.3f + 0.1f * static_cast<float>(i % 3),
                                 0.5f + 0.2f * static_cast<float>(i % 5));
            auto box = std::make_unique<btBoxShape>(half);
            btCollisionShape* shape = box.get();
            shapes.push_back(std::move(box));
            if (i % 2 == 1) {
                auto compound = std::make_unique<btCompoundShape>(false, 1);
                compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.2f, 0.1f)),
                                        shape);
                shape = compound.get();
                shapes.push_back(std::move(compound));
            }
            const btScalar mass = 1.0f + static_cast<float>(i % 7) * 40.0f;
            btVector3 inertia(0, 0, 0);
            shape->calculateLocalInertia(mass, inertia);
            auto body = std::make_unique<btRigidBody>(mass, nullptr, shape, inertia);
            const float x = static_cast<float>(i % 3) * 0.9f - 0.9f;
            const float z = static_cast<float>((i / 3) % 2) * 1.1f - 0.5f;
            const auto layer = static_cast<float>(i / 6);  // NOLINT(bugprone-integer-division): six a layer
            body->setWorldTransform(
                btTransform(btQuaternion(btVector3(0.3f, 1, 0.1f).normalized(), 0.2f * static_cast<float>(i)),
                            btVector3(x, 0.6f + 0.9f * layer, z)));
            body->setLinearVelocity(btVector3(0, -2.0f, static_cast<float>(i % 3) - 1.0f));
            world->addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
    ~Pile() {
        for (auto& body : bodies) world->removeRigidBody(body.get());
        world->removeRigidBody(&floor);
    }
    Pile(const Pile&) = delete;
    Pile& operator=(const Pile&) = delete;
};

bool same(const btVector3& a, const btVector3& b) {
    for (int i = 0; i < 3; ++i)
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
    return true;
}
bool same(const btRigidBody& a, const btRigidBody& b) {
    const btTransform& p = a.getWorldTransform();
    const btTransform& q = b.getWorldTransform();
    return same(p.getOrigin(), q.getOrigin()) && same(p.getBasis()[0], q.getBasis()[0]) &&
           same(p.getBasis()[1], q.getBasis()[1]) && same(p.getBasis()[2], q.getBasis()[2]) &&
           same(a.getLinearVelocity(), b.getLinearVelocity()) &&
           same(a.getAngularVelocity(), b.getAngularVelocity());
}

// (Our box pairs are not compared: they keep one manifold per pair where Bullet's compound algorithm keeps
// one per child pair, so the contacts reach the solver in another order.)
TEST(ContactSolverMatchesBullet, StepByStepInAPile) {
    Pile bullet(false);
    Pile ours(true);
    int most_contacts = 0;
    for (int k = 0; k < 300; ++k) {
        bullet.world->stepSimulation(1.0f / 50.0f, 0);
        ours.world->stepSimulation(1.0f / 50.0f, 0);
        for (std::size_t i = 0; i < bullet.bodies.size(); ++i)
            ASSERT_TRUE(same(*bullet.bodies[i], *ours.bodies[i])) << "body " << i << ", step " << k;
        int contacts = 0;
        for (int m = 0; m < ours.dispatcher.getNumManifolds(); ++m)
            contacts += ours.dispatcher.getManifoldByIndexInternal(m)->getNumContacts();
        most_contacts = std::max(most_contacts, contacts);
    }
    EXPECT_GT(most_contacts, 40) << "the pile is in contact";
}

}  // namespace
}  // namespace rw::test
