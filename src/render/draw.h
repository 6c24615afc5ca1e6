// The frame: the draw state every draw operation shares, the render state defaults, fog and GL
// errors, culling, sorting and drawing of the render lists, DrawFrame, cameras and projections,
// gizmos and the camera depth conversions, the off-screen targets the frame binds, and the
// services of the layers above (the game's render hook, particle batches).
#pragma once
#include <cstdint>

#include "objects/obj.h"
#include "cmdlang/rentex.h"
#include "render/draw_state.h"

struct PartBatch;
struct PartEmitter;
struct RenderList;
struct RenderListEntry;

// The draw state (render/draw_state.h) is made zeroed on DrawFrame's stack every frame and handed
// to every draw operation, to ShaderUse and to the program callbacks.

// ---- Render state defaults, fog and GL errors -------------------------------------------------------

// The default state before the world is drawn, each GL call with its cache field.
void DrawStateDefaults(DrawState* ds);
enum : uint16_t { DRAW_CLEAR_COLOUR = 0x1, DRAW_CLEAR_DEPTH = 0x2, DRAW_CLEAR_STENCIL = 0x4 };
// DrawStateDefaults, then clears the buffers named (DRAW_CLEAR_*), asks for the next redisplay
// and zeroes the reset words, flags and pass.
void DrawClear(uint16_t flags, DrawState* ds);
// Fog off and moved beyond the current camera's far plane (far, far + 10).
void DrawFogReset(DrawState* ds);
// DrawFogReset, then the fog settings loaded into GL once after each change made while fog is on.
void DrawFogBegin(DrawState* ds);
// Flushes, waits for the vertical blank and swaps, unless the display flags forbid the swap.
void DrawSwap();
enum { DRAW_GL_ERROR_LINES = 100 };  // lines one DrawCheckGLError logs at most
// Logs the pending GL errors, one line each ("<label> - glError(<n>): <text>"). 0.
int DrawCheckGLError(const char* label);
// The first light object of the last light group whose own flag bit 0 or whose light resource's
// flag bit 0 is set (a shadow light), or null.
Obj* ObjFindNextLight();
// One immediate-mode textured quad from (x, y, z), w wide, h high.
void DrawTexturedRect(float x, float y, float z, float w, float h, float u, float v, float du, float dv);

// ---- Render lists: culling, sorting, drawing ---------------------------------------------------------

// Drops the entries of killed objects and marks what is drawn this frame, with the view positions.
int DrawListCull(RenderList* list);
// The view position of every display object that is shown, without culling.
int DrawListViewPositions(RenderList* list);
// Sorts the valid entries with the list's comparator (none set: left as they are).
int DrawListSort(RenderList* list);
// Draws the entries in order up to the first culled one. 0.
int DrawListRender(RenderList* list, DrawState* ds);
enum { DRAW_PASS_DEPTH_ONLY = 0x2 };  // DrawListRenderPass: every display object with shaderS(_sk)
int DrawListRenderPass(RenderList* list, DrawState* ds, intptr_t passArg, int flags);
// Renders and presents one frame. 0.
int DrawFrame();
int DrawListCompareWorld(const RenderListEntry* a, const RenderListEntry* b);
int DrawListCompareOverlay(const RenderListEntry* a, const RenderListEntry* b);
int DrawListCompareDepthPass(const RenderListEntry* a, const RenderListEntry* b);

// ---- Cameras ------------------------------------------------------------------------------------------

// Loads the camera's projection and view into GL with its viewport (CamViewport in the bound
// target), draws the camera gizmos when the display flags ask for them, counts the pass and
// remembers the camera.
void CamApply(ObjCam* cam, DrawState* ds);
// Width over height of what the camera shows (its frustum, or its orthographic extents); 0 for a
// pixel camera, which covers its whole target.
float CamFrameAspect(const ObjCam* cam);
// The viewport (x, y from the bottom, width, height) of the camera in a target of that size: the
// largest centred rectangle of the camera's proportions, so that a square stays square in every
// screen mode, with bars where the target's proportions differ.
void CamViewport(const ObjCam* cam, int targetWidth, int targetHeight, int* out);
// 0 when the sphere may be visible, -1 when it lies wholly outside the frustum; outView (when
// given) receives the centre in view space either way.
int CamCullSphere(const ObjCam* cam, const float* centre, float radius, float* outView);
int CamCullViewSphere(const ObjCam* cam, const float* viewCentre, float radius);
// The view-space z of the object's world position.
float CamViewDepth(const ObjCam* cam, Obj* obj);
// The view transform of the camera applied to a world point.
void CamToView(const ObjCam* cam, const float* world, float* out);
// Projection of the full-screen passes: a unit quad at z = 0 fills the viewport.
void DrawSetFullscreenOrtho();
void DrawSetPixelOrtho(int width, int height);
// Pushes the model-view matrix with its rotation replaced by the identity: what is drawn next
// faces the camera. The caller pops it.
void DrawPushBillboard();
// Depth test and writes for an overlay layer from its camera's flags; clears the depth buffer
// for CAMF_CLEAR_DEPTH.
void DrawDepthStateForCamera(const ObjCam* cam);

// ---- Gizmos and camera depth -------------------------------------------------------------------------

enum {
  GIZMO_AXES = 1, GIZMO_ARROWS = 2, GIZMO_GRID = 3, GIZMO_DIM_AXES = 4, GIZMO_SPHERE = 5,
  GIZMO_LINE = 6, GIZMO_POINTER = 7,
};
void DrawGizmo(int kind, float size);
// The routines of the compiled-in resource image: "axis" and "quads" (f1, no argument) and
// "nub" (f3, the object and the draw state).
void GizmoAxis();
void GizmoQuads();
void GizmoNub(Obj* obj, DrawState* ds);
// Hands each routine of the image to the image's table: add (name, routine) for "axis", "quads"
// and "nub". The number handed.
typedef int (*DrawRoutineAddFn)(const char* name, void (*routine)());
int DrawRegisterRoutines(DrawRoutineAddFn add);
// Window depth (0 at the near plane, 1 at the far plane) of a view-space z, and back.
float CamDepthFromEye(float z, const ObjCam* cam);
float CamEyeFromDepth(float depth, const ObjCam* cam);
void CamDepthConstants(const ObjCam* cam, float* outA, float* outB);
int CamAdded(Obj* cam);

// ---- Off-screen targets -------------------------------------------------------------------------------

// The targets are render textures (cmdlang/rentex.h); one that is not ready binds the screen.
typedef RenderTarget RenderTexture;
enum { DRAW_TARGET_MAIN = 0, DRAW_TARGET_BLUR_HIGH = 1, DRAW_TARGET_BLUR_LOW = 2, DRAW_TARGETS = 3 };
RenderTarget* DrawGetTarget(int n);  // null outside the table
const char* DrawTargetName(int n);   // "MainRT", "Blur_High", "Blur_Low"; null outside the table
// A target dimension from its size spec: 0 the screen's s; -k the largest power of two not above
// s, divided by k.
int DrawTargetSize(int spec, int screen);
// Makes the targets after the lists, while a GL context is current (without one they stay not
// ready). 0 or the negative code of the render texture.
int DrawTargetsInit();
// Deletes the targets' GL objects; they are not ready afterwards.
void DrawTargetsRelease();
// Binds a ready target with its viewport, otherwise the screen with the screen's viewport.
void DrawBindRenderTarget(RenderTarget* target);
// The same for an object's render texture; without one the screen, the viewport left.
void DrawBindObjectTarget(RenderTarget* target);
// The pixel size of the target bound last (the screen mode's for the screen).
void DrawBoundTargetSize(int* width, int* height);
// The bloom of the main target with the current post-effect values: bright pass and separable
// blurs at half and an eighth of the screen, added onto the main target when addToMain is set.
// With addToMain and nothing to add (no strength, or a threshold no colour passes) no pass runs.
void DrawBloom(DrawState* ds, int addToMain);
// The same picture one pass per step after rebuilding the main target's mip chain, every pass
// drawn: the sequence DrawBloom replaces, which tests and benchmarks compare it with.
void DrawBloomReference(DrawState* ds, int addToMain);
// The bloom the frame runs (null: DrawBloom), so that the same frame can be drawn with either.
typedef void (*DrawBloomPass)(DrawState* ds, int addToMain);
void DrawSetBloomPass(DrawBloomPass pass);
// Links the next program of the frame's own passes (bloom, composite) still waiting for its link,
// so that the first frame that runs them does not stall on the links: 1 when one was linked, 0
// when none was left.
int DrawLinkNextPassProgram();
// One quad over (0, 0)..(1, 1) with texture coordinates equal to its corners.
void DrawFullscreenQuad();
float DrawQuantize255(float v);
// A width x height luminance texture of random bytes (0..254), counted in the statistics.
void DrawMakeNoiseTexture(int width, int height, uint32_t* out);
// Text objects and text panels of the render lists.
void DrawTextObject(DrawState* ds, Obj* text, int arg);
void DrawTextPanel(Obj* panel);
// A display object of group mode 1: its parts drawn with the current program.
void DrawSkinnedGroup(DrawState* ds, Obj* obj, intptr_t passArg, int flags);

// ---- Lights --------------------------------------------------------------------------------------
// Light objects into the eight GL light slots by the current program's slot map, the ambient sum
// into the light model, and the release of the slots of one owner class.

enum { DRAW_LIGHT_GROUP_LAST = 201 };  // light groups 0 to 201
enum DrawLockup : int { DRAW_LOCKUP_LIGHT_KIND = 1162 };  // a light of no known kind
enum : uint16_t {
  DRAWF_LIGHTS_SET = 0x8,       // DrawState::flags: a light took a slot
  DRAWF_SHADOW_DIRECTIONAL = 0x10,
  DRAWF_SHADOW_POSITIONAL = 0x20,
};
// GL_LIGHT0 to 7 off and the draw state's light fields cleared.
void DrawResetLights(DrawState* ds);
void DrawApplyLight(DrawState* ds, Obj* light, int ownerClass);
// The world lights, light group "group" (0..201) and the shadow light, then the light-model
// ambient. The number of light objects walked; 0 and nothing changed above 201.
int DrawSetupLightGroup(int group, DrawState* ds);
int DrawApplyObjectLights(Obj* obj, DrawState* ds);
int DrawReleaseLights(DrawState* ds, int ownerClass);

// ---- Screen capture and fixed screens ------------------------------------------------------------

// A capture: the rectangle (y from the top), the buffer (0 back, else front), the format and the
// texture that receives it. A linked capture object is killed once read.
enum : uint8_t { CAPTURE_RGB = 1, CAPTURE_RGBA = 2 };
struct ObjCapture {
  ObjHead h;
  uint16_t x, y, width, height;
  uint8_t buffer;
  uint8_t format;  // CAPTURE_*; anything else captures nothing
  uint32_t texture;
};
// Reads the capture's rectangle into its texture (rows top first) and kills the capture. 0.
int ObjCaptureScreen(ObjCapture* capture);
void DrawFatalScreen();
void DrawTestTriangle();

// ---- Post-effect values ----------------------------------------------------------------------------
// What the frame reads of the current post effect, from the post-effect module's hook.

struct DrawPostFxValues {
  float bloomThreshold, bloomScale, bloomKernelSize, bloomSTD, bloomAlpha;
  float levelsInBlack, levelsInWhite;
  float globalLightMult;
  float glowThresholdFactor, glowRampFactor, glowLevel;
};
DrawPostFxValues DrawPostFxDefaults();
struct DrawPostFxHooks {
  void (*values)(DrawPostFxValues* out);  // the current values (default: the defaults)
};
// Each non-null member replaces its hook; null restores every default.
void DrawSetPostFxHooks(const DrawPostFxHooks* hooks);
DrawPostFxValues DrawGetPostFx();

// ---- Services of the layers above ------------------------------------------------------------------

struct DrawHooks {
  // The game's render hook after the world: negative asks the renderer to composite the main
  // target onto the screen.
  int (*renderHook)(DrawState* ds);
  // Particles: writes an emitter's quads at dest (free quads of room) and gives their number,
  // -1 when they do not fit; draws and empties nothing itself.
  int (*particleBuild)(PartEmitter* emitter, void* dest, int freeQuads);
  // Draws a particle batch. 0.
  int (*particleDrawBatch)(PartBatch* batch, DrawState* ds);
};
// Each non-null member replaces its hook; null restores every default.
void DrawSetHooks(const DrawHooks* hooks);
