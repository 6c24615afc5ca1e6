// The game's start: its hooks of the start-up and shutdown chains, the unit name, and GameStart,
// which the first frames run until it succeeds.
#include <cstdio>
#include <cstring>

#include "audits/audits.h"
#include "cmdlang/cmdlang.h"
#include "core/core.h"
#include "core/proc.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/scene_player.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "render/render.h"
#include "objects/sm.h"
#include "render/render.h"

int gameInit() {
  const DrawHooks draw = {.renderHook = GameRenderHookStub};
  DrawSetHooks(&draw);
  GameFrameReset();
  GameClearStartFailure();
  return AudInit() < 0 ? -1 : 0;
}

int GameShutdown() {
  GameScenePlayerClose();
  return 0;
}

int GameMakeUnitName(char* name32) {
  int unit = 0;
  if (name32) snprintf(name32, 32, "%d-QUENZ", unit);
  return unit;
}

// ---- Failure report -------------------------------------------------------------------------------

static char g_failedStep[32];
static int g_failedCode;

void GameReportStartFailure(const char* step, int rc) {
  if (rc == g_failedCode && strcmp(step, g_failedStep) == 0) return;
  SysLog("GameStart(): %s() FAILED! (%d), tried again every frame\n", step, rc);
  snprintf(g_failedStep, sizeof g_failedStep, "%s", step);
  g_failedCode = rc;
}

void GameClearStartFailure() {
  g_failedStep[0] = 0;
  g_failedCode = 0;
}

// ---- The start ------------------------------------------------------------------------------------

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

static int StartResourceTree() { return ResTreeInit(0) < 0 ? -1 : 0; }
static int StartWorld() { return ObjWorldReset(0) < 0 ? -1 : 0; }
static int StartTimeBase() {
  ProcControl(nullptr, PROC_OP_SET_TIMEBASE, (intptr_t)GameFrameClock());
  return 0;
}

struct GameStartStep {
  const char* name;  // as the failure line names it
  int (*fn)();
};

// The engine's part of the start, in its order: the resource tree, the world and the processes'
// time base, the resources' start (the compiled-in image, the state machines, the shader
// programs), the world's standing objects.
static const GameStartStep kEngineSteps[] = {
    {"ResTreeInit", StartResourceTree},
    {"ObjWorldReset", StartWorld},
    {"ProcControl", StartTimeBase},
    {"ResStartup", ResStartup},
    {"ObjWorldSetup", ObjWorldSetup},
};

static int StartEngine() {
  for (const GameStartStep& step : kEngineSteps) {
    int rc = step.fn();
    if (rc < 0) {
      GameReportStartFailure(step.name, rc);
      return rc;
    }
  }
  return 0;
}

// The stored counts, loaded at the first try whatever the engine's part gave: while the state
// machines cannot start, the signal counts and the audit saves still go on each frame. Never
// loaded twice, so a later try does not read the files back over counts made since.
static void LoadAudits() {
  if (AudIsLoaded()) return;
  AudLoadAllData();
  AudClearOperatorRecord();
  AudClearUnitServiceWords();
  AudLoadOperatorRecord();
  AudLoadUnitRecord();
}

int GameStart() {
  VidSetDisplayFlags(VidGetDisplayFlags() | GAME_DISPLAY_BITS);
  int rc = StartEngine();
  LoadAudits();
  if (rc < 0) return rc;
  AudPayTicketsOwed();
  RunFirstProgram();
  ResPushLoadTag('g', 'm');
  return 0;
}
