// Display-resource instantiation: a display object (or a part group) made from a display resource
// with the companions its group provides.
#pragma once
#include <cstdint>

#include "objects/obj.h"

// kind 0 geometry, 1 part group; the names, flags, placement (anchor and insert), shader, draw
// order and the companions to make, then the outputs (each may be null). 0 or more on success, a
// negative code on failure.
int ObjCreateDispRes(int kind, const char* objName, const char* resName, const char* groupName,
                     uint32_t dispFlags, int reserved, N2* anchor, int insert, const char* shaderName,
                     int drawOrder, int skinned, int channel, int rootAni, int parts,
                     const char* seqName, const char* programName, const char* colName, int rootVel,
                     ObjDisp** outDisp, ObjSeq** outSeq, ObjVel** outVel, ObjColr** outColr,
                     ObjAniRes** outAni, uint32_t* outId);
