// Mesh drawing per shader program: the draw routines of the program table (declared with the
// table in render/shader.h), a display object drawn with the current program, and skinned groups.
#pragma once
#include <cstdint>

struct DrawState;
struct Obj;

enum : uint32_t { DRAW_PART_SELECTED = 0x200000 };  // the parts DrawSkinnedGroupParts draws

// The current program's setUniforms, draw and afterDraw on the object.
void DrawObjectWithProgram(Obj* obj, DrawState* ds, intptr_t passArg);
// As DrawSkinnedGroup, but all three callbacks on each part whose display flags hold
// DRAW_PART_SELECTED, and none on the group object itself.
void DrawSkinnedGroupParts(DrawState* ds, Obj* obj, intptr_t passArg);
