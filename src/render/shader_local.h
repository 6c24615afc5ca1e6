// Inside the shader programs: what the loader and the callbacks use of the rest of the renderer.
#pragma once

struct DrawState;
struct Obj;

// Logs the pending GL errors under a label. 0.
int DrawCheckGLError(const char* label);

// The lights of the draw state (the light set-up of display objects): load a light group, an
// object's own lights, and release the slots of one owner class. Each returns a count.
int DrawSetupLightGroup(int group, DrawState* drawState);
int DrawApplyObjectLights(Obj* object, DrawState* drawState);
int DrawReleaseLights(DrawState* drawState, int ownerClass);
