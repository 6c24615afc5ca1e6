// What the game's own files share: the hook table in force, the frame timing record, the
// start's pieces, the utility actions, and the pieces of the tower the flow calls.
#pragma once
#include "game/tower.h"  // the stack calls of the flow and the actions
#include <cstdint>

#include "game/game.h"

struct Obj;
struct ObjVel;

extern GameHooks gGame;

// ---- Frame timing ---------------------------------------------------------------------------

enum : uint32_t { GAME_STEP_PAUSE = 0x1, GAME_STEP_FORWARD = 0x2, GAME_STEP_BACK = 0x4 };
enum { GAME_STEP_MS = 16, GAME_LOAD_BUDGET_MS = 1000, GAME_LOADER_STEPS_MAX = 101 };
struct GameTiming {
  uint32_t frameClock;
  float frameClockF;
  int32_t frameDelta;
  int32_t prevDelta;
  uint64_t lastWallMs;
  uint64_t lastWallMs2;  // the volume buttons' "now"
  uint32_t stepFlags;
  int32_t stepMs;
  float timeScale;
  int32_t loaderBudgetMs;
  bool started;
};
GameTiming* GameGetTiming();
void GameTimingReset();
// One frame's time: the wall time since the last frame (or nothing on the first), scaled, then
// the pause and single steps; the clock advances by the delta.
void GameTimingStep(uint64_t nowMs, bool first);
// The loader's share of the frame: steps until the loader is idle, 102 steps were made, or the
// budget has passed since the loop began. The steps made.
int GameLoaderLoop(int (*step)(), uint64_t (*clock)(), int32_t budgetMs);

// ---- Start ----------------------------------------------------------------------------------

// The system status bit the data-file check sets (the attract loop warns while it is set).
enum : uint8_t { GAME_STATUS_FILE_ERROR = 0x08 };
uint8_t* GameStatusByte();
void GameCabProc(Proc* self);
void GameStateMachinesClose();
// The standing cameras and markers of the object root, in their drawing order.
void GameMakeStandingCameras();
void GameTicketErrorText();
void GameForgetTicketErrorText();
// The red ticket-error line (with tickets owed "TIX_ERR_OWE" and the count) at the top.
void GameShowTicketError(int owed, float depth);
void GameSetGameStartBusy(int on);
int GameGameStartBusy();

// ---- The attract loop and the credits (their least) --------------------------------------------

// The attract loop's horizontal jitter of the top text (screen fractions).
float GameAttractJitter();
// The volume buttons, stepped first in every frame.
void GameVolumeButtons();


// ---- Utility actions ----------------------------------------------------------------------------

#define GAME_ACTION(name) int name(SM_Instance* inst, void* params, void* arg, uns32* elapsed)
GAME_ACTION(GameActEndScene);
GAME_ACTION(GameActWipeoutDone);
GAME_ACTION(GameActSetLinkName);
GAME_ACTION(GameActLoadAddQ7);
GAME_ACTION(GameActAddCam);
GAME_ACTION(GameActPhysAdd);
GAME_ACTION(GameActPhysRemove);
GAME_ACTION(GameActProgDoEvent);
GAME_ACTION(GameActWaitStackGrow);
GAME_ACTION(GameActWaitZoneChange);
GAME_ACTION(GameActQuitIfGameOver);
GAME_ACTION(GameActHandleCreate);
GAME_ACTION(GameActHandlePosition);
GAME_ACTION(GameActSelfPlayLook);
GAME_ACTION(GameActSelfPlayMove);
GAME_ACTION(GameActBlockCreateWait);
GAME_ACTION(GameActBlockDropQuitCheck);
GAME_ACTION(GameActBlockDropStop);
GAME_ACTION(GameActWaitGameFinish);
GAME_ACTION(GameActCubeFlashWait);
GAME_ACTION(GameActGameRunningCheck);
GAME_ACTION(GameActTimedScale);
GAME_ACTION(GameActTimedTrans);
GAME_ACTION(GameActTimedColor);
#undef GAME_ACTION
void GameHandleFromJoystick(ObjVel* vel, int jx, int jy);

// ---- IMEI -----------------------------------------------------------------------------------------

enum { GAME_IMEI_SIZE = 20 };
// The text of an identity answer: the digits of its second line, "*" before them when their
// check digit fails (*failed set), or "UNABLE TO READ IMEI".
void GameImeiFromAnswer(const char* answer, char* out, int size, int* failed);
