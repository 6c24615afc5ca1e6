// Scene dispatch: resource groups, resources, shaders and command files loaded, the scene's
// lights, post effects and camera motion, and the gun shell's lights, reticles and tap-out.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/proc.h"
#include "objects/actions/sm_act_local.h"
#include "objects/objects.h"
#include "objects/util.h"

namespace smact {

namespace {

// A bit of litFlags that is set while the light is off, so switching a light on means clearing it.
constexpr uint32_t kLightOff = 0x4;
constexpr uint8_t kLightAmbient = 1, kLightSpot = 4;
constexpr char kAmbientName[] = "gambient";
constexpr char kRestore[] = "RESTORE";
constexpr char kUpdateName[] = "update";
constexpr char kMark2D[] = "cam2d";
// The first two are the screen depths between which GunLightUpdate draws its aim line; the third
// is the z translation of the letterbox bars.
constexpr float kNearDepth = 0.01f, kFarDepth = 1.0f, kLetterboxDepth = -50.0f;
constexpr char kTapoutName[] = "GameSceneTapoutCallbackProc";
enum { kTapoutStack = 2048, kTapoutUser = 32, kTapoutId = 38, kPlayers = 2 };

// The first name of each pair is the player's lit light and the second its partner. GunLightsOn
// makes them and GunLightsOff kills them by these same names.
const char* const kGunLights[kPlayers][2] = {{"p1_gl", "p1_gl_sp"}, {"p2_gl", "p2_gl_sp"}};

// The cast is allowed only when the machine reserves at least a whole SM_Scene_Params, so writing
// timerStart cannot run past a smaller parameter block.
SM_Scene_Params* SceneParams(SM_Instance* inst, void* params) {
  bool fits = params && inst->machine && inst->machine->paramSize >= sizeof(SM_Scene_Params);
  return fits ? static_cast<SM_Scene_Params*>(params) : nullptr;
}

// A negative result from the loader becomes kFailLoad, which keeps a failed load apart from the
// kFail of a missing argument.
int Loaded(void* params, void* arg, int (*load)(const char*)) {
  if (!arg || !params) return kFail;
  return load(Term(static_cast<SM_Name*>(arg)->name)) < 0 ? kFailLoad : kDone;
}

Obj* GlobalGroup() {
  N2* head = LightGroupHead(kGlobalLightGroup);
  return head ? reinterpret_cast<Obj*>(ObjHeadOwner(head)) : nullptr;
}

// The light of exactly that name in the global group, made at its front when missing.
ObjLit* GlobalLight(const char* name, bool make) {
  Obj* group = GlobalGroup();
  if (!group) return nullptr;
  if (ObjLit* l = ObjFindLightChild(group, name)) return l;
  if (!make) return nullptr;
  ObjLit* l = nullptr;
  if (ObjAllocT(&l, OBJ_LIT, OBJA_UNLINKED | OBJA_KIDS) != 0 || !l) return nullptr;
  // The node was allocated unlinked. Inserting it after the list head makes it the group's first
  // child, where later lookups by name can find it.
  NodeListInsertAfter(ObjKids(group), &l->h.o.lnk);
  SmCopyName(l->h.name, name, sizeof(l->h.name));
  // Gives a new light a full fourth colour component and a constant attenuation of 1. The light
  // type is left to the caller.
  l->colour[3] = 1;
  l->attenuation[0] = 1;
  l->initialised = 1;
  return l;
}

// Lets GunLightsOn run again on existing lights without hanging a second update callback on them.
bool HasUpdate(Obj* light) {
  for (N2* n = ObjKids(light)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_FUNC && strcmp(Head(reinterpret_cast<Obj*>(n))->name, kUpdateName) == 0)
      return true;
  return false;
}

int AddPlayerCallback(Obj* owner, const char* name, int player, ObjFuncObjectFn fn) {
  if (!owner || !ObjHasKids(&owner->lnk)) return -1;
  ObjFunc* f = nullptr;
  // The extra bytes make room for the player number behind the plain ObjFunc; without them the
  // write through SmPlayerCallback would land outside the object.
  if (ObjAllocT(&f, OBJ_FUNC, OBJA_UNLINKED, sizeof(SmPlayerCallback) - sizeof(ObjFunc)) != 0 || !f) return -1;
  SmCopyName(f->h.name, name, sizeof(f->h.name));
  f->callKind = FUNC_CALL_OBJECT;
  f->fn = reinterpret_cast<ObjCallbackFn>(fn);
  reinterpret_cast<SmPlayerCallback*>(f)->player = player;
  // Linked last, once the function and player are filled in, so no half-built callback sits in the
  // owner's list.
  NodeListAppend(ObjKids(owner), &f->h.o.lnk);
  return 0;
}

// Every frame: off while the player is out of the game, else placed on the player's aim.
void GunLightUpdate(Obj* o) {
  auto* cb = reinterpret_cast<SmPlayerCallback*>(o);
  N2* parent = ObjGetParent(&o->lnk);
  // The callback works on its parent, so it removes itself when that is not a light or when the
  // player number is outside 0 and 1.
  if (!ObjIsObj(parent) || parent->sub != OBJ_LIT || cb->player < 0 || cb->player >= kPlayers) {
    ObjKill(o);
    return;
  }
  auto* l = reinterpret_cast<ObjLit*>(parent);
  if (gSmAct.playerIsPlaying(cb->player) != 1) {
    l->litFlags |= kLightOff;
    return;
  }
  // The light goes on before the aim is read. If the aim or either unprojection fails, it keeps
  // its last position and direction.
  l->litFlags &= ~kLightOff;
  float xy[2];
  if (gSmAct.aimPoint(cb->player, xy) < 0) return;
  // The same screen point is taken at two depths and unprojected. The near result is the light's
  // position and far minus near its direction, which is not normalised: near (0, 0, 1) and far (0,
  // 0, 9) give (0, 0, 8).
  float nearPt[3] = {xy[0], xy[1], kNearDepth}, farPt[3] = {xy[0], xy[1], kFarDepth};
  float pos[3], far[3];
  if (gObjHooks.unprojectScreen(nearPt, pos) < 0 || gObjHooks.unprojectScreen(farPt, far) < 0) return;
  for (int i = 0; i < 3; i++) {
    l->position[i] = pos[i];
    l->direction[i] = far[i] - pos[i];
  }
  l->position[3] = 1;
}

// The pointer in gSmAct is read on each call, not when the reticle is made, so a later change to
// it takes effect.
void ReticleTrampoline(Obj* o) { gSmAct.reticleCallback(o); }

// Sets up a player's pair: both become spots of the same colour, but the partner stays off and is
// reached through partnerId. Three floats are copied, so the fourth colour component keeps its
// value.
void PlayerLight(ObjLit* l, ObjLit* partner, const SM_GunLightsOn_Params* a) {
  const float colour[3] = {a->r, a->g, a->b};
  for (ObjLit* x : {l, partner}) {
    x->lightType = kLightSpot;
    memcpy(x->colour, colour, sizeof(colour));
  }
  // Clears every light flag, including the off bit that GunLightUpdate may have set earlier.
  l->litFlags = 0;
  l->intensity = a->intensity;
  l->cone[0] = a->cone[0];
  l->cone[1] = a->cone[1];
  l->attenuation[1] = a->attenuation[0];
  l->attenuation[2] = a->attenuation[1];
  l->direction[2] = -1.0f;
  partner->litFlags = kLightOff;
  partner->intensity = a->partnerIntensity;
  l->partnerId = partner->h.o.oid;
}

// Takes nodes from the front and appends them, so the members keep their order and from ends up
// empty.
void MoveMembers(N2* from, N2* to) {
  while (!NodeListIsEmpty(from)) NodeListAppend(to, NodeListRemove(from->next));
}

}  // namespace

SMACT_HANDLER(SceneInit) {
  SM_Scene_Params* p = SceneParams(inst, params);
  if (!p) return kFail;
  gSmAct.sceneHook();
  // The clock is read after the hook has run, so the scene's timer starts from that point.
  p->timerStart = GameClockMs;
  return kDone;
}

// Creates nothing itself; it only reports whether an argument was given.
SMACT_HANDLER(SceneCreate) { return arg ? kDone : kFail; }
SMACT_HANDLER(SceneLoad) { return Loaded(params, arg, gSmAct.resLoadGroup); }
SMACT_HANDLER(SceneAdd) { return Loaded(params, arg, gSmAct.resAddByName); }
SMACT_HANDLER(LoadShader) { return Loaded(params, arg, gSmAct.shaderLoad); }
SMACT_HANDLER(RunCf) { return Loaded(params, arg, gSmAct.runCF); }

SMACT_HANDLER(WipeLights) {
  ObjKillLights();
  return kDone;
}

SMACT_HANDLER(CamGMotion) {
  if (!arg || !params) return kFail;
  gSmAct.gunSetCamMotion(static_cast<SM_Cam_GMotion_Params*>(arg)->extents);
  return kDone;
}

SMACT_HANDLER(PostFx) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_PostFx_Params*>(arg);
  char name[64];
  // The preset name RESTORE stands for the base preset, which is asked for at the moment the
  // action runs.
  const char* preset = strcmp(Term(a->preset), kRestore) == 0 ? gSmAct.postFxBasePreset() : a->preset;
  // Copies at most 63 characters into the local buffer, and a null base preset becomes an empty
  // name.
  snprintf(name, sizeof(name), "%s", preset ? preset : "");
  gSmAct.postFxSelect(name, a->blendTime);
  return kDone;
}

SMACT_HANDLER(MoveCamera) {
  if (!arg || !params) return kFail;
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  if (!cam) return kFail;
  auto* a = static_cast<SM_MoveCamera_Params*>(arg);
  // Uses the same step as MoveTo but writes straight into the camera, so the scene needs no vel
  // for it. The start values again live in the argument between frames.
  MoveToSpec s = {a->movePos, &a->x, a->dur, a->easeIn, a->easeOut, a->rotate, &a->ax,
                  a->rotDur, a->rotEaseIn, a->rotEaseOut, a->startPos, a->startAng};
  return MoveToStep(inst, s, cam->position, cam->angles);
}

SMACT_HANDLER(SetProjLGroup) {
  if (!arg || !params) return kFail;
  gSmAct.setProjLightGroup(*static_cast<int*>(arg));
  return kDone;
}

SMACT_HANDLER(GlobalAmbient) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_GlobalAmbient_Params*>(arg);
  ObjLit* l = GlobalLight(kAmbientName, false);
  // Looks without making first, so the type is set only on a light that was just created; an
  // existing light of this name keeps its own.
  if (!l && (l = GlobalLight(kAmbientName, true))) l->lightType = kLightAmbient;
  if (!l) return kDone;
  l->colour[0] = a->r;
  l->colour[1] = a->g;
  l->colour[2] = a->b;
  l->intensity = a->intensity;
  // Only the off bit changes here. Colour and intensity are stored even when the light is being
  // switched off.
  l->litFlags = a->on ? l->litFlags & ~kLightOff : l->litFlags | kLightOff;
  return kDone;
}

SMACT_HANDLER(SceneLightsOn) {
  gSmAct.setSceneLightsOff(0);
  return kDone;
}

SMACT_HANDLER(SceneLightsOff) {
  gSmAct.setSceneLightsOff(1);
  return kDone;
}

SMACT_HANDLER(SwapLightGroups) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_intAB*>(arg);
  N2* ga = LightGroupHead(a->a);
  N2* gb = LightGroupHead(a->b);
  if (!ga || !gb) return kDone;
  // A temporary head holds the first group's members while the second group's move over; without
  // it the two sets would mix. The heads stay where they are, and aside is empty again at the end.
  // Swapping a group with itself leaves it as it was.
  N2 aside;
  NodeListInit(&aside);
  MoveMembers(ga, &aside);
  MoveMembers(gb, ga);
  MoveMembers(&aside, gb);
  return kDone;
}

SMACT_HANDLER(GunLightsOn) {
  if (!arg || !params) return kFail;
  auto* a = static_cast<SM_GunLightsOn_Params*>(arg);
  for (int player = 0; player < kPlayers; player++) {
    ObjLit* l = GlobalLight(kGunLights[player][0], true);
    ObjLit* partner = GlobalLight(kGunLights[player][1], true);
    // If either light of a pair cannot be made, that player is skipped and the other is still
    // handled.
    if (!l || !partner) continue;
    PlayerLight(l, partner, a);
    if (!HasUpdate(&l->h.o)) AddPlayerCallback(&l->h.o, kUpdateName, player, GunLightUpdate);
  }
  gSmAct.setShotLight(1);
  return kDone;
}

SMACT_HANDLER(GunLightsOff) {
  for (auto& pair : kGunLights)
    for (const char* name : pair)
      if (ObjLit* l = GlobalLight(name, false)) ObjKill(&l->h.o);
  gSmAct.setShotLight(0);
  return kDone;
}

SMACT_HANDLER(MountedGunsOn) {
  ObjSetMark(kMark2D);
  for (int player = 0; player < kPlayers; player++) {
    // A reticle is made only for a player who is in the game and whose playerSlotLastWord is zero
    // or less.
    if (gSmAct.playerIsPlaying(player) != 1 || gSmAct.playerSlotLastWord(player) > 0) continue;
    char text[96];
    // Player numbers are 1-based in the object names and in the reticle callback, while the gun
    // lights use 0 and 1. Player 0 therefore gets p1_turret_ret and a callback with player 1.
    snprintf(text, sizeof(text), "create(p%d_turret_ret .f=d2 .shader=shader1 .v .nsr .blend .la)", player + 1);
    Obj* made = nullptr;
    if (ObjExecString(text, nullptr, &made) >= 0 && made)
      AddPlayerCallback(made, "reticle", player + 1, ReticleTrampoline);
  }
  return kDone;
}

SMACT_HANDLER(MountedGunsOff) {
  // Kills by fixed name for both players, including the two htskr reticles, which MountedGunsOn
  // does not create.
  for (const char* text : {"kill(p1_turret_ret)", "kill(p2_turret_ret)", "kill(p1_htskr_ret)", "kill(p2_htskr_ret)"})
    gObjHooks.execString(text);
  return kDone;
}

SMACT_HANDLER(SetTapout) {
  ProcCreate(nullptr, kTapoutName, kTapoutStack, kTapoutUser, kTapoutId, gSmAct.tapoutEntry);
  return kDone;
}

SMACT_HANDLER(Letterbox) {
  // The wildcard covers both bars made below, so running the action again replaces them instead of
  // stacking a second pair.
  ObjExecString("kill(blackbar*)", nullptr, nullptr);
  ObjSetMark(kMark2D);
  for (const char* text : {"create(blackbar1 .v .f=d2 .la)", "create(blackbar2 .v .f=d2 .la)"}) {
    Obj* made = nullptr;
    // One bar that cannot be created does not stop the other, and the action still ends as done.
    if (ObjExecString(text, nullptr, &made) < 0 || !ObjIsObj(made ? &made->lnk : nullptr)) continue;
    if (auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(made))) v->translation[2] = kLetterboxDepth;
  }
  return kDone;
}

}  // namespace smact
