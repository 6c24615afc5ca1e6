// Payloads of the resources the object layer reads: key-frame animations (kan), skeletons (sk),
// skin weights (skw), collision meshes (col: rigid and skinned), the ground meshes that buffer
// entries point at, 2D and 3D geometry (d2, d3) with their vertex-buffer companions (vbo), camera
// lenses and lights.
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
  const char* optionText;  // the resource's option text ("type(gnd) ..."), or null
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

// ---- Geometry (d2, d3) ------------------------------------------------------------------------

enum : uint16_t {
  GEO_EXTRA_MASK = 0xF,    // the low four bits tell what follows the arrays
  GEO_EXTRA_BLOCK = 3,     // an extra block
  GEO_EXTRA_VIDEO = 4,     // d2: an extra block whose texture planes come from a video
  GEO_STRIP = 0x20,        // d2: a triangle strip; d3: strip entries instead of faces
  GEO_FULL_XFORM = 0x4000, // the placement's xform applies, not its parts
};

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

enum {
  GEO_TEX_SETS = 8,      // texture-coordinate sets, set 0 included
  GEO_GENERIC_SETS = 8,  // generic four-component attribute sets
};

// One primitive's arrays of a d2 mesh, packed: positions 3, colours 4, texture coordinates 2 and
// normals 3 floats a vertex. Any may be null.
struct D2Arrays {
  const float* positions;
  const float* colours;
  const float* texCoords;
  const float* normals;
};

// The extra block of a d2 mesh: texture-coordinate sets 1 to texSetCount (2 floats a vertex)
// and generic sets 0 to genericCount - 1, each with its own component count (a vertex's
// components 16 bytes apart).
struct D2Extra {
  int32_t texSetCount;
  const float* texSets[GEO_TEX_SETS];  // [0] unused: set 0 lies in the arrays
  int32_t genericCount;
  int32_t genericComponents[GEO_GENERIC_SETS];
  const float* generic[GEO_GENERIC_SETS];
  float shininess;  // 0 or less: the default
};

struct D2Data {
  uint16_t flags;  // GEO_*
  uint16_t triVertexCount;
  uint16_t quadVertexCount;
  float boundCentre[3];
  float boundRadius;
  GeoPlacement place;
  D2Arrays tri;
  D2Arrays quad;
  const D2Extra* extra;    // with GEO_EXTRA_BLOCK or GEO_EXTRA_VIDEO, else null
  int32_t videoIndex;      // with GEO_EXTRA_VIDEO: the video whose planes texture units 1 to 7
  const char* optionText;  // the resource's option text, or null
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

// Further texture-coordinate sets of a d3 mesh (sets 1 to count): two floats per vertex and set,
// a vertex's sets together, stride floats apart from the next vertex's (0: 2 x count).
struct D3TexSets {
  int32_t count;
  int32_t stride;
  const float* data;
};

struct D3Corner {
  int32_t vertex;
  float u, v;
};

enum : int32_t { D3_FACE_TRIANGLE = 1, D3_FACE_STRIP = 4 };

struct D3Face {
  int32_t kind;  // D3_FACE_TRIANGLE
  D3Corner corners[3];
};

struct D3StripEntry {
  int32_t kind;  // D3_FACE_STRIP
  D3Corner corner;
};

struct D3Data {
  uint16_t flags;  // GEO_*
  uint16_t faceCount;  // faces, or strip entries with GEO_STRIP
  uint16_t vertexCount;
  float boundCentre[3];
  float boundRadius;
  const float* positions;  // three floats per vertex
  const float* normals;    // three floats per vertex, or null
  const D3Face* faces;
  D3VectorSets vectors;
  float shininess;
  GeoPlacement place;
  const D3StripEntry* strip;  // with GEO_STRIP
  D3TexSets texSets;
  const char* optionText;     // the resource's option text, or null
};

// ---- Vertex-buffer companions (vbo) -----------------------------------------------------------

// The buffer objects of a mesh: one interleaved array buffer with one stride, and for d3 meshes
// an element buffer. Offsets are bytes into a vertex; d2 meshes use the colour offset, d3 meshes
// the joint offsets and the element buffer.
struct VboData {
  uint32_t arrayBuffer;
  uint32_t reserved;
  int32_t stride;
  int32_t positionOffset;
  int32_t colourOffset;
  int32_t normalOffset;  // d2: negative means 0
  int32_t texOffsets[GEO_TEX_SETS];
  int32_t genericOffsets[GEO_GENERIC_SETS];
  int32_t jointIndexOffset;
  int32_t jointWeightOffset;
  uint32_t elementBuffer;
};

// ---- Camera lenses (cam) ----------------------------------------------------------------------

enum : uint16_t { CAMDATA_ORTHO = 0x1 };

struct CamData {
  uint16_t flags;          // CAMDATA_*
  float angles[3];         // the starting view
  float position[3];
  float fov;               // full vertical field of view, radians
  float orthoWidth;
  float nearClip, farClip;
  uint16_t textLength;     // of the attached command text; 0 none
  const char* text;        // textLength characters (need not be terminated)
};

// ---- Lights -----------------------------------------------------------------------------------

enum : uint8_t { LIGHT_TYPE_POINT = 3, LIGHT_TYPE_SPOT = 4 };
enum : uint32_t {
  LIGHTF_GLOBAL_VALUE = 0x1,  // the second value is the renderer's global light value
  LIGHTF_PAYLOAD = 0x1F,      // the flags a light takes from its payload
};

struct LightData {
  uint8_t type;       // LIGHT_TYPE_*
  float position[3];
  float direction[3];
  float colour[3];
  float intensity;
  float value[2];     // spot: the cone values; point: the linear and quadratic attenuation
  float sign;         // spot: negative gives attenuation (0, 0, 1), positive (0, 1, 0)
  uint32_t flags;     // LIGHTF_*
};

// ---- Geometry instances (d2i) -----------------------------------------------------------------

// An instance of a d2 (else d3) geometry of the name it begins with.
struct D2iData {
  char geometry[16];
  uint32_t words[10];      // payload bytes 16 to 55
  const char* optionText;  // or null
};
