// Stand-ins for the game state and flow: the cabinet mode is kept, switches are never pressed,
// lamps, the attract processes, the per-game reset and the operator menus do nothing, and the
// game-flow process is not made (0).
#include "game/flow_least.h"

namespace {
int gCabMode;
}  // namespace

int GameGetCabMode() { return gCabMode; }
void GameSetCabMode(int m) { gCabMode = m; }
void GameLampOutput(int, int) {}
int GameSwitchWord(int) { return 0; }
int GameFlowCreate() { return 0; }
void GameFlowResetForStart() {}
void GameKillProcGroup2() {}
int GameAttractLocked() { return 0; }
void GameStartDiag() {}
