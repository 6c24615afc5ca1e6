// The least of the console, the difficulty set-up, the game-flow start that the
// game's frame and flow call: the console keeps its lines without drawing them, the difficulty
// steps do nothing, the flow start creates the flow process, and the volume buttons do nothing.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/difficulty.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/gcon.h"
#include "objects/obj.h"

namespace {
enum { kLines = 24, kLineSize = 1024 };
char gLines[kLines][kLineSize];
int gWrite;
int gLatch;
}  // namespace

int GConInit() {
  memset(gLines, 0, sizeof gLines);
  gWrite = 0;
  gLatch = 0;
  return 0;
}
int GConLoop() { return 0; }
void GConPrintf(const char* format, ...) {
  if (gWrite >= kLines) gWrite = 0;
  va_list ap;
  va_start(ap, format);
  vsnprintf(gLines[gWrite], kLineSize, format, ap);
  va_end(ap);
  gWrite++;
}
void GConReplaceLast(const char* text) { GConPrintf("%s", text); }
const char* GConLine(int n) { return n >= 0 && n < kLines ? gLines[n] : ""; }
int GConWriteIndex() { return gWrite; }
void GConSetLatch(int on) { gLatch = on; }
int GConLatch() { return gLatch; }
Obj* GameObjFindByName(const char* name, int flags) { return ObjFindByName(name, flags & 0xFFFF); }

int GameDifficultyCountersInit() { return 0; }
int GameLoadSlotGroups() { return 0; }
void GameSlotStep(int) {}
void GameSlotTimerSet(float) {}
int SelInit() { return 0; }
void GameKillTimerProc() {}
int GameFlowStart() {
  GameKillProcGroup2();
  GameSetCabMode(CAB_MODE_STARTING);
  GameLampOutput(2, 0);
  return GameFlowCreate();
}


#include "scene/scene.h"
uint32_t SceneObjIdByName(const char* name) {
  uint32_t id = 0;
  SceneFindNamedObj(SceneGetCurrent(), name, &id);
  return id;
}
