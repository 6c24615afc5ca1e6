// Key-frame animations: splines on the owner's applied animation, the first camera and its path,
// bone animations of the owner's animation channels, and sequence objects.
#include <cstring>

#include "objects/actions/sm_act_local.h"
#include "objects/anim.h"
#include "objects/cam.h"
#include "objects/control.h"
#include "objects/util.h"

namespace smact {

namespace {

// Script actions that steer key-frame animation, in three groups: splines on the owner's applied
// animation, the spline of the first camera, and bone animations on the channel kept in the common
// parameters. Spline actions mostly finish with kDone when there is no animation to act on, so a
// script does not stall on it. Channel actions go through Ban and depend on the channel an earlier
// AnimChannel stored. Speeds are kept as reciprocals: 4 becomes 0.25, and zero or a negative value
// becomes 0.
float SpeedFactor(float v) { return v > 0 ? 1.0f / v : 0.0f; }

// The reference to a 32-character array makes the compiler reject buffers of another size, so Term
// always works on the full field.
Res* Kan(char (&name)[32]) { return gObjHooks.resFind(Term(name), RES_KAN); }
Res* BanRes(char (&name)[32]) { return gObjHooks.resFind(Term(name), RES_GROUP); }

void SetFlag(ObjAniRes* ani, uint32_t flag, int on) {
  ani->aniFlags = on ? ani->aniFlags | flag : ani->aniFlags & ~flag;
}

int Control(ObjAniRes* ani, int op, int value) {
  int r = ObjAniControl(&ani->h.o, nullptr, op, value, nullptr);
  // Errors pass through unchanged, while all other results become kDone, so a positive value
  // cannot be mistaken for another action code.
  return r < 0 ? r : kDone;
}

// A spline control on the owner's applied animation; done at once without one.
int OnAni(void* params, int op, int value) {
  ObjAniRes* ani = AniOf(params);
  return ani ? Control(ani, op, value) : kDone;
}

int FlagOnAni(void* params, void* arg, uint32_t flag) {
  if (!arg) return kFail;
  if (ObjAniRes* ani = AniOf(params)) SetFlag(ani, flag, static_cast<SM_Flag*>(arg)->on);
  return kDone;
}

ObjAniRes* CameraAni() {
  Obj* cam = ObjFindFirstCam();
  return cam ? reinterpret_cast<ObjAniRes*>(ObjFindActiveAni(cam)) : nullptr;
}

// Waits while the start is pending, so a hold or run reaches an animation that has begun. A
// finished animation is left alone and the action ends.
int CameraControl(int op) {
  ObjAniRes* ani = CameraAni();
  if (!ani) return kDone;
  if (ani->aniFlags & ANIF_START_PENDING) return kWait;
  if (ani->aniFlags & ANIF_DONE) return kDone;
  return Control(ani, op, 0);
}

// Every joint animation of the channel.
template <typename Fn>
void EachJointAni(Obj* owner, int channel, Fn fn) {
  Obj* chan = owner ? ObjFindAniChannel(owner, channel) : nullptr;
  if (!chan || !ObjHasKids(&chan->lnk)) return;
  // The list head is itself a node, so the walk starts behind it and ends on meeting N2_HEAD
  // again.
  for (N2* n = ObjKids(chan)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_ANI && (reinterpret_cast<ObjAniRes*>(n)->aniFlags & ANIF_JOINT))
      fn(reinterpret_cast<ObjAniRes*>(n));
}

// Changes the joint animations that are in the channel at the time of the call.
void ChannelSpeed(Obj* owner, int channel, float speed) {
  float f = SpeedFactor(speed);
  EachJointAni(owner, channel, [f](ObjAniRes* a) { a->speed = f; });
}

int Ban(void* params, Res* ban, int op, float value) {
  SM_Common_Params* p = Common(params);
  return ObjBanControlChannel(p->owner, ban, op, value, p->channel);
}

// Looping is always stated, on or off, while the other options add a bit only when set. With loop
// 0 and snap 1 the word is ANICTL_NOTHING, ANICTL_NO_LOOP and ANICTL_SNAP together.
int OptionWord(int loop, int bridge, int snap, int sync) {
  return ANICTL_NOTHING | (loop ? ANICTL_LOOP : ANICTL_NO_LOOP) | (bridge ? ANICTL_BRIDGE_MODE : 0) |
         (snap ? ANICTL_SNAP : 0) | (sync ? ANICTL_SYNC : 0);
}

}  // namespace

SMACT_HANDLER(Spline) {
  if (!arg || !params) return kFail;
  // Recorded before the animation is looked up, so the recovery point moves even when there is
  // nothing to animate.
  Common(params)->recoveryPoint = inst->ip;
  ObjAniRes* ani = AniOf(params);
  if (!ani) return kDone;
  auto* a = static_cast<SM_Spline_Params*>(arg);
  // The speed is stored before the spline is looked up, so it changes even if the name is unknown
  // and the action fails.
  ani->speed = SpeedFactor(a->speed);
  Res* kan = Kan(a->kan);
  if (!kan) return kFail;
  ObjAniControl(&ani->h.o, kan, ANICTL_SET, 0, nullptr);
  SetFlag(ani, ANIF_LOOP, a->loop);
  SetFlag(ani, ANIF_GROUND, a->ground);
  SetFlag(ani, ANIF_KILL_OWNER, a->killOwner);
  return kDone;
}

// Swaps the spline alone: the speed and the loop, ground and kill flags stay as they were, unlike
// in Spline.
SMACT_HANDLER(SplineName) {
  if (!arg) return kFail;
  ObjAniRes* ani = AniOf(params);
  if (!ani) return kDone;
  Res* kan = Kan(static_cast<SM_Name*>(arg)->name);
  if (!kan) return kFail;
  int r = ObjAniControl(&ani->h.o, kan, ANICTL_SET, 0, nullptr);
  return r < 0 ? r : kDone;
}

SMACT_HANDLER(SplineSpeed) {
  if (!arg) return kFail;
  if (ObjAniRes* ani = AniOf(params)) ani->speed = SpeedFactor(static_cast<SM_Speed*>(arg)->speed);
  return kDone;
}

SMACT_HANDLER(SplineLoop) { return FlagOnAni(params, arg, ANIF_LOOP); }
SMACT_HANDLER(SplinePKill) { return FlagOnAni(params, arg, ANIF_KILL_OWNER); }
SMACT_HANDLER(SplineGCol) { return FlagOnAni(params, arg, ANIF_GROUND); }

SMACT_HANDLER(SplineSkipTo) {
  if (!arg) return kFail;
  return OnAni(params, ANICTL_SKIP_TO, int(TicksMs(static_cast<SM_Frame*>(arg)->frame)));
}

SMACT_HANDLER(SplineSkip) {
  if (!arg) return kFail;
  return OnAni(params, ANICTL_SKIP, int(TicksMs(static_cast<SM_Frame*>(arg)->frame)));
}

SMACT_HANDLER(SplineHold) { return OnAni(params, ANICTL_HOLD, 0); }
SMACT_HANDLER(SplineRun) { return OnAni(params, ANICTL_RUN, 0); }
SMACT_HANDLER(SplineStep) { return OnAni(params, ANICTL_STEP, 0); }

// The animation hands its pose and motion to a vel and stops: its body is cleared, the record
// stays in the kid list.
SMACT_HANDLER(SplineToVel) {
  Obj* owner = Owner(params);
  ObjAniRes* ani = AniOf(params);
  if (!owner || !ani || !ObjHasKids(&owner->lnk)) return kFail;
  auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(owner));
  // An existing vel is reused and overwritten, so the owner does not collect a second one.
  if (!vel) {
    if (ObjAllocT(&vel, OBJ_VEL, OBJA_UNLINKED) != 0 || !vel) return kFail;
    NodeListAppend(ObjKids(owner), &vel->h.o.lnk);
  }
  memcpy(vel->translation, ani->pose.translation, sizeof(vel->translation));
  memcpy(vel->angles, ani->pose.angles, sizeof(vel->angles));
  memcpy(vel->scale, ani->pose.scale, sizeof(vel->scale));
  // Exact comparison is enough to tell an unscaled pose: a scale of 1, 1, 1 clears VELF_SCALE and
  // any other value sets it.
  bool scaled = vel->scale[0] != 1 || vel->scale[1] != 1 || vel->scale[2] != 1;
  vel->velFlags = scaled ? vel->velFlags | VELF_SCALE : vel->velFlags & ~VELF_SCALE;
  // The velocities must be taken here, since they come from the animation that is wiped just
  // below.
  ObjAniVelocity(ani, vel->velocity, vel->angVelocity);
  ani->h.res = nullptr;
  // The wipe starts after ObjHead because the head holds the links of the kid list; clearing it
  // would break the owner's list.
  uint8_t* body = reinterpret_cast<uint8_t*>(ani) + sizeof(ObjHead);
  memset(body, 0, sizeof(ObjAniRes) - sizeof(ObjHead));
  return kDone;
}

SMACT_HANDLER(Camera) {
  if (!arg) return kFail;
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  if (!cam) return kDone;
  auto* a = static_cast<SM_Camera_Params*>(arg);
  ObjCamSet(cam, gObjHooks.resFind(Term(a->cam), RES_CAMERA), 0, a->value);
  return kDone;
}

SMACT_HANDLER(CameraSplineHold) { return CameraControl(ANICTL_HOLD); }
SMACT_HANDLER(CameraSplineRun) { return CameraControl(ANICTL_RUN); }

// The new animation is made only when there is one to go in front of.
SMACT_HANDLER(CameraSpline2) {
  if (!arg) return kFail;
  Obj* cam = ObjFindFirstCam();
  ObjAniRes* current = CameraAni();
  if (!cam || !current) return kDone;
  auto* a = static_cast<SM_CamSpline2_Params*>(arg);
  ObjAniRes* ani = nullptr;
  if (ObjAllocT(&ani, OBJ_ANI, OBJA_UNLINKED) != 0 || !ani) return kDone;
  // Both the current and the previous pose get unit scale before the record is linked.
  for (int i = 0; i < 3; i++) ani->pose.scale[i] = ani->prevPose.scale[i] = 1;
  // Inserting behind the predecessor of the current animation puts the new one directly before it,
  // so a forward walk meets the new one first.
  NodeListInsertAfter(current->h.o.lnk.prev, &ani->h.o.lnk);
  ani->aniFlags |= ANIF_APPLIED;
  ani->speed = SpeedFactor(a->speed);
  Res* kan = Kan(a->kan);
  if (!kan) return kFail;
  int r = ObjAniControl(&ani->h.o, kan, ANICTL_SET, 0, nullptr);
  if (r < 0) return r;
  SetFlag(ani, ANIF_LOOP, a->loop);
  return kDone;
}

SMACT_HANDLER(AnimChannel) {
  if (!arg || !params) return kFail;
  SM_Common_Params* p = Common(params);
  // The channel stays selected for the later blend and bone actions of this context. A channel the
  // owner lacks is set up with mode 3, while an existing one keeps its mode.
  p->channel = static_cast<SM_Channel*>(arg)->channel;
  if (p->owner && !ObjFindAniChannel(p->owner, p->channel)) ObjSetChannelMode(p->owner, p->channel, 3);
  return kDone;
}

SMACT_HANDLER(AchanBlendMode) {
  if (!arg || !Owner(params)) return kFail;
  auto* a = static_cast<SM_Channel_BlendMode*>(arg);
  // The first set flag in the order f1, f2, f3, f0 decides: f2 and f0 together give 1. With none
  // set the mode is 0, the same as for f1.
  int mode = a->f1 ? 0 : a->f2 ? 1 : a->f3 ? 2 : a->f0 ? 3 : 0;
  ObjAniChannelSetMode(Owner(params), Common(params)->channel, mode);
  return kDone;
}

SMACT_HANDLER(AchanBlend) {
  if (!arg || !Owner(params)) return kFail;
  auto* a = static_cast<SM_Channel_Blend*>(arg);
  ObjAniChannelSetWeight(Owner(params), Common(params)->channel, -1.0f, a->weight, a->time);
  return kDone;
}

SMACT_HANDLER(Anim) {
  if (!arg || !params) return kFail;
  SM_Common_Params* p = Common(params);
  p->recoveryPoint = inst->ip;
  auto* a = static_cast<SM_BAN_Params*>(arg);
  ChannelSpeed(p->owner, p->channel, a->speed);
  // The options go in first, without a resource, so they are in place when the animation is set. A
  // refusal ends the action quietly, and so does an unknown name below, whereas AnimT fails on it.
  if (Ban(params, nullptr, OptionWord(a->loop, a->bridge, a->snap, a->sync), 0) < 0) return kDone;
  if (Res* ban = BanRes(a->ban)) Ban(params, ban, ANICTL_SET | ANICTL_BRIDGE_TIME, 0);
  return kDone;
}

SMACT_HANDLER(AnimT) {
  if (!arg || !params) return kFail;
  SM_Common_Params* p = Common(params);
  auto* a = static_cast<SM_tBAN_Params*>(arg);
  ChannelSpeed(p->owner, p->channel, a->speed);
  Ban(params, nullptr, OptionWord(a->loop, a->bridge, a->snap, a->sync), 0);
  Res* ban = BanRes(a->ban);
  if (!ban) return kFail;
  // The time is scripted in ticks and passed on in milliseconds.
  return Ban(params, ban, ANICTL_SET, a->time * float(SM_TICK_MS)) < 0 ? kFail : kDone;
}

// Changes the animation alone; speed and options of the channel are not touched here.
SMACT_HANDLER(BanName) {
  if (!arg || !params) return kFail;
  Res* ban = BanRes(static_cast<SM_Name*>(arg)->name);
  if (!ban) return kFail;
  return Ban(params, ban, ANICTL_SET, 0) < 0 ? kFail : kDone;
}

SMACT_HANDLER(BanSpeed) {
  if (!arg || !params) return kFail;
  ChannelSpeed(Owner(params), Common(params)->channel, static_cast<SM_Speed*>(arg)->speed);
  return kDone;
}

SMACT_HANDLER(BanLoop) {
  if (!arg || !params) return kFail;
  int op = ANICTL_NOTHING | (static_cast<SM_Flag*>(arg)->on ? ANICTL_LOOP : ANICTL_NO_LOOP);
  return Ban(params, nullptr, op, 0) < 0 ? kFail : kDone;
}

SMACT_HANDLER(BanBlend) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_BanBlend_Params*>(arg);
  Res* ban = BanRes(a->ban);
  if (!ban) return kFail;
  // The layer time is handed over before the bridge request that follows. A blendTime of 0 sends
  // nothing, so the channel's setting is not changed from here.
  if (a->blendTime != 0 &&
      Ban(params, nullptr, ANICTL_NOTHING | ANICTL_LAYER_TIME, a->blendTime * float(SM_TICK_MS)) < 0)
    return kFail;
  // A nonzero restart time travels as the value of the request, and ANICTL_LAYER_WEIGHT is added
  // to mark it; without one the value is 0.
  int r = a->restartTime != 0
              ? Ban(params, ban, ANICTL_BRIDGE | ANICTL_LAYER_WEIGHT, float(TicksMs(a->restartTime)))
              : Ban(params, ban, ANICTL_BRIDGE, 0);
  return r < 0 ? kFail : kDone;
}

SMACT_HANDLER(AnimSkipTo) {
  if (!arg || !params) return kFail;
  int r = Ban(params, nullptr, ANICTL_SKIP_TO, float(TicksMs(static_cast<SM_Frame*>(arg)->frame)));
  return r < 0 ? r : kDone;
}

SMACT_HANDLER(AniSeq) {
  Obj* owner = Owner(params);
  if (!arg || !owner) return kFail;
  auto* a = static_cast<SM_AniSeq_Params*>(arg);
  // The sequence is created on the first call only; later calls of a waiting action just poll. Its
  // id is kept in the action's own arguments, so it survives between calls.
  if (inst->instrCalls == 0) {
    ObjSeq* seq = nullptr;
    if (ObjCreateSeqByName(owner, Term(a->seq), &seq) >= 0 && seq) a->seqId = seq->h.o.oid;
  }
  // Waiting lasts as long as a kid with that id exists under the owner. Without the wait flag the
  // action ends on the first call.
  return a->wait && a->seqId && ObjFindKidById(owner, a->seqId) ? kWait : kDone;
}

}  // namespace smact
