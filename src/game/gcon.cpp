// The start-up message console: a ring of 24 lines drawn straight to the screen with the bitmap
// font and swapped at once, for the start-up phase before the frame loop draws. And the test
// switch's watch, which opens the operator menus once per press.
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/sys.h"
#include "core/wnd.h"
#include "game/game.h"
#include "game/gcon.h"
#include "render/bitmap_text.h"

namespace {

struct Console {
  char lines[GCON_LINES][GCON_LINE_SIZE];
  int write;  // the next line written, 0..23 (24 after the 24th until the next print)
  int first;  // the first line shown
  int wrapped;
};
Console gCon;
int gLatch;  // set when the menus are left; a test switch still held does not reopen them

void Redraw() {
  const WndState* w = WndGetState();
  if (!w || !w->ready) return;
  int width = 0, height = 0;
  FbGetSize(&width, &height);
  DrawClearScreen2D();
  for (int i = 0; i < GCON_LINES; i++) {
    const char* line = GConLine(i);
    if (*line) DrawBitmapText(line, GCON_X, GCON_Y_STEP * (i + 1), width, height, 0, nullptr);
  }
  VidSwap();
}

// The console line takes the text as it is: it is drawn, never read as a format.
void PutLine(const char* text) {
  if (gCon.write > GCON_LINES - 1) {
    gCon.write = 0;
    gCon.wrapped = 1;
  }
  snprintf(gCon.lines[gCon.write], GCON_LINE_SIZE, "%s", text);
  gCon.write++;
  if (gCon.wrapped) gCon.first = gCon.write;
  Redraw();
  GameStampStart(GAME_STAMP_FIRST_LINE, false);
  GameStampStart(GAME_STAMP_LAST_LINE, true);
}

void LogDiagStart(int word) {
  char when[64] = "";
  time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local)) strftime(when, sizeof when, "%B %d %Y %H:%M:%S", &local);
  SysLog("GConLoop() diag sw cnt=%d, calling GameStartDiag()\nat time: %s\n", word, when);
}

}  // namespace

int GConInit() {
  memset(&gCon, 0, sizeof gCon);
  return 0;
}

void GConPrintf(const char* format, ...) {
  char text[GCON_LINE_SIZE];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  PutLine(text);
}

void GConReplaceLast(const char* text) {
  if (gCon.write >= 1 && gCon.write <= GCON_LINES - 1) {
    gCon.lines[gCon.write][0] = 0;
    gCon.write--;
  }
  PutLine(text ? text : "");
}

const char* GConLine(int n) {
  if (n < 0 || n >= GCON_LINES) return "";
  return gCon.lines[(gCon.first + n) % GCON_LINES];
}

int GConWriteIndex() { return gCon.write; }

void GConSetLatch(int on) { gLatch = on ? 1 : 0; }
int GConLatch() { return gLatch; }

int GConLoop() {
  int word = GameSwitchWord(INP_SW_TEST);
  bool inMenus = GameGetCabMode() == GCON_MENU_MODE;
  if ((word & 1) && !inMenus && !gLatch && !GameAttractLocked()) {
    LogDiagStart(word);
    GameStartDiag();
  } else if (!(word & 1) && !inMenus && gLatch) {
    gLatch = 0;
  }
  return 0;
}
