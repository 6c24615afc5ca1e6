// Insides shared by the object utilities.
#pragma once
#include "objects/obj_local.h"
#include "objects/util.h"

// The "parts" group of a part group, or null.
Obj* UtilPartsGroup(Obj* obj);
// The skeleton payload of a skeleton object, or null.
const SkData* UtilSkData(const ObjSk* sk);
// The joint a part's collision child names: the joint of the collision child's name, else the
// joint its first skinned cell is bound to; -1 when there is none.
int UtilPartJoint(Obj* part, const SkData* sk);
// The part of that name (case ignored) in an object's parts group, or null.
ObjDisp* UtilFindPart(Obj* obj, const char* name);
inline bool UtilIsKind(const N2* n, int kind) { return n && n->type == N2_OBJ && n->sub == kind; }
inline bool UtilIsLive(const N2* n) { return n && n->type == N2_OBJ && !(n->flags & OBJF_KILLED); }
