// The display callback: the first frames run the game's start until it succeeds; every frame
// after that runs the per-frame steps of the modules that exist, in the game's order. The frame
// is drawn, swapped and the next one asked for by DrawFrame; where nothing syncs, the swap's wait
// for the frame time paces the frames.
#include "audits/audits.h"
#include "cmdlang/cmdlang.h"
#include "core/core.h"
#include "core/proc.h"
#include "core/rand.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/scene_player.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "physics/physics.h"
#include "render/render.h"
#include "scene/scene.h"

static bool g_started;
static bool g_called;  // the first call has switched the display objects on
static uint32_t g_frameClock;  // game time: the processes' time base, advanced by each frame
static uint64_t g_lastWallMs;

uint32_t* GameFrameClock() { return &g_frameClock; }

void GameFrameReset() {
  g_started = false;
  g_called = false;
  g_frameClock = 0;
}

// The frame time: game time advances by the wall time since the last frame.
static void StepFrameClock() {
  uint64_t now = SysTimeMs();
  uint32_t elapsed = (uint32_t)now - (uint32_t)g_lastWallMs;
  g_lastWallMs = now;
  g_frameClock += elapsed;
}

// The process that holds the cabinet's idle time; its id bit keeps it through world clears.
static void GameCabProc(Proc* self) {
  ProcControl(self, PROC_OP_SLEEP_PASSES, 30);
  for (;;) ProcControl(self, PROC_OP_SLEEP_PASSES, 1);
}

// The counts the signal handlers left (added once the audits are loaded) and the periodic saves.
static void AuditStep() {
  SysSignalSafePoint();
  AudLoop();
}

// The first frames: the start, then the cabinet's process. False while either fails.
static bool StartGame() {
  RandSeed((int)SysTimeLocal());
  if (GameStart() < 0) return false;
  int rc = ProcCreate(nullptr, "GameCabProc", 2048, 0, 0x10000, GameCabProc);
  if (rc < 0) {
    GameReportStartFailure("ProcCreate", rc);
    return false;
  }
  GameClearStartFailure();
  GameScenePlayerInit();
  g_lastWallMs = SysTimeMs();
  g_started = true;
  return true;
}

// A frame whose start failed runs nothing of the game, but the audits the first try loaded keep
// counting and saving, and the frame is paced like any other: the next one tries again.
static void FailedStartFrame() {
  if (AudIsLoaded()) AuditStep();
  DrawFrame();
  SysSetOneFrame(0);
}

// The executor steps and lists display objects from the first frame on.
static void SwitchDisplayObjectsOn() {
  if (g_called) return;
  g_called = true;
  VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_OBJECTS);
}

int GameRenderHookStub(DrawState* ds) {
  GameSceneDrawFlat(ds);
  return -1;
}

void GameDisplayFrame() {
  SwitchDisplayObjectsOn();
  if (!g_started && !StartGame()) {
    FailedStartFrame();
    return;
  }
  uint32_t before = g_frameClock;
  StepFrameClock();
  ObjSetFrameClock(int32_t(g_frameClock - before), g_frameClock);  // no pause yet: every step counts
  AuditStep();
  SysFrameTick();
  WndJoyPoll();
  TrigFrameUpdate();
  ObjExecAll();
  PhysXStep();
  PostFxUpdate(float(g_frameClock - before));
  DrawFrame();
  ProcSchedule();
  NBLoadFrame(SysTimeMs, NBLOAD_FRAME_BUDGET_MS);
  GameScenePlayerStep();
  GameAttractLeastStep();
  ObjPreFrame();
  ObjSweep();
  ResFlushUnloaded();
  SysSetOneFrame(0);
}
