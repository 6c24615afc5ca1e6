// The game state and flow functions that the scene player, the console and the game-flow start
// call (declared with the game's state and flow; repeated here while those are stand-ins).
#pragma once
#include <cstdint>

struct Proc;

int GameGetCabMode();
void GameSetCabMode(int m);
void GameLampOutput(int mode, int on);
int GameSwitchWord(int sw);
int GameFlowCreate();
void GameFlowResetForStart();
void GameKillProcGroup2();
int GameAttractLocked();
void GameStartDiag();
