// Subsystem 8, the block game: the module hooks of the chains, the unit name and the display
// callback that runs each frame.
#pragma once

int gameInit();
int GameShutdown();
// Writes the unit name ("<unit number>-QUENZ") into a 32-byte text and returns the unit number.
int GameMakeUnitName(char* name32);
// The GLUT display callback. Besides its own steps it calls SysSignalSafePoint once a frame, so
// that the audit counts of a trap are added while the program goes on.
void GameDisplayFrame();
