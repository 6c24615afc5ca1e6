// Payloads of the resources the object layer reads: key-frame animations (kan), skeletons (sk),
// skin weights (skw), collision meshes (col: rigid and skinned), the ground meshes that buffer
// entries point at, and the placement part of 2D and 3D geometry (d2, d3).
//
// These are native records (Res::data points at one): the resource loader translates each file's
// layout into them. Every array comes with its count, and the code that reads a payload never
// goes past a count, so a damaged file can at worst give a wrong picture.
#pragma once
#include <cstdint>

// ---- Key-frame animations (kan) ---------------------------------------------------------------

struct KanKey {
  float duration;  // ms from this key to the next
  uint32_t aux;    // read by the loader only
  float angles[3];
  float translation[3];
  float scale[3];
};

enum : uint16_t { KAN_LOOP = 0x1 };

struct KanData {
  uint16_t flags;
  uint16_t keyCount;
  float totalLength;  // ms; 0 holds the first key's pose
  const KanKey* keys;
};

// ---- Skeletons (sk) and skin weights (skw) ----------------------------------------------------

enum { SK_NAME_SIZE = 32 };
enum : uint16_t { SK_BIND_INVERTED = 0x1 };  // SkData::flags: bindXform holds the inverse

struct SkJoint {
  float bindAngles[3];
  float bindTranslation[3];
  float bindXform[12];
  char name[SK_NAME_SIZE];
  char parentName[SK_NAME_SIZE];  // empty for a root
  // Filled by the first pose: the parent's index, or -1 for a root. A full int, so skeletons of
  // any size keep their parents.
  int32_t parent;
  uint8_t parentKnown;
};

struct SkData {
  uint16_t flags;
  uint16_t jointCount;
  SkJoint* joints;  // parents before their children
  // Dense skin weights: one row of jointCount floats per vertex, weightRows rows; null when the
  // file has none. Skinning uses it for a skeleton object without a skin-weight resource.
  const float* weights;
  int32_t weightRows;
};

struct SkwVertex {
  int32_t count;           // influences
  const int32_t* joints;   // joint indices
  const float* weights;
};

struct SkwData {
  int32_t vertexCount;
  const SkwVertex* vertices;
};

// ---- Collision meshes (col) -------------------------------------------------------------------

enum : uint8_t { COL_KIND_SKINNED = 2, COL_KIND_RIGID = 3 };
enum : uint32_t { COL_OWN_PLACEMENT = 0x1 };  // ColData::flags: angles, translation, scale apply

struct ColVertex {
  float position[3];
  float extra[3];
};

struct ColPolygon {
  int32_t vertexCount;  // three or more; the hit test takes the first three
  const ColVertex* vertices;
};

struct ColCell {
  uint8_t id;
  int32_t part;
  float centre[3];
  float radius;
  int32_t joint;  // skinned cells: the joint they move with
  const ColPolygon* polygons;  // rigid
  int32_t polygonCount;
  const float* triangles;  // skinned: nine floats (three corners) each
  int32_t triangleCount;
};

struct ColData {
  uint8_t kind;  // COL_KIND_*
  uint32_t flags;
  float angles[3];
  float translation[3];
  float scale[3];
  const ColCell* cells;
  int32_t cellCount;
};

// ---- Ground meshes ----------------------------------------------------------------------------

struct GroundEdge {
  float point[3];
  float normal[3];  // points into the triangle: (point - p) . normal <= 0 inside
};

struct GroundTri {
  float normal[3];
  float distance;  // plane: normal . p = distance
  int32_t edgeCount;
  const GroundEdge* edges;
};

struct GroundCell {
  float xRange[2];
  float zRange[2];
  float centre[3];
  float radius;
  const GroundTri* const* triangles;
  int32_t triangleCount;
};

struct GroundMesh {
  const GroundCell* cells;
  int32_t cellCount;
};

// A buffer entry of kind OBJBUF_GROUND names a ground mesh. Entries lie at any byte offset of
// a buffer's data, so the mesh pointer is read with memcpy.
enum : uint8_t { OBJBUF_GROUND = 3 };
struct ObjBufGround {
  uint8_t kind;  // OBJBUF_GROUND
  uint8_t zero;
  uint16_t size;  // sizeof(ObjBufGround)
  uint32_t reserved;
  const GroundMesh* mesh;
};

// ---- Geometry placement (d2, d3) --------------------------------------------------------------

enum : uint16_t { GEO_FULL_XFORM = 0x4000 };  // geometry flags: xform applies, not the parts

struct GeoPlacement {
  float xform[12];
  float translation[3];
  float angles[3];
  float scale[3];
};

// The payload of a part record (ObjDisp::part).
struct DispPartData {
  float translation[3];
  float angles[3];
  float scale[3];
};

struct D2Data {
  uint16_t flags;
  uint16_t triVertexCount;
  uint16_t quadVertexCount;
  float boundCentre[3];
  float boundRadius;
  GeoPlacement place;
};

enum { D3_VECTOR_SETS = 16 };
enum : uint32_t { D3VEC_TURN = 0x1 };  // a set of directions, turned with the joints

// Extra per-vertex vectors of a mesh: four floats per vertex and set; a vertex's sets lie
// together, stride floats apart from the next vertex's (0: 4 x count).
struct D3VectorSets {
  int32_t count;
  int32_t stride;
  uint32_t flags[D3_VECTOR_SETS];
  const float* data;
};

struct D3Corner {
  int32_t vertex;
  float u, v;
};

struct D3Face {
  int32_t kind;  // 1
  D3Corner corners[3];
};

struct D3Data {
  uint16_t flags;
  uint16_t faceCount;
  uint16_t vertexCount;
  float boundCentre[3];
  float boundRadius;
  const float* positions;  // three floats per vertex
  const float* normals;    // three floats per vertex, or null
  const D3Face* faces;
  D3VectorSets vectors;
  float shininess;
  GeoPlacement place;
};
