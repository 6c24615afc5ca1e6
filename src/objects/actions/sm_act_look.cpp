// Appearance, attachments and sound: visibility, outline, blending and collision of the owner,
// lights, actors and effect groups attached to it, effect groups killed and launched, and the
// sound calls.
#include <cstdio>
#include <strings.h>

#include "core/rand.h"
#include "objects/actions/sm_act_local.h"
#include "objects/control.h"
#include "objects/util.h"
#include "objects/xform.h"

namespace smact {

namespace {

// AttachToActor compares against this with strcmp, so only the exact lower-case spelling picks the
// camera. Any other name is looked up as a display object.
constexpr char kCameraTarget[] = "camera";

// Text and display objects keep their visibility bit in different flag words, so each kind has its
// own branch. An owner of another kind is left unchanged and still reports done; only a missing
// owner fails.
int SetHidden(void* params, bool hide) {
  Obj* owner = Owner(params);
  if (!owner) return kFail;
  if (IsKind(owner, OBJ_STR)) {
    auto* s = reinterpret_cast<ObjStr*>(owner);
    // The bit operations widen to int, so the result is cast back to the eight-bit strFlags.
    s->strFlags = uint8_t(hide ? s->strFlags | STRF_NOT_DRAWN : s->strFlags & ~STRF_NOT_DRAWN);
  } else if (IsKind(owner, OBJ_DISP)) {
    auto* d = reinterpret_cast<ObjDisp*>(owner);
    d->dispFlags = hide ? d->dispFlags | DISPF_HIDDEN : d->dispFlags & ~DISPF_HIDDEN;
  }
  return kDone;
}

// A relative blend passes on just an alpha byte with zero colour bytes. An absolute one has to
// supply a whole packed colour, so it reads red, green and blue back from the first glyph; a
// string without glyphs has nothing to read and is left alone.
void BlendText(Obj* str, const SM_Blend_Params* a) {
  auto* s = reinterpret_cast<ObjStr*>(str);
  // Rounds to the nearest byte: an alpha of 0.5 gives 127.5 + 0.5 = 128, or 0x80.
  uint32_t alpha = uint32_t(int(255.0f * a->alpha + 0.5f)) & 0xFFu;
  if (a->relative) {
    ObjStrAddColor(str, alpha << 24);
    return;
  }
  if (!s->glyphs || s->used == 0) return;
  const float* c = s->glyphs[0].colour;
  // Clamps before packing, because a value above 255 would spill into the neighbouring colour's
  // bits: 0.5 becomes 128 and 1.2 becomes 255.
  auto byte = [](float v) { return uint32_t(v <= 0 ? 0 : v >= 1 ? 255 : int(v * 255.0f + 0.5f)); };
  ObjStrSetColor(str, alpha << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]));
}

void BlendDisp(Obj* disp, const SM_Blend_Params* a) {
  auto* d = reinterpret_cast<ObjDisp*>(disp);
  // The mode is applied before the colour is read, so the blended flag changes even when
  // ObjGetColor fails.
  d->dispFlags = a->mode ? d->dispFlags | DISPF_BLENDED : d->dispFlags & ~DISPF_BLENDED;
  float r, g, b, alpha;
  if (ObjGetColor(disp, &r, &g, &b, &alpha) < 0) return;
  // A colour of exactly zero in all three parts is written back as white, so blending a pure black
  // object also changes its colour.
  if (r == 0 && g == 0 && b == 0) r = g = b = 1;
  // A relative alpha is added to the current one on each run, with no clamp here: 0.75 with an
  // argument of -0.25 gives 0.5.
  ObjSetColor(disp, COLOR_SET, r, g, b, a->relative ? alpha + a->alpha : a->alpha);
}

// Shares its name with the handler below; the Obj* parameter is what picks this overload, both in
// the direct call and when it is passed to EachKid.
void ColOff(Obj* disp) {
  reinterpret_cast<ObjDisp*>(disp)->dispFlags &= ~(DISPF_SKIN_COLLIDE | DISPF_RIGID_COLLIDE);
}

// Runs fn on every live child of that kind.
void EachKid(Obj* o, int kind, void (*fn)(Obj*)) {
  // A null o is accepted, since ColOff hands over the result of ObjFindGrp unchecked.
  if (!o || !ObjHasKids(&o->lnk)) return;
  // The child list is a ring through its head node, so meeting N2_HEAD marks the end of the walk.
  for (N2* n = ObjKids(o)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == kind && !(n->flags & OBJF_KILLED)) fn(reinterpret_cast<Obj*>(n));
}

// The result of fn is dropped, so a sound that could not be played or stopped does not fail the
// action.
int Sound(void* params, void* arg, int (*fn)(const char*)) {
  if (!arg || !params) return kFail;
  fn(Term(static_cast<SM_Name*>(arg)->name));
  return kDone;
}

}  // namespace

SMACT_HANDLER(Hide) { return SetHidden(params, true); }
SMACT_HANDLER(Show) { return SetHidden(params, false); }

SMACT_HANDLER(SetOutline) {
  Obj* owner = Owner(params);
  if (!arg || !owner) return kFail;
  if (!IsKind(owner, OBJ_DISP)) return kDone;
  auto* d = reinterpret_cast<ObjDisp*>(owner);
  auto* a = static_cast<SM_SetOutline_Params*>(arg);
  if (a->on) {
    d->dispFlags |= DISPF_OUTLINE;
    // The size comes from the destination, so a->values must hold at least as many bytes as
    // d->outline. Turning the outline off leaves the copied values in place.
    memcpy(d->outline, a->values, sizeof(d->outline));
  } else {
    d->dispFlags &= ~DISPF_OUTLINE;
  }
  return kDone;
}

SMACT_HANDLER(Blend) {
  Obj* owner = Owner(params);
  if (!arg || !owner) return kFail;
  auto* a = static_cast<SM_Blend_Params*>(arg);
  // For a group the blend goes to its direct text children; display objects in the group are not
  // touched.
  if (IsKind(owner, OBJ_GRP) && ObjHasKids(&owner->lnk)) {
    for (N2* n = ObjKids(owner)->next; n && n->type != N2_HEAD; n = n->next)
      if (n->type == N2_OBJ && n->sub == OBJ_STR) BlendText(reinterpret_cast<Obj*>(n), a);
  } else if (IsKind(owner, OBJ_STR)) {
    BlendText(owner, a);
  } else if (IsKind(owner, OBJ_DISP)) {
    BlendDisp(owner, a);
  }
  return kDone;
}

SMACT_HANDLER(ColOff) {
  Obj* owner = Owner(params);
  if (!owner) return kFail;
  if (!IsKind(owner, OBJ_DISP)) return kDone;
  ColOff(owner);
  // A group display object carries its collision flags on its members too, so the live display
  // children of its group are cleared as well.
  if (reinterpret_cast<ObjDisp*>(owner)->dispKind == DISP_KIND_GROUP)
    EachKid(ObjFindGrp(owner), OBJ_DISP, ColOff);
  return kDone;
}

// Builds a light from a resource and hangs it under the owner. A missing light resource, or an
// owner that cannot have children, ends as done, so the program carries on without the light.
SMACT_HANDLER(AttachLight) {
  Obj* owner = Owner(params);
  if (!arg) return kFail;
  if (!owner || !ObjHasKids(&owner->lnk)) return kDone;
  auto* a = static_cast<SM_AttachLight_Params*>(arg);
  Res* res = gObjHooks.resFind(Term(a->light), RES_LIGHT);
  if (!res) return kDone;
  ObjLit* light = nullptr;
  if (ObjAllocT(&light, OBJ_LIT, OBJA_UNLINKED | OBJA_KIDS) != 0 || !light) return kDone;
  // The light is allocated unlinked, so it must join the owner's child list here. Its resource is
  // then set before ObjLightInit runs.
  NodeListAppend(ObjKids(owner), &light->h.o.lnk);
  light->litFlags |= LITF_FOLLOW_KAN;
  light->h.res = res;
  ObjLightInit(light);
  N2* after = ObjKids(&light->h.o);
  // When the light has an active animation, that animation gets the kill-owner flag and the
  // attachment is placed with it: in its child list if it has one, otherwise right at its own
  // node. Without an animation, the light's child list is used.
  if (auto* ani = reinterpret_cast<ObjAniRes*>(ObjFindActiveAni(&light->h.o))) {
    ani->aniFlags |= ANIF_KILL_OWNER;
    // The argument is inverted, so 2 stores 0.5 and 4 stores 0.25. Zero keeps the speed the
    // animation already has and avoids the division.
    if (a->speed != 0) ani->speed = 1.0f / a->speed;
    after = ObjHasKids(&ani->h.o.lnk) ? ObjKids(&ani->h.o) : &ani->h.o.lnk;
  }
  ObjAttach(nullptr, owner->oid, ATTACH_JOINT_SKIN, 0, Term(a->joint), 0, 0, after);
  if (IsKind(owner, OBJ_DISP)) reinterpret_cast<ObjDisp*>(owner)->dispFlags |= DISPF_LIGHT_ATTACHED;
  return kDone;
}

SMACT_HANDLER(AttachToActor) {
  Obj* owner = Owner(params);
  if (!arg || !owner) return kFail;
  const char* name = Term(static_cast<SM_Name*>(arg)->name);
  Obj* target = strcmp(name, kCameraTarget) == 0 ? ObjFindCam(owner) : ObjFindByName(name, OBJ_DISP);
  // In the ring, the head's prev is the last child, or the head itself when the list is empty, so
  // this position is valid either way.
  if (target && ObjHasKids(&owner->lnk)) ObjAttach(nullptr, target->oid, ATTACH_JOINT_NONE, 0, nullptr, 0, 0, ObjKids(owner)->prev);
  return kDone;
}

SMACT_HANDLER(AttachFxGroup) {
  Obj* owner = Owner(params);
  if (!arg || !owner) return kFail;
  auto* a = static_cast<SM_AttachFXGroup_Params*>(arg);
  const char* joint = Term(a->joint);
  // The skin choice matters only when a joint is named. An empty joint name gives
  // ATTACH_JOINT_NONE and a null joint in the call below.
  int mode = Empty(joint) ? ATTACH_JOINT_NONE : a->skin ? ATTACH_JOINT_SKIN : ATTACH_JOINT_MODEL;
  ObjAttachFxGroup(owner, Term(a->group), mode, Empty(joint) ? nullptr : joint, 0,
                   a->useOffset ? a->offset : nullptr, a->option ? ATTACHF_KILL_OWNER : ATTACHF_RESTART_EMITTERS);
  return kDone;
}

SMACT_HANDLER(KillFxGroup) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_KillFXGroup_Params*>(arg);
  const char* name = Term(a->group);
  Obj* owner = Owner(params);
  N2* root = &gObjWorld.root;
  for (N2* n = root->next; n && n != root; n = n->next) {
    // Group names match without regard to case, and each match in the world list is handled, not
    // just the first.
    if (n->type != N2_OBJ || n->sub != OBJ_FXGROUP || strcasecmp(Head(reinterpret_cast<Obj*>(n))->name, name) != 0)
      continue;
    // With ownOnly set, a group is killed only if its attachment targets this owner's id. Groups
    // without an attachment are spared, as are all groups when there is no owner.
    if (a->ownOnly) {
      auto* at = reinterpret_cast<ObjAttachment*>(ObjFindAttachment(reinterpret_cast<Obj*>(n)));
      if (!at || !owner || at->targetId != owner->oid) continue;
    }
    ObjKill(reinterpret_cast<Obj*>(n));
  }
  return kDone;
}

SMACT_HANDLER(CreateFxGroup) {
  if (!arg || !params) return kFail;
  float at[3] = {0, 0, 0};
  Obj* owner = Owner(params);
  // The owner is used only while its id can still be found. Otherwise the group is launched at the
  // origin set above.
  if (owner && ObjFindById(owner->oid)) {
    if (IsKind(owner, OBJ_DISP)) memcpy(at, reinterpret_cast<ObjDisp*>(owner)->rd.boundCentre, sizeof(at));
    else ObjGetWorldTransform(0, owner, nullptr, at, nullptr, nullptr);
  }
  gSmAct.fxgroupLaunchAt(Term(static_cast<SM_CreateFXGroup_Params*>(arg)->group), at, nullptr);
  return kDone;
}

SMACT_HANDLER(SndPlay) {
  if (!arg || !params) return kFail;
  gObjHooks.sndPlayNum(int(*static_cast<uns32*>(arg)));
  return kDone;
}

SMACT_HANDLER(SndPlayRnd) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_SndPlayRnd_Params*>(arg);
  int count = 0;
  // Only positive numbers count. A list without any plays nothing and still ends as done.
  for (int s : a->sounds) count += s > 0;
  // The index counts positions from the first entry, whatever their values.
  if (count == 1) gObjHooks.sndPlayNum(a->sounds[0]);
  else if (count > 1) gObjHooks.sndPlayNum(a->sounds[RandInt(uint32_t(count))]);
  return kDone;
}

SMACT_HANDLER(SndPlayName) { return Sound(params, arg, gSmAct.kfxPlayName); }
SMACT_HANDLER(SndStopName) { return Sound(params, arg, gSmAct.kfxStopName); }

SMACT_HANDLER(SndPlayNameDist) {
  if (!arg || !params) return kFail;
  Obj* owner = Owner(params);
  // Without an owner the sound is requested with object id 0 rather than being refused.
  gObjHooks.sndPlayAtObject(Term(static_cast<SM_Name*>(arg)->name), owner ? owner->oid : 0);
  return kDone;
}

SMACT_HANDLER(SndPlayNameVol) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_SndPlayNameVol_Params*>(arg);
  gObjHooks.sndPlayVol(Term(a->name), a->volume);
  return kDone;
}

SMACT_HANDLER(SndVolAdjName) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_SndVolAdjustName_Params*>(arg);
  gSmAct.sndSetVolumeByName(Term(a->name), a->volume, a->time);
  return kDone;
}

SMACT_HANDLER(SndVolAdjCMask) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_SndVolAdjCMask_Params*>(arg);
  gSmAct.sndSetTracksVolume(Term(a->mask), a->volume, a->time);
  return kDone;
}

}  // namespace smact
