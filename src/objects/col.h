// The object layer's own light-weight collision: probes (ObjCola rays, thickened by a radius)
// in four probe lists, tested against rigid and skinned collision meshes and the ground meshes
// of the buffer list; each probe keeps its nearest hit of the frame. Ground following puts
// velocity objects and animation poses on the ground and tilts them along its slope.
#pragma once
#include <cstdint>

#include "objects/obj.h"
#include "objects/payload.h"

// Fault codes reported by this module (SysLockup) and returned where the call has a result.
enum ColFault : int {
  COL_FAULT_NO_RESOURCE = -1,    // no collision resource or payload
  COL_FAULT_WRONG_KIND = -2,     // the payload is of the other kind
  COL_FAULT_GROUND_FLAG = 1,     // ground following asked of an animation without ANIF_GROUND
  COL_FAULT_POLYGON = 1131,      // a hit on a polygon of more than three vertices
  COL_FAULT_CELL_JOINT = 1139,   // a skinned cell bound to a joint the skeleton lacks
};

enum {
  COL_RIGID_LISTS = 2,   // lists 0 and 1 are tested against rigid meshes
  COL_ID_BASE = 3,       // a hit's id is its cell's id plus this
};

// Links a probe's second link into probe list 0 to 3 (above 3: ignored), out of any list it
// was in.
void ObjColListAdd(int list, ObjCola* probe);

struct ObjColrFlagsOp {
  const char* name;
  uint32_t bits;
  int clear;
};
// Sets (or with clear, clears) the bits of a collision-geometry object whose name matches
// without regard to case. -1 for a null argument, else 0.
int ObjColrSetFlagsByName(Obj* obj, const ObjColrFlagsOp* op);

// The distance from a point to the nearest edge of triangle a, b, c.
float TriPointDistance(const float* point, const float* a, const float* b, const float* c);

// The rigid test of probe lists 0 and 1 against the collision mesh of owner (an ObjColr),
// placed by placement (an Xform) with the optional scale; hits name hitObj. 0, or a fault code.
int ColProbesVsMesh(Obj* hitObj, ObjColr* owner, const float* placement, const float* scale);
// The executor's steps of a colr object (its own placement) and of a display object (its first
// colr child at its world matrix, with DISPF_RIGID_COLLIDE).
int ObjColrCollide(ObjColr* colr);
int ObjDispCollide(ObjDisp* disp);

// The skinned test of probe list 0 against a skinned collision mesh bound to sk's joints.
int ColProbesVsSkinnedMesh(ObjDisp* disp, const D3Data* mesh, const ObjSk* sk, ObjColr* colr);
// One probe against the triangles of the cells bound to one joint.
int ColProbeVsJoint(ObjCola* probe, ObjDisp* disp, const ObjSk* sk, ObjColr* colr, int joint);
int ObjSkinCollide(ObjDisp* disp, const D3Data* mesh);

// ObjPreFrame's probe step (the default probePreFrame hook): a live probe whose flags hold both
// COLAF_HIT and COLAF_CALLBACK has its hit callback called with COLA_CALLBACK_HIT.
void ObjColaPreFrame(Obj* probe);

// The ground test of one probe against every ground mesh in the buffers.
void ObjGroundProbe(ObjCola* query);
// Puts the object on the ground below it and tilts it along the slope. 0; the animation form
// gives 1 (fault 1) without ANIF_GROUND.
int ObjVelGroundFollow(ObjVel* vel);
int ObjAniGroundFollow(ObjAniRes* ani);
