// The start-up message console (24 lines drawn straight to the screen with the bitmap font), the
// test-switch watch that opens the operator menus, object look-ups by name and the camera shake
// process.
#pragma once
#include <cstdint>

struct Obj;
struct Proc;

enum {
  GCON_LINES = 24,
  GCON_LINE_SIZE = 1024,
  GCON_X = 2,
  GCON_Y_STEP = 10,  // line n (from 0) at y 10 (n + 1)
  GCON_MENU_MODE = 5,  // cabinet mode of the operator menus
  GAME_CAM_SHAKE_ID = 8,
  GAME_CAM_SHAKE_STACK = 4096,
};

int GConInit();  // clears every line and index. 0
int GConLoop();  // once a frame: the test switch. 0
// One line (cut at 1023 characters), then the whole console redrawn and swapped.
void GConPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Replaces the last written line (adds one when the write index is 0).
void GConReplaceLast(const char* text);
// The line n places after the first one shown (0 .. 23), for the redraw and read-back.
const char* GConLine(int n);
int GConWriteIndex();
// The test-switch latch: set when the menus are left, so a held switch does not reopen them.
void GConSetLatch(int on);
int GConLatch();

// The first top-level object of the world of the type in flags' low 16 bits whose name matches
// (case-insensitive, '*' wildcard); null when none.
Obj* GameObjFindByName(const char* name, int flags);
// The id of the current scene's live object of that name; 0 when none.
uint32_t SceneObjIdByName(const char* name);

// The camera shake of fcCamShake: process id 8, stack 4096.
void mCamShakeProc(Proc* self);
void GameCamShakeEnd(Proc* self);  // the first camera's 2-D offset back to (0, 0)
int GameCamShakeStart();           // ProcCreate's result
