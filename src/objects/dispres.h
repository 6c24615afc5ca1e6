// Display-resource instantiation: a display object (ObjDisp) made from a d2 or d3 geometry
// resource, or a part group made from a group resource, with the companions its group provides
// (vertex buffer, skeleton with skin weights and a joint-animation channel, root animation and
// root transform, collision child, command sequence, program, shader); parts added to and taken
// from a part group afterwards.
#pragma once
#include <cstdint>

#include "objects/obj.h"

// Results (negative) and faults (SysLockup) of ObjCreateDispRes.
enum ObjDispResResult : int {
  DISPRES_ERR_NO_RESOURCE = -1,    // the geometry or group is missing or not loaded: nothing made
  DISPRES_ERR_NO_SKELETON = -2,    // skinned, but no loaded skeleton: built on without one
  DISPRES_ERR_OWN_COL_LOAD = -2,   // the skinned object's own collision is not loaded (fault -2)
  DISPRES_ERR_OWN_COL_KIND = -3,   // ... or is not a skinned one (fault -3)
  DISPRES_ERR_NO_COL = -4,         // the named collision does not exist (fault -4)
  DISPRES_ERR_COL_LOAD = -5,       // ... or is not loaded (fault -5)
  DISPRES_ERR_NO_PART = -1,        // ObjEditPart: no object, parts group, new part or named part
};
enum ObjDispResFault : int {
  DISPRES_FAULT_PROGRAM = 0,  // the program did not start ("COULD NOT FIND PROGRAM")
};

enum { DISPRES_GEOMETRY = 0, DISPRES_PART_GROUP = 1 };  // kinds
enum { DISPRES_PART_ADD = 0, DISPRES_PART_REMOVE = 1 };  // ObjEditPart ops
constexpr char kDispShaderFallback[] = "shaderS";      // for geometry a named shader does not fit
constexpr char kDispSkinSuffix[] = "_sk";

// Makes a display object. resName is a name, or a group name, a point and a name. With an anchor
// the object goes right after it (insertAfter) or at the end of its list (before it when it is a
// member); without one the current mark becomes the world's "3dz" marker and the object goes
// right after it or right before it. Each out pointer given is written only when the object
// stays. 0 or a positive result on success, else a negative code (DISPRES_ERR_*, or the
// allocation's, the sequence's or the program's).
int ObjCreateDispRes(int kind, const char* objName, const char* resName, const char* groupName,
                     uint32_t dispFlags, int reserved, N2* anchor, int insertAfter,
                     const char* shaderName, int drawOrder, int skinned, int channel, int rootAni,
                     int parts, const char* seqName, const char* programName, const char* colName,
                     int rootVel, ObjDisp** outDisp, ObjSeq** outSeq, ObjVel** outVel,
                     ObjColr** outColr, ObjAniRes** outAni, uint32_t* outId);

// Adds (DISPRES_PART_ADD) a part made from resName and named objName to the object's parts
// group; then, for both ops, looks up the first live part whose name equals resName exactly
// (case counts), which DISPRES_PART_REMOVE kills. 0, or DISPRES_ERR_NO_PART.
int ObjEditPart(Obj* obj, int op, const char* resName, const char* objName);

// The animation an event watcher of a display object watches: in its channel 0, the first joint
// animation that has a kan resource, else the last joint animation; null when none.
Obj* ObjFindChannelJointAni(Obj* disp);
