// Stand-in mesh draw routines of the program table: each draws nothing and reports the object as
// not drawn.
#include "render/shader.h"

namespace {

// Satisfies the program table's mesh entry points with functions that ignore their arguments,
// leave GL and the draw state alone and return -1, the value Draw in draw_mesh.cpp gives for an
// object it cannot draw.
int DrawNothing(Res*, Obj*, DrawState*, intptr_t) { return -1; }

}  // namespace

// These definitions have the same names and signatures as those in draw_mesh.cpp, so linking both
// files into one program gives duplicate symbols. An entry point added to the table needs a
// definition in each.
int DrawMeshShaderS(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShaderSSk(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShaderC(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShaderCSk(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShader0(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShader0Sk(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShader2(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShader2Sk(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShader3(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShader3Sk(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShader5(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShader5Sk(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
int DrawMeshShader100(Res* p, Obj* o, DrawState* d, intptr_t x) { return DrawNothing(p, o, d, x); }
// Returns -1 like the rest; a caller that ignores the result just sees no mesh.
int DrawMeshTexturedArrays(Res* p, Obj* o, DrawState* d, intptr_t x) {
  return DrawNothing(p, o, d, x);
}
