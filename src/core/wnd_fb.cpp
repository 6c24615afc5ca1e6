// The table of screen modes and the current selection.
#include <cstring>

#include "core/core.h"

// Keeps a fixed table of screen modes and the index of the selected one. A mode's index is its
// position here, so reordering rows changes what FbSetMode selects. FbGetSize reads the selection
// back through FbModeAt, which turns the unselected -1 into null.
static const FbMode kModes[FB_MODE_COUNT] = {
    {"320x240", 320, 240},   {"400x256", 400, 256},   {"512x384", 512, 384},
    {"683x384", 683, 384},   {"640x480", 640, 480},   {"1024x768", 1024, 768},
    {"1360x768", 1360, 768}, {"1366x768", 1366, 768}, {"768x1366", 768, 1366},
    {"768x1360", 768, 1360}, {"384x683", 384, 683},   {"DEV", 512, 384},
    {"512x512", 512, 512},   {"1024x512", 1024, 512}, {"800x600", 800, 600},
    {"1152x864", 1152, 864},
};

static int g_mode = -1;

int FbInit() {
  g_mode = -1;
  return 0;
}
int FbReset(int) { return 0; }
int FbClose() { return 0; }

const FbMode* FbModeAt(int index) {
  return (index >= 0 && index < FB_MODE_COUNT) ? &kModes[index] : nullptr;
}

// The match is exact and case-sensitive; "DEV" gives 11 although its size equals that of index 2.
int FbModeByName(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < FB_MODE_COUNT; i++)
    if (strcmp(kModes[i].name, name) == 0) return i;
  return -1;
}

int FbSetMode(int index) {
  if (index < 0 || index >= FB_MODE_COUNT) {
    // The selection is left untouched on this path.
    SysLockup(FB_FAULT_BAD_MODE);
    return -1;
  }
  g_mode = index;
  return 0;
}

int FbGetMode() { return g_mode; }

// Gives 0 by 0 until a mode is selected; either pointer may be null.
void FbGetSize(int* width, int* height) {
  const FbMode* m = FbModeAt(g_mode);
  if (width) *width = m ? m->width : 0;
  if (height) *height = m ? m->height : 0;
}
