// The game flow: the process that plays one game scene, the return to attract, the world clear
// between modes, the game clock's restart, the return to the start program, the operator menus'
// entry and the play-again countdown.
#include <cstdio>

#include "audits/adj.h"
#include "audits/audits.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/nbload.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_local.h"
#include "game/game_slots.h"
#include "game/game_text.h"
#include "game/scene_player.h"
#include "objects/cam.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/util.h"
#include "physics/physics.h"
#include "render/font.h"
#include "render/render.h"
#include "scene/trig.h"

namespace {

// The game process is found again by id: GameToAttract kills the group that kIdFlowMask and
// kIdFlow select.
enum { kFlowStack = 6144, kFlowUser = 32, kIdFlowMask = 0xFFFF, kIdFlow = 1 };
// The countdown shows 15 down to 0, and each of the 15 steps lasts at least 960 ms, so it takes a
// little over 14.4 s to run out.
enum { kPlayAgainSeconds = 15, kPlayAgainStepMs = 960 };
enum { LAMP_SEQ_IDLE = 0, LAMP_SEQ_GAME = 1, START_LAMPS = 2 };
constexpr char kSceneGame[] = "game";

int gPlayAgainCount;
uint32_t gTimerId;  // the text 'txtTimer', by id: a world clear may free it

// The pair lives on this stack frame, so its address is good only for the length of the call.
void KillGroup(int32_t mask, int32_t value) {
  const int32_t mv[2] = {mask, value};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, intptr_t(mv));
}

// Set as the game process's cleanup, so the physics resume and the ticket count is cleared there
// and not at the end of GameFlowProc's body.
void FlowCleanup(Proc*) {
  PhysXResume();
  GameGetPlay()->ticketsWon = 0;
}

// The scene runs, or is still on its way to running.
bool SceneBusy() { return GameSceneIsRunning() || GameSceneIsLoading(); }

// Runs twice for a started game: from GameFlowResetForStart before the process exists, and again
// when GameFlowProc first runs.
void ResetPlay() {
  GamePlay* g = GameGetPlay();
  g->ticketsWon = g->strikes = g->blocksCreated = g->maxHeight = 0;
  g->prevZone = g->zone = 0;
  g->dropStop = 0;
  g->winFlash = 0;
}

// The play-again text: "txtTimer" replaced at each step.
void ShowTimer(int count) {
  // Each step makes a new text object, so the old one must go first or the two numbers would
  // overlap. The id is zeroed before the new text is made, so a failed creation leaves no old id
  // behind.
  if (gTimerId) ObjKillById(gTimerId);
  gTimerId = 0;
  char text[64];
  snprintf(text, sizeof text, "<f %s72><c 0x%x> :%02d", GameInternalName(), 0xffffffu, count);
  // Under the 2-D camera's marker, at three quarters across and up the screen.
  GameTextAt at{"txtTimer", 0.75f, 0.75f, 0.75f, 0.75f, nullptr, "cam3"};
  if (ObjStr* s = GameTextMarkupAt(at, text)) gTimerId = s->h.o.oid;
}

// The state moves to over only if it is still play-again. If something else changed it and so
// ended the countdown, that newer state stays.
void PlayAgainCleanup(Proc*) {
  if (GameGetState() == GAME_STATE_PLAY_AGAIN) GameSetState(GAME_STATE_OVER);
  if (gTimerId) ObjKillById(gTimerId);
  gTimerId = 0;
}

// The start, coin and service switches: the second word is the presses since the last call.
void StartButton(int sw, int presses) { GameStartButton(sw, presses); }
// These wrappers drop the handlers' result (1 for a switch or mode not served), because the switch
// callback has no use for it.
void CoinDrop(int sw, int presses) { GameCoinDrop(sw, presses); }
void ServiceCredit(int sw, int presses) { GameServiceCredit(sw, presses); }

}  // namespace

int GameFlowCreate() {
  Proc* p = nullptr;
  // A failed creation returns before p is used, and no wake callback is set.
  int rc = ProcCreate(&p, "GameFlowProc", kFlowStack, kFlowUser, GAME_ID_FLOW_PROC, GameFlowProc);
  if (rc < 0) return rc;
  ProcControl(p, PROC_OP_SET_WAKE, intptr_t(GameInputWakeCallback));
  return 0;
}

void GameFlowResetForStart() {
  gGame.sndSetVolume(AdjGet(ADJ_GAME_VOLUME));
  gGame.clearStations();
  GameSetState(GAME_STATE_NONE);
  ResetPlay();
}

void GameFlowProc(Proc* self) {
  gGame.kfxStopName("snd_seltune");
  ProcControl(self, PROC_OP_SET_CLEANUP, intptr_t(FlowCleanup));
  GameLoadSlotGroups();
  GameSlotTimerSet(0.0f);
  AudFlushAll();
  GameRestartClock();
  GameSetCabMode(CAB_MODE_GAME);
  ResetPlay();
  GameSetState(GAME_STATE_NONE);
  GameLampOutput(2, 1);
  respExecString("load(ordwyn)");
  respExecString("load(ordwyn_ui)");
  respExecString("set(tag 2)");
  gGame.lampSeqStart(LAMP_SEQ_GAME, -1);
  GameClearWorld(1);
  GameScenePlay(kSceneGame);
  // The process sleeps once before the first test, and loading counts as busy. Testing only for a
  // running scene would end the game while its scene was still being loaded.
  do ProcControl(self, PROC_OP_SLEEP, 1);
  while (SceneBusy());
  GameToAttract();
}

void GameToAttract() {
  KillGroup(kIdFlowMask, kIdFlow);
  KillGroup(0xFFF0, 16);
  gGame.clearStations();
  gGame.sndStopAll();
  GameSetCabMode(CAB_MODE_ATTRACT);  // no lamp refresh outside a game
  gGame.gunResetAll();
  GamePlayerCount = 0;
  SysLog("GameToAttract(): the game is over, attract plays\n");
  // Comes last, when the game's processes, stations, sounds and guns have been dealt with and the
  // mode is already attract.
  AtStart();
}

// The order matters: processes go before the objects they may use, and objects are killed and
// swept before the resources they draw on are unloaded and flushed.
void GameClearWorld(int flags) {
  GameStackClear();
  GameForgetTicketErrorText();
  // Bit 0 of flags sets the no-swap display flag, which GameRestartClock clears. GameReturnToStart
  // passes 0 and restarts the clock right after.
  if (flags & 1) VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_NO_SWAP);
  PhysXReset();
  NBLoadFlush(0);
  TrigClearAll();
  KillGroup(GAME_ID_KEEP, 0);
  // The camera lets go of its resource here, ahead of the unloading below.
  if (ObjCam* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam())) ObjCamSet(cam, nullptr, 0, 0);
  ObjKillLevel(-1);
  ObjSweep();
  ResUnloadLevel(-1);
  ResFlushUnloaded();
  // Object ids start again from 1000, so an id kept across the clear could name a new object. That
  // is why the ticket-error text is forgotten above.
  ObjSetIdCounter(1000);
  SkelJointCacheClear();
  GameSceneReset();
  FontReset(0);
  DrawResetState(0);
  DrawReset(0);
}

void GameRestartClock() {
  GameTiming* t = GameGetTiming();
  // The integer and float clocks are zeroed together, and the object clock and the objects' own
  // times follow below, so that none is left on the old time.
  t->frameClock = 0;
  t->frameClockF = 0;
  VidSetDisplayFlags(VidGetDisplayFlags() & ~uint32_t(VID_DISPLAY_NO_SWAP));
  ProcControl(nullptr, PROC_OP_WAKE_ALL, 0);
  ObjSetFrameClock(0, 0);
  ObjForEach(ObjRestartTimeCb, nullptr, 0, 0);
  GameSetGameStartBusy(0);
  GameSetMountedWeapon(0);
  gGame.gunGameReset();
  t->loaderBudgetMs = GAME_LOAD_BUDGET_MS;
}

void GameInstallSwitchCallbacks() {
  for (int sw : {INP_SW_START1, INP_SW_START2}) gGame.setSwitchCallback(sw, StartButton);
  for (int sw : {INP_SW_COIN1, INP_SW_COIN2, INP_SW_BILL}) gGame.setSwitchCallback(sw, CoinDrop);
  gGame.setSwitchCallback(INP_SW_SERVICE, ServiceCredit);
}

void GameReturnToStart() {
  GameClearWorld(0);
  GameRestartClock();
  GameInstallSwitchCallbacks();
  respExecString("ani(- atstart)");
}

void GameStartDiag() {
  GameSceneStop();
  gGame.lampSeqStart(LAMP_SEQ_IDLE, -1);
  gGame.diagStartMenus();
}

int GamePlayAgainCount() { return gPlayAgainCount; }
// Setting 0 or less ends a running countdown at its next wake. A larger value is shown one lower,
// after the next step's decrement.
void GameSetPlayAgainCount(int n) { gPlayAgainCount = n; }

void GamePlayAgainTimerProc(Proc* self) {
  gPlayAgainCount = kPlayAgainSeconds;
  uint32_t mark = GameFrameClock();
  ProcControl(self, PROC_OP_SET_CLEANUP, intptr_t(PlayAgainCleanup));
  for (;;) {
    ShowTimer(gPlayAgainCount);
    for (;;) {
      ProcControl(self, PROC_OP_SLEEP_WAKE, 1);
      if (gPlayAgainCount <= 0 || GameGetState() != GAME_STATE_PLAY_AGAIN) {
        // This extra decrement leaves -1 after a countdown that ran out at 0, while one broken off
        // at 7 leaves 6.
        gPlayAgainCount--;
        return;
      }
      // The difference is unsigned, so a clock restarted during the wait gives a huge value and
      // ends the step at once.
      if (GameFrameClock() - mark >= uint32_t(kPlayAgainStepMs)) break;
    }
    gPlayAgainCount--;
    // The next step is timed from now, not from the old mark plus 960, so a late wake is not made
    // up.
    mark = GameFrameClock();
  }
}

int GameFlowStart() {
  GameKillProcGroup2();
  GameSetCabMode(CAB_MODE_STARTING);
  GameLampOutput(START_LAMPS, 0);
  GameGetSelState()->countdown = 0;
  GameFlowResetForStart();  // the game volume, both stations, the per-game words
  int rc = GameFlowCreate();
  return rc < 0 ? rc : 0;
}
