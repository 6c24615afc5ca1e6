// What the game's start and its frame share.
#pragma once
#include <cstdint>

// The game clock: the time base of the processes, advanced by the frames once the game started.
uint32_t* GameFrameClock();
// Clears the started flag and the clock, so the next frame runs the start again.
void GameFrameReset();
// Logs a failed step of the start when it is not the failure logged last: the frames retry the
// start, and a failure that lasts leaves one line, not one a frame. A start that succeeds clears
// it, so a later failure is logged again.
void GameReportStartFailure(const char* step, int rc);
void GameClearStartFailure();

// The scene player: set up after the start (the emitter definitions read once), stepped once a
// frame after the loader, closed with the game; its flat picture of the scene's display objects.
struct Scene;
struct DrawState;
extern int GameScenePlayerCount;  // the players when the scene started, read by its actors
extern int GamePlayerCount;
void GameScenePlayerInit();
void GameScenePlayerStep();
void GameScenePlayerClose();
Scene* GameScenePlayerScene();
void GameSceneDrawFlat(DrawState* ds);
