// The video module: the renderer's display settings record VidState (screen size, display flags,
// fog, shadow and texture settings, what the driver reported, the current shader program, the
// lighting switches, the viewport and the texture and draw statistics), its defaults, the start
// after the window exists, and the per-game reset.
#pragma once
#include <cstdint>

struct Res;
struct RespShadow;
struct WndVsyncState;

// Display flags (VidState::displayFlags), as the display command names them.
enum : uint32_t {
  VID_DISPLAY_MIN = 0x1,           // linear minification of text and textures
  VID_DISPLAY_MAG = 0x2,           // linear magnification
  VID_DISPLAY_WIRE = 0x4,
  VID_DISPLAY_MIP = 0x8,
  VID_DISPLAY_NO_CULL = 0x10,      // no face culling
  VID_DISPLAY_Q = 0x20,
  VID_DISPLAY_BLEND = 0x40,
  VID_DISPLAY_BLEND2 = 0x80,       // the second blend form
  VID_DISPLAY_FOG = 0x100,
  VID_DISPLAY_FOG_CHANGED = 0x200, // the fog settings must be loaded into GL
  VID_DISPLAY_GRID = 0x400,        // the debug grid and axes drawn with each camera
  VID_DISPLAY_LIGHTS = 0x2000,
  VID_DISPLAY_NO_SWAP = 0x10000,
  VID_DISPLAY_SHAD = 0x20000,
  VID_DISPLAY_OBJECTS = 0x40000,   // display objects are stepped and listed (the object layer reads it)
  VID_DISPLAY_SHADOW_A = 0x200000, // the shadow mode of "set(shad ...)"
  VID_DISPLAY_SHADOW_B = 0x400000,
  VID_DISPLAY_SHADOW_MODE = VID_DISPLAY_SHADOW_A | VID_DISPLAY_SHADOW_B,
  VID_DISPLAY_VSYNC = 0x800000,
  VID_DISPLAY_VSYNC2 = 0x1000000,  // vsync in its second form
  VID_DISPLAY_ROLL = 0x2000000,    // landscape modes only; the object layer rolls every camera by it
  VID_DISPLAY_INIT = 0x1800300,    // VidInit's: fog on, fog changed, vsync in its second form
};

// Counted up by the texture uploads and the vertex-buffer builds, down by the release of their
// resources; the draw-call and primitive counts by the particle drawing.
struct RenderStats {
  int32_t texAllocs;
  int32_t texMem;
  int32_t vboCount;
  int32_t vboBytes;
  uint32_t drawCalls;
  uint64_t primitives;
};

struct VidState {
  uint16_t screenWidth, screenHeight;
  uint16_t halfWidth, halfHeight;
  // Read and written through VidGetDisplayFlags and VidSetDisplayFlags: the shadow-mode bits
  // are the shadow record's, not this word's.
  uint32_t displayFlags;
  float aspect;  // height over width given to the main camera: 0.5622255 in every screen mode
  uint32_t fogMode;
  float fogDensity;
  float fogStart, fogEnd;
  float fogColour[4];
  float minLod, maxLod;  // of GL_TEXTURE_2D as the driver reported them at start
  // The shadow colour, size, vector and mode bits that "set(shad ...)" keeps: one record, the
  // command language's (respGetShadow).
  RespShadow* shadow;
  int32_t maxTextureSize;
  float gridCellSize;  // of the debug ground grid, 10
  int32_t gridCells;   // 10
  // The frame sync's state, the window module's record: working (the sync may wait for the
  // vertical blank), driverSyncs, timeouts (sync waits that ran out) and firstSyncUs.
  const WndVsyncState* vsync;
  const char* glVendor;
  const char* glVersion;
  const char* glRenderer;
  const char* glExtensions;
  uint8_t lightingOff, noAmbient, diffuseOff, specularOff;
  float shadowIntensity;  // 0.5; the lights and the shadow uniforms read it
  uint32_t groupLightsOff;
  int32_t viewport[4];   // x, y, width, height that VidProject works in
  float anisotropy;      // the texture anisotropy set at start, at most 2
  RenderStats stats;
  // Set by the display word: the cursor setting, the level-of-detail limits, the debug find name.
  int32_t cursor;
  int32_t minTri, minQuad;
  char findName[32];
  // What the debug collision drawings show (VID_DEBUG_COL_*, render/debug.h); 0 draws none.
  uint32_t debugCollision;
};

VidState* VidGetState();
// The statistics of the record.
RenderStats* RenderGetStats();

// The display flags, shadow-mode bits included. VidSetDisplayFlags stores the shadow-mode bits
// in the shadow record.
uint32_t VidGetDisplayFlags();
void VidSetDisplayFlags(uint32_t flags);

// The picture's frame. The cabinet's monitor is a landscape panel standing turned: on a landscape
// screen mode the portrait picture is rolled (display flag VID_DISPLAY_ROLL, which DrawResetState
// sets only there); on a portrait or square one it is drawn upright.
// 1 when the current screen mode is wider than tall, or when no mode is chosen.
int VidScreenRolls();
// Sets VID_DISPLAY_ROLL when VidScreenRolls, clears it otherwise: DrawResetState and VidStart,
// which runs once the screen mode is chosen, before the game sets its cameras.
void VidApplyRoll();
// The largest rectangle of the proportions `aspect` (width over height) centred in a width x
// height area, as x, y, width, height in out; the whole area when it is within a pixel of those
// proportions already, or when aspect is not a positive number.
void VidFitRect(int width, int height, float aspect, int* out);

// The renderer's shadow intensity (the object layer's light set-up sets it).
void VidSetShadowIntensity(float value);

// 1 when name is a whole blank-separated word of the driver's extension string; 0 for an empty
// name, one with a blank in it, or before VidStart.
int VidHasExtension(const char* name);
// The viewport, projection and view matrices become GL's current ones.
void VidCaptureMatrices();
// The texture anisotropy VidStart sets for a driver limit: at most 2.
float VidClampAnisotropy(float driverLimit);

enum : int { VID_ERR_NO_MODE = -1 };

