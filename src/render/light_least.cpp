// Stand-in lights of the draw state: no light object is loaded into a GL slot. A light group
// becomes the current one with no light in it; releasing frees the slots of an owner class.
#include "render/draw_state.h"
#include "render/shader_local.h"

enum { LIGHT_GROUP_LAST = 202 };

int DrawSetupLightGroup(int group, DrawState* drawState) {
  if (group > LIGHT_GROUP_LAST || !drawState) return 0;
  drawState->lightGroup = group;
  return 0;
}

int DrawApplyObjectLights(Obj*, DrawState* drawState) {
  if (drawState) DrawReleaseLights(drawState, DRAW_OWNER_OBJECT);
  return 0;
}

int DrawReleaseLights(DrawState* drawState, int ownerClass) {
  if (!drawState) return 0;
  int released = 0;
  for (int k = 0; k < DRAW_LIGHT_SLOTS; k++) {
    if (drawState->lightKind[k] == DRAW_LIGHT_FREE || drawState->lightOwner[k] != ownerClass)
      continue;
    drawState->lightKind[k] = drawState->lightOwner[k] = 0;
    drawState->lightMask &= ~(1u << k);
    released++;
  }
  return released;
}
