// Subsystem 8, the block game: the module hooks of the chains, the unit name and the display
// callback that runs each frame.
#pragma once

int gameInit();
int GameShutdown();
// Writes the unit name ("<unit number>-QUENZ") into a 32-byte text and returns the unit number.
int GameMakeUnitName(char* name32);
// The GLUT display callback. Its first call loads the audits (AudLoadAllData); from then on it
// calls SysSignalSafePoint once a frame, so that the audit counts the signal handlers left (at
// the last run, or of a trap now) are added to loaded audits, and AudLoop.
void GameDisplayFrame();
