// Actors: one Bullet body each, placed at the centre of mass on the principal axes of its shape,
// while every pose the caller sees or gives is that of the actor's own frame.
#include <cmath>

#include "physics/sdk/sdk_local.h"

namespace {

// Damping per second as Bullet's share lost per second: v falls as exp(-d t) either way.
float SdkBtDamping(float d) { return d > 0 && std::isfinite(d) ? 1.0f - std::exp(-d) : 0.0f; }

// The first positive source wins. With body mass 0, shape mass -1 and actor density 0, a shape of
// density 2 and volume 8 gives mass 16. Reads d.body, so it must not run for a static actor.
float SdkMassOf(const SdkActorDesc& d, float volume) {
  if (d.body->mass > 0) return d.body->mass;
  if (d.shape->mass > 0) return d.shape->mass;
  return (d.density > 0 ? d.density : d.shape->density) * volume;
}

// Undoes toBody: an unturned body at y = 5 whose centre of mass sits 1 above the actor's origin
// gives an actor at y = 4. Without an offset the body's transform is returned as it is, with no
// rounding added.
btTransform SdkActorPoseBt(const SdkActor* a) {
  const btTransform& b = a->body->getWorldTransform();
  return a->offset ? b * a->fromBody : b;
}

btQuaternion SdkRotationOf(const btMatrix3x3& m) {
  btQuaternion q;
  m.getRotation(q);
  return q;
}

// Places the body for an actor pose; a teleport, so the step does not see it as motion.
void SdkActorPlace(SdkActor* a, const btTransform& pose) {
  // toBody is expressed in the actor's frame, so it multiplies on the right.
  btTransform b = a->offset ? pose * a->toBody : pose;
  a->body->setWorldTransform(b);
  // Bullet takes a kinematic body's velocity from the gap between this transform and the world
  // one. Left behind, it would turn the teleport into a huge push.
  a->body->setInterpolationWorldTransform(b);
  if (!a->inWorld) return;
  if (a->dynamic)
    a->body->activate(true);
  else
    a->scene->world->updateSingleAabb(a->body);
}

// Applies a->kinematic to the body, so that field must be set first. Call it while the body is out
// of the world, since Bullet picks the collision filter on joining.
void SdkActorSetMotion(SdkActor* a) {
  btRigidBody* b = a->body;
  if (a->kinematic) {
    b->setMassProps(0, btVector3(0, 0, 0));
    // Must follow setMassProps: a mass of 0 makes Bullet mark the body static, and that mark has
    // to go again.
    b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    // A kinematic body must not fall asleep, or Bullet would stop picking up its moves.
    b->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setMassProps(a->mass, a->inertia);
    // The world-space inertia still reflects the zero mass of the kinematic state until it is
    // recomputed here.
    b->updateInertiaTensor();
    // Forced, because plain setActivationState refuses to leave DISABLE_DEACTIVATION.
    b->forceActivationState(ACTIVE_TAG);
    b->setDeactivationTime(0);
  }
  b->setInterpolationWorldTransform(b->getWorldTransform());
}

// Rejects NaN and infinite poses before they reach the solver, where they would spread to touching
// bodies. The shape's other fields are left to SdkShapeBuild.
bool SdkActorDescValid(const SdkScene* scene, const SdkActorDesc& d) {
  if (!scene || !d.shape) return false;
  if (!SdkSceneMaterial(scene, d.shape->material)) return false;
  const SdkMat34& p = d.globalPose;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      if (!std::isfinite(p.M.m[r][c])) return false;
  return std::isfinite(p.t.x) && std::isfinite(p.t.y) && std::isfinite(p.t.z);
}

}  // namespace

SdkActor* SdkSceneCreateActor(SdkScene* scene, const SdkActorDesc& d) {
  if (!SdkActorDescValid(scene, d)) return nullptr;
  bool dynamic = d.body != nullptr;
  bool kinematic = dynamic && (d.body->flags & SDK_BF_KINEMATIC);
  // A kinematic triangle mesh is allowed: it is never pushed, so it needs no mass.
  bool massive = dynamic && !(kinematic && d.shape->type == SDK_SHAPE_MESH);
  SdkActor* a = new (std::nothrow) SdkActor();
  SdkShape* s = new (std::nothrow) SdkShape();
  btTransform massFrame;
  float volume;
  btVector3 unit;
  if (!a || !s || !SdkShapeBuild(scene, *d.shape, massive, s, &massFrame, &volume, &unit)) {
    delete a;
    delete s;
    return nullptr;
  }
  a->scene = scene;
  a->shape = s;
  s->actor = a;
  a->dynamic = dynamic;
  if (massive) {
    a->mass = SdkMassOf(d, volume);
    // unit is the inertia at density 1, where mass equals volume. Mass 16 in volume 8 scales it by
    // 2. Zero volume gives zero inertia, which Bullet treats as a body that cannot be turned.
    a->inertia = unit * (volume > 0 ? a->mass / volume : 0);
    // Written as a negation so that NaN is refused along with zero and negative mass.
    if (!(a->mass > 0) || !std::isfinite(a->mass)) {
      SdkShapeFree(s);
      delete a;
      return nullptr;
    }
  }
  // Goes from the actor's frame through the shape's local pose to the principal axes at the centre
  // of mass.
  a->toBody = SdkBt(d.shape->localPose) * massFrame;
  a->fromBody = a->toBody.inverse();
  a->offset = !(a->toBody.getOrigin().isZero() && a->toBody.getBasis() == btMatrix3x3::getIdentity());
  // Mass 0 keeps the body immovable for Bullet. A kinematic actor's real mass stays in a->mass for
  // when the flag is cleared.
  btRigidBody::btRigidBodyConstructionInfo ci(kinematic || !dynamic ? 0 : a->mass, nullptr, s->bt,
                                              kinematic || !dynamic ? btVector3(0, 0, 0) : a->inertia);
  // Bullet uses this start transform because no motion state is given.
  ci.m_startWorldTransform = SdkBt(d.globalPose) * a->toBody;
  if (dynamic) {
    a->linearDamping = d.body->linearDamping > 0 ? d.body->linearDamping : 0;
    ci.m_linearDamping = SdkBtDamping(a->linearDamping);
    ci.m_angularDamping = SdkBtDamping(d.body->angularDamping);
    ci.m_linearSleepingThreshold = SDK_SLEEP_LINEAR;
    ci.m_angularSleepingThreshold = SDK_SLEEP_ANGULAR;
  }
  a->body = new btRigidBody(ci);
  a->body->setUserPointer(a);
  a->kinematic = kinematic;
  // Has to come before addRigidBody, so that the body is filed as kinematic.
  if (kinematic) SdkActorSetMotion(a);
  a->flags = d.flags;
  a->group = d.group;
  a->userData = d.userData;
  a->serial = scene->nextSerial++;
  // Starting value against which later steps choose the quaternion's sign.
  a->quat = SdkRotationOf(SdkBt(d.globalPose.M));
  SdkShapeApplyMaterial(s);
  scene->world->addRigidBody(a->body);
  a->inWorld = true;
  scene->actors.push_back(a);
  return a;
}

// Only frees memory. Joints, world and actor list hold plain pointers to the actor, so it must
// have left them all beforehand.
void SdkActorFree(SdkActor* a) {
  SdkShapeFree(a->shape);
  delete a->body;
  delete a;
}

void SdkSceneReleaseActor(SdkScene* scene, SdkActor* a) {
  // An actor released during delivery stays allocated for a while; the released flag stops a
  // second call from queuing it twice.
  if (!scene || !a || a->scene != scene || a->released) return;
  // Runs from the end, so a joint leaving the list does not shift those still to be visited.
  // Joints go before the body they refer to.
  for (int i = scene->joints.size() - 1; i >= 0; i--) {
    SdkJoint* j = scene->joints[i];
    if (j->actors[0] == a || j->actors[1] == a) SdkSceneReleaseJoint(scene, j);
  }
  if (a->inWorld) scene->world->removeRigidBody(a->body);
  a->inWorld = false;
  SdkEraseOrdered(scene->actors, a);
  if (scene->delivering) {
    a->released = true;
    scene->deadActors.push_back(a);
  } else {
    SdkActorFree(a);
  }
}

// Contacts already found for the actor are dropped, so a change of what it collides with holds
// from the next step.
void SdkActorRefreshPairs(SdkActor* a) {
  // Outside the world the body has no broadphase handle to look up.
  if (!a->inWorld) return;
  SdkScene* s = a->scene;
  s->broadphase->getOverlappingPairCache()->cleanProxyFromPairs(a->body->getBroadphaseHandle(),
                                                                s->dispatcher);
  // A sleeping body would otherwise stay hanging where its support no longer collides.
  if (a->dynamic) a->body->activate(true);
}

// q and -q are the same rotation, so the one nearer the last value is kept. Turning about y from
// 235 to 250 degrees, the matrix yields y = -0.82, w = 0.57 against a stored y = 0.89, w = -0.46.
// The dot product is about -0.99, so the result is negated. This holds while the actor turns less
// than half a turn between calls.
void SdkActorSyncQuat(SdkActor* a) {
  btQuaternion q = SdkRotationOf(SdkActorPoseBt(a).getBasis());
  if (q.dot(a->quat) < 0) q = -q;
  a->quat = q;
}

void SdkActorSetUserData(SdkActor* a, intptr_t data) {
  if (a) a->userData = data;
}
intptr_t SdkActorUserData(const SdkActor* a) { return a ? a->userData : 0; }
void SdkActorSetGroup(SdkActor* a, uint16_t group) {
  if (a) a->group = group;
}
bool SdkActorIsDynamic(const SdkActor* a) { return a && a->dynamic; }
uint32_t SdkActorShapeCount(const SdkActor* a) { return a && a->shape ? 1 : 0; }
SdkShape* SdkActorShape(const SdkActor* a) { return a ? a->shape : nullptr; }

int SdkActorReleaseShape(SdkActor* a, SdkShape* s) {
  if (!a || !s || a->shape != s) return SDK_FAIL;
  SdkScene* scene = a->scene;
  // The body leaves the world before it loses its shape, since Bullet needs a shape for everything
  // in it. The body itself remains, so the actor's pose can still be read and set.
  if (a->inWorld) scene->world->removeRigidBody(a->body);
  a->inWorld = false;
  a->shape = nullptr;
  a->body->setCollisionShape(nullptr);
  if (scene->delivering)
    scene->deadShapes.push_back(s);  // a report being delivered may still name it
  else
    SdkShapeFree(s);
  return SDK_OK;
}

void SdkActorRaiseActorFlag(SdkActor* a, SdkActorFlag flag) {
  // An unchanged flag returns early, so repeating the call neither drops contacts nor wakes the
  // actor.
  if (!a || (a->flags & flag)) return;
  a->flags |= flag;
  SdkActorRefreshPairs(a);
}

void SdkActorClearActorFlag(SdkActor* a, SdkActorFlag flag) {
  if (!a || !(a->flags & flag)) return;
  a->flags &= ~unsigned(flag);
  SdkActorRefreshPairs(a);
}

bool SdkActorReadActorFlag(const SdkActor* a, SdkActorFlag flag) { return a && (a->flags & flag); }

namespace {

// Bullet files static and kinematic bodies apart from dynamic ones when a body joins the world,
// so a change between them takes the body out and back in.
int SdkActorSetKinematic(SdkActor* a, bool on) {
  if (!a || !a->dynamic) return SDK_FAIL;
  if (a->kinematic == on) return SDK_OK;
  // A triangle mesh actor was created without a mass, so it has nothing to become dynamic with.
  if (!on && a->shape && a->shape->type == SDK_SHAPE_MESH) return SDK_FAIL;
  btDiscreteDynamicsWorld* world = a->scene->world;
  if (a->inWorld) world->removeRigidBody(a->body);
  a->kinematic = on;
  SdkActorSetMotion(a);
  // An actor whose shape was released stays out of the world.
  if (a->inWorld) world->addRigidBody(a->body);
  return SDK_OK;
}

}  // namespace

int SdkActorRaiseBodyFlag(SdkActor* a, SdkBodyFlag flag) {
  return flag == SDK_BF_KINEMATIC ? SdkActorSetKinematic(a, true) : SDK_FAIL;
}

int SdkActorClearBodyFlag(SdkActor* a, SdkBodyFlag flag) {
  return flag == SDK_BF_KINEMATIC ? SdkActorSetKinematic(a, false) : SDK_FAIL;
}

bool SdkActorReadBodyFlag(const SdkActor* a, SdkBodyFlag flag) {
  return a && flag == SDK_BF_KINEMATIC && a->kinematic;
}

SdkVec3 SdkActorGlobalPosition(const SdkActor* a) {
  return a ? SdkOf(SdkActorPoseBt(a).getOrigin()) : SdkVec3{};
}

SdkMat33 SdkActorGlobalOrientation(const SdkActor* a) {
  return a ? SdkOf(SdkActorPoseBt(a).getBasis()) : SDK_MAT33_IDENTITY;
}

SdkQuat SdkActorGlobalOrientationQuat(const SdkActor* a) {
  if (!a) return {0, 0, 0, 1};
  return {a->quat.x(), a->quat.y(), a->quat.z(), a->quat.w()};
}

SdkMat34 SdkActorGlobalPose(const SdkActor* a) {
  if (!a) return SDK_POSE_IDENTITY;
  btTransform t = SdkActorPoseBt(a);
  return {SdkOf(t.getBasis()), SdkOf(t.getOrigin())};
}

void SdkActorSetGlobalPosition(SdkActor* a, SdkVec3 p) {
  if (!a) return;
  btTransform t = SdkActorPoseBt(a);
  t.setOrigin(SdkBt(p));
  SdkActorPlace(a, t);
}

void SdkActorSetGlobalOrientation(SdkActor* a, const SdkMat33& m) {
  if (!a) return;
  btTransform t = SdkActorPoseBt(a);
  // The turn is about the actor's own origin. A centre of mass at (0, 1, 0) from it swings to (-1,
  // 0, 0) on a quarter turn about z.
  t.setBasis(SdkBt(m));
  SdkActorPlace(a, t);
  a->quat = SdkRotationOf(t.getBasis());
}

void SdkActorSetGlobalOrientationQuat(SdkActor* a, SdkQuat q) {
  btQuaternion b(q.x, q.y, q.z, q.w);
  // Zero length cannot be normalized; the negated test refuses NaN too.
  if (!a || !(b.length2() > 0)) return;
  b.normalize();
  btTransform t = SdkActorPoseBt(a);
  t.setRotation(b);
  SdkActorPlace(a, t);
  // Stored directly instead of being derived from the matrix, which would lose the caller's sign.
  a->quat = b;
}

void SdkActorSetGlobalPose(SdkActor* a, const SdkMat34& pose) {
  if (!a) return;
  SdkActorPlace(a, SdkBt(pose));
  a->quat = SdkRotationOf(SdkBt(pose.M));
}

int SdkActorMoveGlobalPose(SdkActor* a, const SdkMat34& pose) {
  if (!a || !a->kinematic) return SDK_FAIL;
  // Bullet moves a kinematic body over the next step from where it was to where it is set.
  btTransform t = SdkBt(pose);
  // Unlike SdkActorPlace, this leaves the interpolation transform alone, so Bullet sees the gap as
  // velocity: 0.1 further over one 1/60 s step counts as 6 per second.
  a->body->setWorldTransform(a->offset ? t * a->toBody : t);
  btQuaternion q = SdkRotationOf(t.getBasis());
  a->quat = q.dot(a->quat) < 0 ? -q : q;
  return SDK_OK;
}

int SdkActorMoveGlobalPosition(SdkActor* a, SdkVec3 p) {
  if (!a || !a->kinematic) return SDK_FAIL;
  // The pose read here already includes an earlier move not yet stepped, so a position move and an
  // orientation move before the same step add up.
  SdkMat34 pose = SdkActorGlobalPose(a);
  pose.t = p;
  return SdkActorMoveGlobalPose(a, pose);
}

int SdkActorMoveGlobalOrientation(SdkActor* a, const SdkMat33& m) {
  if (!a || !a->kinematic) return SDK_FAIL;
  SdkMat34 pose = SdkActorGlobalPose(a);
  pose.M = m;
  return SdkActorMoveGlobalPose(a, pose);
}

SdkVec3 SdkActorCMassGlobalPosition(const SdkActor* a) {
  return a ? SdkOf(a->body->getWorldTransform().getOrigin()) : SdkVec3{};
}

float SdkActorMass(const SdkActor* a) { return a && a->dynamic && !a->kinematic ? a->mass : 0; }

void SdkActorSetLinearVelocity(SdkActor* a, SdkVec3 v) {
  // A kinematic actor is skipped because Bullet derives its velocity from its moves.
  if (!a || !a->dynamic || a->kinematic) return;
  a->body->setLinearVelocity(SdkBt(v));
  a->body->activate(true);
}

void SdkActorSetAngularVelocity(SdkActor* a, SdkVec3 w) {
  if (!a || !a->dynamic || a->kinematic) return;
  a->body->setAngularVelocity(SdkBt(w));
  a->body->activate(true);
}

SdkVec3 SdkActorLinearVelocity(const SdkActor* a) {
  return a && a->dynamic ? SdkOf(a->body->getLinearVelocity()) : SdkVec3{};
}

SdkVec3 SdkActorAngularVelocity(const SdkActor* a) {
  return a && a->dynamic ? SdkOf(a->body->getAngularVelocity()) : SdkVec3{};
}

void SdkActorSetLinearDamping(SdkActor* a, float d) {
  if (!a || !a->dynamic || !(d >= 0) || !std::isfinite(d)) return;
  a->linearDamping = d;
  // setDamping takes both values, so the angular one is passed back unchanged. A damping of 1
  // becomes a share of 0.63 lost per second; the getter returns the stored 1.
  a->body->setDamping(SdkBtDamping(d), a->body->getAngularDamping());
}

float SdkActorLinearDamping(const SdkActor* a) { return a ? a->linearDamping : 0; }

bool SdkActorIsSleeping(const SdkActor* a) {
  // Kinematic actors never report sleep, as their deactivation is disabled.
  return a && a->dynamic && a->body->getActivationState() == ISLAND_SLEEPING;
}

void SdkActorWakeUp(SdkActor* a) {
  if (a && a->dynamic && a->inWorld) a->body->activate(true);
}
