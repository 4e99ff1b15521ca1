// The constraint solver's inner step, one row of one constraint, on SSE2, and its iteration over the rows
// of contacts. Bullet as packaged is built without its SIMD solver, and the rows (contacts and their
// friction, ten times a step) are where the solver spends most of its time. These do exactly the float
// operations of Bullet's scalar rows, in the same order, four lanes at a time, so every result is the same
// to the bit.

#include <emmintrin.h>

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

btScalar ContactSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int body_count,
                                             btPersistentManifold** manifolds, int manifold_count,
                                             btTypedConstraint** constraints, int constraint_count,
                                             const btContactSolverInfo& info, btIDebugDraw* debug) {
    // Joints, rolling friction and the other orders of rows are Bullet's to solve.
    constexpr int k_other_orders = SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
    if (constraint_count != 0 || m_tmpSolverNonContactConstraintPool.size() != 0 ||
        m_tmpSolverContactRollingFrictionConstraintPool.size() != 0 ||
        (info.m_solverMode & k_other_orders) != 0)
        return btSequentialImpulseConstraintSolver::solveSingleIteration(
            iteration, bodies, body_count, manifolds, manifold_count, constraints, constraint_count, info,
            debug);
    // Every contact row, then every friction row with its limits from its contact's impulse, as Bullet's
    // iteration does them, with the rows called directly. The largest squared change is the residual.
    btScalar residual = 0;
    if (iteration >= info.m_numIterations) return residual;
    const int contacts = m_tmpSolverContactConstraintPool.size();
    for (int j = 0; j < contacts; ++j) {
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        const btScalar change =
            row<false>(m_tmpSolverBodyPool[c.m_solverBodyIdA], m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
        residual = btMax(residual, change * change);
    }
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    for (int j = 0; j < frictions; ++j) {
        btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (!(total > btScalar(0))) continue;
        c.m_lowerLimit = -(c.m_friction * total);
        c.m_upperLimit = c.m_friction * total;
        const btScalar change =
            row<true>(m_tmpSolverBodyPool[c.m_solverBodyIdA], m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
        residual = btMax(residual, change * change);
    }
    return residual;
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
