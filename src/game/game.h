// Subsystem 8, the block game: the module hooks of the chains, the unit name and the display
// callback that runs each frame.
#pragma once

int gameInit();
int GameShutdown();
// Writes the unit name ("<unit number>-QUENZ") into a 32-byte text and returns the unit number.
int GameMakeUnitName(char* name32);
// The GLUT display callback.
void GameDisplayFrame();
// Pause and single step of the display callback (set by command words).
void GameSetPause(int paused);
void GameSingleStep();
