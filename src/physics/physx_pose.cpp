// Poses between objects and actors each step, the engine's angle conventions, and the setters
// and getters of motion, damping, groups and the kinematic flag.
#include <cmath>
#include <cstring>

#include "objects/payload.h"
#include "physics/physx_geom.h"
#include "physics/physx_local.h"

namespace {

// Smallest cosine of the y angle at which PhysXMatrixToAngles still solves the x and z angles
// apart. 0.0004 is reached about 0.0004 radians short of a quarter turn.
constexpr float kGimbalLimit = 0.0004f;

bool IsKind(const Obj* o, int kind) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == kind; }

SdkVec3 Times(const float* v, float k) { return {v[0] * k, v[1] * k, v[2] * k}; }

// Any of the three targets may be null, so a caller can ask for one component only. k turns scene
// units into the caller's units.
void Out(SdkVec3 v, float k, float* x, float* y, float* z) {
  if (x) *x = v.x * k;
  if (y) *y = v.y * k;
  if (z) *z = v.z * k;
}

// Null both for a null object and for one without an actor, such as an object whose build command
// is still queued.
SdkActor* ActorOf(Obj* o) { return o ? PhysXFindActor(o->oid) : nullptr; }

// Where a kinematic hull goes: its vel child, else its display geometry's placement.
bool KinematicTarget(Obj* o, ObjDisp* d, SdkVec3* p, SdkMat33* m) {
  const float *t = nullptr, *a = nullptr;
  if (ObjVel* v = PhysXVelOf(o)) {
    t = v->translation, a = v->angles;
  } else if (const GeoPlacement* g = PhysXDispPlacement(d)) {
    t = g->translation, a = g->angles;
  }
  // With neither source the outputs stay unwritten, so the caller must test the result before it
  // uses them.
  if (!t) return false;
  *p = {t[0], t[1], t[2]};
  *m = PhysXAnglesToMatrix(a[0], a[1], a[2]);
  return true;
}

// A skeleton-driven part follows its joint: the joint the collision geometry names for a colr
// part, the first joint for a display object.
void FollowJoint(SdkActor* a, Obj* o, ObjDisp* d) {
  // Cleared before the skeleton is checked, so the part collides even when the returns below leave
  // its pose alone.
  SdkActorClearActorFlag(a, SDK_AF_DISABLE_COLLISION);
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(&d->h.o));
  if (!sk || !sk->model || sk->jointCount == 0) return;
  // Joint 0 stands unless a colr part has a collision resource with at least one cell; then the
  // first cell names the joint.
  int joint = 0;
  if (IsKind(o, OBJ_COLR)) {
    const Res* r = reinterpret_cast<ObjHead*>(o)->res;
    const ColData* c = r && r->lnk.sub == RES_COL ? static_cast<const ColData*>(r->data) : nullptr;
    if (c && c->cells && c->cellCount > 0) joint = c->cells[0].joint;
  }
  // An index outside the skeleton leaves the actor where it is.
  if (joint < 0 || joint >= sk->jointCount) return;
  const float* x = sk->model[joint];
  SdkMat34 pose;
  // The joint's twelve floats are the translation in x[0] to x[2], then the rotation column by
  // column. Row 0, column 1 is therefore read from x[3 + 3 * 1 + 0], which is x[6].
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) pose.M.m[r][c] = x[3 + 3 * c + r];
  pose.t = {x[0], x[1], x[2]};
  SdkActorMoveGlobalPose(a, pose);
}

// The display object whose physics mode governs an actor's object, or null when nothing is done.
ObjDisp* GoverningDisp(Obj* o) {
  // A colr part is governed by its parent display object, and by nothing when its inPhysics is 1
  // or its parent is of another kind. Other objects go through PhysXDispOf.
  if (IsKind(o, OBJ_COLR)) {
    if (reinterpret_cast<ObjColr*>(o)->inPhysics == 1) return nullptr;
    N2* parent = ObjGetParent(&o->lnk);
    return parent && parent->type == N2_OBJ && parent->sub == OBJ_DISP ? reinterpret_cast<ObjDisp*>(parent)
                                                                      : nullptr;
  }
  return PhysXDispOf(o);
}

}  // namespace

// Angles are in radians. On a column vector the z turn acts first, then y, then x. With az a
// quarter turn and the others 0, the rows are (0, -1, 0), (1, 0, 0) and (0, 0, 1), which takes the
// x axis to the y axis.
SdkMat33 PhysXAnglesToMatrix(float ax, float ay, float az) {
  float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
  float cz = std::cos(az), sz = std::sin(az);
  // Rx Ry Rz, row-major, acting on column vectors.
  SdkMat33 m = {{{cy * cz, -cy * sz, sy},
                 {sx * sy * cz + cx * sz, -sx * sy * sz + cx * cz, -sx * cy},
                 {-cx * sy * cz + sx * sz, cx * sy * sz + sx * cz, cx * cy}}};
  return m;
}

void PhysXMatrixToAngles(const SdkMat33& M, float* angles) {
  float N[3][3];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) N[r][c] = M.m[c][r];
  float s = -N[0][2];
  // Rounding can carry the element slightly past 1 or -1, where asin gives no number.
  s = s > 1 ? 1 : (s < -1 ? -1 : s);
  float ay = std::asin(s), cy = std::cos(ay);
  // The arguments of both atan2 calls shrink with cos(ay), so they give usable angles only while
  // it is clear of zero. asin keeps ay within a quarter turn either way.
  if (cy > kGimbalLimit || cy < -kGimbalLimit) {
    angles[0] = std::atan2(N[1][2], N[2][2]);
    angles[2] = std::atan2(N[0][1], N[0][0]);
  } else {
    // Near the quarter turn the x and z turns act about the same line and only their combination
    // is known. x is fixed at 0 and z takes the whole turn.
    angles[0] = 0;
    angles[2] = std::atan2(-N[1][0], N[1][1]);
  }
  angles[1] = ay;
}

// Object to actor, called by PhysXStep before the simulation. The ground is skipped by its user
// data of -1, and an actor whose object is gone is released here.
void PhysXPushPose(SdkActor* a) {
  if (!a || SdkActorUserData(a) == -1) return;
  Obj* o = PhysXActorObject(a);
  if (!o) {
    PhysXReleaseActor(a);
    return;
  }
  ObjDisp* d = GoverningDisp(o);
  if (!d) return;
  switch (d->physMode) {
    case DISP_PHYS_DYNAMIC: {
      // A body that is not kinematic belongs to the simulation, and PhysXPullPose reads its pose
      // back instead. Pushing the object's pose here would overwrite the motion.
      if (!SdkActorReadBodyFlag(a, SDK_BF_KINEMATIC)) return;
      SdkVec3 p;
      SdkMat33 m;
      // The target comes from the governing display object, not from o, so a colr part follows its
      // parent's vel child or geometry.
      if (!KinematicTarget(&d->h.o, d, &p, &m)) return;
      SdkActorMoveGlobalPosition(a, p);
      SdkActorMoveGlobalOrientation(a, m);
      return;
    }
    case DISP_PHYS_SKELETON: FollowJoint(a, o, d); return;
    case DISP_PHYS_NONE:
      // Only a display object's own actor goes. A colr part under a display object without physics
      // keeps its actor in this pass.
      if (IsKind(o, OBJ_DISP)) PhysXReleaseActor(a);
      return;
    default: return;
  }
}

// Actor to object, called by PhysXStep after the results are fetched. Unlike the push it asks
// PhysXDispOf directly, without the parent rule for colr parts, and releases the actor whenever
// that display object has no physics mode.
void PhysXPullPose(SdkActor* a) {
  if (!a || SdkActorUserData(a) == -1) return;
  Obj* o = PhysXActorObject(a);
  if (!o) {
    PhysXReleaseActor(a);
    return;
  }
  ObjDisp* d = PhysXDispOf(o);
  if (!d) return;
  if (d->physMode == DISP_PHYS_NONE) {
    PhysXReleaseActor(a);
    return;
  }
  // A kinematic actor got its pose from the object in PhysXPushPose, and a skeleton part from its
  // joint, so neither is written back.
  if (d->physMode != DISP_PHYS_DYNAMIC || SdkActorReadBodyFlag(a, SDK_BF_KINEMATIC)) return;
  // The vel child takes precedence over the geometry record, the same order in which
  // KinematicTarget reads them.
  if (PhysXVelOf(o)) {
    PhysXWriteBackVel(o, a, false);
    return;
  }
  // Without a vel child the pose goes into the object's own geometry record.
  auto* g = const_cast<GeoPlacement*>(PhysXDispPlacement(d));
  if (!g) return;
  SdkVec3 p = SdkActorGlobalPosition(a);
  g->translation[0] = p.x, g->translation[1] = p.y, g->translation[2] = p.z;
  PhysXMatrixToAngles(SdkActorGlobalOrientation(a), g->angles);
}

// ---- Setters and getters --------------------------------------------------------------------------

int PhysXSetVelocity(Obj* o, float x, float y, float z) {
  if (!o) return -1;
  float v[3] = {x, y, z};
  if (SdkActor* a = ActorOf(o)) {
    // Objects hold velocities per millisecond and the scene per second, so 0.01 becomes 10.
    SdkActorSetLinearVelocity(a, Times(v, kPhysXMsPerSecond));
    return 0;
  }
  // Without an actor the value waits in the vel child, unscaled. The queue's Build passes it
  // through this function again once the actor exists.
  ObjVel* vel = PhysXVelOf(o);
  if (!vel) return -1;
  memcpy(vel->velocity, v, sizeof v);
  return 0;
}

// Same route and scale as PhysXSetVelocity: the actor if there is one, else the vel child, else
// -1.
int PhysXSetAngularVelocity(Obj* o, float x, float y, float z) {
  if (!o) return -1;
  float v[3] = {x, y, z};
  if (SdkActor* a = ActorOf(o)) {
    SdkActorSetAngularVelocity(a, Times(v, kPhysXMsPerSecond));
    return 0;
  }
  ObjVel* vel = PhysXVelOf(o);
  if (!vel) return -1;
  memcpy(vel->angVelocity, v, sizeof v);
  return 0;
}

// Keeps the direction and changes the length. For a velocity of (30, 0, 40), length 50, and a
// speed of 0.1, k is 100 / 50 = 2 and the result is (60, 0, 80).
int PhysXSetVelocityMagnitude(Obj* o, float speed) {
  SdkActor* a = ActorOf(o);
  if (!a) return -1;
  SdkVec3 v = SdkActorLinearVelocity(a);
  float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A body at rest has no direction to scale, so it stays at rest whatever speed is asked for.
  if (len > 0) {
    float k = speed * kPhysXMsPerSecond / len;
    v = {v.x * k, v.y * k, v.z * k};
  }
  SdkActorSetLinearVelocity(a, v);
  return 0;
}

// Reads the actor only. An object still waiting in the queue gives -1 even when its vel child
// holds a velocity.
int PhysXGetVelocity(Obj* o, float* x, float* y, float* z) {
  SdkActor* a = ActorOf(o);
  if (!a) return -1;
  Out(SdkActorLinearVelocity(a), 1.0f / kPhysXMsPerSecond, x, y, z);
  return 0;
}

int PhysXGetAngularVelocity(Obj* o, float* x, float* y, float* z) {
  SdkActor* a = ActorOf(o);
  if (!a) return -1;
  Out(SdkActorAngularVelocity(a), 1.0f / kPhysXMsPerSecond, x, y, z);
  return 0;
}

float PhysXGetSpeed(Obj* o) {
  SdkActor* a = ActorOf(o);
  // A separate value, because 0 is a valid speed for a body at rest.
  if (!a) return PHYSX_NO_VALUE;
  SdkVec3 v = SdkActorLinearVelocity(a);
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) / kPhysXMsPerSecond;
}

int PhysXGetExtents(Obj* o, float* x, float* y, float* z) {
  SdkActor* a = ActorOf(o);
  SdkShape* s = a ? SdkActorShape(a) : nullptr;
  if (!s) return -1;
  // The box starts inside out, with the low corner at the largest float and the high corner at its
  // negative, before the shape's bounds are asked for.
  SdkVec3 lo = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  SdkVec3 hi = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  SdkShapeWorldBounds(s, &lo, &hi);
  // Full widths along the world axes, not half sizes, so turning the object can change them.
  Out({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}, 1.0f, x, y, z);
  return 0;
}

// The vel child is not used as a fallback here, so damping given before the actor is built is
// refused with -1.
int PhysXSetDamping(Obj* o, float d) {
  SdkActor* a = ActorOf(o);
  if (!a) return -1;
  SdkActorSetLinearDamping(a, d);
  return 0;
}

int PhysXSetPose(Obj* o, float x, float y, float z, float ax, float ay, float az) {
  if (!o) return -1;
  if (SdkActor* a = ActorOf(o)) {
    // The pose is set outright, where PhysXPushPose uses the move calls for a kinematic body.
    SdkActorSetGlobalPosition(a, {x, y, z});
    SdkActorSetGlobalOrientation(a, PhysXAnglesToMatrix(ax, ay, az));
    return 0;
  }
  ObjVel* v = PhysXVelOf(o);
  if (!v) return -1;
  v->translation[0] = x, v->translation[1] = y, v->translation[2] = z;
  v->angles[0] = ax, v->angles[1] = ay, v->angles[2] = az;
  return 0;
}

int PhysXSetNonCollideGroup(Obj* o, int group) {
  if (!o) return -1;
  // Group numbers are cut to 16 bits for the scene: 65537 becomes group 1. The vel child below
  // keeps the full number until the actor is built.
  uint16_t g = (uint16_t)group;
  if (SdkActor* a = ActorOf(o)) {
    if (SdkShape* s = SdkActorShape(a)) SdkShapeSetGroup(s, g);
    // The switch belongs to the scene, not to this object: from here on no two shapes of group g
    // collide with each other. Pairs with other groups are not touched.
    SdkSceneSetGroupCollisionFlag(gPhysX.scene, g, g, false);
    return 0;
  }
  ObjVel* v = PhysXVelOf(o);
  if (!v) return -1;
  // The queue's Build applies the stored group only when it is not zero.
  v->physGroup = group;
  return 0;
}

int PhysXSetKinematic(Obj* o, int flag) {
  if (!o) return -1;
  SdkActor* a = ActorOf(o);
  // Without an actor the flag goes into the object's queued commands, and the result is -1 when it
  // has none.
  if (!a) return PhysXQueueSetKinematic(o, flag);
  if (flag) {
    SdkActorRaiseBodyFlag(a, SDK_BF_KINEMATIC);
    SdkActorSetLinearVelocity(a, {0, 0, 0});
  } else {
    SdkActorClearBodyFlag(a, SDK_BF_KINEMATIC);
  }
  return 0;
}

// The limit is in scene units per second, unlike the per-millisecond speeds of the setters above.
// With a limit of 500, a body at 1000 is scaled by 0.5.
void PhysXClampSpeed(SdkActor* a, float limit) {
  if (!a) return;
  SdkVec3 v = SdkActorLinearVelocity(a);
  float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negated test so that a speed that is not a number also returns. The second test
  // prevents a division by zero for a body at rest under a negative limit.
  if (!(len > limit) || len <= 0) return;
  float k = limit / len;
  SdkActorSetLinearVelocity(a, {v.x * k, v.y * k, v.z * k});
}

// Packs the float's bits into the one word that PhysXForEachActor hands to its callback. The value
// is not converted, so the fraction survives.
intptr_t PhysXSpeedWord(float limit) {
  int32_t bits;
  memcpy(&bits, &limit, sizeof bits);
  return bits;
}

void PhysXClampSpeedWord(SdkActor* a, intptr_t word) {
  // Narrowing drops the sign extension that widening to intptr_t may have added, which gives back
  // the exact bits packed by PhysXSpeedWord.
  int32_t bits = (int32_t)word;
  float limit;
  memcpy(&limit, &bits, sizeof limit);
  PhysXClampSpeed(a, limit);
}
