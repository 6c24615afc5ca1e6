// Render data and levels of detail: everything the renderer reads to draw a display object with
// vertex arrays, built once from its d2 or d3 geometry (with or without a vbo companion) or from
// the members of a group display object, and refreshed each frame (matrices, the texture matrix,
// bounds, software skinning of meshes drawn from memory). No GL call is made here: buffer and
// texture ids come in with the resources, and display lists are the renderer's.
#pragma once
#include <cstdint>

#include "objects/obj.h"
#include "objects/payload.h"

// Faults reported here (SysLockup).
enum ObjRdFault : int {
  RD_FAULT_LOD_JOINTS = 1000,    // a level's skeleton has more joints than the object was built with
  RD_FAULT_NO_PRIMITIVES = 1137, // a d2 mesh with neither triangles nor quads
  RD_FAULT_D3 = 1141,            // a face or strip entry of the wrong kind, or no memory for the arrays
};

// Results.
enum ObjRdResult : int {
  RD_ERR_NO_OBJECT = -1,      // null, or not a display object
  RD_ERR_NO_GEOMETRY = -2,    // no d2 or d3 payload to build from
  RD_ERR_NO_PRIMITIVES = -3,  // built, but there is nothing to draw (fault 1137)
  RD_ERR_NO_MEMORY = -4,      // the arrays could not be allocated: not built (fault 1141)
  RD_ERR_BAD_FACE = -5,       // built with the bad faces left empty (fault 1141)
};

enum {
  RD_SKIN_UNIFORM_KIND = 9,
  RD_COMPILE_MIN_VERTICES = 7,  // fewer are never compiled into a display list
  RD_GROUP_DEPTH = 8,           // group display objects nest at most this deep
};
constexpr float kRdDefaultShininess = 32.0f;
constexpr float kRdGroupRadiusFactor = 2.5f;
constexpr float kLodDistances[OBJ_LOD_LEVELS] = {35.0f, 60.0f, 500000.0f};

// Builds the render data of a display object (a d2 or d3 mesh, or a group), then its fog field.
// 0 or an RD_ERR_* result.
int ObjBuildRenderData(ObjDisp* disp);
int ObjBuildD2RenderData(ObjDisp* disp);
int ObjBuildD3RenderData(ObjDisp* disp);
int ObjBuildGroupRenderData(ObjDisp* disp);

// The per-frame refresh: a mesh by its geometry type, a group by its world matrix.
void ObjRenderDataStep(ObjDisp* disp);
void ObjUpdateD2RenderData(ObjDisp* disp);
void ObjUpdateD3RenderData(ObjDisp* disp);

// The skeleton that skins a display object: its own sk child, or with DISPF_FROM_OWNER the one
// of its owner's owner; null when none.
ObjSk* ObjDispSkeleton(ObjDisp* disp);

// Adds a level of detail (0 to 2) from a d3 mesh resource; any other level only sets
// DISPF_LOD. 0, OBJ_ERR_NOT_FOUND for a missing object or mesh, or the allocation result.
int ObjAddLOD(ObjDisp* disp, Res* mesh, int level);

struct ObjDispFlagsOp {
  const char* name;
  uint32_t bits;
  int clear;
};
// Sets (or with clear, clears) the bits of a display object whose group name matches without
// regard to case. -1 for a null argument, else 0.
int ObjDispSetFlagsByName(Obj* obj, const ObjDispFlagsOp* op);

// The option text of a display object's geometry resource, or null.
const char* ObjDispGetUserText(Obj* disp);

// The per-frame step of a display object with a skeleton and parts: the pose, its own update,
// its root position, then each member of its parts group.
void ObjDispSkinStep(ObjDisp* disp);
