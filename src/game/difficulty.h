// Difficulty and time-out configuration, the selection words and the game-flow start.
#pragma once

struct Proc;

int GameDifficultyCountersInit();
int GameLoadSlotGroups();
void GameSlotStep(int frameMs);
void GameSlotTimerSet(float x);
int SelInit();
void GameSetTimerProc(Proc* proc);
void GameKillTimerProc();
int GameFlowStart();
void GameShotMarker2D(int x, int y, int player);
void GameShotMarker(int a, int b, int player);
float GameWrapAngle(float angle);
int GameGetDifficulty();
int GameGetSelState();
