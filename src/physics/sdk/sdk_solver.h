// The scene's contact solver: Bullet's sequential impulses, with the contacts taken from the top
// of the scene downwards (against gravity) in each pass. A tower's weight then reaches its base
// within one pass instead of one contact per pass, which is what lets twenty blocks stand at a
// 1/60 s step.
#pragma once
#include <btBulletDynamicsCommon.h>

class SdkSolver : public btSequentialImpulseConstraintSolver {
 public:
  void setUp(const btVector3& gravity);

 protected:
  btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                        btPersistentManifold** manifolds, int numManifolds,
                                        btTypedConstraint** constraints, int numConstraints,
                                        const btContactSolverInfo& info, btIDebugDraw* debug) override;

 private:
  btVector3 up_ = btVector3(0, 1, 0);
  bool ordered_ = false;
  btAlignedObjectArray<btScalar> height_;
};
