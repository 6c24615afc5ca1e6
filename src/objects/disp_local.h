// Insides of the render-data files shared between them.
#pragma once
#include "objects/disp.h"

// The payloads of a display object's geometry resource, null when it is of the other type or
// not loaded.
const D2Data* RdD2Of(const ObjDisp* disp);
const D3Data* RdD3Of(const ObjDisp* disp);

// The common start of a build: bounds from the payload, the copied flags, the colour pointer
// and the white default, array descriptors cleared, the vbo companion found and remembered.
// Its payload when it has one, else null.
const VboData* RdStart(ObjDisp* disp, const float* centre, float radius);
// After a build: the held world matrix when the matrix mode asks for it, then the bounds.
void RdBoundStep(ObjDisp* disp, const float* centre, float radius);
// The bound centre and radius in the world, from the world matrix.
void RdPlaceBounds(ObjDisp* disp, const float* centre, float radius);
// The texture matrix from channel 2 when DISPF_TEX_MATRIX asks for it.
void RdTexMatrix(ObjDisp* disp);
// A resource of that type and name (16 characters, case ignored) in the list that holds member
// and the lists below it (four levels): a mesh's companions in its group.
Res* RdFindBeside(Res* member, const char* name, int type);

inline const void* RdOffset(int32_t bytes) {
  return reinterpret_cast<const void*>(static_cast<intptr_t>(bytes));
}
inline ObjArray RdArray(int components, int stride, const void* data) {
  return ObjArray{components, stride, data};
}
