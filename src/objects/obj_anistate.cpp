// Animation by name, channel speed and blend mode, holds, kills, and animation and transform state
// copied from one object to another.
#include <cstddef>
#include <cstring>

#include "core/sys.h"
#include "objects/anim.h"
#include "objects/control.h"
#include "objects/util_local.h"
#include "objects/xform.h"

namespace {

// Finds resources by name and passes them to the animation controls, adjusts channels and holds,
// and carries state between objects. Copying animation state fills in animations the target
// already has, matched by name within a channel, and creates only a missing channel. Copying
// transform children instead allocates new objects and appends them to the target's list. Both
// copy record bodies as raw bytes from a fixed offset on, so the field order of those records
// matters, and pointers in the bodies end up shared.
enum { ANI_NEST_DEPTH = 8 };  // channels hold animations, which may hold channels in turn

bool IsApplied(const N2* n) {
  return UtilIsKind(n, OBJ_ANI) && (reinterpret_cast<const ObjAniRes*>(n)->aniFlags & ANIF_APPLIED);
}
bool IsXformKid(const N2* n) {
  return UtilIsLive(n) && (UtilIsKind(n, OBJ_VEL) || UtilIsKind(n, OBJ_ATTACHMENT) || IsApplied(n));
}

int KillAnisIn(Obj* o, int depth) {
  // Depths 0 to 7 are searched; a channel nested deeper is left alone and adds 0 to the count.
  if (depth >= ANI_NEST_DEPTH || !ObjHasKids(&o->lnk)) return 0;
  int count = 0;
  for (N2* n = ObjKids(o)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!UtilIsLive(n)) continue;
    if (n->sub == OBJ_ANI) {
      // The loop reads n->next after this call, so it relies on a killed object staying linked for
      // now.
      ObjKill(reinterpret_cast<Obj*>(n));
      count++;
    } else if (n->sub == OBJ_ANICHANNEL) {
      count += KillAnisIn(reinterpret_cast<Obj*>(n), depth + 1);
    }
  }
  return count;
}

// Everything of a record after its head's link, id, flags and second link: its resource, name
// and body.
template <typename T>
void CopyBody(T* to, const T* from) {
  // The bytes before the resource tie a record to its own list and id. Copying them would link the
  // copy into the source's list, so they stay as allocated. T must begin with an ObjHead and be
  // fit for a plain byte copy.
  constexpr size_t at = offsetof(ObjHead, res);
  memcpy(reinterpret_cast<char*>(to) + at, reinterpret_cast<const char*>(from) + at, sizeof(T) - at);
}

// The body of an animation after its head, with its resource: the target keeps its name.
void CopyAniBody(ObjAniRes* to, const ObjAniRes* from) {
  // Where a field is declared decides whether it is copied: apart from the resource, those ahead
  // of channel remain the target's own.
  constexpr size_t at = offsetof(ObjAniRes, channel);
  memcpy(reinterpret_cast<char*>(to) + at, reinterpret_cast<const char*>(from) + at, sizeof(ObjAniRes) - at);
  to->h.res = from->h.res;
}

ObjAniRes* JointAniNamed(Obj* channel, const char* name) {
  for (N2* n = ObjKids(channel)->next; n && n->type != N2_HEAD; n = n->next)
    if (UtilIsKind(n, OBJ_ANI) && UtilIsLive(n) && ObjNameEq(reinterpret_cast<ObjHead*>(n)->name, name))
      return reinterpret_cast<ObjAniRes*>(n);
  return nullptr;
}

// The target's channel of that number, made on its skeleton (with the source's skeleton resource
// when its own has none) when it has none yet.
ObjAniChannel* TargetChannel(Obj* to, int number, const Obj* from) {
  if (auto* c = reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(to, number))) return c;
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(to));
  if (!sk) return nullptr;
  Res* skel = sk->h.res;
  if (!skel) {
    auto* fromSk = reinterpret_cast<ObjSk*>(ObjFindSk(const_cast<Obj*>(from)));
    skel = fromSk ? fromSk->h.res : nullptr;
  }
  if (ObjAddAniChannel(sk, skel, number) < 0) return nullptr;
  // Looked up again because adding a channel yields only a result code.
  return reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(to, number));
}

int CopyChannel(Obj* from, ObjAniChannel* src, Obj* to) {
  ObjAniChannel* dst = TargetChannel(to, src->channel, from);
  // The target's channel may have been created by now even if nothing gets copied. The blend and
  // fade state below is copied even when no animation name matches.
  if (!dst || !ObjHasKids(&src->h.o.lnk) || !ObjHasKids(&dst->h.o.lnk)) return 0;
  dst->blendMode = src->blendMode;
  dst->fadeStart = src->fadeStart, dst->fadeTarget = src->fadeTarget;
  dst->fadeElapsed = src->fadeElapsed, dst->fadeDuration = src->fadeDuration;
  dst->weight = src->weight;
  int count = 0;
  for (N2* n = ObjKids(&src->h.o)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!UtilIsKind(n, OBJ_ANI) || !UtilIsLive(n)) continue;
    auto* a = reinterpret_cast<ObjAniRes*>(n);
    ObjAniRes* match = JointAniNamed(&dst->h.o, a->h.name);
    // Skeletons may differ: animations the target lacks are skipped and not counted.
    if (!match) continue;
    CopyAniBody(match, a);
    count++;
  }
  return count;
}

template <typename T>
Obj* CopyKid(const N2* n, uint32_t flags, N2* into, const Obj* levelOf) {
  T* copy = nullptr;
  // Allocated unlinked so that the body is filled in before the copy joins the list. T must be the
  // record type of n->sub, since sizeof(T) decides how much is read from n.
  if (ObjAllocT(&copy, n->sub, OBJA_UNLINKED | flags) < 0) return nullptr;
  CopyBody(copy, reinterpret_cast<const T*>(n));
  ObjCopyLevel(&copy->h.o, levelOf);
  NodeListAppend(into, &copy->h.o.lnk);
  return &copy->h.o;
}

// A copy of one placing child appended to into; an attachment brings its own offset children.
Obj* CopyXformKid(const N2* n, N2* into, const Obj* levelOf, int depth) {
  switch (n->sub) {
    case OBJ_VEL: return CopyKid<ObjVel>(n, 0, into, levelOf);
    case OBJ_ANI: return CopyKid<ObjAniRes>(n, 0, into, levelOf);
    case OBJ_ATTACHMENT: {
      Obj* a = CopyKid<ObjAttachment>(n, OBJA_KIDS | OBJA_KIDS_FIRST, into, levelOf);
      // Only an attachment at depth 0 brings its children. An attachment among those is copied
      // too, but without children of its own.
      if (a && depth == 0 && ObjHasKids(n))
        for (N2* k = ObjKids(const_cast<N2*>(n))->next; k && k->type != N2_HEAD; k = k->next)
          if (IsXformKid(k)) CopyXformKid(k, ObjKids(a), levelOf, depth + 1);
      return a;
    }
    default: return nullptr;
  }
}

int HoldFirstApplied(Obj* disp, int faultNoAni) {
  Obj* ani = UtilIsKind(disp ? &disp->lnk : nullptr, OBJ_DISP) ? ObjFindActiveAni(disp) : nullptr;
  if (!ani) {
    SysLockup(faultNoAni);
    return UTIL_ERR_NOT_FOUND;
  }
  // A request, unlike ANIF_HELD, lets one more evaluation through before the animation stands
  // still.
  reinterpret_cast<ObjAniRes*>(ani)->aniFlags |= ANIF_HOLD_REQUEST;
  return 0;
}

bool IsObject(const Obj* o) { return o && o->lnk.type == N2_OBJ; }

}  // namespace

int ObjSetAniByName(Obj* ani, const char* kanName) {
  Res* kan = kanName ? gObjHooks.resFind(kanName, RES_KAN) : nullptr;
  if (!kan) return UTIL_ERR_NO_RESOURCE;
  return ObjAniControl(ani, kan, ANICTL_SET, 0, nullptr) < 0 ? UTIL_ERR_CONTROL : 0;
}

int ObjBanByName(Obj* obj, const char* groupName, int op, float hold) {
  // A null group is passed on, so ops that need none, such as hold and run, work without a name;
  // those that need one fail in ObjBanControlChannel.
  Res* group = groupName ? gObjHooks.resFind(groupName, RES_GROUP) : nullptr;
  return ObjBanControl(obj, group, op, hold);
}

int ObjSetChannelSpeed(Obj* obj, const ObjChannelSpeed* sp, int channel) {
  Obj* chan = ObjFindAniChannel(obj, channel);
  if (!sp || !chan || !ObjHasKids(&chan->lnk)) return UTIL_ERR_NOT_FOUND;
  // The animation field multiplies durations, so it takes the inverse: speed 2 stores 0.5, and a
  // key of 100 lasts 50. Speeds of 0 or below store 0, which the step reads as 1.
  float scale = sp->speed > 0 ? 1.0f / sp->speed : 0.0f;
  // The scale goes in before any new resource, whose start uses it for key and fade lengths. A key
  // already under way keeps its old length until the next key.
  for (N2* n = ObjKids(chan)->next; n && n->type != N2_HEAD; n = n->next)
    if (UtilIsKind(n, OBJ_ANI) && (reinterpret_cast<ObjAniRes*>(n)->aniFlags & ANIF_JOINT))
      reinterpret_cast<ObjAniRes*>(n)->speed = scale;
  int r = 0;
  if (sp->group) {
    Res* group = gObjHooks.resFind(sp->group, RES_GROUP);
    // The new speeds stay in force even when the group is not found.
    if (!group) return UTIL_ERR_NOT_FOUND;
    int op = ANICTL_SET | (sp->loop ? ANICTL_LOOP : ANICTL_NO_LOOP) |
             (sp->blend > 0 ? ANICTL_BRIDGE_MODE | ANICTL_BRIDGE_TIME : ANICTL_SNAP);
    r = ObjBanControlChannel(obj, group, op, sp->blend, channel);
  }
  // Must follow the set, because ObjAniSetRes clears any hold.
  if (r >= 0 && sp->hold) r = ObjBanControlChannel(obj, nullptr, ANICTL_HOLD, 0, channel);
  return r;
}

int ObjSetChannelMode(Obj* obj, int channel, int mode) {
  if (ObjAniChannelSetMode(obj, channel, mode) == 0) return 0;
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(obj));
  if (!sk || ObjAddAniChannel(sk, sk->h.res, channel) < 0) return UTIL_ERR_NO_CHANNEL;
  return ObjAniChannelSetMode(obj, channel, mode) == 0 ? 0 : UTIL_ERR_NO_CHANNEL;
}

int ObjVelFromCam(ObjCam* cam, ObjVel* vel) {
  if (!cam || !vel) return UTIL_ERR_NOT_FOUND;
  float scale[3] = {1, 1, 1};
  // Only the scale comes from the world transform; without a usable result it is put back to 1.
  // Position and angles are the camera's own fields.
  if (ObjGetWorldTransform(OBJ_CHANNEL_PLACE, &cam->h.o, nullptr, nullptr, nullptr, scale) <= 0)
    scale[0] = scale[1] = scale[2] = 1;
  memcpy(vel->translation, cam->position, sizeof(vel->translation));
  memcpy(vel->angles, cam->angles, sizeof(vel->angles));
  memcpy(vel->scale, scale, sizeof(vel->scale));
  ObjAniRes* path = nullptr;
  if (ObjHasKids(&cam->h.o.lnk))
    for (N2* n = ObjKids(&cam->h.o)->next; n && n->type != N2_HEAD && !path; n = n->next)
      if (UtilIsKind(n, OBJ_ANI) && UtilIsLive(n) && reinterpret_cast<ObjHead*>(n)->res)
        path = reinterpret_cast<ObjAniRes*>(n);
  // The velocity is that of the current key segment, in clock time: a move of 50 over a key of 100
  // stored with scale 0.5 gives 1 per clock unit. A held or finished animation gives zeros.
  if (path) return ObjAniVelocity(path, vel->velocity, vel->angVelocity);
  memset(vel->velocity, 0, sizeof(vel->velocity));
  memset(vel->angVelocity, 0, sizeof(vel->angVelocity));
  return 0;
}

int ObjHoldAni(Obj* obj) {
  if (!IsObject(obj)) {
    SysLockup(UTIL_FAULT_NOT_OBJECT);
    return UTIL_ERR_NOT_FOUND;
  }
  return HoldFirstApplied(obj, UTIL_FAULT_NO_ANI);
}

int ObjHoldOwnerAni(Obj* obj) {
  if (!IsObject(obj)) {
    SysLockup(UTIL_FAULT_OWNER_NOT_OBJECT);
    return UTIL_ERR_NOT_FOUND;
  }
  N2* owner = ObjGetParent(&obj->lnk);
  // A parent that is no object becomes null, so that case ends in the same fault as an owner
  // without an animation.
  return HoldFirstApplied(ObjIsObj(owner) ? reinterpret_cast<Obj*>(owner) : nullptr, UTIL_FAULT_OWNER_NO_ANI);
}

int ObjKillAnis(Obj* obj) { return obj ? KillAnisIn(obj, 0) : 0; }

int ObjCopyAniState(Obj* from, Obj* to) {
  if (!from || !to || from == to || !ObjHasKids(&from->lnk)) return 0;
  int count = 0;
  for (N2* n = ObjKids(from)->next; n && n->type != N2_HEAD; n = n->next)
    if (UtilIsKind(n, OBJ_ANICHANNEL) && UtilIsLive(n))
      count += CopyChannel(from, reinterpret_cast<ObjAniChannel*>(n), to);
  return count;
}

int ObjCopyChannelState(Obj* from, Obj* to, int channel) {
  if (!from || !to || from == to) return 0;
  auto* src = reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(from, channel));
  return src ? CopyChannel(from, src, to) : 0;
}

int ObjCopyXformChildren(Obj* from, Obj* to, int replace) {
  // Source and target must differ: appending to the list being walked would make the walk meet its
  // own copies and copy them again.
  if (!from || !to || from == to || !ObjHasKids(&from->lnk) || !ObjHasKids(&to->lnk)) return 0;
  // Killing comes first, so that the new copies are not among the children removed.
  if (replace)
    for (N2* n = ObjKids(to)->next; n && n->type != N2_HEAD; n = n->next)
      if (IsXformKid(n)) ObjKill(reinterpret_cast<Obj*>(n));
  // The copies go behind the target's own children, in the source's order.
  int count = 0;
  for (N2* n = ObjKids(from)->next; n && n->type != N2_HEAD; n = n->next)
    if (IsXformKid(n) && CopyXformKid(n, ObjKids(to), to, 0)) count++;
  // Children copied along with an attachment are not counted.
  return count;
}
