// Stand-in sound layer: nothing plays; it keeps the volume limits that the command line and the
// sound calls set, within 0 to 255.
#include "media/media.h"

static int g_volLower;
static int g_volUpper = 255;

int SndInit() {
  int lo = 0, hi = 255;
  return SndVolumeLimits(&lo, &hi, 1);
}

int SndShutdown() { return 0; }

int SndVolumeLimits(int* lower, int* upper, int set) {
  if (set == 1) {
    if (lower) g_volLower = *lower;
    if (upper) g_volUpper = *upper;
    if (g_volLower < 0) g_volLower = 0;
    if (g_volUpper > 255) g_volUpper = 255;
  } else {
    if (lower) *lower = g_volLower;
    if (upper) *upper = g_volUpper;
  }
  return 0;
}
