// The reticles and calibration dots: 2-D markers moved to the players' aim points each frame;
// the heat-seeker's turns red over a target it can lock on.
#include "gunshell/reticle.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "cabinet/gun_aim.h"
#include "cmdlang/resp.h"
#include "core/wnd.h"
#include "game/game_slots.h"
#include "objects/cam.h"
#include "objects/control.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "objects/res.h"
#include "objects/smact.h"
#include "objects/util.h"
#include "objects/xform.h"
#include "render/render.h"

// Each marker is a 2-D display object owning a function child, which carries the player number and
// the callback that moves it. The callback climbs from the child to its parent marker, asks for
// the player's aim point and writes it into the marker's vel. The seeker variant also picks the
// object under that point, colours the marker and records the result in GunLockState, indexed by
// player number minus one. Creation goes through script text, and the callback is attached only
// once the marker exists.
GunLockStateRec GunLockState[2];

namespace {

enum { RETICLE_TEXT = 96, LOCKABLE_BITS = 0x3, LOCKABLE = 1, LOCK_VALUE = 8 };
constexpr float kPixelsPerUnit = 10.0f;
constexpr float kUnitsHigh = 76.8f;
constexpr float kRound = 0.5f;
const float kLocked[4] = {1, 0, 0, 1};
const float kSearching[4] = {0.7f, 0.7f, 0.7f, 0.7f};

typedef ObjFuncObjectFn MarkerFn;
void ReticleTick(Obj* f) { GunReticleUpdate(f); }
void SeekerTick(Obj* f) { GunReticleSeekerUpdate(f); }

// The callback child: a function object called with itself, the player number beside it.
int AddMarkerFunc(Obj* marker, MarkerFn fn, int32_t player) {
  // A marker that cannot hold children is refused before anything is allocated. The callback's
  // fields are all filled before it is linked under the marker.
  if (!marker || !ObjHasKids(&marker->lnk)) return -1;
  SmPlayerCallback* cb = nullptr;
  int r = ObjAllocT(&cb, OBJ_FUNC, OBJA_UNLINKED);
  if (r < 0 || !cb) return r < 0 ? r : OBJ_ERR_NO_MEMORY;
  cb->f.callKind = FUNC_CALL_OBJECT;
  cb->f.fn = reinterpret_cast<ObjCallbackFn>(fn);
  cb->player = player;
  NodeListAppend(ObjKids(marker), &cb->f.h.o.lnk);
  return 0;
}

Obj* Create(const char* text) {
  Obj* made = nullptr;
  if (ObjExecString(text, nullptr, &made) < 0) return nullptr;
  return made;
}

Obj* MarkerOf(Obj* func) {
  N2* parent = func ? ObjGetParent(&func->lnk) : nullptr;
  return ObjIsObj(parent) ? reinterpret_cast<Obj*>(parent) : nullptr;
}

// The cast holds only for function objects allocated as SmPlayerCallback, as AddMarkerFunc does.
int32_t PlayerOf(Obj* func) { return reinterpret_cast<SmPlayerCallback*>(func)->player; }

// The marker's vel at the player's aim point, in 2-D units; false without one.
bool FollowAim(Obj* func, float* xy) {
  Obj* marker = MarkerOf(func);
  int32_t player = PlayerOf(func);
  if (!marker || player < 1 || player > 2) return false;
  float x = 0, y = 0;
  if (GunGetAimScreen(player - 1, &x, &y) < 0) return false;
  if (auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(marker))) {
    v->translation[0] = x;
    v->translation[1] = y;
  }
  xy[0] = x;
  xy[1] = y;
  return true;
}

// The aim's 2-D units are tenths of the window's pixels, y upwards from its bottom row; the
// pick takes its point on the logical 1366 x 768 screen whatever the window's size (on a
// 1366 x 768 window: 10 x and 768 - 10 y).
bool PickPoint(const float* xy, int* px, int* py) {
  // For example, on a 640 x 480 window the aim (32, 24) is pixel (320, 240), which gives
  // int(683.5) = 683 and int(384.5) = 384, the middle of the logical screen.
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  if (w <= 0 || h <= 0) return false;
  const float cols = float(w), rows = float(h);
  *px = int(kPixelsPerUnit * xy[0] * float(PICK_LOGICAL_WIDTH) / cols + kRound);
  *py = int((rows - kPixelsPerUnit * xy[1]) * float(PICK_LOGICAL_HEIGHT) / rows + kRound);
  return true;
}

// The resource's subtype decides which struct its data is read as, so other subtypes give null
// instead of a wrong cast.
const char* OptionText(const Obj* o) {
  const Res* res = reinterpret_cast<const ObjHead*>(o)->res;
  if (!res || !res->data) return nullptr;
  if (res->lnk.sub == RES_D2) return static_cast<const D2Data*>(res->data)->optionText;
  if (res->lnk.sub == RES_D3) return static_cast<const D3Data*>(res->data)->optionText;
  return nullptr;
}

}  // namespace

int GunIsLockable(Obj* o) {
  if (!o || o->lnk.type != N2_OBJ || o->lnk.sub != OBJ_DISP) return 0;
  const char* text = OptionText(o);
  char value[LOCK_VALUE] = {};
  if (!text || respFindKeyValue(text, "lock", value, sizeof value) <= 0) return 0;
  // Only the low two bits count: 1 and 5 (5 & 3 = 1) are lockable, while 0, 2 and 3 are not.
  return (int(strtol(value, nullptr, 10)) & LOCKABLE_BITS) == LOCKABLE ? 1 : 0;
}

// Any kind other than GUN_RETICLES_SEEKER gives the turret reticles. The result is 0 even when a
// marker could not be made.
int GunCreateReticles(int kind) {
  bool seeker = kind == GUN_RETICLES_SEEKER;
  MarkerFn fn = seeker ? SeekerTick : ReticleTick;
  const char* names[2] = {seeker ? "p1_htskr_ret" : "p1_turret_ret", seeker ? "p2_htskr_ret" : "p2_turret_ret"};
  ObjSetMark("cam2d");
  for (int player = 0; player < 2; player++) {
    GamePlayerSlotRec* slot = GamePlayerSlot(player);
    // Slots count from 0 here, while the callback's player number counts from 1, hence the player
    // + 1 below.
    if (GamePlayerIsPlaying(player) != 1 || !slot || slot->continueState > 0) continue;
    char text[RETICLE_TEXT];
    snprintf(text, sizeof text, "create(%s .f=d2 .shader=shader1 .v .nsr .blend .la)", names[player]);
    if (Obj* made = Create(text)) AddMarkerFunc(made, fn, player + 1);
  }
  return 0;
}

int GunKillReticles() {
  static const char* const kKills[] = {"kill(p1_turret_ret)", "kill(p2_turret_ret)", "kill(p1_htskr_ret)",
                                       "kill(p2_htskr_ret)"};
  // Both kinds are killed by name, so the caller need not know which one was created.
  for (const char* k : kKills) ObjExecString(k, nullptr, nullptr);
  return 0;
}

int GunShowCalibrationDots() {
  ObjExecString("load(calib)", nullptr, nullptr);
  ObjSetMark("cam2d");
  for (int player = 1; player <= 2; player++) {
    char text[RETICLE_TEXT];
    snprintf(text, sizeof text, "create(gundot%i .f=d2 .shader=shader1 .v .nsr .blend .la)", player);
    if (Obj* made = Create(text)) AddMarkerFunc(made, ReticleTick, player);
  }
  return 0;
}

int GunReticleUpdate(Obj* func) {
  float xy[2];
  // The result can be ignored because xy is not used afterwards; without an aim the marker keeps
  // its last place.
  FollowAim(func, xy);
  return 0;
}

int GunReticleSeekerUpdate(Obj* func) {
  float xy[2];
  // Returning here leaves colour and lock as they were, and guarantees that the player number
  // below is 1 or 2, a valid index once reduced by one.
  if (!FollowAim(func, xy)) return 0;
  Obj* marker = MarkerOf(func);
  GunLockStateRec& lock = GunLockState[PlayerOf(func) - 1];
  int px = 0, py = 0;
  uint32_t id = 0;
  // Without a window there is nothing to pick: the reticle searches.
  bool picked = PickPoint(xy, &px, &py) && ObjPickScreenRay(px, py, &id) == 0 && id;
  Obj* hit = picked ? ObjFindById(id) : nullptr;
  if (hit && GunIsLockable(hit)) {
    ObjSetColor(marker, 0, kLocked[0], kLocked[1], kLocked[2], kLocked[3]);
    lock.targetId = int32_t(id);
    return 0;
  }
  ObjSetColor(marker, 0, kSearching[0], kSearching[1], kSearching[2], kSearching[3]);
  // With hold at 0, losing the target clears the lock at once; otherwise targetId stays and the
  // timer runs down by the frame's step.
  if (lock.hold == 0) {
    lock.targetId = 0;
    lock.timer = 0;
  } else {
    lock.timer -= FrameStepMs;
  }
  return 0;
}

int GunMarkerFollowTarget(Obj* func) {
  Obj* marker = MarkerOf(func);
  // The player field holds an object id here, so this callback must not go through FollowAim.
  Obj* target = ObjFindById(uint32_t(PlayerOf(func)));
  if (!marker || !target || target->lnk.sub != OBJ_DISP || !ObjFindSk(target)) return 0;
  float world[3];
  if (ObjGetWorldTransform(OBJ_CHANNEL_PLACE, ObjFindSk(target), nullptr, world, nullptr, nullptr) <= 0) return 0;
  float s[3];
  if (VidProject(world, s) < 0) return 0;
  if (auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(marker))) {
    v->translation[0] = s[0] / kPixelsPerUnit;
    // Projected y runs downwards and the marker's upwards: a point at (683, 384) becomes (68.3,
    // 76.8 - 38.4 = 38.4).
    v->translation[1] = kUnitsHigh - s[1] / kPixelsPerUnit;
  }
  return 0;
}
