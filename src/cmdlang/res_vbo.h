// Vertex buffers of loaded geometry: one interleaved GL vertex buffer per d2 and d3 mesh (and an
// element buffer per d3), described by a "vbo" record linked right after the geometry. The
// layouts are worked out here; the GL buffers are made by the renderer (RespHooks).
#pragma once
#include <cstdint>

#include "cmdlang/res.h"
#include "objects/payload.h"

// Results, and the fault of layout mismatches and memory.
enum ResVboResult : int {
  RES_VBO_ERR_ARG = -1,       // no record or data, wrong type, a duplicate name, or d2 quads
  RES_VBO_ERR_MEMORY = -2,    // d3: no parent, or no memory for the staging copy
  RES_VBO_ERR_NO_BUFFER = -5, // no GL buffer name
  RES_VBO_ERR_UPLOAD = -6,    // GL refused the data, or no element buffer
  RES_VBO_ERR_CORNER = -7,    // d3: a corner names no vertex of the mesh
};
enum ResVboFault : int { RES_FAULT_VBO = 1141 };

enum { RES_VBO_TEX_SETS_PACKED = 7 };

// The interleaved vertex of a mesh: float offsets of each item (-1 absent) and the float count.
struct ResVboLayout {
  int floats;
  int normal, colour;
  int tex[GEO_TEX_SETS];
  int texSets;                 // sets packed, set 0 included
  int attrib[D3_VECTOR_SETS];  // four-float attribute sets
  int attribSets;
  int weights, indices;        // skinned d3
};
// Layouts of a d2 (vertices of the triangles) and of a d3 (skinned when skw is given).
void ResVboLayoutD2(const D2Data* d, ResVboLayout* out);
void ResVboLayoutD3(const D3Data* d, bool skinned, ResVboLayout* out);

int ResBuildVBO2D(Res* geometry, Res** out);
int ResBuildVBO3D(Res* geometry, Res** out);
// Either, by type (other types: 0, nothing built).
int ResBuildVBO(Res* geometry, Res** out);
// The n-th d2 or d3 child of the group (from 1; every one with 0) gets its buffer. The number of
// geometry children handled.
int ResBuildVBOs(Res* group, int n);
// The loader knows that no two meshes below the group share a name and that it holds no d3: a
// pass over it that starts while nothing was freed or made since needs no search for a second.
void ResVboNoteDistinct(Res* group);
