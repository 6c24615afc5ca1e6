// What the scene tells the game: the tilt of a block from its rest orientation, contact reports
// delivered to the objects' contact callbacks, and broken joints.
#include <cmath>
#include <cstdio>

#include "physics/physx_local.h"

namespace {

constexpr float kC = 0.70710677f;
constexpr float kTwoPi = 2 * 3.1415927f;
// Rest orientations as x, y, z, w, indexed by face. Entry 1 is no turn, entry 0 a quarter turn
// about z and entry 4 a half turn about z.
constexpr SdkQuat kRest[6] = {
    {0, 0, kC, kC},  {0, 0, 0, 1},  {-kC, 0, 0, kC},
    {0, 0, -kC, kC}, {0, 0, 1, -4.371139e-8f}, {kC, 0, 0, kC},
};
// PhysXTiltAngle falls back to this entry for a face number above 5.
constexpr unsigned kUprightFace = 1;

class PhysxNotify : public SdkUserNotify {
 public:
  bool onJointBreak(float, SdkJoint*) override { return true; }  // the scene releases it
  void onWake(SdkActor**, uint32_t) override {}
  void onSleep(SdkActor**, uint32_t) override {}
};

class MyContactReport : public SdkContactReport {
 public:
  void onContactNotify(const SdkContactPair& pair, unsigned events) override;
};

PhysxNotify gNotify;
MyContactReport gReport;

// The means over the pair's points; false for a pair without points, whose means are not numbers.
bool Summarise(const SdkContactPair& pair, PhysXContactInfo* info) {
  *info = PhysXContactInfo{};
  float n[3] = {0, 0, 0}, p[3] = {0, 0, 0}, force = 0, sep = 0;
  uint32_t points = 0, patches = 0;
  for (uint32_t s = 0; s < pair.shapePairCount; s++) {
    const SdkContactShapePair& sp = pair.shapePairs[s];
    patches = sp.patchCount;
    for (uint32_t k = 0; k < sp.patchCount; k++) {
      // Patches and points lie in flat arrays shared by the whole pair, and each level stores
      // where its run starts. With firstPatch 2, k = 1 reads patches[3].
      const SdkContactPatch& patch = pair.patches[sp.firstPatch + k];
      n[0] += patch.normal.x, n[1] += patch.normal.y, n[2] += patch.normal.z;
      for (uint32_t i = 0; i < patch.pointCount; i++) {
        const SdkContactPoint& pt = pair.points[patch.firstPoint + i];
        p[0] += pt.position.x, p[1] += pt.position.y, p[2] += pt.position.z;
        // The sign is forced, so the mean separation is never positive, whichever sign the points
        // carry.
        sep += -std::fabs(pt.separation);
        force += pt.normalForce;
        points++;
      }
    }
  }
  if (points == 0 || patches == 0) return false;
  for (int i = 0; i < 3; i++) info->point[i] = p[i] / points, info->normal[i] = n[i] / patches;
  info->force = force / points;
  info->separation = sep / points;
  info->pointCount = (int32_t)points;
  return true;
}

void Velocity(const SdkActor* a, float* out) {
  SdkVec3 v = SdkActorLinearVelocity(a);
  out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

// Calls the contact functions among own's children. The list is circular and ends on returning to
// its head, which is no child itself. The successor is read before the call, so a callback may
// unlink its own node but must leave the next one in place.
void CallContacts(Obj* own, Obj* other, const PhysXContactInfo* info) {
  if (!ObjHasKids(&own->lnk)) return;
  N2* head = ObjKids(own);
  for (N2* n = head->next; n && n != head;) {
    N2* next = n->next;  // a callback may add children behind itself
    if (n->type == N2_OBJ && n->sub == OBJ_FUNC) {
      auto* f = reinterpret_cast<ObjFunc*>(n);
      if (f->callKind == FUNC_CALL_CONTACT && f->fn) reinterpret_cast<ObjContactFn>(f->fn)(own, other, info);
    }
    n = next;
  }
}

void MyContactReport::onContactNotify(const SdkContactPair& pair, unsigned) {
  PhysXContactInfo info;
  if (!Summarise(pair, &info)) return;
  // Velocities go out in scene units per second, not in the per-millisecond units of
  // PhysXGetVelocity.
  Velocity(pair.actors[0], info.velocityA);
  Velocity(pair.actors[1], info.velocityB);
  Obj* a = PhysXActorObject(pair.actors[0]);
  Obj* b = PhysXActorObject(pair.actors[1]);
  // The ground has no object, so a contact with it reaches no callback.
  if (!a || !b) return;
  CallContacts(a, b, &info);
  // Both sides get the same record. In this second call own is the pair's second actor, yet
  // velocityA still belongs to the first and the normal is not turned round.
  CallContacts(b, a, &info);
}

}  // namespace

SdkUserNotify* PhysXNotifyObject() { return &gNotify; }
SdkContactReport* PhysXReportObject() { return &gReport; }

float PhysXTiltAngle(Obj* o, unsigned face) {
  if (!o) return 0.0f;
  SdkActor* a = PhysXFindActor(o->oid);
  // An object without an actor gives a value of its own, since 0 means exactly at rest
  // orientation.
  if (!a) return PHYSX_NO_VALUE;
  SdkQuat q = SdkActorGlobalOrientationQuat(a);
  const SdkQuat& r = kRest[face > 5 ? kUprightFace : face];
  // For unit quaternions this is the cosine of half the angle between them. A quarter turn about x
  // against entry 1 gives 0.7071, whose acos is 45 degrees, doubled to 90 and returned in radians.
  float d = q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w;
  // The two limits keep acos off values that rounding has pushed outside its range. A quaternion
  // and its negative are the same orientation, so a block at rest can read as 0 or as a full turn.
  if (d >= 1) return 0.0f;
  if (d <= -1) return kTwoPi;
  return 2 * std::acos(d);
}

int PhysXPrintContact(Obj* own, Obj* other, const void* info) {
  const auto* c = static_cast<const PhysXContactInfo*>(info);
  if (!own || !other || !c) return 0;
  printf("Collision callback btwn %i & %i at %f, %f, %f.\n", (int)own->oid, (int)other->oid, c->point[0],
         c->point[1], c->point[2]);
  return 0;
}
