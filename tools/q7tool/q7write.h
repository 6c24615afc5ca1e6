// Writes .q7 resource files: chunks of records whose payloads follow the file layouts of
// objects/payload.h, from a text description or built in code (the tests build their fixtures
// this way). Also lists and checks a file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace q7 {

// A piece of payload: its bytes and the refs in it, each to a piece placed after it.
struct Blob {
  std::vector<uint8_t> bytes;
  std::vector<size_t> refAt;       // where each ref lies
  std::vector<Blob> refTargets;    // and what it points at

  size_t Size() const { return bytes.size(); }
  void Resize(size_t n) { bytes.resize(n, 0); }
  void Put8(size_t at, uint8_t v);
  void Put16(size_t at, uint16_t v);
  void Put32(size_t at, uint32_t v);
  void PutF(size_t at, float v);
  void PutFloats(size_t at, const float* v, size_t n);
  void PutText(size_t at, const std::string& s, size_t size);  // zero-padded
  void Append(const void* data, size_t n);
  void AppendFloats(const std::vector<float>& v);
  void Point(size_t at, Blob target);  // the int32 at `at` will point at target
};

Blob FloatsBlob(const std::vector<float>& v);
Blob TextBlob(const std::string& text);  // zero-terminated

struct Record {
  uint8_t kind = 2;
  uint8_t type = 0;
  std::string name;
  uint16_t flags = 0;      // link flags (level and keep bits)
  uint16_t dataFlags = 0;
  bool hasPayload = false;
  Blob payload;
};

struct Chunk {
  std::string tag = "wave";
  int extra = -1;          // -1: for "tmp" the records' budget is computed, else 0
  std::string image;       // non-empty: the chunk is an image with a group record of that name
  std::vector<Record> records;
  // Raw bytes instead of records (a test's damaged chunk); used when non-empty.
  std::vector<uint8_t> raw;
};

struct File {
  std::vector<Chunk> chunks;
};

// The chunk's data (slots, then payloads), and the budget of its records (Q7ExtraBytes each).
std::vector<uint8_t> ChunkData(const Chunk& chunk, uint32_t* budget = nullptr);
std::vector<uint8_t> Write(const File& file);

// The folder a description's "file" names are read from (plain names only).
void SetFilesFolder(const std::string& folder);

// The description language (see tools/q7tool/README.md). False with a message naming the line.
bool Parse(const std::string& text, File* out, std::string* error);

// Payload builders shared by the description reader and the tests.

// What placement asks of physics for a mesh (GEO_PHYS_*), kept in the extension block.
struct PhysSpec {
  int32_t kind = 0;
  float density = 0, staticFriction = 0, dynamicFriction = 0, restitution = 0;
};

struct D2Prim {
  std::vector<float> positions, colours, texCoords, normals;
};
struct D2Spec {
  uint16_t flags = 0;
  uint16_t run = 0;
  D2Prim tri, quad;
  float bound[4] = {0, 0, 0, 0};
  float translation[3] = {0, 0, 0}, angles[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
  std::vector<float> xform;  // 12 floats: GEO_FULL_XFORM
  std::string text;
  int32_t videoIndex = 0;
  uint32_t imageId = 0;
  std::vector<uint32_t> layerIds;  // the image of each further texture set
  bool ext = false;
  int texSets = 0;                 // sets 1..n, each 2 floats a triangle vertex
  std::vector<float> texData;      // set after set
  int generics = 0;                // each 4 floats a vertex
  std::vector<float> genericData;
  std::vector<uint32_t> components;
  float shininess = 0;
  PhysSpec phys;
};
Blob D2Payload(const D2Spec& s);

struct D3Spec {
  uint16_t flags = 0;
  uint16_t run = 0;
  std::vector<float> positions, normals;
  struct Corner {
    int32_t vertex;
    float u, v;
  };
  std::vector<std::vector<Corner>> faces;  // three corners each (strip: one)
  std::vector<int32_t> kinds;              // per face; empty: 1 (4 for strips)
  float bound[4] = {0, 0, 0, 0};
  float translation[3] = {0, 0, 0}, angles[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
  std::string text;
  uint32_t imageId = 0;
  std::vector<uint32_t> layerIds;
  bool ext = false;
  int texSets = 0, texStride = 0;
  std::vector<float> texData;  // a vertex's sets together
  int vectors = 0, vectorStride = 0;
  std::vector<uint32_t> vectorFlags;
  std::vector<float> vectorData;
  float shininess = 0;
  PhysSpec phys;
};
Blob D3Payload(const D3Spec& s);

struct JointSpec {
  std::string name, parent;
  float angles[3] = {0, 0, 0}, translation[3] = {0, 0, 0};
};
Blob SkPayload(const std::vector<JointSpec>& joints, const std::vector<std::vector<float>>& weights,
               const std::string& mesh);

struct KeySpec {
  float duration = 0;
  uint32_t aux = 0;
  float angles[3] = {0, 0, 0}, translation[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
};
Blob KanPayload(const std::vector<KeySpec>& keys, bool loop, float length, uint32_t word = 0);

struct CamSpec {
  uint16_t flags = 0, run = 0;
  float angles[3] = {0, 0, 0}, position[3] = {0, 0, 0};
  float fov = 0.9f, orthoWidth = 0, nearClip = 0.1f, farClip = 1000;
  std::string text;
};
Blob CamPayload(const CamSpec& s);

struct LightSpec {
  uint8_t type = 3, flags = 0;
  uint16_t run = 0;
  float position[3] = {0, 0, 0}, direction[3] = {0, 0, -1}, colour[3] = {1, 1, 1};
  float intensity = 1, value[2] = {0, 0}, sign = 0;
  std::string text;
};
Blob LightPayload(const LightSpec& s);

struct ImageSpec {
  uint16_t format = 1, flags = 0, width = 0, height = 0;
  uint32_t id = 0;
  std::vector<uint8_t> pixels;
};
Blob ImagePayload(const ImageSpec& s);

struct CellSpec {
  uint8_t id = 0;
  int32_t part = 0, joint = 0;
  float centre[3] = {0, 0, 0}, radius = 0;
  std::vector<std::vector<float>> polygons;  // rigid: 3 or more corners of 3 floats
  std::vector<std::vector<float>> triangles;  // skinned: 9 floats
};
Blob ColPayload(uint8_t kind, uint16_t flags, const std::vector<CellSpec>& cells,
                const std::vector<float>& placement, const std::string& text);

struct GlyphSpec {
  uint16_t code = 0;
  float v[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // left, top, right, bottom, advance, height, spacing, top
};
Blob FontPayload(uint32_t imageId, const std::vector<GlyphSpec>& glyphs);
Blob VideoPayload(const std::vector<uint8_t>& file);
Blob DtreePayload(const std::vector<std::string>& names);  // part names of 32 bytes

// Listing and checking: one line per chunk and record; problems as "error: ..." lines. The
// number of problems found.
int Check(const std::vector<uint8_t>& file, std::string* report, bool list);

}  // namespace q7
