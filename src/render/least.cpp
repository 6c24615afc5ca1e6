// Stand-in renderer: the video and draw-list hooks of the chains succeed and draw nothing;
// VidInit sets the display flags and hands them to the object layer, and VidStart starts the
// window module's frame sync (probe, swap interval) and sets the aspect.
#include "core/core.h"
#include "render/render.h"

int VidInit() {
  VidSetDisplayFlags(VID_DISPLAY_INIT);
  const ObjHooks h = {.renderFlags = VidGetDisplayFlags};
  ObjSetHooks(&h);
  return 0;
}
int DrawResetState(int) { return 0; }
int DrawReset(int) { return 0; }

// The frame sync: the probe and the swap interval live in the window module, which guards them.
int VidStart() {
  if (FbGetMode() < 0) return -1;
  WndVsyncProbe();
  WndSetSwapInterval(1);
  VidStartProjection();
  return 0;
}

int VidClose() { return 0; }
