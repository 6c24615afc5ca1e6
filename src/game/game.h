// Subsystem 8, the block game: the module hooks of the chains, the unit name and the display
// callback that runs each frame.
#pragma once

int gameInit();
int GameShutdown();
// Writes the unit name ("<unit number>-QUENZ") into a 32-byte text and returns the unit number.
int GameMakeUnitName(char* name32);
// The game's start, run by the first frame until it succeeds: the world, the state machines,
// the audits and the records, tickets still owed, and the first program (-p, or the start-up
// command). 0, or the first negative result.
int GameStart();
// The GLUT display callback. Its first call runs GameStart; from then on it calls
// SysSignalSafePoint once a frame, so that the audit counts the signal handlers left (at the last
// run, or of a trap now) are added to loaded audits, and AudLoop.
void GameDisplayFrame();
