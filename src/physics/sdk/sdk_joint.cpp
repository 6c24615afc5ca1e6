// Joints: a fixed joint (Bullet's fixed constraint) and a distance joint of our own that keeps
// two anchors within a range of distances. A break limit is a force; Bullet breaks a constraint
// on an impulse within one internal step, so the limit becomes force x step.
#include <cfloat>
#include <cmath>

#include "physics/sdk/sdk_local.h"

namespace {

// Rows along the line between the anchors, one per limit in use. A row only pulls (maximum) or
// only pushes (minimum). Within range it lets the anchors move no further than the limit by the
// end of the step, so a limit is caught without overshoot; past it, the error is taken back at
// the solver's rate.
class SdkDistanceConstraint : public btTypedConstraint {
 public:
  SdkDistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pa, const btVector3& pb, float minD,
                        float maxD, unsigned flags)
      : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b),
        pivotA_(pa),
        pivotB_(pb),
        min_(minD),
        max_(maxD),
        flags_(flags) {}

  void getInfo1(btConstraintInfo1* info) override {
    btVector3 ra, rb, n;
    float len = Measure(&ra, &rb, &n);
    rows_ = len < kDegenerate ? 0 : bool(flags_ & SDK_DJF_MAX_DISTANCE) + bool(flags_ & SDK_DJF_MIN_DISTANCE);
    info->m_numConstraintRows = rows_;
    info->nub = 0;
  }

  void getInfo2(btConstraintInfo2* info) override {
    btVector3 ra, rb, n;
    float len = Measure(&ra, &rb, &n);
    if (!rows_ || len < kDegenerate) return;
    int row = 0;
    if (flags_ & SDK_DJF_MAX_DISTANCE) Row(info, row++, ra, rb, n, len - max_, 0, SIMD_INFINITY);
    if (flags_ & SDK_DJF_MIN_DISTANCE) Row(info, row, ra, rb, n, len - min_, -SIMD_INFINITY, 0);
  }

  void setParam(int, btScalar, int) override {}
  btScalar getParam(int, int) const override { return 0; }

 private:
  static constexpr float kDegenerate = 1e-6f;

  // The anchors' offsets from the centres of mass and the unit line from A's anchor to B's.
  float Measure(btVector3* ra, btVector3* rb, btVector3* n) const {
    *ra = m_rbA.getCenterOfMassTransform().getBasis() * pivotA_;
    *rb = m_rbB.getCenterOfMassTransform().getBasis() * pivotB_;
    btVector3 d = (m_rbB.getCenterOfMassPosition() + *rb) - (m_rbA.getCenterOfMassPosition() + *ra);
    float len = d.length();
    if (len >= kDegenerate) *n = d / len;
    return len;
  }

  // J v = -(rate of change of the distance); the row holds it at rhs within [lo, hi].
  static void Row(btConstraintInfo2* info, int row, const btVector3& ra, const btVector3& rb,
                  const btVector3& n, float error, float lo, float hi) {
    int at = row * info->rowskip;
    btVector3 ja = ra.cross(n), jb = -rb.cross(n);
    for (int i = 0; i < 3; i++) {
      info->m_J1linearAxis[at + i] = n[i];
      info->m_J1angularAxis[at + i] = ja[i];
      info->m_J2linearAxis[at + i] = -n[i];
      info->m_J2angularAxis[at + i] = jb[i];
    }
    bool outside = lo == 0 ? error > 0 : error < 0;
    info->m_constraintError[at] = outside ? info->fps * info->erp * error : info->fps * error;
    info->m_lowerLimit[at] = lo;
    info->m_upperLimit[at] = hi;
  }

  btVector3 pivotA_, pivotB_;
  float min_, max_;
  unsigned flags_;
  int rows_ = 0;
};

float SdkBreakImpulse(const SdkScene* scene, float maxForce, float maxTorque) {
  float f = btMin(maxForce, maxTorque);
  if (!(f < 3.4e38f)) return SIMD_INFINITY;
  return btMax(f, 0.0f) * scene->maxTimestep;
}

bool SdkJointDescValid(const SdkScene* scene, const SdkJointDesc& d) {
  SdkActor* a = d.actors[0];
  SdkActor* b = d.actors[1];
  if (!a || !b || a == b || a->scene != scene || b->scene != scene || !a->inWorld || !b->inWorld)
    return false;
  if (!(a->dynamic && !a->kinematic) && !(b->dynamic && !b->kinematic)) return false;
  if (std::isnan(d.maxForce) || std::isnan(d.maxTorque)) return false;
  if (d.type == SDK_JOINT_DISTANCE)
    return std::isfinite(d.minDistance) && std::isfinite(d.maxDistance) && d.minDistance >= 0 &&
           d.maxDistance >= 0;
  return d.type == SDK_JOINT_FIXED;
}

// A constraint made while two shapes already touch: their contact is dropped so that a joint
// without collision takes hold from the next step.
void SdkDropPairContacts(SdkScene* scene, SdkActor* a, SdkActor* b) {
  btBroadphaseProxy* pa = a->body->getBroadphaseHandle();
  btBroadphaseProxy* pb = b->body->getBroadphaseHandle();
  if (!pa || !pb) return;
  btOverlappingPairCache* cache = scene->broadphase->getOverlappingPairCache();
  btBroadphasePair* pair = cache->findPair(pa, pb);
  if (pair) cache->cleanOverlappingPair(*pair, scene->dispatcher);
}

}  // namespace

SdkJoint* SdkSceneCreateJoint(SdkScene* scene, const SdkJointDesc& d) {
  if (!scene || !SdkJointDescValid(scene, d)) return nullptr;
  SdkJoint* j = new (std::nothrow) SdkJoint();
  if (!j) return nullptr;
  SdkActor* a = d.actors[0];
  SdkActor* b = d.actors[1];
  // The anchors are in the actors' frames; Bullet's pivots are in the bodies' (mass) frames.
  j->pivot[0] = a->fromBody * SdkBt(d.localAnchor[0]);
  j->pivot[1] = b->fromBody * SdkBt(d.localAnchor[1]);
  if (d.type == SDK_JOINT_DISTANCE) {
    j->bt = new SdkDistanceConstraint(*a->body, *b->body, j->pivot[0], j->pivot[1], d.minDistance,
                                      d.maxDistance, d.distanceFlags);
  } else {
    btTransform frameA(btMatrix3x3::getIdentity(), j->pivot[0]);
    btTransform frameB = b->body->getWorldTransform().inverse() * a->body->getWorldTransform() * frameA;
    j->bt = new btFixedConstraint(*a->body, *b->body, frameA, frameB);
  }
  j->scene = scene;
  j->type = d.type;
  j->actors[0] = a;
  j->actors[1] = b;
  j->flags = d.flags;
  j->userData = d.userData;
  SdkJointSetBreakable(j, d.maxForce, d.maxTorque);
  bool collide = d.flags & SDK_JF_COLLISION_ENABLED;
  scene->world->addConstraint(j->bt, !collide);
  if (!collide) SdkDropPairContacts(scene, a, b);
  if (a->dynamic) a->body->activate(true);
  if (b->dynamic) b->body->activate(true);
  scene->joints.push_back(j);
  return j;
}

void SdkJointFree(SdkJoint* j) {
  delete j->bt;
  delete j;
}

void SdkSceneReleaseJoint(SdkScene* scene, SdkJoint* j) {
  if (!scene || !j || j->scene != scene || j->released) return;
  scene->world->removeConstraint(j->bt);
  for (int i = 0; i < 2; i++)
    if (j->actors[i]->inWorld && j->actors[i]->dynamic) j->actors[i]->body->activate(true);
  SdkEraseOrdered(scene->joints, j);
  if (scene->delivering) {
    j->released = true;
    scene->deadJoints.push_back(j);
  } else {
    SdkJointFree(j);
  }
}

bool SdkJointFoundBroken(SdkJoint* j) {
  if (j->state != SDK_JOINT_SIMULATING || j->bt->isEnabled()) return false;
  j->state = SDK_JOINT_BROKEN;
  return true;
}

void SdkJointDescSetGlobalAnchor(SdkJointDesc* d, SdkVec3 anchor) {
  if (!d) return;
  btVector3 p = SdkBt(anchor);
  for (int i = 0; i < 2; i++) {
    SdkActor* a = d->actors[i];
    if (!a) {
      d->localAnchor[i] = anchor;
      continue;
    }
    SdkMat34 pose = SdkActorGlobalPose(a);
    d->localAnchor[i] = SdkOf(SdkBt(pose).inverse() * p);
  }
}

uint32_t SdkSceneJointCount(const SdkScene* scene) { return scene ? uint32_t(scene->joints.size()) : 0; }

uint32_t SdkSceneGetJoints(const SdkScene* scene, SdkJoint** out, uint32_t max) {
  if (!scene) return 0;
  uint32_t n = uint32_t(scene->joints.size());
  for (uint32_t i = 0; out && i < n && i < max; i++) out[i] = scene->joints[int(i)];
  return n;
}

SdkJointType SdkJointGetType(const SdkJoint* j) { return j ? j->type : SDK_JOINT_FIXED; }
SdkJointState SdkJointGetState(const SdkJoint* j) { return j ? j->state : SDK_JOINT_BROKEN; }

void SdkJointActors(const SdkJoint* j, SdkActor** a0, SdkActor** a1) {
  if (a0) *a0 = j ? j->actors[0] : nullptr;
  if (a1) *a1 = j ? j->actors[1] : nullptr;
}

void SdkJointSetUserData(SdkJoint* j, intptr_t data) {
  if (j) j->userData = data;
}
intptr_t SdkJointUserData(const SdkJoint* j) { return j ? j->userData : 0; }

void SdkJointSetBreakable(SdkJoint* j, float maxForce, float maxTorque) {
  if (!j || std::isnan(maxForce) || std::isnan(maxTorque)) return;
  j->maxForce = maxForce;
  j->maxTorque = maxTorque;
  j->bt->setBreakingImpulseThreshold(SdkBreakImpulse(j->scene, maxForce, maxTorque));
}

void SdkJointBreakable(const SdkJoint* j, float* maxForce, float* maxTorque) {
  if (maxForce) *maxForce = j ? j->maxForce : 0;
  if (maxTorque) *maxTorque = j ? j->maxTorque : 0;
}
