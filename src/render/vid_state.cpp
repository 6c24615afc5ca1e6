// The display settings record: its defaults, the display flags (whose shadow-mode bits are the
// shadow record's), the shadow intensity, and the per-game reset.
#include <GL/gl.h>

#include <cstring>

#include "cmdlang/resp.h"
#include "core/wnd.h"
#include "render/render.h"
#include "render/shader.h"

namespace {

VidState gVid = [] {
  VidState v = {};
  v.aspect = kObjScreenAspect;
  return v;
}();

// What VidInit and DrawResetState both set: the fog of a new game.
void FogDefaults(VidState* v) {
  v->fogMode = GL_LINEAR;
  v->fogStart = 10000.0f;
  v->fogEnd = 10001.0f;
  v->fogDensity = 0.2f;
  for (float& c : v->fogColour) c = 1.0f;
}

// The shadow record outlives a VidInit of tests that run without one.
RespShadow* Shadow() {
  if (!gVid.shadow) gVid.shadow = respGetShadow();
  return gVid.shadow;
}

}  // namespace

VidState* VidGetState() { return &gVid; }
RenderStats* RenderGetStats() { return &gVid.stats; }

uint32_t VidGetDisplayFlags() {
  return (gVid.displayFlags & ~VID_DISPLAY_SHADOW_MODE) | (Shadow()->mode & VID_DISPLAY_SHADOW_MODE);
}

void VidSetDisplayFlags(uint32_t flags) {
  gVid.displayFlags = flags & ~VID_DISPLAY_SHADOW_MODE;
  RespShadow* s = Shadow();
  s->mode = (s->mode & ~VID_DISPLAY_SHADOW_MODE) | (flags & VID_DISPLAY_SHADOW_MODE);
}

void VidSetShadowIntensity(float value) { gVid.shadowIntensity = value; }

float VidGetAspect() { return gVid.aspect > 0 ? gVid.aspect : kObjScreenAspect; }

int VidInit() {
  memset(&gVid, 0, sizeof(gVid));
  gVid.shadow = respGetShadow();
  gVid.vsync = WndGetVsync();
  gVid.aspect = kObjScreenAspect;
  gVid.shadowIntensity = 0.5f;
  FogDefaults(&gVid);
  gVid.gridCellSize = 10.0f;
  gVid.gridCells = 10;
  VidSetDisplayFlags(VID_DISPLAY_INIT);
  return 0;
}

void VidApplyRoll() {
  uint32_t f = VidGetDisplayFlags() & ~VID_DISPLAY_ROLL;
  if (VidScreenRolls()) f |= VID_DISPLAY_ROLL;
  VidSetDisplayFlags(f);
}

int DrawResetState(int) {
  uint32_t f = VidGetDisplayFlags();
  f &= ~(VID_DISPLAY_SHADOW_A | VID_DISPLAY_VSYNC2);
  f |= VID_DISPLAY_VSYNC | VID_DISPLAY_FOG | VID_DISPLAY_FOG_CHANGED;
  VidSetDisplayFlags(f);
  VidApplyRoll();
  if (ShaderCurrent()) {
    ShaderUseNone();
    ShaderResetCurrent();
  }
  RespShadow* s = Shadow();
  const uint8_t colour[4] = {0, 0, 0, 100};
  memcpy(s->color, colour, sizeof(colour));
  s->size = 30;
  gVid.shadowIntensity = 0.5f;
  gVid.groupLightsOff = 0;
  FogDefaults(&gVid);
  return 0;
}

int VidClose() { return 0; }
