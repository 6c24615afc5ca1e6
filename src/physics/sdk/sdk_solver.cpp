// The top-down order of contacts for the sequential-impulse passes.
#include "physics/sdk/sdk_solver.h"

namespace {

// Compares contact indices by height. It must stay strict, since Bullet's quicksort scans could
// run past the ends if equal heights compared true.
struct SdkHigherFirst {
  const btScalar* height;
  bool operator()(int a, int b) const { return height[a] > height[b]; }
};

// In a friction row m_frictionIndex is the index of its contact, so friction follows the height of
// the contact it belongs to.
struct SdkFrictionHigherFirst {
  const btScalar* height;
  const btSolverConstraint* friction;
  bool operator()(int a, int b) const {
    return height[friction[a].m_frictionIndex] > height[friction[b].m_frictionIndex];
  }
};

}  // namespace

// Zero gravity has no up, so ordering is switched off and up_ keeps its last value.
void SdkSolver::setUp(const btVector3& gravity) {
  ordered_ = gravity.length2() > 0;
  if (ordered_) up_ = -gravity.normalized();
}

btScalar SdkSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                 btPersistentManifold** manifolds, int numManifolds,
                                                 btTypedConstraint** constraints, int numConstraints,
                                                 const btContactSolverInfo& info, btIDebugDraw* debug) {
  // The base call must come first: it fills the pools and the order lists. Only the lists are
  // sorted afterwards, as friction rows refer to contacts by pool index.
  btScalar r = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
      bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
  int n = m_tmpSolverContactConstraintPool.size();
  if (!ordered_ || n < 2) return r;
  height_.resizeNoInitialize(n);
  for (int i = 0; i < n; i++) {
    const btManifoldPoint* p =
        static_cast<const btManifoldPoint*>(m_tmpSolverContactConstraintPool[i].m_originalContactPoint);
    height_[i] = p->getPositionWorldOnB().dot(up_);
  }
  // Only the first n entries order the contacts (the pool holds more with two friction directions).
  m_orderTmpConstraintPool.quickSortInternal(SdkHigherFirst{&height_[0]}, 0, n - 1);
  int nf = m_tmpSolverContactFrictionConstraintPool.size();
  // Sorted only when the list has exactly one entry per friction row.
  if (nf > 1 && m_orderFrictionConstraintPool.size() == nf)
    m_orderFrictionConstraintPool.quickSort(
        SdkFrictionHigherFirst{&height_[0], &m_tmpSolverContactFrictionConstraintPool[0]});
  return r;
}
