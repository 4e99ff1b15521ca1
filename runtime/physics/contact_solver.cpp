// The constraint solver's iterations over the rows of contacts, on SSE2. Bullet as packaged is built
// without its SIMD solver, and the rows (contacts and their friction, ten times a step) are where the
// solver spends most of its time. These do exactly the float operations of Bullet's scalar rows, in the
// same order, four lanes at a time, so every result is the same to the bit.
//
// The iterations run on a compact copy of the rows and bodies, made after Bullet's set-up and copied back
// before its finish. In the copy a body's velocity changes are stored component by component, the linear
// and the angular one side by side, and a row's vectors likewise, so that one row's four dot products are
// three lane-wise products and two sums, and its impulse changes both bodies with three.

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

/// A solver body's velocity changes, each component as a pair: the linear change's, then the angular's.
struct alignas(16) PairedBody {
    float x[2]{}, y[2]{}, z[2]{};
    bool moves = false;  // has an original body, so that impulses change it
    bool unit = false;   // its linear and angular factors are one
};

/// Two bodies' pairs of one component side by side: `a`'s in the low lanes, `b`'s in the high.
inline __m128 load_pairs(const float* a, const float* b) {
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(b));
}

inline void store_pairs(float* a, float* b, __m128 value) {
    _mm_storel_pi(reinterpret_cast<__m64*>(a), value);
    _mm_storeh_pi(reinterpret_cast<__m64*>(b), value);
}

/// Four vectors' x, y and z components: lanes (a.x, b.x, c.x, d.x) and so on.
struct Lanes {
    __m128 x, y, z;

    Lanes(__m128 a, __m128 b, __m128 c, __m128 d) {
        _MM_TRANSPOSE4_PS(a, b, c, d);
        x = a;
        y = b;
        z = c;
    }
};

/// A row as the iterations use it.
struct alignas(16) PairedRow {
    // The row's vectors that the bodies' changes are projected on: contact normal 1, relative position 1
    // cross normal, and the same for body 2.
    Lanes jacobian;
    // What an impulse of one changes: contact normal 1 times body 1's inverse mass, angular component A,
    // and the same for body 2.
    Lanes response;
    float rhs, cfm, jac_diag_inv, lower, upper, applied, friction;
    float rhs_penetration, applied_push;  // the split-impulse pass's right side and impulse
    int contact;                          // a friction row's contact, as an index into the compact contacts
    const PairedBody* read1;              // body 1's changes
    const PairedBody* read2;
    PairedBody* write1;  // body 1's changes, or a place nobody reads for a body impulses leave alone
    PairedBody* write2;
    double inverse_of_jac;  // 1. / m_jacDiagABInv, as Bullet's rows return the change

    PairedRow(const btSolverConstraint& c, const btSolverBody& a, const btSolverBody& b)
        : jacobian(load(c.m_contactNormal1), load(c.m_relpos1CrossNormal), load(c.m_contactNormal2),
                   load(c.m_relpos2CrossNormal)),
          response(_mm_mul_ps(load(c.m_contactNormal1), load(a.internalGetInvMass())),
                   load(c.m_angularComponentA),
                   _mm_mul_ps(load(c.m_contactNormal2), load(b.internalGetInvMass())),
                   load(c.m_angularComponentB)),
          rhs(c.m_rhs),
          cfm(c.m_cfm),
          jac_diag_inv(c.m_jacDiagABInv),
          lower(c.m_lowerLimit),
          upper(c.m_upperLimit),
          applied(c.m_appliedImpulse),
          friction(c.m_friction),
          rhs_penetration(c.m_rhsPenetration),
          applied_push(c.m_appliedPushImpulse),
          contact(-1),
          read1(nullptr),
          read2(nullptr),
          write1(nullptr),
          write2(nullptr),
          inverse_of_jac(1. / c.m_jacDiagABInv) {}
};

/// One compact row, as row() does it for bodies whose linear and angular factors are one (the products
/// with them, which change nothing, are left out): the impulse for the right side `rhs` and the
/// bodies' changes `read`, clamped with `applied`, the impulse so far, to the limits, and written with the
/// changes it makes to `write`. Returns the impulse.
template <bool k_upper_limit>
[[gnu::always_inline]] inline float solve(const PairedRow& c, float rhs, float& applied, float lower,
                                          float upper, const PairedBody& read1, const PairedBody& read2,
                                          PairedBody& write1, PairedBody& write2) {
    const __m128 vx = load_pairs(read1.x, read2.x);
    const __m128 vy = load_pairs(read1.y, read2.y);
    const __m128 vz = load_pairs(read1.z, read2.z);
    // Lanes: normal 1 · linear change of 1, relative position 1 × normal · angular change of 1, and for 2.
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c.jacobian.x, vx), _mm_mul_ps(c.jacobian.y, vy)),
                                _mm_mul_ps(c.jacobian.z, vz));
    const __m128 sums = _mm_add_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)));
    const float velocity1 = _mm_cvtss_f32(sums);
    const float velocity2 = _mm_cvtss_f32(_mm_movehl_ps(sums, sums));
    float impulse = rhs - applied * c.cfm;
    impulse -= velocity1 * c.jac_diag_inv;
    impulse -= velocity2 * c.jac_diag_inv;
    const float sum = applied + impulse;
    if (sum < lower) {
        impulse = lower - applied;
        applied = lower;
    } else if (k_upper_limit && sum > upper) {
        impulse = upper - applied;
        applied = upper;
    } else {
        applied = sum;
    }
    const __m128 magnitude = _mm_set1_ps(impulse);
    store_pairs(write1.x, write2.x, _mm_add_ps(vx, _mm_mul_ps(c.response.x, magnitude)));
    store_pairs(write1.y, write2.y, _mm_add_ps(vy, _mm_mul_ps(c.response.y, magnitude)));
    store_pairs(write1.z, write2.z, _mm_add_ps(vz, _mm_mul_ps(c.response.z, magnitude)));
    return impulse;
}

/// A row of the iterations: Bullet's row on the velocity changes. Returns the change it made.
template <bool k_upper_limit>
[[gnu::always_inline]] inline btScalar paired_row(PairedRow& c) {
    // The places go into locals first: the stores might otherwise, for all the compiler knows, change them.
    const PairedBody& read1 = *c.read1;
    const PairedBody& read2 = *c.read2;
    PairedBody& write1 = *c.write1;
    PairedBody& write2 = *c.write2;
    const float impulse =
        solve<k_upper_limit>(c, c.rhs, c.applied, c.lower, c.upper, read1, read2, write1, write2);
    return static_cast<btScalar>(impulse * c.inverse_of_jac);
}

PairedBody paired(const btVector3& linear, const btVector3& angular, bool moves, bool unit) {
    return {{linear.x(), angular.x()}, {linear.y(), angular.y()}, {linear.z(), angular.z()}, moves, unit};
}

/// Writes the pairs back into a linear and an angular vector, their fourth lanes left as they are.
void unpair(const PairedBody& from, btVector3& linear, btVector3& angular) {
    linear.setX(from.x[0]);
    linear.setY(from.y[0]);
    linear.setZ(from.z[0]);
    angular.setX(from.x[1]);
    angular.setY(from.y[1]);
    angular.setZ(from.z[1]);
}

inline bool unit_factors(const btSolverBody& body) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 equal = _mm_and_ps(_mm_cmpeq_ps(load(body.m_linearFactor), one),
                                    _mm_cmpeq_ps(load(body.m_angularFactor), one));
    return (_mm_movemask_ps(equal) & 7) == 7;
}

}  // namespace

/// The compact copies, kept from step to step so that their storage is reused.
struct ContactSolver::Rows {
    std::vector<PairedBody> bodies;
    std::vector<PairedBody> pushes;    // the bodies' push and turn velocities, for the split-impulse pass
    PairedBody unread;                 // where rows write the changes of bodies that do not move
    std::vector<PairedRow> contacts;   // in solving order
    std::vector<PairedRow> frictions;  // in solving order
    std::vector<int> contact_at;       // a contact pool index's place in `contacts`

    /// Whether a row can be solved here; if so it is given its bodies.
    bool place(PairedRow& row, const btSolverConstraint& c) {
        if (c.m_solverBodyIdA == c.m_solverBodyIdB) return false;
        PairedBody& a = bodies[static_cast<std::size_t>(c.m_solverBodyIdA)];
        PairedBody& b = bodies[static_cast<std::size_t>(c.m_solverBodyIdB)];
        if ((a.moves && !a.unit) || (b.moves && !b.unit)) return false;
        row.read1 = &a;
        row.read2 = &b;
        row.write1 = a.moves ? &a : &unread;
        row.write2 = b.moves ? &b : &unread;
        return true;
    }

    /// Every contact row, then every friction row with its limits from its contact's impulse, as
    /// Bullet's iteration does them. The largest squared change is the residual.
    btScalar iterate() {
        btScalar residual = 0;
        for (PairedRow& c : contacts) {
            const btScalar change = paired_row<false>(c);
            residual = btMax(residual, change * change);
        }
        for (PairedRow& c : frictions) {
            const btScalar total = contacts[static_cast<std::size_t>(c.contact)].applied;
            if (!(total > btScalar(0))) continue;
            c.lower = -(c.friction * total);
            c.upper = c.friction * total;
            const btScalar change = paired_row<true>(c);
            residual = btMax(residual, change * change);
        }
        return residual;
    }

    /// Bullet's split-impulse pass: the contacts' penetrations resolved with push and turn velocities,
    /// which move the bodies without lasting speed, in rounds until no row changes more than the
    /// threshold.
    void push_apart(const btContactSolverInfo& info) {
        if (info.m_splitImpulse == 0) return;
        for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
            btScalar residual = 0;
            for (PairedRow& c : contacts) {
                float impulse = 0.f;
                if (c.rhs_penetration != 0.f) {
                    PairedBody& read1 = pushes[static_cast<std::size_t>(c.read1 - bodies.data())];
                    PairedBody& read2 = pushes[static_cast<std::size_t>(c.read2 - bodies.data())];
                    PairedBody& write1 = c.write1 == &unread ? unread : read1;
                    PairedBody& write2 = c.write2 == &unread ? unread : read2;
                    impulse = solve<false>(c, c.rhs_penetration, c.applied_push, c.lower, c.upper, read1,
                                           read2, write1, write2);
                }
                const auto change = static_cast<btScalar>(impulse * c.inverse_of_jac);
                residual = btMax(residual, change * change);
            }
            if (residual <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1)
                break;
        }
    }
};

ContactSolver::ContactSolver() : m_rows(std::make_unique<Rows>()) {
    // Room for a crowded scene from the start, so that steps do not grow the copies.
    m_rows->bodies.reserve(64);
    m_rows->pushes.reserve(64);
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
    if (!copy_rows(constraint_count, info))
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
            bodies, body_count, manifolds, manifold_count, constraints, constraint_count, info, debug);

    // As Bullet's: the split-impulse pass for penetrations first, then the iterations, which stop early
    // once no row changes more than the threshold.
    m_rows->push_apart(info);
    const int iterations = std::max(m_maxOverrideNumSolverIterations, info.m_numIterations);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        // Iterations past the set count (an override asks for more) only solve joints, and there are none.
        m_leastSquaresResidual = iteration < info.m_numIterations ? m_rows->iterate() : btScalar(0);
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
    copy_back();
    return 0.f;
}

bool ContactSolver::copy_rows(int constraint_count, const btContactSolverInfo& info) {
    // Joints, rolling friction and the other orders of rows are Bullet's to solve.
    constexpr int k_other_orders = SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
    if (constraint_count != 0 || m_tmpSolverNonContactConstraintPool.size() != 0 ||
        m_tmpSolverContactRollingFrictionConstraintPool.size() != 0 ||
        (info.m_solverMode & k_other_orders) != 0)
        return false;
    Rows& rows = *m_rows;
    const int body_pool = m_tmpSolverBodyPool.size();
    rows.bodies.resize(static_cast<std::size_t>(body_pool));
    rows.pushes.resize(static_cast<std::size_t>(body_pool));
    for (int i = 0; i < body_pool; ++i) {
        const btSolverBody& from = m_tmpSolverBodyPool[i];
        const bool moves = from.m_originalBody != nullptr;
        const bool unit = unit_factors(from);
        rows.bodies[static_cast<std::size_t>(i)] =
            paired(from.m_deltaLinearVelocity, from.m_deltaAngularVelocity, moves, unit);
        rows.pushes[static_cast<std::size_t>(i)] =
            paired(from.m_pushVelocity, from.m_turnVelocity, moves, unit);
    }
    const int contact_pool = m_tmpSolverContactConstraintPool.size();
    rows.contacts.clear();
    rows.contact_at.resize(static_cast<std::size_t>(contact_pool));
    for (int j = 0; j < contact_pool; ++j) {
        const int index = m_orderTmpConstraintPool[j];
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[index];
        PairedRow& row = rows.contacts.emplace_back(c, m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                    m_tmpSolverBodyPool[c.m_solverBodyIdB]);
        if (!rows.place(row, c)) return false;
        rows.contact_at[static_cast<std::size_t>(index)] = j;
    }
    const int friction_pool = m_tmpSolverContactFrictionConstraintPool.size();
    rows.frictions.clear();
    for (int j = 0; j < friction_pool; ++j) {
        const btSolverConstraint& c =
            m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        PairedRow& row = rows.frictions.emplace_back(c, m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                     m_tmpSolverBodyPool[c.m_solverBodyIdB]);
        if (!rows.place(row, c)) return false;
        row.contact = rows.contact_at[static_cast<std::size_t>(c.m_frictionIndex)];
    }
    return true;
}

void ContactSolver::copy_back() {
    const Rows& rows = *m_rows;
    for (std::size_t j = 0; j < rows.contacts.size(); ++j) {
        btSolverConstraint& c =
            m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[static_cast<int>(j)]];
        c.m_appliedImpulse = rows.contacts[j].applied;
        c.m_appliedPushImpulse = rows.contacts[j].applied_push;
    }
    for (std::size_t j = 0; j < rows.frictions.size(); ++j) {
        btSolverConstraint& c =
            m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[static_cast<int>(j)]];
        c.m_appliedImpulse = rows.frictions[j].applied;
        c.m_lowerLimit = rows.frictions[j].lower;
        c.m_upperLimit = rows.frictions[j].upper;
    }
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
        btSolverBody& to = m_tmpSolverBodyPool[i];
        unpair(rows.bodies[static_cast<std::size_t>(i)], to.m_deltaLinearVelocity, to.m_deltaAngularVelocity);
        unpair(rows.pushes[static_cast<std::size_t>(i)], to.m_pushVelocity, to.m_turnVelocity);
    }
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
