// The game's small utility actions: scene end and wipe-out, creation marks and cameras, physics
// on the program's object, waits on the game's words, the handle, and timed scale, move and
// colour changes.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmdlang/cmdlang.h"
#include "cmdlang/resp.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/game_sm_types.h"
#include "objects/cam.h"
#include "objects/control.h"
#include "objects/dispres.h"
#include "objects/obj.h"
#include "physics/physics.h"
#include "render/render.h"
#include "scene/trig.h"

namespace {

// The cast checks nothing, so each action that uses it first returns SM_ERROR for null params.
SM_Block_Params* Block(void* params) { return static_cast<SM_Block_Params*>(params); }
// Start values for waits and timed changes are captured while this holds, since the actions keep
// no other sign that they have just begun.
bool FirstCall(const SM_Instance* inst) { return inst->instrCalls == 0; }

// Runs command text with a name from a program: only a plain word may stand in it.
void RunWithName(const char* format, const char* name) {
  // The text is executed as a command, so a name with brackets or separators in it would become
  // part of the command. Such a name, like a null one, runs nothing, and the caller is not told.
  if (!name || !respIsWord(name)) return;
  char text[96];
  snprintf(text, sizeof text, format, name);
  respExecString(text);
}

// The fraction of a timed change done: 1 from the end of the duration on (and for 0).
float Progress(const SM_Instance* inst, float duration) {
  // Keeps a zero duration out of the division below; a negative one also counts as finished.
  if (duration <= 0) return 1.0f;
  // For example, 500 ms into a duration of 2000 gives 0.25.
  float t = float(inst->instrMs) / duration;
  return t < 1.0f ? t : 1.0f;
}

enum : uint32_t { kAddCamFlags = 35, kAddCamPathFlags = 40 };
constexpr float kHandleFriction = 1.0f;
constexpr float kHandleTiltDeg = 25.0f;
constexpr float kSelfPlayMs = 2000.0f;
constexpr uns32 kCreateWaitMaxMs = 5999;

}  // namespace

int GameActEndScene(SM_Instance*, void*, void*, uns32*) {
  TrigFire(0, "SCENE_END");
  return SM_NEXT;
}

int GameActWipeoutDone(SM_Instance*, void*, void*, uns32*) {
  GameRestartClock();
  return SM_NEXT;
}

int GameActSetLinkName(SM_Instance*, void*, void* arg, uns32*) {
  if (!arg) return SM_ERROR;
  ObjSetMark(static_cast<SM_SetLinkNameParams*>(arg)->name);
  return SM_NEXT;
}

int GameActLoadAddQ7(SM_Instance*, void*, void* arg, uns32*) {
  auto* a = static_cast<SM_LoadAddQ7Params*>(arg);
  if (!a) return SM_ERROR;
  // The mark is set before the command runs, and it stays set even when RunWithName turns the name
  // down.
  ObjSetMark(a->mark);
  RunWithName("addcurlnk(%s)", a->name);
  return SM_NEXT;
}

int GameActAddCam(SM_Instance*, void*, void* arg, uns32*) {
  auto* a = static_cast<SM_AddCamParams*>(arg);
  if (!a) return SM_ERROR;
  // Must come before the allocation below, which places the camera by the mark (OBJA_AFTER_MARK).
  respExecString("mark(camf3)");
  Res* r = ResFind(nullptr, a->cam, RES_CAMERA, nullptr);
  ObjCam* cam = nullptr;
  // A missing camera resource or a failed allocation is passed over: the program goes on to its
  // next action without the camera.
  if (r && ObjAllocT(&cam, OBJ_CAM, OBJA_KIDS | OBJA_KIDS_FIRST | OBJA_AFTER_MARK) >= 0 && cam) {
    ObjCamSet(cam, r, kAddCamPathFlags, 0);
    // Or'ed in after ObjCamSet, so that the flags the camera already holds stay set.
    cam->camFlags = uint16_t(cam->camFlags | kAddCamFlags);
    CamAdded(&cam->h.o);
  }
  return SM_NEXT;
}

int GameActPhysAdd(SM_Instance*, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_PhysxAddParams*>(arg);
  if (!a || !params) return SM_ERROR;
  Obj* o = Block(params)->owner;
  if (a->dynamic) PhysXAddDynamic(o, a->density);
  else PhysXAddStatic(o);
  // Comes after the add, in the dynamic and the static case alike, because it acts on the body
  // just added.
  PhysXSetKinematic(o, a->kinematic);
  return SM_NEXT;
}

int GameActPhysRemove(SM_Instance*, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_PhysxRemoveParams*>(arg);
  if (!a || !params) return SM_ERROR;
  SM_Block_Params* p = Block(params);
  PhysXRemove(p->owner);
  // The velocities are cleared only on request; an object without a velocity block is still
  // removed from the physics.
  if (a->zeroVelocity && p->vel) {
    memset(p->vel->velocity, 0, sizeof p->vel->velocity);
    memset(p->vel->angVelocity, 0, sizeof p->vel->angVelocity);
  }
  return SM_NEXT;
}

int GameActProgDoEvent(SM_Instance*, void*, void* arg, uns32*) {
  auto* a = static_cast<SM_ProgDoEventParams*>(arg);
  if (!a) return SM_ERROR;
  GameProgEvent(a->machine, a->event);
  return SM_NEXT;
}

// A wait on one of the game's words: remembered at the first call, next once it changed.
static int WaitForChange(SM_Instance* inst, int* remembered, int now) {
  // The first call only takes the baseline and always waits, so a change made before the wait
  // began does not count. The baseline lives in the program's block parameters and so lasts
  // between calls. With 4 remembered, a later 4 waits and a 5 is stored and lets the program go
  // on; a lower value does so too, since the test is for inequality.
  if (FirstCall(inst)) {
    *remembered = now;
    return SM_WAIT;
  }
  if (now == *remembered) return SM_WAIT;
  *remembered = now;
  return SM_NEXT;
}

int GameActWaitStackGrow(SM_Instance* inst, void* params, void*, uns32*) {
  if (!params) return SM_ERROR;
  return WaitForChange(inst, &Block(params)->lastHeight, GameGetPlay()->maxHeight);
}

int GameActWaitZoneChange(SM_Instance* inst, void* params, void*, uns32*) {
  if (!params) return SM_ERROR;
  return WaitForChange(inst, &Block(params)->lastZone, GameGetPlay()->zone);
}

int GameActQuitIfGameOver(SM_Instance*, void*, void*, uns32*) {
  return GameIsOver() ? SM_END : SM_NEXT;
}

int GameActHandleCreate(SM_Instance*, void*, void* arg, uns32*) {
  auto* a = static_cast<SM_HandleCreateParams*>(arg);
  if (!a) return SM_ERROR;
  // The stack is emptied before the handle exists and restarted from the new handle's oid further
  // down. If the creation fails, it stays empty.
  GameStackClear();
  // Tag 3 is in force only around the creation. Tag 2 is set before the result is looked at, so a
  // failure does not leave 3 behind.
  respExecString("set(tag 3)");
  ObjDisp* disp = nullptr;
  int rc = ObjCreateDispRes(DISPRES_GEOMETRY, "handle", "handle1", nullptr, 0, 0, nullptr, 0,
                            "shader202", 0, 0, 0, 0, 0, nullptr, a->program[0] ? a->program : nullptr,
                            nullptr, 1, &disp, nullptr, nullptr, nullptr, nullptr, nullptr);
  respExecString("set(tag 2)");
  if (rc >= 0 && disp) {
    ObjRunProgram(nullptr, &disp->h.o, "handle_col", nullptr, nullptr);
    GameStackReset(disp->h.o.oid);
    PhysXSetMaterial(&disp->h.o, 0.0f, kHandleFriction, kHandleFriction);
  }
  return SM_NEXT;
}

// The handle's place and tilt from the joystick: x over the zone row's range, the tilt from
// +25 degrees (axis 0) to -25 (axis 100).
void GameHandleFromJoystick(ObjVel* vel, int jx, int jy) {
  const GamePlay* g = GameGetPlay();
  float left = g->handleLeft, right = g->handleRight;
  // The position comes from jy and the tilt from jx. With a range of -4 to 6, jy 50 gives -4 + 50
  // * 10 / 100 = 1. The sum of the absolute values is the range's width only when left is not
  // above 0 and right not below it; the clamp on the next line keeps x inside in other cases.
  float x = left + float(jy) * (std::fabs(left) + std::fabs(right)) / 100.0f;
  vel->translation[0] = x < left ? left : x > right ? right : x;
  // An axis value of 50 gives no tilt and 75 gives -12.5 degrees; the angle is stored in radians.
  float deg = kHandleTiltDeg - float(jx) * 2.0f * kHandleTiltDeg / 100.0f;
  vel->angles[2] = deg * float(M_PI) / 180.0f;
}

int GameActHandlePosition(SM_Instance*, void* params, void*, uns32*) {
  if (!params) return SM_ERROR;
  // After a win the handle keeps its last place and tilt.
  if (GameGetState() == GAME_STATE_WON) return SM_NEXT;
  // The hook's result is not looked at, so these centre values stand if it writes nothing.
  int jx = 50, jy = 50;
  GameGetHooks()->joystickGetPosition(&jx, &jy);
  if (ObjVel* v = Block(params)->vel) GameHandleFromJoystick(v, jx, jy);
  return SM_NEXT;
}

// Records the start, target and time that GameActSelfPlayMove works from, so it has to run before
// that action.
int GameActSelfPlayLook(SM_Instance*, void* params, void*, uns32*) {
  if (!params) return SM_ERROR;
  if (GameGetState() == GAME_STATE_WON) return SM_NEXT;
  SM_Block_Params* p = Block(params);
  p->selfStartX = p->vel ? p->vel->translation[0] : 0.0f;
  p->selfTargetX = GameGetPlay()->dropTargetX;
  p->selfStartTime = GameFrameClock();
  return SM_NEXT;
}

int GameActSelfPlayMove(SM_Instance*, void* params, void*, uns32*) {
  if (!params) return SM_ERROR;
  SM_Block_Params* p = Block(params);
  // A new drop target ends the move early, so that the program can look again. Exact comparison
  // works because selfTargetX is a plain copy of the value.
  if (GameGetState() == GAME_STATE_WON || GameGetPlay()->dropTargetX != p->selfTargetX) return SM_NEXT;
  float t = float(GameFrameClock() - p->selfStartTime) / kSelfPlayMs;
  // Held at 1 so that a late frame cannot overshoot. From 1 to 5, 500 ms of the 2000 give 1 + 0.25
  // * 4 = 2.
  float done = t < 1.0f ? t : 1.0f;
  if (p->vel) p->vel->translation[0] = p->selfStartX + done * (p->selfTargetX - p->selfStartX);
  return t < 1.0f ? SM_WAIT : SM_NEXT;
}

int GameActBlockCreateWait(SM_Instance* inst, void*, void*, uns32*) {
  // The limit keeps a dropStop that is never cleared from holding the program for good: at 5999 ms
  // it still waits, at 6000 it goes on. The flag itself is left as it is.
  return GameGetPlay()->dropStop && inst->instrMs <= kCreateWaitMaxMs ? SM_WAIT : SM_NEXT;
}

int GameActBlockDropQuitCheck(SM_Instance*, void*, void*, uns32*) {
  // Relies on the order of the state values: over, won, lost and play again all lie above running,
  // while GAME_STATE_NONE lies below and lets the drop go on.
  return GameGetState() > GAME_STATE_RUNNING ? SM_END : SM_NEXT;
}

int GameActBlockDropStop(SM_Instance*, void*, void*, uns32*) {
  GameGetPlay()->dropStop = 1;
  return SM_NEXT;
}

int GameActWaitGameFinish(SM_Instance*, void*, void*, uns32*) {
  return GameGetState() == GAME_STATE_RUNNING ? SM_WAIT : SM_NEXT;
}

int GameActCubeFlashWait(SM_Instance*, void*, void*, uns32*) {
  return GameGetState() == GAME_STATE_WON && GameGetPlay()->winFlash ? SM_WAIT : SM_NEXT;
}

int GameActGameRunningCheck(SM_Instance*, void* params, void*, uns32*) {
  if (!params) return SM_ERROR;
  int s = GameGetState();
  // The over, won and lost states give 0, the same as no game.
  Block(params)->runningGame = s == GAME_STATE_RUNNING ? 1 : s == GAME_STATE_PLAY_AGAIN ? 2 : 0;
  return SM_NEXT;
}

// A timed change of n values from their start to a target.
static int Timed(SM_Instance* inst, float duration, float* start, const float* now, const float* target,
                 float* out, int n) {
  // The start is copied before anything is written, which lets callers pass the same array as now
  // and out. It must outlast the call, as later calls read it again. From 2 to 6, 250 ms of 1000
  // give 3; a duration of 0 writes the target and finishes at once.
  if (FirstCall(inst))
    for (int i = 0; i < n; i++) start[i] = now[i];
  float t = Progress(inst, duration);
  for (int i = 0; i < n; i++) out[i] = start[i] + t * (target[i] - start[i]);
  return t < 1.0f ? SM_WAIT : SM_NEXT;
}

int GameActTimedScale(SM_Instance* inst, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_TimedScaleParams*>(arg);
  if (!a || !params) return SM_ERROR;
  ObjVel* v = Block(params)->vel;
  if (!v) return SM_NEXT;
  if (FirstCall(inst)) v->velFlags |= VELF_SCALE;
  return Timed(inst, a->duration, a->start, v->scale, a->target, v->scale, 3);
}

int GameActTimedTrans(SM_Instance* inst, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_TimedTransParams*>(arg);
  if (!a || !params) return SM_ERROR;
  ObjVel* v = Block(params)->vel;
  if (!v) return SM_NEXT;
  float target[3];
  // On the first call a->start is not filled yet, so the current place serves, and Timed then
  // stores that same place. Later calls must use the stored start: from 2 with a relative 3 the
  // target stays 5, whereas adding to the moving translation would push it ahead at every call.
  const float* from = FirstCall(inst) ? v->translation : a->start;
  for (int i = 0; i < 3; i++) target[i] = a->relative ? from[i] + a->target[i] : a->target[i];
  return Timed(inst, a->duration, a->start, v->translation, target, v->translation, 3);
}

int GameActTimedColor(SM_Instance* inst, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_TimedColorChangeParams*>(arg);
  if (!a || !params) return SM_ERROR;
  Obj* o = Block(params)->owner;
  float now[4] = {0, 0, 0, 0};
  // Without an owner or a readable colour there is nothing to change, and the program goes on.
  if (!o || ObjGetColor(o, &now[0], &now[1], &now[2], &now[3]) < 0) return SM_NEXT;
  float out[4];
  int rc = Timed(inst, a->duration, a->start, now, a->target, out, 4);
  // Channels not in use get back the colour read in this call, not the one from the start, so
  // changes made to them elsewhere meanwhile are kept. This is why out is kept apart from now.
  for (int i = 0; i < 4; i++)
    if (!a->use[i]) out[i] = now[i];
  ObjSetColor(o, 0, out[0], out[1], out[2], out[3]);
  return rc;
}
