// Collisions between single boxes. A body whose one box sits off its origin carries a compound shape of
// one child, so every pair of cars, and every car on a box ground, went through two levels of Bullet's
// compound algorithms (child bounds, wrappers, a manifold per child pair) before reaching the box-box
// test. This algorithm runs Bullet's box-box test on the boxes' world poses directly, into one manifold
// per pair; pairs with any other shape keep Bullet's own algorithms.

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "runtime/physics/physics_world_impl.h"

namespace rw::runtime {

namespace {

/// The box of a shape that is a box, or a compound of exactly one box; null for anything else.
const btBoxShape* single_box(const btCollisionShape* shape, const btTransform** child) {
    *child = nullptr;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) return static_cast<const btBoxShape*>(shape);
    if (!shape->isCompound()) return nullptr;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    if (compound->getNumChildShapes() != 1 ||
        compound->getChildShape(0)->getShapeType() != BOX_SHAPE_PROXYTYPE)
        return nullptr;
    *child = &compound->getChildTransform(0);
    return static_cast<const btBoxShape*>(compound->getChildShape(0));
}

/// One side of a pair: its box, the box's world pose, and the compound child index contacts carry.
struct Side {
    const btBoxShape* box = nullptr;
    btTransform pose;
    int index = -1;

    explicit Side(const btCollisionObjectWrapper& wrapper) {
        const btTransform* child = nullptr;
        box = single_box(wrapper.getCollisionShape(), &child);
        if (box == nullptr) return;
        // As btCompoundCollisionAlgorithm places a child: the object's pose times the child's.
        pose = child != nullptr ? wrapper.getWorldTransform() * *child : wrapper.getWorldTransform();
        index = child != nullptr ? 0 : -1;
    }
};

class SingleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    SingleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
                       const btCollisionObjectWrapper* b, btCollisionAlgorithmCreateFunc* fallback)
        : btActivatingCollisionAlgorithm(info, a, b), m_info(info), m_fallback(fallback) {
        if (m_dispatcher->needsCollision(a->getCollisionObject(), b->getCollisionObject()))
            m_manifold = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
    }
    ~SingleBoxAlgorithm() override {
        if (m_manifold != nullptr) m_dispatcher->releaseManifold(m_manifold);
        if (m_other != nullptr) {
            m_other->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(m_other);
        }
    }
    SingleBoxAlgorithm(const SingleBoxAlgorithm&) = delete;
    SingleBoxAlgorithm& operator=(const SingleBoxAlgorithm&) = delete;

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                          const btDispatcherInfo& dispatch, btManifoldResult* result) override {
        if (m_manifold == nullptr) return;
        const Side first(*a), second(*b);
        if (first.box == nullptr || second.box == nullptr) {
            // A shape changed in place since the pair was made (the engine rebuilds shapes as new ones,
            // which makes new pairs): Bullet's own algorithm takes over.
            if (m_other == nullptr) m_other = m_fallback->CreateCollisionAlgorithm(m_info, a, b);
            m_other->processCollision(a, b, dispatch, result);
            return;
        }
        result->setPersistentManifold(m_manifold);
        // As the compound algorithm does: points kept from earlier steps are brought up to date first.
        if (m_manifold->getNumContacts() > 0) result->refreshContactPoints();
        result->setShapeIdentifiersA(-1, first.index);
        result->setShapeIdentifiersB(-1, second.index);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
        input.m_transformA = first.pose;
        input.m_transformB = second.pose;
        btBoxBoxDetector detector(first.box, second.box);
        detector.getClosestPoints(input, *result, dispatch.m_debugDraw);
        result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (m_manifold != nullptr) manifolds.push_back(m_manifold);
        if (m_other != nullptr) m_other->getAllContactManifolds(manifolds);
    }

private:
    btCollisionAlgorithmConstructionInfo m_info;
    btCollisionAlgorithmCreateFunc* m_fallback;
    btPersistentManifold* m_manifold = nullptr;
    btCollisionAlgorithm* m_other = nullptr;
};

// Bullet's algorithm pool hands out blocks as large as its largest algorithm, the compound one among them.
static_assert(sizeof(SingleBoxAlgorithm) <= sizeof(btCompoundCollisionAlgorithm));

/// Makes the single-box algorithm for pairs of single boxes, Bullet's own for the rest.
struct SingleBoxCreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
        const btTransform* child = nullptr;
        if (single_box(a->getCollisionShape(), &child) == nullptr ||
            single_box(b->getCollisionShape(), &child) == nullptr)
            return fallback->CreateCollisionAlgorithm(info, a, b);
        void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SingleBoxAlgorithm));
        return new (memory) SingleBoxAlgorithm(info, a, b, fallback);
    }
};

}  // namespace

struct BoxPairAlgorithms::Funcs {
    SingleBoxCreateFunc compound_compound, compound_box, box_compound;
};

BoxPairAlgorithms::BoxPairAlgorithms(btCollisionDispatcher& dispatcher,
                                     btCollisionConfiguration& configuration)
    : m_funcs(std::make_unique<Funcs>()) {
    const std::pair<int, int> types[3] = {{COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE},
                                          {COMPOUND_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                                          {BOX_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE}};
    SingleBoxCreateFunc* funcs[3] = {&m_funcs->compound_compound, &m_funcs->compound_box,
                                     &m_funcs->box_compound};
    for (int i = 0; i < 3; ++i) {
        funcs[i]->fallback = configuration.getCollisionAlgorithmCreateFunc(types[i].first, types[i].second);
        dispatcher.registerCollisionCreateFunc(types[i].first, types[i].second, funcs[i]);
    }
}

BoxPairAlgorithms::~BoxPairAlgorithms() = default;

}  // namespace rw::runtime
