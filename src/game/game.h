// Subsystem 8, the block game: the module hooks of the chains, the unit name and the display
// callback that runs each frame.
#pragma once
#include <cstdint>

// The renderer's display bits GameStart sets: linear texture filtering and blended translucent
// text among them.
enum : uint32_t { GAME_DISPLAY_BITS = 0x220eb };

struct DrawState;

// Installs the game's render hook, clears the frame's start state, and starts the audits.
int gameInit();
int GameShutdown();
// Writes the unit name ("<unit number>-QUENZ") into a 32-byte text and returns the unit number.
int GameMakeUnitName(char* name32);
// The game's start, run by the first frames until it succeeds: the world, the state machines,
// the audits and the records, tickets still owed, and the first program (-p, or the start-up
// command). 0, or the first negative result. A failed step is logged once while it lasts; the
// audits load at the first try even when the engine's part failed, and only once.
int GameStart();
// The GLUT display callback. Until the start succeeds each call tries it once and, when it
// fails, still runs the audits' frame step and presents an empty frame, so that the retries go at
// the frame pace. From then on it runs the per-frame steps: SysSignalSafePoint (the audit counts
// the signal handlers left), AudLoop, the clocks, the objects, the picture and the processes.
void GameDisplayFrame();
// The game's render hook after the world is drawn: -1 every time, so the renderer composites
// the main target onto the screen itself.
int GameRenderHookStub(DrawState* ds);
