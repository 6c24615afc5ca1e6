/*
 * Brings the engine and the game up in one fixed order for tests, and stops at the first checked
 * step that does not return 0, naming it and its code in the result. A failed start takes nothing
 * down itself; that is left to the caller's stop.
 */
#include "game_engine.h"

#include "audits/audits.h"
#include "core/proc.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/scene_player.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "render/res_fixup.h"
#include "scene/trig.h"

namespace gametest {

testing::AssertionResult StartGameEngine(uint64_t nowMs) {
  ProcInit();
  SmInstallEngineActions();
  if (int rc = ResInit(); rc != 0) return testing::AssertionFailure() << "ResInit: " << rc;
  ResFixupInstall();  // the renderer's readers of the records the game loads
  if (int rc = TriggersInit(); rc != 0) return testing::AssertionFailure() << "TriggersInit: " << rc;
  AudResetState();
  if (int rc = gameInit(); rc != 0) return testing::AssertionFailure() << "gameInit: " << rc;
  if (int rc = GameStart(); rc != 0) return testing::AssertionFailure() << "GameStart: " << rc;
  GameScenePlayerInit();
  GameTimingStep(nowMs, true);
  return testing::AssertionSuccess();
}

void StopGameEngine() {
  // The game goes first, while the processes, objects and resources under it still stand.
  GameShutdown();
  ProcCloseList();
  SmClose();
  ObjClose();
  ResTreeClose();
  AudResetState();
}

}  // namespace gametest
