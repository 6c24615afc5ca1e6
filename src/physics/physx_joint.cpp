// Joints between two objects' actors, mirrored by physjoint objects; requests made before both
// actors exist wait in a pending list and are retried each step.
#include <cstdio>
#include <vector>

#include "physics/physx_local.h"

namespace {

// Names the objects by id because they may be freed while the request waits. The actor pointers
// are only compared, not followed, since an actor can be released in the meantime.
struct PhysXPendingJoint {
  uint32_t oidA, oidB;
  const SdkActor* actorA;  // at request time; null when missing
  const SdkActor* actorB;
  int kind;
  float anchor[3];
  float breakLimit, maxDistance, minDistance;
  int collide;
  int retries;
  bool lost;  // an actor it was made with has been released since
};

std::vector<PhysXPendingJoint> gPending;

// One unset component is enough to drop the whole anchor.
bool NoAnchor(const float* a) {
  return a[0] == PHYSX_NO_VALUE || a[1] == PHYSX_NO_VALUE || a[2] == PHYSX_NO_VALUE;
}

SdkJointDesc Describe(SdkActor* a, SdkActor* b, int kind, const float* anchor, float breakLimit,
                      float maxDistance, float minDistance, int collide) {
  SdkJointDesc d;
  // Any kind other than distance becomes a fixed joint.
  d.type = kind == PHYSX_JOINT_DISTANCE ? SDK_JOINT_DISTANCE : SDK_JOINT_FIXED;
  if (d.type == SDK_JOINT_DISTANCE) {
    // A limit of 0 means no limit: its flag stays clear and the descriptor keeps its default.
    if (maxDistance != 0) d.maxDistance = maxDistance, d.distanceFlags |= SDK_DJF_MAX_DISTANCE;
    if (minDistance != 0) d.minDistance = minDistance, d.distanceFlags |= SDK_DJF_MIN_DISTANCE;
  }
  // Both actors go in before the anchor, because a world point can become a local anchor for each
  // actor only once the actors are known.
  d.actors[0] = a;
  d.actors[1] = b;
  if (!NoAnchor(anchor)) SdkJointDescSetGlobalAnchor(&d, {anchor[0], anchor[1], anchor[2]});
  if (breakLimit != 0) d.maxForce = d.maxTorque = breakLimit;
  d.flags = SDK_JF_VISUALIZATION | (collide ? SDK_JF_COLLISION_ENABLED : 0u);
  return d;
}

// Returns the new object's id, or 0 on failure. The anchors are copied from the descriptor, so
// they are the local ones, one per actor.
int MakeJointObject(uint32_t oidA, uint32_t oidB, int kind, const SdkJointDesc& d) {
  PhysXJointObj* j = nullptr;
  if (ObjAllocT(&j, OBJ_PHYSJOINT, OBJA_ROOT) < 0 || !j) return 0;
  j->oidA = oidA;
  j->oidB = oidB;
  j->kind = (uint8_t)kind;
  for (int k = 0; k < 2; k++) {
    float* out = k ? j->anchorB : j->anchorA;
    out[0] = d.localAnchor[k].x, out[1] = d.localAnchor[k].y, out[2] = d.localAnchor[k].z;
  }
  return (int)j->h.o.oid;
}

// A joint's user data is the id of its physjoint object, so the functions below expect that
// object, not one of the two it connects.
bool Carries(SdkJoint* j, const Obj* o) { return SdkJointUserData(j) == (intptr_t)o->oid; }

// A request to drop: its object is gone, or an actor it was made with has been released.
bool Stale(const PhysXPendingJoint& p) {
  // The ids alone are not enough: an object can outlive its actor and have another one under the
  // same id, which only lost reveals.
  return p.lost || !ObjFindById(p.oidA) || !ObjFindById(p.oidB);
}

}  // namespace

// Returns -1 for a null object and the physjoint object's id on success. 0 covers both a request
// that was queued and one that came to nothing, so it does not by itself mean failure.
int PhysXJointCreate(Obj* a, Obj* b, int kind, float ax, float ay, float az, float breakLimit,
                     float maxDistance, float minDistance, int collide) {
  if (!a || !b) return -1;
  SdkActor* actorA = PhysXFindActor(a->oid);
  SdkActor* actorB = PhysXFindActor(b->oid);
  float anchor[3] = {ax, ay, az};
  if (!actorA || !actorB) {
    // The actor that does exist is recorded, so that its release can mark the request as lost.
    gPending.push_back({a->oid, b->oid, actorA, actorB, kind, {ax, ay, az}, breakLimit, maxDistance,
                        minDistance, collide, 0, false});
    return 0;
  }
  if (actorA == actorB || !gPhysX.scene) return 0;
  SdkJointDesc d = Describe(actorA, actorB, kind, anchor, breakLimit, maxDistance, minDistance, collide);
  SdkJoint* j = SdkSceneCreateJoint(gPhysX.scene, d);
  if (!j) {
    printf("PhysX: Joint creation failed!\n");
    return 0;
  }
  int id = MakeJointObject(a->oid, b->oid, kind, d);
  if (!id) {
    printf("PhysX: Joint Obj creation failed!\n");
    // Without an object the joint would have no id to be found by, so it is not left in the scene.
    SdkSceneReleaseJoint(gPhysX.scene, j);
    return 0;
  }
  SdkJointSetUserData(j, id);
  return id;
}

void PhysXRetryJoints() {
  // Taken out first: a joint made here may queue nothing, but a failed look-up appends again.
  std::vector<PhysXPendingJoint> list;
  list.swap(gPending);
  std::vector<PhysXPendingJoint> keep;
  for (const PhysXPendingJoint& p : list) {
    if (Stale(p)) continue;
    SdkActor* a = PhysXFindActor(p.oidA);
    SdkActor* b = PhysXFindActor(p.oidB);
    if (!a || !b) {
      // Kept as it is instead of going through PhysXJointCreate, which would queue a new entry
      // with the actors of this moment and lost cleared.
      keep.push_back(p);
      continue;
    }
    // Both objects exist here, as Stale has looked them up. The result is ignored: with both
    // actors present the request gets this one attempt and is not queued again.
    PhysXJointCreate(ObjFindById(p.oidA), ObjFindById(p.oidB), p.kind, p.anchor[0], p.anchor[1],
                     p.anchor[2], p.breakLimit, p.maxDistance, p.minDistance, p.collide);
  }
  // Older requests stay ahead of those queued during the loop.
  keep.insert(keep.end(), gPending.begin(), gPending.end());
  gPending.swap(keep);
}

// Must run while the pointer still identifies the released actor, before a new one can reuse its
// address. Entries are only marked; the next PhysXRetryJoints drops them. The null test matters
// because a missing actor is stored as null and would match.
void PhysXJointsActorGone(const SdkActor* actor) {
  for (PhysXPendingJoint& p : gPending)
    if (actor && (p.actorA == actor || p.actorB == actor)) p.lost = true;
}

int PhysXPendingJointCount() { return (int)gPending.size(); }

void PhysXQueueClearAll() {
  PhysXQueueClearCommands();
  gPending.clear();
}

// The limit applies to force and torque alike. -1 means that no joint in the scene carries this
// object's id.
int PhysXSetJointBreakable(Obj* o, float limit) {
  if (!o) return -1;
  bool any = false;
  for (SdkJoint* j : PhysXJointsNow())
    if (Carries(j, o)) {
      SdkJointSetBreakable(j, limit, limit);
      any = true;
    }
  return any ? 0 : -1;
}

int PhysXObjHasJoint(Obj* o) {
  if (!o) return 0;
  for (SdkJoint* j : PhysXJointsNow())
    if (Carries(j, o)) return 1;
  return 0;
}

int PhysXReleaseJointsAndKill(Obj* o) {
  if (!o) return -1;
  bool any = false;
  for (SdkJoint* j : PhysXJointsNow())
    if (Carries(j, o)) {
      SdkSceneReleaseJoint(gPhysX.scene, j);
      ObjKill(o);
      any = true;
    }
  if (any) return 0;
  // The object is killed even when it has no joint; -1 then tells the caller that nothing was
  // released.
  ObjKill(o);
  return -1;
}

void PhysXReleaseJointsWithId(uint32_t oid) {
  for (SdkJoint* j : PhysXJointsNow())
    if (SdkJointUserData(j) == (intptr_t)oid) SdkSceneReleaseJoint(gPhysX.scene, j);
}

void PhysXReleaseOrphanJoint(SdkJoint* j) {
  if (!j || !gPhysX.scene) return;
  intptr_t id = SdkJointUserData(j);
  // The range is checked before the cast, which would cut a wider value down to 32 bits:
  // 0x100000005 would become 5 and might find an unrelated object, keeping the orphan alive.
  if (id < 0 || id > (intptr_t)UINT32_MAX || !ObjFindById((uint32_t)id)) SdkSceneReleaseJoint(gPhysX.scene, j);
}
