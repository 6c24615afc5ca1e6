// Stand-in renderer parts: the off-screen targets are never made, so every target stays invalid
// and binding one binds the screen, and the bloom draws nothing; the lights only switch GL's eight
// lights off and clear the draw state's light fields.
#include <GL/gl.h>

#include <cstring>

#include "render/render.h"

int DrawReset(int) { return 0; }

int DrawTargetsInit() { return 0; }
void DrawBloom(DrawState*, int) {}

void DrawResetLights(DrawState* ds) {
  for (int k = 0; k < DRAW_LIGHT_SLOTS; k++) glDisable(GLenum(GL_LIGHT0 + k));
  ds->flags &= uint16_t(~DRAWF_AMBIENT);
  ds->lightMask = 0;
  ds->lightGroup = -1;
  memset(ds->lightKind, 0, sizeof(ds->lightKind));
  memset(ds->lightOwner, 0, sizeof(ds->lightOwner));
  memset(ds->ambient, 0, sizeof(ds->ambient));
}
