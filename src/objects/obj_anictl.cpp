// Animation control: the operations on one animation object (set, hold, step, run, keep a
// second resource, re-time) and on every joint animation of a display object's channel, with
// the option bits of the op word.
#include <strings.h>

#include <cstring>

#include "core/sys.h"
#include "objects/anim.h"
#include "objects/control.h"
#include "objects/obj_local.h"
#include "objects/objects.h"

namespace {

// Changes how animations play, mostly by writing flags and times into their records for
// ObjAniEvaluate to act on at its next step. One path resolves an object to a single animation and
// applies one op to it. The other walks a channel of a display object and applies the op to its
// joint animations, finding their resources by name in a group. Setting a resource on the single
// path also evaluates it at once. Start options must be written before the resource is set,
// because the start may happen inside that call.
enum { RES_NAME_SIZE = sizeof(Res::name) };

bool IsKan(const Res* r) { return r && r->lnk.type == N2_RES && r->lnk.sub == RES_KAN; }
bool IsKind(const N2* n, int kind) { return n && n->type == N2_OBJ && n->sub == kind; }

int Lockup(int code) {
  SysLockup(code);
  return code;
}

// The ani child whose name is the name its skeleton child goes by (its resource's).
ObjAniRes* AniNamedBySkeleton(Obj* disp, Obj* sk) {
  const char* want = ObjNameText(&sk->lnk, nullptr);
  if (!want) return nullptr;
  for (N2* n = ObjKids(disp)->next; n && n->type != N2_HEAD; n = n->next)
    if (IsKind(n, OBJ_ANI) && strncasecmp(reinterpret_cast<ObjHead*>(n)->name, want, RES_NAME_SIZE) == 0)
      return reinterpret_cast<ObjAniRes*>(n);
  return nullptr;
}

ObjAniRes* FirstAniBelow(Obj* obj) {
  ObjFindCtx ctx = {};
  N2* n = ObjFind(&ctx, OBJFIND_FIRST | OBJFIND_KIDS | OBJFIND_KIND | uint32_t(OBJ_ANI), &obj->lnk);
  return reinterpret_cast<ObjAniRes*>(n);
}

// The animation object that ObjAniControl drives, or a negative code.
int FindAni(Obj* obj, ObjAniRes** out) {
  *out = nullptr;
  if (obj->lnk.sub == OBJ_ANI) {
    *out = reinterpret_cast<ObjAniRes*>(obj);
    return 0;
  }
  if (obj->lnk.sub == OBJ_DISP) {
    auto* d = reinterpret_cast<ObjDisp*>(obj);
    if (d->dispFlags == 0) return CTL_ERR_NO_FLAGS;
    if (!ObjHasKids(&obj->lnk) || NodeListIsEmpty(ObjKids(obj))) return CTL_ERR_NO_KIDS;
    // With a skeleton, only the animation named by it will do; there is no falling back to another
    // animation child.
    Obj* sk = ObjFindSk(obj);
    auto* ani = sk ? AniNamedBySkeleton(obj, sk)
                   : reinterpret_cast<ObjAniRes*>(ObjFindKid(obj, OBJ_ANI));
    if (!ani) return sk ? CTL_ERR_NO_NAMED_ANI : CTL_ERR_NO_ANI;
    // Once applied, a track counts its last key as having no length. Keys of 100, 100 and 50 at
    // speed 1 then make a pass of 200 instead of 250.
    ani->aniFlags |= ANIF_APPLIED;
    *out = ani;
    return 0;
  }
  *out = FirstAniBelow(obj);
  return *out ? 0 : Lockup(CTL_FAULT_NO_ANI);
}

// ANIF_PAUSED stays set on purpose: the next step uses it to shift the start, so play resumes
// where it stopped. Started at 1000 and paused at 1400, pauseTime is 400; released at 2000, the
// start becomes 1600.
void ClearHold(ObjAniRes* a) { a->aniFlags &= ~(ANIF_HOLD_REQUEST | ANIF_HELD); }

// The re-time of the next step puts the animation's raw time at `to`.
void RetimeTo(ObjAniRes* a, float to) {
  // Until Retime converts it, the offset holds a raw time, so it must be written together with the
  // flag.
  a->timeOffset = to;
  a->aniFlags |= ANIF_RETIME;
}

void SkipTo(ObjAniRes* a, float to) {
  ClearHold(a);
  // elapsedRaw keeps growing over loops. In the third pass of a 1000 long loop, at 2300, a skip to
  // 400 only releases the hold.
  if (a->elapsedRaw > to) return;  // already past it
  RetimeTo(a, to);
}

void SkipBy(ObjAniRes* a, float by) {
  ClearHold(a);
  // A negative distance only releases the hold, as the key walk cannot go backwards.
  if (by >= 0) RetimeTo(a, a->elapsedRaw + by);
}

int SetAndEvaluate(ObjAniRes* a, Res* kan, int op) {
  if (op & ANICTL_LOOP) a->aniFlags |= ANIF_LOOP;
  // The mode must be in place before ObjAniSetRes, which starts the animation itself if a start
  // was already pending. Otherwise it leaves the start to the evaluation below.
  a->aniFlags = (a->aniFlags & ~ANIF_START_MODES) | ANIF_START_SNAP;
  int r = ObjAniSetRes(a, kan);
  if (r < 0) return r;
  ObjAniEvaluate(a, kan, GameClockMsFloat);
  return 0;
}

int Control(ObjAniRes* a, Res* kan, int op, int value) {
  switch (op & ANICTL_OP_MASK) {
    case ANICTL_SET:
    case ANICTL_SET2: return SetAndEvaluate(a, kan, op);
    case ANICTL_HOLD: a->aniFlags |= ANIF_HELD; return 0;
    // Holding turns the request into ANIF_HELD but lets that one evaluation through, so the
    // animation steps once and then stands.
    case ANICTL_STEP: a->aniFlags = (a->aniFlags & ~ANIF_HELD) | ANIF_HOLD_REQUEST; return 0;
    case ANICTL_RUN: ClearHold(a); return 0;
    case ANICTL_SECOND:
      if (!kan) {
        SysLockup(CTL_FAULT_SECOND_RES);
        return CTL_ERR_NOT_FOUND;
      }
      a->secondRes = kan;
      return 0;
    case ANICTL_SKIP_TO: SkipTo(a, float(value)); return 0;
    case ANICTL_SKIP: SkipBy(a, float(value)); return 0;
    default: return 0;
  }
}

// ---- Bone animations ------------------------------------------------------------------------------

bool BanOpKnown(int op) {
  switch (op) {
    case ANICTL_SET: case ANICTL_HOLD: case ANICTL_RUN: case ANICTL_NOTHING: case ANICTL_SECOND:
    case ANICTL_BRIDGE: case ANICTL_SKIP_TO: return true;
    default: return false;
  }
}

bool BanNeedsGroup(int op) { return op == ANICTL_SET || op == ANICTL_SECOND || op == ANICTL_BRIDGE; }

void BanOptions(ObjAniRes* a, int op, float value, bool snap) {
  uint32_t& f = a->aniFlags;
  if (op & ANICTL_LOOP) f |= ANIF_LOOP;
  if (op & ANICTL_SNAP) f |= ANIF_START_SNAP;
  if (op & ANICTL_BRIDGE_MODE) f |= ANIF_START_BRIDGE;
  if (op & ANICTL_SYNC) f |= ANIF_START_SYNC;
  if (snap) f |= ANIF_START_SNAP;
  if (op & ANICTL_BRIDGE_TIME) a->bridgeTime = value;
  if (op & ANICTL_LAYER_TIME) a->layerTime = value;
  if (op & ANICTL_LAYER_WEIGHT) a->layerRotWeight = value;
  // Comes last so that it wins over the loop option. ANIF_NO_LOOP also keeps ObjAniSetRes from
  // turning looping on again for a resource flagged KAN_LOOP.
  if (op & ANICTL_NO_LOOP) f = (f & ~ANIF_LOOP) | ANIF_NO_LOOP;
}

// The kan child of the group named like the joint animation: like its resource, else its joint.
Res* BanMember(Res* group, const ObjAniRes* a) {
  const char* want = a->h.res ? a->h.res->name : a->jointName;
  if (!want) return nullptr;
  for (N2* n = ObjKids(&group->lnk)->next; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_RES || n->sub != RES_KAN) continue;
    auto* r = reinterpret_cast<Res*>(n);
    // The comparison reads at most RES_NAME_SIZE characters, so the length test is what stops a
    // longer name from matching by its beginning alone.
    bool sameLength = strnlen(want, SK_NAME_SIZE) == strnlen(r->name, RES_NAME_SIZE);
    if (sameLength && strncasecmp(r->name, want, RES_NAME_SIZE) == 0) return r;
  }
  return nullptr;
}

void BanFromGroup(ObjAniRes* a, Res* group, int op) {
  if (a->h.res && !IsKan(a->h.res)) {
    SysLockup(CTL_FAULT_BAN_JOINT);
    return;
  }
  Res* kan = BanMember(group, a);
  // A joint without a member in the group keeps its current resource, though BanOptions has
  // already changed its options.
  if (!kan) return;
  switch (op) {
    case ANICTL_SET:
      if (ObjAniSetRes(a, kan) < 0) return;
      a->aniFlags &= ~ANIF_DONE;
      ObjRefresh(&a->h.o);
      return;
    case ANICTL_SECOND: a->secondRes = kan; return;
    case ANICTL_BRIDGE:
      if (a->aniFlags & ANIF_START_PENDING) ObjRefresh(&a->h.o);
      // The pending flag makes ObjAniSetRes start the layer at once, and must be set after the
      // test above, which would otherwise always hold. The main track plays on beneath the layer.
      // With a rotation weight of 1, the layer's share is 0.5 at a quarter of the fade, 1 at half
      // and 0 at the end.
      a->aniFlags |= ANIF_START_PENDING | ANIF_LAYER_ROTATE | ANIF_START_LAYER;
      if (ObjAniSetRes(a, kan) < 0) return;
      ObjRefresh(&a->h.o);
      return;
    default: return;
  }
}

void BanOne(ObjAniRes* a, Res* group, int opWord, float value, bool snap) {
  BanOptions(a, opWord, value, snap);
  int op = opWord & ANICTL_OP_MASK;
  switch (op) {
    case ANICTL_HOLD: a->aniFlags |= ANIF_HELD; return;
    case ANICTL_RUN: ClearHold(a); return;
    case ANICTL_SKIP_TO: SkipTo(a, value); return;
    case ANICTL_NOTHING: return;
    default: BanFromGroup(a, group, op); return;
  }
}

}  // namespace

int ObjAniControl(Obj* obj, Res* kan, int op, int value, Obj** out) {
  if (out) *out = nullptr;
  if (!obj || obj->lnk.type != N2_OBJ) return CTL_ERR_NOT_FOUND;
  if (kan && !IsKan(kan)) return Lockup(CTL_FAULT_BAD_RESOURCE);
  int low = op & ANICTL_OP_MASK;
  if ((low == ANICTL_SET || low == ANICTL_SET2) && (!kan || !kan->data))
    return Lockup(CTL_FAULT_BAD_RESOURCE);  // before anything changes
  ObjAniRes* ani = nullptr;
  int r = FindAni(obj, &ani);
  if (r < 0) return r;
  if (out) *out = &ani->h.o;
  return Control(ani, kan, op, value);
}

int ObjBanControl(Obj* disp, Res* ban, int op, float value) {
  return ObjBanControlChannel(disp, ban, op, value, 0);
}

int ObjBanControlChannel(Obj* disp, Res* ban, int op, float value, int channel) {
  int low = op & ANICTL_OP_MASK;
  if (!BanOpKnown(low)) return Lockup(CTL_FAULT_NO_ANI);
  bool groupOk = ban && ban->lnk.type == N2_RES && (ban->lnk.flags & RESF_KIDS);
  if (BanNeedsGroup(low) && !groupOk) return Lockup(CTL_FAULT_BAD_RESOURCE);
  if (!IsKind(disp ? &disp->lnk : nullptr, OBJ_DISP)) return CTL_ERR_NOT_FOUND;
  Obj* chan = ObjFindAniChannel(disp, channel);
  if (!chan || !ObjHasKids(&chan->lnk)) return CTL_ERR_BAN_CHANNEL;
  if (NodeListIsEmpty(ObjKids(chan))) return CTL_ERR_BAN_EMPTY;
  bool snap = false;
  for (N2* n = ObjKids(chan)->next; n && n->type != N2_HEAD; n = n->next) {
    if (!IsKind(n, OBJ_ANI)) continue;
    auto* a = reinterpret_cast<ObjAniRes*>(n);
    if (!(a->aniFlags & ANIF_JOINT)) continue;
    // Stays set for the rest of the walk: this animation and the ones after it snap, whatever fade
    // was asked for, since snap wins in ObjAniStart.
    if (!a->h.res) snap = true;
    BanOne(a, groupOk ? ban : nullptr, op, value, snap);
  }
  return 0;
}
