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

// The scene player (game/scene_player.h) and the stand-in attract loop that replays the attract
// scene from the frame, after the scene player's step.
void GameAttractLeastStep();
