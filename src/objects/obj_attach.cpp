// Children that bind objects: attachments (to an object or one of its joints), attached effect
// groups, contact callbacks, animation-event watchers and animation channels with their joint
// animations, weights and blend modes.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "objects/control.h"
#include "objects/obj_local.h"
#include "objects/payload.h"

namespace {

// Builds child objects for a node tree: each is allocated unlinked, filled in, and joined to a
// list by an explicit call. ObjAttach resolves a joint name against the target's skeleton and
// hangs its offset children first, and ObjAttachFxGroup goes through it to tie an effect group to
// an object. Attachments and watchers hold their target by id, not by pointer. ObjAddAniChannel
// gives a skeleton object a channel with one animation per joint, and the two setters find that
// channel again by its number.
constexpr char kOffsetName[] = "offset";

// Frees an object that was never placed, with its children.
void DropUnplaced(Obj* o) {
  N2 list;
  NodeListInit(&list);
  NodeListAppend(&list, &o->lnk);
  ObjFreeList(&list);
}

// Null unless the target has a skeleton object whose resource is of the skeleton kind, with data
// and joints, so callers need a single test.
const SkData* TargetSkeleton(uint32_t targetId) {
  Obj* target = ObjFindById(targetId);
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(target));
  Res* r = sk ? sk->h.res : nullptr;
  if (!r || r->lnk.sub != RES_SKELETON || !r->data) return nullptr;
  auto* d = static_cast<const SkData*>(r->data);
  return d->joints ? d : nullptr;
}

// Case is ignored and the first match wins. The fallback covers both a missing skeleton and an
// unknown name: with fallback 4, an unmatched name gives joint 4.
int JointByName(uint32_t targetId, const char* name, int fallback) {
  const SkData* d = TargetSkeleton(targetId);
  for (int j = 0; d && j < d->jointCount; j++)
    if (strncasecmp(d->joints[j].name, name, SK_NAME_SIZE) == 0) return j;
  return fallback;
}

// On success the child is already in the owner's list and goes with the owner; on failure nothing
// has been linked.
template <typename T>
int OffsetKid(Obj* owner, int kind, T** out) {
  int r = ObjAllocT(out, kind, OBJA_UNLINKED);
  if (r < 0) return r;
  snprintf((*out)->h.name, sizeof((*out)->h.name), "%s", kOffsetName);
  NodeListAppend(ObjKids(owner), &(*out)->h.o.lnk);
  return 0;
}

// If the second child fails, the first stays linked, so the caller must drop the whole attachment.
int OffsetKids(ObjAttachment* a, int withVel, int withAni) {
  if (withAni) {
    ObjAniRes* ani = nullptr;
    int r = OffsetKid(&a->h.o, OBJ_ANI, &ani);
    if (r < 0) return r;
    ani->aniFlags = ANIF_APPLIED;
    ani->pose.scale[0] = ani->pose.scale[1] = ani->pose.scale[2] = 1;
  }
  if (withVel) {
    ObjVel* vel = nullptr;
    int r = OffsetKid(&a->h.o, OBJ_VEL, &vel);
    if (r < 0) return r;
  }
  return 0;
}

// Returns the last of the channels directly behind sk, or sk itself if there are none: for sk, A,
// B, other it returns B, so a new channel lands after B and channels keep the order they were
// added in.
Obj* LastChannelAfter(ObjSk* sk) {
  N2* n = &sk->h.o.lnk;
  while (n->next && n->next->type == N2_OBJ && n->next->sub == OBJ_ANICHANNEL) n = n->next;
  return reinterpret_cast<Obj*>(n);
}

int JointAnis(ObjAniChannel* chan, const SkData* d) {
  for (int j = 0; j < d->jointCount; j++) {
    ObjAniRes* ani = nullptr;
    int r = ObjAllocT(&ani, OBJ_ANI, OBJA_UNLINKED);
    if (r < 0) return r;
    snprintf(ani->h.name, sizeof(ani->h.name), "%.31s", d->joints[j].name);
    ani->aniFlags = ANIF_JOINT;
    // Points at the skeleton's own string, unlike h.name above, which is a copy cut to 31
    // characters; the skeleton data must outlive this animation.
    ani->jointName = d->joints[j].name;
    ani->pose.scale[0] = ani->pose.scale[1] = ani->pose.scale[2] = 1;
    ObjCopyLevel(&ani->h.o, &chan->h.o);
    NodeListAppend(ObjKids(&chan->h.o), &ani->h.o.lnk);
  }
  return 0;
}

}  // namespace

int ObjAttach(ObjAttachment** out, uint32_t targetId, int mode, int jointIndex, const char* jointName,
              int withVel, int withAni, N2* after) {
  if (out) *out = nullptr;
  ObjAttachment* a = nullptr;
  int r = ObjAllocT(&a, OBJ_ATTACHMENT, OBJA_UNLINKED | OBJA_KIDS | OBJA_KIDS_FIRST);
  if (r < 0) return r;
  a->targetId = targetId;
  a->jointMode = mode;
  a->jointIndex = jointIndex;
  // A usable name takes precedence, and the index passed in serves only as the fallback.
  if (jointName && mode != ATTACH_JOINT_NONE && jointName[0])
    a->jointIndex = JointByName(targetId, jointName, jointIndex);
  r = OffsetKids(a, withVel, withAni);
  if (r < 0) {
    // No list holds the attachment yet, so it has to be freed here, along with any offset child
    // already made.
    DropUnplaced(&a->h.o);
    return r;
  }
  // Without a place to insert, the attachment stays unlinked and the caller has to place it
  // through out.
  if (after) NodeListInsertAfter(after, &a->h.o.lnk);
  if (out) *out = a;
  return 0;
}

// Only a bad object or a null group name is reported as an error; a group that can't be created or
// attached still gives 0. The attachment goes right behind the head of the group's child list,
// becoming its first child.
int ObjAttachFxGroup(Obj* obj, const char* group, int mode, const char* jointName, int jointIndex,
                     const float* position, uint32_t flags) {
  if (!obj || obj->lnk.type != N2_OBJ || !group) return CTL_ERR_NOT_FOUND;
  Obj* fx = nullptr;
  if (gObjHooks.fxgroupCreate(group, nullptr, &fx, nullptr, 0) < 0 || !fx || !ObjHasKids(&fx->lnk))
    return 0;
  ObjAttachment* a = nullptr;
  if (ObjAttach(&a, obj->oid, mode, jointIndex, jointName, position != nullptr, 0, ObjKids(fx)) < 0)
    return 0;
  a->attachFlags |= flags;
  auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(&a->h.o));
  if (vel && position) std::copy(position, position + 3, vel->translation);
  return 0;
}

int ObjAddCallback(Obj* obj, ObjContactFn fn) {
  if (!obj || obj->lnk.type != N2_OBJ || !ObjHasKids(&obj->lnk)) return CTL_ERR_NOT_FOUND;
  ObjFunc* f = nullptr;
  int r = ObjAllocT(&f, OBJ_FUNC, OBJA_UNLINKED);
  if (r < 0) return r;
  f->callKind = FUNC_CALL_CONTACT;
  // The pointer is stored under a general function type; callKind records which kind it is, and it
  // must be cast back to ObjContactFn before being called.
  f->fn = reinterpret_cast<ObjCallbackFn>(fn);
  NodeListAppend(ObjKids(obj), &f->h.o.lnk);
  return 0;
}

int ObjAddAniAction(ObjAniAction** out, Obj* watched, N2* after) {
  if (out) *out = nullptr;
  if (!watched) return CTL_ERR_NOT_FOUND;
  ObjAniAction* w = nullptr;
  int r = ObjAllocT(&w, OBJ_ANIACTION, OBJA_UNLINKED);
  if (r < 0) return r;
  w->watchedId = watched->oid;
  if (after) NodeListInsertAfter(after, &w->h.o.lnk);
  if (out) *out = w;
  return 0;
}

int ObjAddAniChannel(ObjSk* sk, Res* skeleton, int channel) {
  // The skeleton object must already be in a list, since the channel is inserted behind it. All
  // checks come before its resource is replaced.
  if (!sk || !sk->h.o.lnk.next || !skeleton || skeleton->lnk.sub != RES_SKELETON || !skeleton->data)
    return CTL_ERR_NOT_FOUND;
  auto* d = static_cast<const SkData*>(skeleton->data);
  sk->h.res = skeleton;
  ObjAniChannel* chan = nullptr;
  if (ObjAllocT(&chan, OBJ_ANICHANNEL, OBJA_UNLINKED | OBJA_KIDS | OBJA_KIDS_FIRST) < 0)
    return CTL_ERR_NOT_FOUND;
  chan->channel = uint8_t(channel);
  ObjCopyLevel(&chan->h.o, &sk->h.o);
  NodeListInsertAfter(&LastChannelAfter(sk)->lnk, &chan->h.o.lnk);
  if (d->joints && JointAnis(chan, d) < 0) return CTL_ERR_NOT_FOUND;
  return 0;
}

// A time of zero or less sets the weight at once. Otherwise a negative start means "from the
// current weight": at weight 0.25, start -1, target 1 and time 200 record a fade from 0.25 to 1.
// The weight itself is not touched here in that case.
int ObjAniChannelSetWeight(Obj* obj, int channel, float start, float target, float time) {
  auto* c = reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(obj, channel));
  if (!c) return CTL_ERR_NOT_FOUND;
  c->fadeElapsed = 0;
  if (time <= 0) {
    c->fadeStart = c->fadeTarget = c->weight = target;
    c->fadeDuration = 0;
    return 0;
  }
  c->fadeStart = start < 0 ? c->weight : start;
  c->fadeTarget = target;
  c->fadeDuration = time;
  return 0;
}

int ObjAniChannelSetMode(Obj* obj, int channel, int mode) {
  auto* c = reinterpret_cast<ObjAniChannel*>(ObjFindAniChannel(obj, channel));
  if (!c) return CTL_ERR_NOT_FOUND;
  c->blendMode = mode;
  return 0;
}
