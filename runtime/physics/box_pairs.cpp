// Collisions between single boxes. A body whose one box sits off its origin carries a compound shape of
// one child, so every pair of cars, and every car on a box ground, went through two levels of Bullet's
// compound algorithms (child bounds, wrappers, a manifold per child pair) before reaching the box-box
// test. This algorithm runs Bullet's box-box test on the boxes' world poses directly, into one manifold
// per pair; pairs with any other shape keep Bullet's own algorithms.

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <emmintrin.h>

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

inline __m128 load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
}

template <int k_lane>
inline __m128 splat(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(k_lane, k_lane, k_lane, k_lane));
}

/// The three lanes of x, y and z; the fourth zero, as Bullet's scalar vectors keep it.
inline void store_xyz(btVector3& target, __m128 value) {
    _mm_storeu_ps(target.m_floats, _mm_and_ps(value, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))));
}

/// `a * b` as btTransform's operator* computes it, three lanes at a time: row i of the basis is
/// (b's row 0 times a[i][0] + b's row 1 times a[i][1]) + b's row 2 times a[i][2], and the origin a's basis
/// columns times b's origin summed the same way, plus a's origin.
btTransform compose(const btTransform& a, const btTransform& b) {
    const btMatrix3x3& p = a.getBasis();
    const btMatrix3x3& q = b.getBasis();
    const __m128 q0 = load(q[0]), q1 = load(q[1]), q2 = load(q[2]);
    btTransform product;
    for (int i = 0; i < 3; ++i) {
        const __m128 row = load(p[i]);
        store_xyz(product.getBasis()[i],
                  _mm_add_ps(_mm_add_ps(_mm_mul_ps(q0, splat<0>(row)), _mm_mul_ps(q1, splat<1>(row))),
                             _mm_mul_ps(q2, splat<2>(row))));
    }
    __m128 c0 = load(p[0]), c1 = load(p[1]), c2 = load(p[2]), c3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);  // a's basis columns
    const __m128 origin = load(b.getOrigin());
    const __m128 turned =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, splat<0>(origin)), _mm_mul_ps(c1, splat<1>(origin))),
                   _mm_mul_ps(c2, splat<2>(origin)));
    store_xyz(product.getOrigin(), _mm_add_ps(turned, load(a.getOrigin())));
    return product;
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
        pose = child != nullptr ? compose(wrapper.getWorldTransform(), *child) : wrapper.getWorldTransform();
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
