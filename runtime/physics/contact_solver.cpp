// The constraint solver's inner step, one row of one constraint, on SSE2, and its iteration over the rows
// of contacts. Bullet as packaged is built without its SIMD solver, and the rows (contacts and their
// friction, ten times a step) are where the solver spends most of its time. These do exactly the float
// operations of Bullet's scalar rows, in the same order, four lanes at a time, so every result is the same
// to the bit.

#include <emmintrin.h>

#include <algorithm>
#include <vector>

#include "runtime/physics/physics_world_impl.h"

namespace rw::runtime {

namespace {

inline __m128 load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
}

// x, y and z of `value`, the fourth lane kept from `old` (Bullet's scalar vector operations leave it).
inline void store_xyz(btVector3& target, __m128 value) {
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 old = load(target);
    _mm_storeu_ps(target.m_floats, _mm_or_ps(_mm_and_ps(xyz, value), _mm_andnot_ps(xyz, old)));
}

/// The four dot products a·b of a row, each summed as btVector3::dot does: (x + y) + z.
inline __m128 dots(__m128 a0, __m128 b0, __m128 a1, __m128 b1, __m128 a2, __m128 b2, __m128 a3, __m128 b3) {
    __m128 p0 = _mm_mul_ps(a0, b0), p1 = _mm_mul_ps(a1, b1), p2 = _mm_mul_ps(a2, b2), p3 = _mm_mul_ps(a3, b3);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);  // p0 now holds the four x products, p1 the y, p2 the z
    return _mm_add_ps(_mm_add_ps(p0, p1), p2);
}

/// What the two rows share: the impulse the row asks for before its limits.
inline float unclamped_impulse(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c) {
    const __m128 d =
        dots(load(c.m_contactNormal1), load(a.m_deltaLinearVelocity), load(c.m_relpos1CrossNormal),
             load(a.m_deltaAngularVelocity), load(c.m_contactNormal2), load(b.m_deltaLinearVelocity),
             load(c.m_relpos2CrossNormal), load(b.m_deltaAngularVelocity));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, d);
    const float velocity1 = lanes[0] + lanes[1];
    const float velocity2 = lanes[2] + lanes[3];
    float impulse = c.m_rhs - c.m_appliedImpulse * c.m_cfm;
    impulse -= velocity1 * c.m_jacDiagABInv;
    impulse -= velocity2 * c.m_jacDiagABInv;
    return impulse;
}

/// btSolverBody::internalApplyImpulse.
inline void apply(btSolverBody& body, const btVector3& normal, const btVector3& angular, float impulse) {
    if (body.m_originalBody == nullptr) return;
    const __m128 magnitude = _mm_set1_ps(impulse);
    const __m128 linear = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(load(normal), load(body.m_invMass)), magnitude),
                                     load(body.m_linearFactor));
    store_xyz(body.m_deltaLinearVelocity, _mm_add_ps(load(body.m_deltaLinearVelocity), linear));
    const __m128 turn = _mm_mul_ps(load(angular), _mm_mul_ps(magnitude, load(body.m_angularFactor)));
    store_xyz(body.m_deltaAngularVelocity, _mm_add_ps(load(body.m_deltaAngularVelocity), turn));
}

/// One row: the impulse clamped to the row's limits (only the lower one for a contact, which can push
/// but not pull), applied to both bodies.
template <bool k_upper_limit>
[[gnu::always_inline]] inline btScalar row(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    float impulse = unclamped_impulse(a, b, c);
    const float sum = c.m_appliedImpulse + impulse;
    if (sum < c.m_lowerLimit) {
        impulse = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (k_upper_limit && sum > c.m_upperLimit) {
        impulse = c.m_upperLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    apply(a, c.m_contactNormal1, c.m_angularComponentA, impulse);
    apply(b, c.m_contactNormal2, c.m_angularComponentB, impulse);
    return static_cast<btScalar>(impulse * (1. / c.m_jacDiagABInv));
}

/// A row as Bullet's solver calls it, through a pointer.
template <bool k_upper_limit>
btScalar row_call(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return row<k_upper_limit>(a, b, c);
}

}  // namespace

namespace {

/// A solver body as the iterations use it: its velocity changes and what scales an impulse into them,
/// the fourth lanes zero.
struct alignas(16) CompactBody {
    __m128 linear;   // btSolverBody::m_deltaLinearVelocity
    __m128 angular;  // btSolverBody::m_deltaAngularVelocity
    __m128 linear_factor;
    __m128 angular_factor;
    bool moves = false;  // has an original body, so impulses change it
};

/// A row as the iterations use it, the vectors' fourth lanes zero.
struct alignas(16) CompactRow {
    __m128 normal1, cross1, normal2, cross2;  // what the bodies' velocity changes are projected on
    __m128 linear1, linear2;                  // each normal times its body's inverse mass
    __m128 angular1, angular2;                // m_angularComponentA, m_angularComponentB
    float rhs, cfm, jac_diag_inv, lower, upper, applied, friction;
    int body1, body2;
    int contact;            // a friction row's contact, as an index into the compact contacts
    double inverse_of_jac;  // 1. / m_jacDiagABInv, as Bullet's rows return the change
};

inline __m128 load_xyz(const btVector3& v) {
    return _mm_and_ps(load(v), _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
}

inline void store_into(btVector3& target, __m128 value) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, value);
    target.m_floats[0] = lanes[0];
    target.m_floats[1] = lanes[1];
    target.m_floats[2] = lanes[2];
}

/// The velocity change of an impulse on one body (btSolverBody::internalApplyImpulse); with unit
/// factors their products, which change nothing, are left out.
template <bool k_unit_factors>
[[gnu::always_inline]] inline void apply(CompactBody& body, __m128 linear, __m128 angular, __m128 magnitude) {
    if (!body.moves) return;
    __m128 step = _mm_mul_ps(linear, magnitude);
    if (!k_unit_factors) step = _mm_mul_ps(step, body.linear_factor);
    body.linear = _mm_add_ps(body.linear, step);
    const __m128 scale = k_unit_factors ? magnitude : _mm_mul_ps(magnitude, body.angular_factor);
    body.angular = _mm_add_ps(body.angular, _mm_mul_ps(angular, scale));
}

/// One compact row, as row() does it.
template <bool k_upper_limit, bool k_unit_factors>
[[gnu::always_inline]] inline btScalar compact_row(CompactBody& a, CompactBody& b, CompactRow& c) {
    const __m128 d = dots(c.normal1, a.linear, c.cross1, a.angular, c.normal2, b.linear, c.cross2, b.angular);
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, d);
    const float velocity1 = lanes[0] + lanes[1];
    const float velocity2 = lanes[2] + lanes[3];
    float impulse = c.rhs - c.applied * c.cfm;
    impulse -= velocity1 * c.jac_diag_inv;
    impulse -= velocity2 * c.jac_diag_inv;
    const float sum = c.applied + impulse;
    if (sum < c.lower) {
        impulse = c.lower - c.applied;
        c.applied = c.lower;
    } else if (k_upper_limit && sum > c.upper) {
        impulse = c.upper - c.applied;
        c.applied = c.upper;
    } else {
        c.applied = sum;
    }
    const __m128 magnitude = _mm_set1_ps(impulse);
    apply<k_unit_factors>(a, c.linear1, c.angular1, magnitude);
    apply<k_unit_factors>(b, c.linear2, c.angular2, magnitude);
    return static_cast<btScalar>(impulse * c.inverse_of_jac);
}

}  // namespace

/// The compact copies, kept from step to step so that their storage is reused.
struct ContactSolver::Rows {
    std::vector<CompactBody> bodies;
    std::vector<CompactRow> contacts;   // in solving order
    std::vector<CompactRow> frictions;  // in solving order
    std::vector<int> contact_at;        // a contact pool index's place in `contacts`

    /// One of Bullet's rows, its bodies' inverse masses from `pool`.
    static CompactRow compact(const btSolverConstraint& c, const btAlignedObjectArray<btSolverBody>& pool) {
        CompactRow row;
        row.normal1 = load_xyz(c.m_contactNormal1);
        row.cross1 = load_xyz(c.m_relpos1CrossNormal);
        row.normal2 = load_xyz(c.m_contactNormal2);
        row.cross2 = load_xyz(c.m_relpos2CrossNormal);
        row.linear1 = _mm_mul_ps(row.normal1, load_xyz(pool[c.m_solverBodyIdA].internalGetInvMass()));
        row.linear2 = _mm_mul_ps(row.normal2, load_xyz(pool[c.m_solverBodyIdB].internalGetInvMass()));
        row.angular1 = load_xyz(c.m_angularComponentA);
        row.angular2 = load_xyz(c.m_angularComponentB);
        row.rhs = c.m_rhs;
        row.cfm = c.m_cfm;
        row.jac_diag_inv = c.m_jacDiagABInv;
        row.lower = c.m_lowerLimit;
        row.upper = c.m_upperLimit;
        row.applied = c.m_appliedImpulse;
        row.friction = c.m_friction;
        row.body1 = c.m_solverBodyIdA;
        row.body2 = c.m_solverBodyIdB;
        row.contact = -1;
        row.inverse_of_jac = 1. / c.m_jacDiagABInv;
        return row;
    }

    /// Every contact row, then every friction row with its limits from its contact's impulse, as
    /// Bullet's iteration does them. The largest squared change is the residual.
    template <bool k_unit_factors>
    btScalar iterate() {
        btScalar residual = 0;
        CompactBody* body = bodies.data();
        for (CompactRow& c : contacts) {
            const btScalar change = compact_row<false, k_unit_factors>(body[c.body1], body[c.body2], c);
            residual = btMax(residual, change * change);
        }
        for (CompactRow& c : frictions) {
            const btScalar total = contacts[static_cast<std::size_t>(c.contact)].applied;
            if (!(total > btScalar(0))) continue;
            c.lower = -(c.friction * total);
            c.upper = c.friction * total;
            const btScalar change = compact_row<true, k_unit_factors>(body[c.body1], body[c.body2], c);
            residual = btMax(residual, change * change);
        }
        return residual;
    }
};

ContactSolver::ContactSolver() : m_rows(std::make_unique<Rows>()) {
    // Room for a crowded scene from the start, so that steps do not grow the copies.
    m_rows->bodies.reserve(64);
    m_rows->contacts.reserve(256);
    m_rows->frictions.reserve(512);
    m_rows->contact_at.reserve(256);
}

ContactSolver::~ContactSolver() = default;

btScalar ContactSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int body_count,
                                                          btPersistentManifold** manifolds,
                                                          int manifold_count, btTypedConstraint** constraints,
                                                          int constraint_count,
                                                          const btContactSolverInfo& info,
                                                          btIDebugDraw* debug) {
    // Joints, rolling friction and the other orders of rows are Bullet's to solve.
    constexpr int k_other_orders = SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
    if (constraint_count != 0 || m_tmpSolverNonContactConstraintPool.size() != 0 ||
        m_tmpSolverContactRollingFrictionConstraintPool.size() != 0 ||
        (info.m_solverMode & k_other_orders) != 0)
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
            bodies, body_count, manifolds, manifold_count, constraints, constraint_count, info, debug);

    // As Bullet's: the split-impulse pass for penetrations first, then the iterations.
    solveGroupCacheFriendlySplitImpulseIterations(bodies, body_count, manifolds, manifold_count, constraints,
                                                  constraint_count, info, debug);
    const int iterations = std::max(m_maxOverrideNumSolverIterations, info.m_numIterations);
    if (iterations <= 0) return 0.f;

    Rows& rows = *m_rows;
    const int body_pool = m_tmpSolverBodyPool.size();
    rows.bodies.resize(static_cast<std::size_t>(body_pool));
    bool unit_factors = true;
    for (int i = 0; i < body_pool; ++i) {
        const btSolverBody& from = m_tmpSolverBodyPool[i];
        CompactBody& to = rows.bodies[static_cast<std::size_t>(i)];
        to.linear = load_xyz(from.m_deltaLinearVelocity);
        to.angular = load_xyz(from.m_deltaAngularVelocity);
        to.linear_factor = load_xyz(from.m_linearFactor);
        to.angular_factor = load_xyz(from.m_angularFactor);
        to.moves = from.m_originalBody != nullptr;
        const __m128 one = _mm_set1_ps(1.0f);
        const int unit = _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(load(from.m_linearFactor), one),
                                                    _mm_cmpeq_ps(load(from.m_angularFactor), one)));
        if (to.moves && (unit & 7) != 7) unit_factors = false;
    }
    const int contact_pool = m_tmpSolverContactConstraintPool.size();
    rows.contacts.clear();
    rows.contact_at.resize(static_cast<std::size_t>(contact_pool));
    for (int j = 0; j < contact_pool; ++j) {
        const int index = m_orderTmpConstraintPool[j];
        rows.contact_at[static_cast<std::size_t>(index)] = j;
        rows.contacts.push_back(Rows::compact(m_tmpSolverContactConstraintPool[index], m_tmpSolverBodyPool));
    }
    const int friction_pool = m_tmpSolverContactFrictionConstraintPool.size();
    rows.frictions.clear();
    for (int j = 0; j < friction_pool; ++j) {
        const btSolverConstraint& c =
            m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        CompactRow row = Rows::compact(c, m_tmpSolverBodyPool);
        row.contact = rows.contact_at[static_cast<std::size_t>(c.m_frictionIndex)];
        rows.frictions.push_back(row);
    }

    for (int iteration = 0; iteration < iterations; ++iteration) {
        // Iterations past the set count (an override asks for more) only solve joints, and there are none.
        m_leastSquaresResidual = 0;
        if (iteration < info.m_numIterations)
            m_leastSquaresResidual = unit_factors ? rows.iterate<true>() : rows.iterate<false>();
        if (m_leastSquaresResidual <= info.m_leastSquaresResidualThreshold || iteration >= iterations - 1) {
            m_analyticsData.m_numSolverCalls++;
            m_analyticsData.m_numIterationsUsed = iteration + 1;
            m_analyticsData.m_islandId = body_count > 0 ? bodies[0]->getCompanionId() : -2;
            m_analyticsData.m_numBodies = body_count;
            m_analyticsData.m_numContactManifolds = manifold_count;
            m_analyticsData.m_remainingLeastSquaresResidual = m_leastSquaresResidual;
            break;
        }
    }

    // Back into Bullet's rows and bodies for its finish.
    for (int j = 0; j < contact_pool; ++j)
        m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]].m_appliedImpulse =
            rows.contacts[static_cast<std::size_t>(j)].applied;
    for (int j = 0; j < friction_pool; ++j) {
        btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        const CompactRow& row = rows.frictions[static_cast<std::size_t>(j)];
        c.m_appliedImpulse = row.applied;
        c.m_lowerLimit = row.lower;
        c.m_upperLimit = row.upper;
    }
    for (int i = 0; i < body_pool; ++i) {
        btSolverBody& to = m_tmpSolverBodyPool[i];
        const CompactBody& from = rows.bodies[static_cast<std::size_t>(i)];
        store_into(to.m_deltaLinearVelocity, from.linear);
        store_into(to.m_deltaAngularVelocity, from.angular);
    }
    return 0.f;
}

btScalar ContactSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int body_count,
                                                     btPersistentManifold** manifolds, int manifold_count,
                                                     btTypedConstraint** constraints, int constraint_count,
                                                     const btContactSolverInfo& info, btIDebugDraw* debug) {
    const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
        bodies, body_count, manifolds, manifold_count, constraints, constraint_count, info, debug);
    // Bullet's set-up picks its own rows again whenever the solver mode changes; ours go in after it.
    m_resolveSingleConstraintRowGeneric = row_call<true>;
    m_resolveSingleConstraintRowLowerLimit = row_call<false>;
    return result;
}

}  // namespace rw::runtime
