// Small services of the game: the selection state, the countdown-timer process, the step from a
// start press into the game flow, the shot marker of menus and dialogs, and the angle wrap.
#include <cmath>
#include <cstdio>

#include "cmdlang/cmdlang.h"
#include "core/proc.h"
#include "core/wnd.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "objects/obj.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;
constexpr double kScreenW = 76.8, kScreenH = 136.6;  // the game screens' units
constexpr float kMarkerDepth = 2.0f;
enum { START_LAMPS = 2, MARKER_RESULTS = 8, MARKER_SLOT_OBJ = 2 };

GameSelState gSel;
struct TimerProc {
  Proc* proc;
  int32_t id;
  ProcEntryFn entry;
};
TimerProc gTimer;

// A remembered process may have ended since and its record gone to another: only a live record
// that is still the same process (its id and body) is killed.
bool StillRunning(const TimerProc& t) {
  N2* head = ProcGetList();
  for (N2* n = head->next; n && n != head; n = n->next)
    if (reinterpret_cast<Proc*>(n) == t.proc)
      return !(t.proc->flags & PROC_DEAD) && t.proc->id == t.id && t.proc->entry == t.entry;
  return false;
}

}  // namespace

GameSelState* GameGetSelState() { return &gSel; }

int SelInit() {
  gSel = {};
  return 0;
}

void GameSetTimerProc(Proc* proc) {
  gTimer = proc ? TimerProc{proc, proc->id, proc->entry} : TimerProc{};
}

void GameKillTimerProc() {
  if (!gTimer.proc) return;
  if (StillRunning(gTimer)) ProcControl(gTimer.proc, PROC_OP_KILL, 0);
  gTimer = {};
}

int GameFlowStart() {
  GameKillProcGroup2();
  GameSetCabMode(CAB_MODE_STARTING);
  GameLampOutput(START_LAMPS, 0);
  gSel.countdown = 0;
  GameFlowResetForStart();  // the game volume, both stations, the per-game words
  int rc = GameFlowCreate();
  return rc < 0 ? rc : 0;
}

void GameShotMarker2D(int x, int y, int player) {
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  if (w <= 0 || h <= 0) return;
  GameShotMarker(int(x * 10 * kScreenW / w), int(y * 10 * kScreenH / h), player);
}

void GameShotMarker(int a, int b, int player) {
  const char* name = player ? "p2b2d" : "p1b2d";
  if (!ResFind(nullptr, name, RES_D2, nullptr)) return;
  respExecString("mark(cam3)");
  char text[160];
  snprintf(text, sizeof text, "create(%s .f=d2 .v .s=gFlower .blend .shader=shader1 .lb)", name);
  RespCell results[MARKER_RESULTS];
  RespBlockInit(results, MARKER_RESULTS);
  respExecStringEx(nullptr, results, nullptr, text, nullptr);
  N2* made = respLiveNode(results[MARKER_SLOT_OBJ]);
  if (!made || made->type != N2_OBJ) return;
  ObjVel* vel = reinterpret_cast<ObjVel*>(ObjFindVel(reinterpret_cast<Obj*>(made)));
  if (!vel) return;
  vel->translation[0] = float(a) / 10.0f;
  vel->translation[1] = float(kScreenH * 10 - b) / 10.0f;
  vel->translation[2] = kMarkerDepth;
}

// fmod gives what the repeated steps of 2 pi give, without their loop (endless for a huge angle).
float GameWrapAngle(float angle) {
  if (!std::isfinite(angle)) return angle;
  if (angle > 0.0f) {
    float a = std::fmod(angle, kTwoPi);
    return a > kPi ? a - kTwoPi : a;
  }
  return std::fmod(angle, kTwoPi);
}
