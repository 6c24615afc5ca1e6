// The least this subsystem offers to the chains until its package builds it.
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <cstdio>

#include <cstring>

#include "cmdlang/cmdlang.h"
#include "core/core.h"
#include "core/proc.h"
#include "core/rand.h"
#include "audits/audits.h"
#include "game/game.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "scene/scene.h"

static bool g_started;
static uint32_t g_frameClock;  // game time of the processes until the game's own clock exists

int gameInit() {
  g_started = false;
  return AudInit() < 0 ? -1 : 0;
}
int GameShutdown() { return 0; }

int GameMakeUnitName(char* name32) {
  int unit = 0;
  if (name32) snprintf(name32, 32, "%d-QUENZ", unit);
  return unit;
}

static const char kDefaultStart[] = "set(str1 atstart) run(perm)";

// The first program: -p names a state-machine program; otherwise the start-up command runs,
// unless a tool already claimed the start (str1 "tool2") and the command is the default one.
static void RunFirstProgram() {
  const SysState* st = SysGetState();
  if (st->gameParam && st->gameParamEnd > st->gameParam) {
    char name[64];
    size_t n = (size_t)(st->gameParamEnd - st->gameParam);
    if (n >= sizeof name) return;  // no program has a name that long
    memcpy(name, st->gameParam, n);
    name[n] = '\0';
    ObjRunProgram(nullptr, nullptr, name, nullptr, nullptr);
    return;
  }
  const char* text = st->startCmd ? st->startCmd : kDefaultStart;
  const char* end = st->startCmd ? st->startCmdEnd : text + strlen(text);
  const char* str1 = respStrVar(1);
  bool isDefault = (size_t)(end - text) == strlen(kDefaultStart) &&
                   strncmp(text, kDefaultStart, end - text) == 0;
  if (str1 && strcmp(str1, "tool2") == 0 && isDefault) return;
  respExecStringEx(nullptr, nullptr, nullptr, text, end);
}

// The least of the game's start: the world, the state machines, the audits and the first
// program, in the order the game will keep when it is built.
int GameStart() {
  if (ResTreeInit(0) < 0 || ObjWorldReset(0) < 0) return -1;
  ProcControl(nullptr, PROC_OP_SET_TIMEBASE, (intptr_t)&g_frameClock);
  int rc = SmInit();
  if (rc < 0) return rc;
  rc = ObjWorldSetup();
  if (rc < 0) return rc;
  AudLoadAllData();
  AudClearOperatorRecord();
  AudClearUnitServiceWords();
  AudLoadOperatorRecord();
  AudLoadUnitRecord();
  AudPayTicketsOwed();
  RunFirstProgram();
  ResPushLoadTag('g', 'm');
  return 0;
}

static void NextFrame() {
  if (WndGetState()->ready) glutPostRedisplay();  // no idle callback: each frame asks for the next
}

// The process that holds the cabinet's idle time; its id bit keeps it through world clears.
static void GameCabProc(Proc* self) {
  ProcControl(self, PROC_OP_SLEEP_PASSES, 30);
  for (;;) ProcControl(self, PROC_OP_SLEEP_PASSES, 1);
}

static uint64_t g_lastWallMs;

// The frame time: game time advances by the wall time since the last frame.
static void StepFrameClock() {
  uint64_t now = SysTimeMs();
  uint32_t elapsed = (uint32_t)now - (uint32_t)g_lastWallMs;
  g_lastWallMs = now;
  g_frameClock += elapsed;
}

// Until the game is built a frame keeps the game's order for the modules that exist: the audits,
// the clocks, the joystick, the triggers, the objects, a cleared and swapped frame, the processes
// and the sweep.
void GameDisplayFrame() {
  if (!g_started) {
    RandSeed((int)SysTimeLocal());
    if (GameStart() < 0 ||
        ProcCreate(nullptr, "GameCabProc", 2048, 0, 0x10000, GameCabProc) < 0) {
      NextFrame();  // the next frame tries the whole start again
      return;
    }
    g_lastWallMs = SysTimeMs();
    g_started = true;
  }
  uint32_t before = g_frameClock;
  StepFrameClock();
  ObjSetFrameClock(int32_t(g_frameClock - before), g_frameClock);  // no pause yet: every step counts
  // Only once the audits are loaded may the counts the signal handlers left be added.
  SysSignalSafePoint();
  AudLoop();
  SysFrameTick();
  WndJoyPoll();
  TrigFrameUpdate();
  ObjExecAll();
  if (WndGetState()->ready) {
    glClearColor(0.05f, 0.07f, 0.16f, 1.f);  // a dark blue, so the empty frame shows
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    WndSwapBuffers();
  }
  NextFrame();
  ProcSchedule();
  ObjPreFrame();
  ObjSweep();
  ResFlushUnloaded();
  SysSetOneFrame(0);
}
