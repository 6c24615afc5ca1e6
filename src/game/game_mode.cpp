// The cabinet mode and the game state, their setters and the start lamps that follow them.
#include <atomic>

#include "game/game.h"
#include "game/game_local.h"

namespace {
// Read by the online client's engine thread too (GameOnlineMayWork).
std::atomic<int> gCabMode;
int gGameState;
int gStartBusy;
GamePlay gPlay;

enum { IO_START_LAMPS = 2 };
enum { LAMP_PLAYER1 = 0, LAMP_PLAYER2 = 1, LAMP_BOTH = 2 };

// The start lamps as the game state wants them in a game.
void LampsFollowState(int s) {
  if (s == GAME_STATE_PLAY_AGAIN) return;
  GameLampOutput(LAMP_BOTH, s == GAME_STATE_NONE ? 1 : 0);
}

void SetJammaOutput(int byte, int output, int on) {
  if (((byte >> output) & 1) != (on ? 1 : 0)) gGame.jammaOp(JAMMAOP_LAMP, output, on ? 1 : 0);
}
}  // namespace

int GameGetCabMode() { return gCabMode; }
int GameGetState() { return gGameState; }
GamePlay* GameGetPlay() { return &gPlay; }
void GameSetGameStartBusy(int on) { gStartBusy = on; }
int GameGameStartBusy() { return gStartBusy; }
int GameSwitchWord(int sw) { return int(gGame.switchWord(sw)); }

void GameSetState(int s) {
  gGameState = s;
  if (gCabMode == CAB_MODE_GAME) LampsFollowState(s);
}

void GameSetCabMode(int m) {
  gCabMode = m;
  if (m == CAB_MODE_GAME) LampsFollowState(gGameState);
}

void GameLampOutput(int mode, int on) {
  if (gGame.ioIsConnected()) {
    gGame.ioSetOutput(IO_START_LAMPS, on);
    return;
  }
  if (mode < LAMP_PLAYER1 || mode > LAMP_BOTH) return;
  int byte = gGame.jammaOp(JAMMAOP_LAMP_STATES, 0, 0);
  bool first = mode == LAMP_PLAYER1 ? on : mode == LAMP_BOTH ? on : false;
  bool second = mode == LAMP_PLAYER2 ? on : mode == LAMP_BOTH ? on : false;
  SetJammaOutput(byte, 0, first);
  SetJammaOutput(byte, 1, second);
}

int GameIsOver() { return gGameState >= GAME_STATE_OVER && gGameState <= 6; }

int GameOnlineMayWork() {
  int mode = gCabMode.load(std::memory_order_relaxed);
  return mode == CAB_MODE_OPERATOR || mode == CAB_MODE_ATTRACT || GamePatchRunning();
}

namespace {
std::atomic<int> gPatchRunning;  // read on the engine thread as the cabinet mode is
}
void GameSetPatchRunning(int on) { gPatchRunning = on; }
int GamePatchRunning() { return gPatchRunning; }
