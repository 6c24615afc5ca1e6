// Payloads of the resources: key-frame animations (kan), skeletons (sk), skin weights (skw),
// collision meshes (col: rigid and skinned), the ground meshes that buffer entries point at, 2D and
// 3D geometry (d1 to d4, d2i) with their vertex-buffer companions (vbo), camera lenses, lights,
// fonts, images, mip-mapped images, videos and dtree records.
//
// These are native records (Res::data points at one): the resource loader translates each file's
// layout into them. Every array comes with its count, and the code that reads a payload never
// goes past a count, so a damaged file can at worst give a wrong picture.
//
// The second half of this header is the file layout of every payload in a .q7 resource file,
// shared by the loader, which reads it, and the resource tool, which writes it.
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
  uint32_t word;      // the word at byte 4 of the file's payload, read by the key-animation query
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
  char weightsName[16];  // the d3 the weights skin; "": the d3 of the skeleton's own name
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
  uint8_t kind;  // the file's item marker (listed by "info")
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
  GEO_STATIC_ACTOR = 0x200, // placement adds a static physics actor in any case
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

// What the extra block of a d2 or d3 asks of physics when the geometry is placed: kind 0 none,
// GEO_PHYS_* otherwise.
enum { GEO_PHYS_NONE = 0, GEO_PHYS_STATIC = 1, GEO_PHYS_DYNAMIC = 2, GEO_PHYS_STATIC_PARTS = 3 };
struct GeoPhysics {
  int32_t kind;
  float density;
  float staticFriction;
  float dynamicFriction;
  float restitution;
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

// The textures of a mesh: the main one and the layers (texture-coordinate sets 1 to layerCount),
// each an image id that the texture binding resolves into a GL name.
struct GeoTextures {
  uint32_t imageId;
  uint32_t texture;  // 0 until resolved
  int32_t layerCount;
  uint32_t layerIds[GEO_TEX_SETS - 1];
  uint32_t layerTextures[GEO_TEX_SETS - 1];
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
  GeoTextures textures;
  GeoPhysics phys;         // from the extra block; zero without one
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
  GeoTextures textures;
  GeoPhysics phys;            // from the extra block; zero without one
};

// ---- Vertex-buffer companions (vbo) -----------------------------------------------------------

// The buffer objects of a mesh: one interleaved array buffer with one stride, and for d3 meshes
// an element buffer. Offsets are bytes into a vertex; d2 meshes use the colour offset, d3 meshes
// the joint offsets and the element buffer.
struct VboData {
  uint32_t arrayBuffer;
  uint32_t size;  // bytes uploaded (d3: vertex bytes and index bytes)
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
  uint16_t runText;        // non-zero: the text runs as commands each time the record is loaded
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
  const char* optionText;  // the resource's option text ("lgroup=3 ..."), or null
  uint16_t runText;        // non-zero: the text runs as commands each time the record is loaded
};

// ---- Other geometry (d1, d4, d2i) -------------------------------------------------------------
// (A dtree record's payload, a list of part names, is DtreeData of objects/util.h.)

// The words of a d1 payload; its three reference words (5 to 7) are always 0.
struct D1Data {
  uint32_t words[9];
};

struct D4Data {
  uint16_t flags;
  uint16_t runText;
  uint32_t words[6];       // payload bytes 4 to 27
  const char* optionText;  // or null
};

// An instance of a d2 (else d3) geometry of the name it begins with.
struct D2iData {
  char geometry[16];
  uint32_t words[10];      // payload bytes 16 to 55
  const char* optionText;  // or null
};

// ---- Fonts (fnt) ------------------------------------------------------------------------------

struct FontGlyph {
  uint16_t code;
  uint16_t pad;
  float texLeft, texTop, texRight, texBottom;
  float advance;
  float height;
  float spacing;  // > 0: multiplies the advance
  float top;      // of the glyph above the pen line
};
static_assert(sizeof(FontGlyph) == 36, "glyphs keep their file layout");

enum : uint16_t { FONTF_RESOLVED = 0x1 };
struct FontData {
  uint16_t flags;  // FONTF_*
  uint16_t word2, word4;
  uint16_t glyphCount;
  uint32_t imageId;
  uint32_t texture;  // GL name, resolved from the image id on first use
  const FontGlyph* glyphs;
};

// ---- Images (i1) and mip-mapped images (mipmapimg) --------------------------------------------

enum : uint16_t {
  IMG_FORMAT_RGB = 1,
  IMG_FORMAT_RGBA = 2,
  IMG_FORMAT_RGB332 = 3,
  IMG_FORMAT_RGB555 = 4,
  IMG_FORMAT_DXT1 = 5,
  IMG_FORMAT_DXT5 = 6,
  IMG_FORMAT_LATC2 = 7,
};
enum : uint16_t {
  IMGF_MIPMAPS = 0x1,
  IMGF_COUNTED = 0x4,   // texBytes were added to the texture memory statistic
  IMGF_CLEARED = 0x8,   // cleared by the upload
  IMGF_UPLOADED = 0x10,
};

// imageId and texture sit at bytes 8 and 12, where the resource tree's id table reads them.
struct ImageData {
  uint16_t format;  // IMG_FORMAT_*
  uint16_t flags;   // IMGF_*
  uint16_t width, height;
  uint32_t imageId;
  uint32_t texture;       // GL texture name once uploaded, else 0
  uint32_t dataSize;      // bytes at pixels
  uint32_t texBytes;      // the texture's bytes as counted in the statistics
  const uint8_t* pixels;  // until the upload
};

enum { MIPMAP_LEVELS = 16 };
struct MipMapData {
  uint16_t format;
  uint16_t flags;  // IMGF_UPLOADED
  uint16_t width[MIPMAP_LEVELS];
  uint16_t height[MIPMAP_LEVELS];
  uint32_t levelCount;
  uint32_t levelSize[MIPMAP_LEVELS];
  uint32_t imageId;  // at byte 136, as in the file
  uint32_t texture;  // at byte 140
  const uint8_t* levelData[MIPMAP_LEVELS];  // until the upload
};

// ---- Videos (vid) -------------------------------------------------------------------------------

struct VidData {
  uint32_t size;       // bytes of the embedded file
  uint8_t* heapCopy;   // a copy of the file, made when the record is loaded; null without memory
  void* decoder;       // set while a video is open on it
  uint32_t word3;
};

// ======== File layouts (.q7) ====================================================================
// All numbers little-endian. A reference ("ref") is an int32 counted from the address of its own
// field to its target; 0 is none. Every ref and array lies inside the chunk of its record.

enum {
  Q7_REF_SIZE = 4,
  Q7_PLACEMENT_SIZE = 48,  // an Xform (12 floats), or translation, angles, scale and 12 spare bytes
};

// d1: 36 bytes; refs at 20, 24, 28 (read as 0).
enum { Q7D1_REFS = 20, Q7D1_SIZE = 36 };

// d2: 124 bytes, 284 with the extension block (flags & 0xF == 3).
enum {
  Q7D2_FLAGS = 0,          // u16 GEO_*
  Q7D2_RUN = 2,            // u16: the option text runs (once) as command text
  Q7D2_TRI_COUNT = 4,      // u16 triangle (or strip) vertices
  Q7D2_QUAD_COUNT = 6,     // u16 quad vertices
  Q7D2_BOUND = 8,          // f32 centre[3], radius
  Q7D2_PLACE = 24,         // placement (GEO_FULL_XFORM: an Xform)
  Q7D2_TRI = 72,           // refs: positions (3 floats a vertex), colours (4), texture coordinates
  Q7D2_QUAD = 88,          //   (2), normals (3); the same for the quads
  Q7D2_SPARE_REFS = 104,   // two refs, unused
  Q7D2_TEXT = 112,         // ref: the option text, zero-terminated
  Q7D2_IMAGE = 116,        // u32: the main image id; with GEO_EXTRA_VIDEO the video index
  Q7D2_TEXTURE = 120,      // u32: the main GL texture, 0 in a file
  Q7D2_SIZE = 124,
};

// d3: 96 bytes, 256 with the extension block.
enum {
  Q7D3_FLAGS = 0,          // u16 GEO_*
  Q7D3_RUN = 2,            // u16: the option text runs as command text each time it is loaded
  Q7D3_FACE_COUNT = 4,     // u16 faces (strip entries with GEO_STRIP)
  Q7D3_VERTEX_COUNT = 6,   // u16
  Q7D3_BOUND = 8,
  Q7D3_PLACE = 24,
  Q7D3_POSITIONS = 72,     // ref: 3 floats a vertex
  Q7D3_NORMALS = 76,       // ref: 3 floats a vertex, or 0
  Q7D3_FACES = 80,         // ref: faces of 40 bytes, or strip entries of 16 (the D3Face and
                           //   D3StripEntry layouts)
  Q7D3_TEXT = 84,          // ref: the option text
  Q7D3_IMAGE = 88,         // u32: the main image id
  Q7D3_TEXTURE = 92,       // u32: the main GL texture, 0 in a file
  Q7D3_SIZE = 96,
};

// The extension block of d2 and d3 (160 bytes right after the payload).
enum {
  Q7X_TEX_COUNT = 8,       // i32 further texture-coordinate sets (1 to n; at most 7 are kept)
  Q7X_TEX_STRIDE = 12,     // i32 floats; 0: the packed size (see below)
  Q7X_TEX_KINDS = 16,      // ref: one i32 per set (kept by the tool, not read)
  Q7X_TEX_DATA = 20,       // ref: d2: set k begins (k - 1) x stride floats in (0: 2 x vertices),
                           //   2 floats a vertex; d3: a vertex's sets together, the next vertex
                           //   stride floats on (0: 2 x sets)
  Q7X_LAYER_IDS = 24,      // ref: the image id of each further set (layer), u32 each
  Q7X_LAYER_TEXTURES = 28, // ref: their GL textures, 0 in a file (not read)
  Q7X_SPARE_REFS = 32,     // two refs, unused
  Q7X_ATTR_COUNT = 40,     // i32 d2 generic sets (at most 8) / d3 vector sets (at most 16)
  Q7X_ATTR_STRIDE = 44,    // i32 floats; 0: the packed size
  Q7X_ATTR_DATA = 48,      // ref: d2: set k begins k x stride floats in (0: 4 x vertices), 4 floats
                           //   a vertex; d3: a vertex's sets together (0: 4 x sets)
  Q7X_ATTR_KINDS = 52,     // ref: one u32 per set: d2 the component count (1 to 4), d3 D3VEC_*
  Q7X_SPARE_REFS2 = 56,    // two refs, unused
  Q7X_SHININESS = 64,      // f32
  Q7X_SPARE_REF3 = 68,     // ref, unused
  Q7X_PHYS_KIND = 140,     // i32 GEO_PHYS_*
  Q7X_PHYS_DENSITY = 144,  // f32
  Q7X_PHYS_STATIC_FRICTION = 148,
  Q7X_PHYS_DYNAMIC_FRICTION = 152,
  Q7X_PHYS_RESTITUTION = 156,
  Q7X_SIZE = 160,
};

// d4: 48 bytes.
enum { Q7D4_FLAGS = 0, Q7D4_RUN = 2, Q7D4_WORDS = 4, Q7D4_REFS = 28, Q7D4_TEXT = 44, Q7D4_SIZE = 48 };

// cam: 60 bytes.
enum {
  Q7CAM_FLAGS = 0,        // u16 CAMDATA_*
  Q7CAM_RUN = 2,          // u16
  Q7CAM_ANGLES = 4,       // f32[3]
  Q7CAM_POSITION = 16,    // f32[3]
  Q7CAM_FOV = 28,         // f32 radians
  Q7CAM_ORTHO_WIDTH = 32,
  Q7CAM_NEAR = 36,
  Q7CAM_FAR = 40,
  Q7CAM_TEXT_LENGTH = 44, // u16, 0 without a text
  Q7CAM_TEXT = 56,        // ref
  Q7CAM_SIZE = 60,
};

// lit: 60 bytes.
enum {
  Q7LIT_TYPE = 0,       // u8 LIGHT_TYPE_*
  Q7LIT_FLAGS = 1,      // u8 LIGHTF_PAYLOAD bits
  Q7LIT_RUN = 2,        // u16
  Q7LIT_POSITION = 4,   // f32[3]
  Q7LIT_DIRECTION = 16, // f32[3]
  Q7LIT_COLOUR = 28,    // f32[3]
  Q7LIT_INTENSITY = 40,
  Q7LIT_VALUE = 44,     // f32[2]
  Q7LIT_SIGN = 52,
  Q7LIT_TEXT = 56,      // ref
  Q7LIT_SIZE = 60,
};

// kan: 12 bytes, then keyCount keys of 44 bytes (the KanKey layout).
enum { Q7KAN_FLAGS = 0, Q7KAN_KEY_COUNT = 2, Q7KAN_WORD = 4, Q7KAN_LENGTH = 8, Q7KAN_KEYS = 12,
       Q7KAN_KEY_SIZE = 44 };

// sk: 44 bytes; joints of 172 bytes.
enum {
  Q7SK_FLAGS = 0,         // u16 (SK_BIND_INVERTED is never taken from a file)
  Q7SK_JOINT_COUNT = 2,   // u16
  Q7SK_WEIGHT_ROWS = 4,   // i32 vertices of the weight matrix
  Q7SK_MESH = 8,          // char[16]: the d3 the weights skin ("": the skeleton's own name)
  Q7SK_JOINTS = 36,       // ref: joints
  Q7SK_WEIGHTS = 40,      // ref: weightRows x jointCount floats, or 0
  Q7SK_SIZE = 44,
  Q7JOINT_ANGLES = 0,     // f32[3]
  Q7JOINT_TRANSLATION = 12,
  Q7JOINT_XFORM = 36,     // f32[12]
  Q7JOINT_NAME = 84,      // char[32]
  Q7JOINT_PARENT = 116,   // char[32], "" for a root
  Q7JOINT_SIZE = 172,
};

// col: 16 bytes; cells of 60 bytes up to one whose marker byte is 0.
enum {
  Q7COL_KIND = 1,          // u8 COL_KIND_*
  Q7COL_FLAGS = 2,         // u16 COL_OWN_PLACEMENT
  Q7COL_CELLS = 4,         // ref
  Q7COL_PLACE = 8,         // ref: angles[3], translation[3], scale[3], or 0
  Q7COL_TEXT = 12,         // ref: the option text, or 0
  Q7COL_SIZE = 16,
  Q7CELL_MARKER = 0,       // u8, 0 ends the list
  Q7CELL_ID = 1,           // u8
  Q7CELL_PART = 4,         // i32
  Q7CELL_CENTRE = 8,       // f32[3]
  Q7CELL_RADIUS = 20,
  Q7CELL_JOINT = 24,       // i32 (skinned)
  Q7CELL_LIST = 28,        // ref: rigid polygons / skinned triangles
  Q7CELL_SIZE = 60,
  // A rigid polygon: u8 vertices beyond three (255 ends the list), the plane (normal[3] at 4,
  // distance at 16), then 3 + n vertices of 24 bytes (position[3], extra[3]).
  Q7POLY_EXTRA = 0,
  Q7POLY_VERTICES = 20,
  Q7POLY_VERTEX_SIZE = 24,
  Q7POLY_END = 255,
  // Skinned triangles: 9 floats each, the list ended by this word.
  Q7TRI_SIZE = 36,
};
enum : uint32_t { Q7TRI_END = 0x7fbfffff };

// fnt: 20 bytes; glyphs in the FontGlyph layout.
enum { Q7FNT_FLAGS = 0, Q7FNT_GLYPH_COUNT = 6, Q7FNT_IMAGE_ID = 8, Q7FNT_TEXTURE = 12,
       Q7FNT_GLYPHS = 16, Q7FNT_SIZE = 20 };

// dtree: 40 bytes: i32 count at 0, a ref at 36 to count part names of 32 bytes each.
// d2i: 60 bytes, the geometry name at 0, the option text ref at 56.
enum {
  Q7DTREE_COUNT = 0, Q7DTREE_REF = 36, Q7DTREE_SIZE = 40, Q7DTREE_NAME_SIZE = 32,
  Q7D2I_NAME = 0, Q7D2I_TEXT = 56, Q7D2I_SIZE = 60,
};

// vid: 16 bytes, the embedded file right behind them.
enum { Q7VID_SIZE_FIELD = 0, Q7VID_WORD3 = 12, Q7VID_SIZE = 16 };

// i1: 20 bytes. For formats 5 to 7 the texture word holds the byte size of the pixel data.
enum {
  Q7IMG_FORMAT = 0, Q7IMG_FLAGS = 2, Q7IMG_WIDTH = 4, Q7IMG_HEIGHT = 6, Q7IMG_ID = 8,
  Q7IMG_TEXTURE = 12, Q7IMG_PIXELS = 16, Q7IMG_SIZE = 20,
};

// mipmapimg: 208 bytes.
enum {
  Q7MIP_FORMAT = 0, Q7MIP_FLAGS = 2, Q7MIP_WIDTH = 4, Q7MIP_HEIGHT = 36, Q7MIP_LEVEL_COUNT = 68,
  Q7MIP_LEVEL_SIZE = 72, Q7MIP_ID = 136, Q7MIP_TEXTURE = 140, Q7MIP_LEVEL_DATA = 144,
  Q7MIP_SIZE = 208,
};

// The fixed part of each payload type and where its refs are, for the tool's check. refs lists
// ref positions from the payload start; text is the option text's ref (-1 none).
struct Q7PayloadLayout {
  uint8_t type;
  uint16_t size;
  uint8_t refCount;
  uint8_t refs[11];
  int16_t text;
};
inline constexpr Q7PayloadLayout kQ7Layouts[] = {
    {3, Q7D1_SIZE, 3, {20, 24, 28}, -1},
    {4, Q7D2_SIZE, 11, {72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112}, Q7D2_TEXT},
    {5, Q7IMG_SIZE, 1, {16}, -1},
    {6, Q7CAM_SIZE, 1, {56}, Q7CAM_TEXT},
    {7, Q7KAN_KEYS, 0, {}, -1},
    {8, Q7SK_SIZE, 2, {36, 40}, -1},
    {9, Q7D3_SIZE, 4, {72, 76, 80, 84}, Q7D3_TEXT},
    {12, Q7LIT_SIZE, 1, {56}, Q7LIT_TEXT},
    {14, Q7COL_SIZE, 3, {4, 8, 12}, Q7COL_TEXT},
    {17, Q7FNT_SIZE, 1, {16}, -1},
    {18, Q7D4_SIZE, 5, {28, 32, 36, 40, 44}, Q7D4_TEXT},
    {20, Q7VID_SIZE, 0, {}, -1},
    {28, Q7DTREE_SIZE, 1, {36}, -1},
    {29, Q7D2I_SIZE, 1, {56}, Q7D2I_TEXT},
    {31, Q7MIP_SIZE, 0, {}, -1},  // its 16 level refs depend on the level count
};
// The refs of the extension block, from its start.
inline constexpr uint8_t kQ7ExtRefs[] = {16, 20, 24, 28, 32, 36, 48, 52, 56, 60, 68};
