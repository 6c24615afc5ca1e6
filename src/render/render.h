// Subsystem 4, the renderer: the module hooks of the start-up and shutdown chains, the viewport,
// the video start, the projections, and the seven render lists. The display settings are in
// render/vid.h, the frame in render/draw.h.
#pragma once
#include <cstdint>

#include "objects/obj.h"
#include "render/draw.h"
#include "render/vid.h"

// Zeroes the display settings and sets their defaults; hands the display flags and the shadow
// intensity to the object layer. 0.
int VidInit();
// Installs the render lists into the object layer's hooks and the resource fix-ups and release
// steps into the resource tree (render/res_fixup.h), and the gizmo routines into the compiled-in
// image's table. 0.
int DrawInit();
// Deletes a display object's two display lists (when a GL context is current) and clears them.
void ObjDeleteDisplayLists(Obj* disp);
int FontInit();
int FontReset(int arg);
// The per-game defaults of the display settings (display flags, shadow, fog), and no current
// shader program. 0.
int DrawResetState(int arg);
int DrawReset(int arg);
// Stores the second viewport, the one VidUnproject works in; start-up passes the screen mode's size.
int VidSetViewport(int x, int y, int width, int height);
// After the window exists: GLEW, the driver's strings and limits, the video-sync probe and the
// swap interval (the window module's), the anisotropy and GL's base state, the stored matrices.
// VID_ERR_NO_MODE when no screen mode is selected, else 0.
int VidStart();
int VidClose();

// ---- Projection -----------------------------------------------------------------------------------
// World points to screen points and back, through the view and projection matrices stored from the
// camera of the frame (VidSetCamera). The matrices are kept as doubles, column-major, as GLU takes
// them; no GL context is needed. Screen y counts from the top. Each gives 0, or -1 with out zeroed
// when the stored matrices cannot be inverted or projected through (no camera set yet).

// The camera aspect (height over width) given to the main camera: 0.5622255 in every screen mode.
float VidGetAspect();
// The frame's camera: the stored viewport becomes the camera's picture on the screen (the whole
// screen, or the part of it between bars, as CamViewport gives it) and the projection and view
// matrices the camera's (widened to doubles).
void VidSetCamera(const ObjCam* cam);
// Through the stored viewport: window x, y from the window's top, depth.
int VidProject(const float* world, float* out);
// (x, y from the top, depth) in the second viewport (VidSetViewport) back into the world.
int VidUnproject(const float* screen, float* out);
// The same in the stored viewport.
int VidUnprojectStored(const float* screen, float* out);
// As VidProject and VidUnprojectStored in a viewport of a tenth of the screen mode's size
// (integer divisions; the camera's picture in it, as above): screen points in units of ten
// pixels. Picking and the gun shell use these.
int VidProjectScreen(const float* world, float* out);
int VidUnprojectScreen(const float* screen, float* out);

static_assert(uint32_t(VID_DISPLAY_OBJECTS) == uint32_t(OBJ_RENDER_DISPLAY_OBJECTS) &&
                  uint32_t(VID_DISPLAY_ROLL) == uint32_t(OBJ_RENDER_ROLL),
              "the object layer reads these display flags");

// ---- Render lists ---------------------------------------------------------------------------------
// The executor enters every drawable object of a layer into the list of that layer: list 0 the
// first camera's world (and what comes before the first camera), list 1 its particle emitters,
// lists 2 to 6 the overlay layers of the further cameras.

enum {
  DRAW_LISTS = 7,
  DRAW_LIST_CAPACITY = 128,  // entries of a list after DrawListsInit; a full list doubles
};

// Results of the render lists (with Q7_ERR_NO_MEMORY).
enum DrawListResult : int {
  DRAW_ERR_ARG = -1,  // a null object, or a list number outside 0 to 6
};

struct RenderListEntry {
  Obj* object;
  int32_t cullResult;  // 0 drawn this frame, -1 not
  int32_t reserved;
  float viewX, viewY, viewZ;  // the object's centre in the camera's view space
};

typedef int (*RenderListCompare)(const RenderListEntry* a, const RenderListEntry* b);

struct RenderList {
  int32_t capacity;
  int32_t count;             // the first count entries are valid
  ObjCam camera;             // a copy of the layer's camera
  int32_t cullEnabled;       // 1 for lists 0 and 1
  RenderListEntry* entries;  // capacity entries, zeroed when made
  RenderListCompare compare; // the sort order; null: none set
};

// Makes the seven lists empty with DRAW_LIST_CAPACITY entries each (any earlier arrays freed),
// then the off-screen targets. 0, Q7_ERR_NO_MEMORY, or the targets' negative code.
int DrawListsInit();
// The same without the targets.
int DrawListsInitLists();
// Appends an entry for obj, doubling a full list first. 0; DRAW_ERR_ARG; Q7_ERR_NO_MEMORY when
// the larger array cannot be had (the list is left as it was).
int DrawListAdd(int list, Obj* obj);
// Removes the first entry of obj: the last entry moves into its place and the vacated slot is
// zeroed. 0 (also when obj is not listed); DRAW_ERR_ARG.
int DrawListRemove(int list, Obj* obj);
// Removes every entry of obj: what the object layer installs, so that an object listed twice by
// mistake still leaves no pointer behind when it is freed. 0; DRAW_ERR_ARG.
int DrawListRemoveAll(int list, Obj* obj);
// List n (0 to 6), or null.
RenderList* DrawGetList(int list);
// Zeroes every entry of the room and empties the list. 0; DRAW_ERR_ARG for null.
int DrawListClear(RenderList* list);
// A new zeroed array of n entries (the lowest bit cleared; 128 when that leaves none), keeping
// the entries that fit, and the world comparator. 0, DRAW_ERR_ARG, Q7_ERR_NO_MEMORY.
int DrawListSetCapacity(RenderList* list, int n);
// Doubles the array as a full DrawListAdd does: the new capacity, or a negative code.
int DrawListGrow(RenderList* list);
// Copies the camera record whole into the list's camera copy, then clears the copy's links, its
// flags and its id: the copy is no part of the tree. 0, or DRAW_ERR_ARG for a null pointer.
int CamCopy(RenderList* list, const ObjCam* cam);
// Frees the entry arrays; the lists are empty and have no room until DrawListsInit.
void DrawListsFree();
