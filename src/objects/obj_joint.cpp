// Joint look-ups through a small cache, joint transforms, part joints and the root motion of a
// skeleton's animation.
#include <strings.h>

#include <cstring>

#include "core/qmath.h"
#include "objects/control.h"
#include "objects/util_local.h"
#include "objects/xform.h"

namespace {

// An entry of zeros has a null skeleton. The look-ups turn a null skeleton away before they
// search, so an unused entry cannot match.
struct JointCacheEntry {
  const SkData* sk;
  char name[SK_NAME_SIZE];  // not terminated when the name fills it
  int index;
};

JointCacheEntry gJointCache[SKEL_JOINT_CACHE];
// The slot the next new joint goes into; the entries are replaced in turn, however often they are
// used.
int gJointCacheNext;

// Twelve floats: the translation in 0 to 2, then the 3x3 matrix in 3 to 11, whose diagonal is at
// 3, 7 and 11.
const float kIdentity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// Compares at most SK_NAME_SIZE characters, since a stored name may have no terminator, and minds
// case, unlike UtilPartJoint.
bool JointIs(const SkData* sk, int j, const char* name) {
  return strncmp(sk->joints[j].name, name, SK_NAME_SIZE) == 0;
}

// A cached entry still names that joint: a payload freed and another made at its address must
// not hand out an index of the old one.
bool CacheHit(const JointCacheEntry& e, const SkData* sk, const char* name) {
  // The order matters: the joints pointer and the index are checked against the present skeleton
  // before JointIs reads that joint. An old index of 20 on a skeleton of 12 joints stops at the
  // count.
  return e.sk == sk && sk->joints && strncmp(e.name, name, SK_NAME_SIZE) == 0 && e.index < sk->jointCount &&
         JointIs(sk, e.index, name);
}

// Every output is optional; a null pointer skips the work for it.
void Outputs(const float* X, float* xform, float* position, float* angles, float* scale) {
  if (xform) memcpy(xform, X, sizeof(float) * 12);
  if (position) memcpy(position, X, sizeof(float) * 3);
  if (angles) Mat3ToEuler(X + 3, angles);
  if (scale) Mat3GetScale(X + 3, scale);
}

}  // namespace

// The data is cast only once the resource is known to be a skeleton. Callers rely on a non-null
// result having joints: UtilPartJoint reads them without a test of its own.
const SkData* UtilSkData(const ObjSk* sk) {
  const Res* r = sk ? sk->h.res : nullptr;
  const auto* d = r && r->lnk.sub == RES_SKELETON ? static_cast<const SkData*>(r->data) : nullptr;
  return d && d->joints ? d : nullptr;
}

Obj* UtilPartsGroup(Obj* obj) {
  if (!obj || !ObjHasKids(&obj->lnk)) return nullptr;
  // Looks at direct children only and takes the first group of that name that can have children,
  // in any case of letters.
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next)
    if (UtilIsKind(n, OBJ_GRP) && ObjHasKids(n) && ObjNameEq(reinterpret_cast<ObjHead*>(n)->name, "parts"))
      return reinterpret_cast<Obj*>(n);
  return nullptr;
}

ObjDisp* UtilFindPart(Obj* obj, const char* name) {
  Obj* parts = UtilPartsGroup(obj);
  if (!parts || !name) return nullptr;
  for (N2* n = ObjKids(parts)->next; n && n->type != N2_HEAD; n = n->next)
    if (UtilIsKind(n, OBJ_DISP) && UtilIsLive(n) && ObjNameEq(reinterpret_cast<ObjHead*>(n)->name, name))
      return reinterpret_cast<ObjDisp*>(n);
  return nullptr;
}

// The collider's name is tried first as a joint name; failing that, a skinned collider gives the
// joint of its first cell. Returns -1 for none, where SkelFindJoint returns 0.
int UtilPartJoint(Obj* part, const SkData* sk) {
  auto* colr = reinterpret_cast<ObjColr*>(ObjFindColr(part));
  if (!colr || !sk) return -1;
  for (int j = 0; j < sk->jointCount; j++)
    if (strncasecmp(sk->joints[j].name, colr->h.name, SK_NAME_SIZE) == 0) return j;
  const Res* r = colr->h.res;
  const auto* col = r && r->lnk.sub == RES_COL ? static_cast<const ColData*>(r->data) : nullptr;
  if (col && col->kind == COL_KIND_SKINNED && col->cells && col->cellCount > 0) {
    int j = col->cells[0].joint;
    // The cell's joint comes from other data than this skeleton, so it is checked against the
    // joint count before anyone indexes with it.
    return j >= 0 && j < sk->jointCount ? j : -1;
  }
  return -1;
}

// An unknown name gives 0, the same as a match on the first joint, so the result is always usable
// as an index but does not tell a miss. Misses are not cached and scan all joints each time.
int SkelFindJoint(const SkData* sk, const char* name) {
  if (!sk || !sk->joints || !name || !*name) return 0;
  for (const JointCacheEntry& e : gJointCache)
    if (CacheHit(e, sk, name)) return e.index;
  for (int j = 0; j < sk->jointCount; j++) {
    if (!JointIs(sk, j, name)) continue;
    JointCacheEntry& e = gJointCache[gJointCacheNext];
    e.sk = sk;
    // Pads with zeros but adds no terminator when the name fills the field, which is why
    // comparisons are bounded.
    strncpy(e.name, name, sizeof(e.name));
    e.index = j;
    gJointCacheNext = (gJointCacheNext + 1) % SKEL_JOINT_CACHE;
    return j;
  }
  return 0;
}

void SkelJointCacheClear() {
  memset(gJointCache, 0, sizeof(gJointCache));
  gJointCacheNext = 0;
}

// Only looks: a miss returns -1 and neither searches the joints nor fills a slot.
int SkelJointCacheSlot(const SkData* sk, const char* name) {
  if (!sk || !name) return -1;
  for (int i = 0; i < SKEL_JOINT_CACHE; i++)
    if (CacheHit(gJointCache[i], sk, name)) return i;
  return -1;
}

int SkelJointTransform(const ObjSk* sk, int index, int mode, float* xform, float* position,
                       float* angles, float* scale) {
  if (!sk) return UTIL_ERR_NOT_FOUND;
  // An index out of range falls back to joint 0; without matrices or joints the identity is given,
  // still with a result of 0.
  if (index < 0 || index >= sk->jointCount) index = 0;
  const float(*arr)[12] = mode == JOINT_SKIN ? sk->skin : sk->model;
  const float* X = arr && sk->jointCount > 0 ? arr[index] : kIdentity;
  Outputs(X, xform, position, angles, scale);
  return 0;
}

int ObjGetJointTransform(Obj* obj, const char* joint, int mode, float* xform, float* position,
                         float* angles, float* scale) {
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(obj));
  if (!sk) return UTIL_ERR_NOT_FOUND;
  return SkelJointTransform(sk, SkelFindJoint(UtilSkData(sk), joint), mode, xform, position, angles, scale);
}

int ObjGetPartJointTransform(Obj* obj, const char* part, float* xform, float* position,
                             float* angles, float* scale) {
  if (!obj) return UTIL_ERR_NOT_FOUND;
  float W[12];
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, obj, W, nullptr, nullptr, nullptr);
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(obj));
  ObjDisp* p = UtilFindPart(obj, part);
  int j = p && sk && sk->skin ? UtilPartJoint(&p->h.o, UtilSkData(sk)) : -1;
  // j is -1 whenever sk is null, so the first test keeps the second from reading through it. The
  // outputs then get the object's own world transform along with the error, so they are filled
  // either way.
  if (j < 0 || j >= sk->jointCount) {
    Outputs(W, xform, position, angles, scale);
    return UTIL_ERR_NOT_FOUND;
  }
  float X[12];
  XformMul(X, W, sk->skin[j]);
  Outputs(X, xform, position, angles, scale);
  return 0;
}

int ObjSkelRootMotion(Obj* obj, ObjMotion* out) {
  if (!obj || !out || !ObjFindSk(obj)) return UTIL_ERR_NOT_FOUND;
  // The animation on channel 0 goes first; the active one is used only when that channel has none.
  Obj* ani = ObjFindChannelAni(obj, 0);
  if (!ani) ani = ObjFindActiveAni(obj);
  if (!ani) return UTIL_ERR_NOT_FOUND;
  int r = ObjGetMotion(ani, out->angles, out->position, out->scale);
  // The velocities are asked for only after the pose succeeded; if they fail, out may already hold
  // the pose.
  if (r < 0) return r;
  return ObjGetMotionVel(ani, out->angVelocity, out->velocity);
}
