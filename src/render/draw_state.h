// The render state of one frame: made zeroed at the start of every frame and handed to every draw
// operation, to ShaderUse and to the program callbacks. It mirrors GL state so that the draw
// routines, the array calls and the light set-up call GL only on a difference.
#pragma once
#include <cstdint>

struct ObjCam;

enum { DRAW_LIGHT_SLOTS = 8 };

// DrawState::flags.
enum : uint16_t {
  DRAWF_AMBIENT = 0x1,       // owned by the lights: an ambient light was met
  DRAWF_ORTHO = 0x40,        // the current camera is orthographic
  DRAWF_CULL_OFF = 0x400,    // a draw routine switched face culling off for a double-sided object
};

// Kinds of light a slot holds (DrawState::lightKind), and the owner classes.
enum : uint8_t {
  DRAW_LIGHT_FREE = 0,
  DRAW_LIGHT_AMBIENT = 1,
  DRAW_LIGHT_DIRECTIONAL = 2,
  DRAW_LIGHT_POINT = 3,
  DRAW_LIGHT_SPOT = 4,
};
enum : uint8_t { DRAW_OWNER_GROUP = 1, DRAW_OWNER_WORLD = 2, DRAW_OWNER_OBJECT = 3 };

struct DrawState {
  int32_t textTexture;  // the font texture the last text object drew with; 0 after a clear
  uint16_t flags;       // DRAWF_*
  uint16_t pass;        // camera pass counter: 1 while the world is drawn
  int32_t lightGroup;   // the light group now loaded, -1 none
  ObjCam* camera;       // the camera last applied
  // Light state.
  float shadowVector[3];
  uint32_t lightMask;                     // bit k: GL_LIGHT0 + k enabled
  uint8_t lightKind[DRAW_LIGHT_SLOTS];    // DRAW_LIGHT_*
  uint8_t lightOwner[DRAW_LIGHT_SLOTS];   // DRAW_OWNER_*
  float ambient[3];
  float shininess;      // GL material shininess last set
  int32_t blendOn;
  int32_t colourMaterial;
  uint32_t boundTexture;  // the unit-0 texture as last bound
  int32_t textureEnable, alphaTest, lighting;
  uint32_t shadeModel, textureEnvMode, alphaFunc;
  uint8_t colour[4];
  int32_t arrays;       // DRAW_ARRAY_* bits now enabled
  uint8_t fogState;     // the fog flag of the last display object drawn
  uint32_t texture0, texture1, texture2;
};
