// The geometry fix-ups (d1, d2, d3, d4): the file payload, its arrays, its extension block and
// its option text become one native block owned by the record. Counts bound every array; a d3
// face or strip entry that names a vertex beyond the vertex count refuses the record. Also the
// part-name trees (dtree) and the geometry instances (d2i).
#include <cstring>

#include "cmdlang/q7file.h"
#include "core/sys.h"
#include "core/qmath.h"
#include "objects/util.h"
#include "render/res_fixup.h"
#include "render/res_fixup_local.h"

namespace {

using namespace fixup;

void ReadBound(const ResFixupCtx* c, size_t at, float centre[3], float* radius) {
  ResFixupFloats(c, at, centre, 3);
  *radius = ResFixupF32(c, at + 12);
}

// The file holds one of two forms, chosen by the flag: twelve floats that are the matrix itself,
// or nine floats from which the matrix is composed. In the first form translation, angles and
// scale keep their initial values, so xform is the member filled either way.
void ReadPlacement(const ResFixupCtx* c, uint16_t flags, size_t at, GeoPlacement* p) {
  *p = GeoPlacement{};
  if (flags & GEO_FULL_XFORM) {
    ResFixupFloats(c, at, p->xform, 12);
    return;
  }
  ResFixupFloats(c, at, p->translation, 3);
  ResFixupFloats(c, at + 12, p->angles, 3);
  ResFixupFloats(c, at + 24, p->scale, 3);
  XformCompose(p->xform, p->angles, p->translation, p->scale);
}

bool ExtBlock(uint16_t flags) { return (flags & GEO_EXTRA_MASK) == GEO_EXTRA_BLOCK; }

// A negative count is an error and gives -1; one above the limit is cut, not refused. With a limit
// of 7, 9 becomes 7 and -3 becomes -1.
int ClampCount(int32_t n, int max) { return n < 0 ? -1 : (n > max ? max : n); }

// The image ids of the layers (texture-coordinate sets 1 to sets) and the refs the block keeps
// without reading them.
bool ReadLayers(const ResFixupCtx* c, size_t x, int sets, GeoTextures* t) {
  // The caller passes an already clamped set count, which bounds the writes to layerIds. A block
  // without an id array is accepted and gives every layer the id 0.
  size_t ids;
  int r = ResFixupArray(c, x + Q7X_LAYER_IDS, size_t(sets), 4, &ids);
  if (r < 0) return false;
  t->layerCount = sets;
  for (int k = 0; k < sets; k++) t->layerIds[k] = r > 0 ? Q7Get32(c->chunk + ids + 4 * size_t(k)) : 0;
  return RefsValid(c, x + Q7X_TEX_KINDS, 1) && RefsValid(c, x + Q7X_LAYER_TEXTURES, 1) &&
         RefsValid(c, x + Q7X_SPARE_REFS, 2) && RefsValid(c, x + Q7X_SPARE_REFS2, 2) &&
         RefsValid(c, x + Q7X_SPARE_REF3, 1);
}

// ---- d1, d4 -------------------------------------------------------------------------------------

int FixD1(ResFixupCtx* c) {
  // The record has no text and keeps no arrays, so the native block is the bare structure. The
  // three refs must still be valid for the record to be accepted.
  if (!ResFixupHas(c, 0, Q7D1_SIZE) || !RefsValid(c, Q7D1_REFS, 3)) return -1;
  auto* d = static_cast<D1Data*>(ResFixupAlloc(c, sizeof(D1Data)));
  if (!d) return -1;
  for (int i = 0; i < 9; i++) d->words[i] = ResFixupU32(c, 4 * size_t(i));
  d->words[5] = d->words[6] = d->words[7] = 0;  // the refs: their targets are not kept
  return Q7D1_SIZE;
}

int FixD4(ResFixupCtx* c) {
  Text text;
  if (!ResFixupHas(c, 0, Q7D4_SIZE) || !RefsValid(c, Q7D4_REFS, 4) || !GetText(c, Q7D4_TEXT, &text))
    return -1;
  auto* d = static_cast<D4Data*>(ResFixupAlloc(c, sizeof(D4Data) + text.length + 1));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  d->flags = ResFixupU16(c, Q7D4_FLAGS);
  d->runText = ResFixupU16(c, Q7D4_RUN);
  for (int i = 0; i < 6; i++) d->words[i] = ResFixupU32(c, Q7D4_WORDS + 4 * size_t(i));
  d->optionText = CopyText(c, k, text);
  // Run last, when the block is complete, because the run has this record as its source. Unlike d2
  // and d3, the run flag is also stored in the native payload.
  if (d->runText && d->optionText) ResFixupRunText(c->res, d->optionText);
  return Q7D4_SIZE;
}

// ---- d2 -----------------------------------------------------------------------------------------

struct D2In {
  // What FixD2 gathers before it allocates: counts, and places in the chunk rather than pointers.
  // The sizes of the native block and the later copies both come from here, so the file's counts
  // are read and clamped in one place.
  uint16_t flags, run, tri, quad;
  Floats tri4[4], quad4[4];
  Text text;
  bool ext;
  int texSets, generics;
  Floats tex[GEO_TEX_SETS];  // [1..texSets]
  Floats generic[GEO_GENERIC_SETS];
  int32_t components[GEO_GENERIC_SETS];
  float shininess;
  GeoTextures textures;
};

// Floats per vertex, in the order the four refs stand in the file and FixD2 lists its targets. Ten
// vertices need 30, 40, 20 and 30 floats.
const int kD2Components[4] = {3, 4, 2, 3};  // positions, colours, texture coordinates, normals

bool ReadD2Arrays(const ResFixupCtx* c, size_t at, uint16_t n, Floats out[4]) {
  for (int i = 0; i < 4; i++)
    if (!GetFloats(c, at + Q7_REF_SIZE * size_t(i), size_t(n) * kD2Components[i], &out[i])) return false;
  return true;
}

// Sets of a d2 extension block lie one after another, stride floats apart.
bool ReadD2Sets(const ResFixupCtx* c, size_t x, D2In* in) {
  // The extension's sets cover the triangle vertices; the quads get none. With no triangle
  // vertices the set counts stand, but the sets stay absent.
  size_t n = in->tri;
  in->texSets = ClampCount(int32_t(ResFixupU32(c, x + Q7X_TEX_COUNT)), RES_D2_TEX_SETS_MAX);
  in->generics = ClampCount(int32_t(ResFixupU32(c, x + Q7X_ATTR_COUNT)), RES_D2_GENERIC_MAX);
  int32_t texStride = int32_t(ResFixupU32(c, x + Q7X_TEX_STRIDE));
  int32_t attrStride = int32_t(ResFixupU32(c, x + Q7X_ATTR_STRIDE));
  if (in->texSets < 0 || in->generics < 0 || texStride < 0 || attrStride < 0) return false;
  // A stride of 0 means the sets are packed: with 6 vertices that is 12 floats for a
  // texture-coordinate set and 24 for a generic one.
  size_t ts = texStride ? size_t(texStride) : 2 * n, as = attrStride ? size_t(attrStride) : 4 * n;
  Floats all;
  if (in->texSets && n) {
    // The last set needs its own floats but no padding up to the next stride. Three sets of 6
    // vertices at a stride of 16 need 2 * 16 + 12 = 44 floats. A count without data behind it
    // refuses the record.
    if (!GetFloats(c, x + Q7X_TEX_DATA, (in->texSets - 1) * ts + 2 * n, &all) || !all.present) return false;
    // Strides count floats and positions count bytes, hence the factor 4: at a stride of 16 the
    // third set starts 128 bytes in. Set numbers start at 1 here, while the generic sets below
    // start at 0.
    for (int k = 1; k <= in->texSets; k++) in->tex[k] = {all.pos + 4 * (k - 1) * ts, 2 * n, true};
  }
  if (in->generics && n) {
    if (!GetFloats(c, x + Q7X_ATTR_DATA, (in->generics - 1) * as + 4 * n, &all) || !all.present) return false;
    for (int k = 0; k < in->generics; k++) in->generic[k] = {all.pos + 4 * k * as, 4 * n, true};
  }
  size_t kinds;
  int r = ResFixupArray(c, x + Q7X_ATTR_KINDS, size_t(in->generics), 4, &kinds);
  if (r < 0) return false;
  for (int k = 0; k < in->generics; k++) {
    // A missing kinds array or a component count outside 1 to 4 falls back to 4. The stored data
    // has four floats a vertex whatever this says, so the value does not change any size.
    uint32_t comp = r > 0 ? Q7Get32(c->chunk + kinds + 4 * size_t(k)) : 4;
    in->components[k] = comp >= 1 && comp <= 4 ? int32_t(comp) : 4;
  }
  in->shininess = ResFixupF32(c, x + Q7X_SHININESS);
  return ReadLayers(c, x, in->texSets, &in->textures);
}

// The physics request of an extra block (x: its offset); none unless the low bits say 3.
GeoPhysics ReadPhysics(const ResFixupCtx* c, uint16_t flags, size_t x) {
  GeoPhysics p = {};
  if ((flags & GEO_EXTRA_MASK) != GEO_EXTRA_BLOCK) return p;
  p.kind = int32_t(ResFixupU32(c, x + Q7X_PHYS_KIND));
  p.density = ResFixupF32(c, x + Q7X_PHYS_DENSITY);
  p.staticFriction = ResFixupF32(c, x + Q7X_PHYS_STATIC_FRICTION);
  p.dynamicFriction = ResFixupF32(c, x + Q7X_PHYS_DYNAMIC_FRICTION);
  p.restitution = ResFixupF32(c, x + Q7X_PHYS_RESTITUTION);
  return p;
}

// Must add up to what FixD2 carves from the block, in any order. An array added to the copies
// there has to be counted here too, or the last ones would be written past the end.
size_t D2Bytes(const D2In& in) {
  size_t floats = 0;
  for (int i = 0; i < 4; i++) floats += in.tri4[i].count + in.quad4[i].count;
  for (int k = 1; k <= in.texSets; k++) floats += in.tex[k].count;
  for (int k = 0; k < in.generics; k++) floats += in.generic[k].count;
  return sizeof(D2Data) + (in.ext ? sizeof(D2Extra) : 0) + 4 * floats + in.text.length + 1;
}

int FixD2(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7D2_SIZE)) return -1;
  // Zeroed so that a record without an extension block has no sets, and D2Bytes and the copies
  // below need no separate case for it.
  D2In in = {};
  in.flags = ResFixupU16(c, Q7D2_FLAGS);
  in.run = ResFixupU16(c, Q7D2_RUN);
  in.tri = ResFixupU16(c, Q7D2_TRI_COUNT);
  in.quad = ResFixupU16(c, Q7D2_QUAD_COUNT);
  in.ext = ExtBlock(in.flags);
  if (!ReadD2Arrays(c, Q7D2_TRI, in.tri, in.tri4) || !ReadD2Arrays(c, Q7D2_QUAD, in.quad, in.quad4) ||
      !RefsValid(c, Q7D2_SPARE_REFS, 2) || !GetText(c, Q7D2_TEXT, &in.text))
    return -1;
  // The extension block follows the base payload directly, so the base size is its offset. Its
  // presence is checked before a field of it is read, and all refusals come before the allocation.
  if (in.ext && (!ResFixupHas(c, Q7D2_SIZE, Q7X_SIZE) || !ReadD2Sets(c, Q7D2_SIZE, &in))) return -1;
  auto* d = static_cast<D2Data*>(ResFixupAlloc(c, D2Bytes(in)));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  // Taken first because it holds pointers, which need stricter alignment than the floats behind
  // it; the text, which needs none, goes last.
  D2Extra* x = in.ext ? k.Take<D2Extra>(1) : nullptr;
  d->flags = in.flags;
  d->triVertexCount = in.tri;
  d->quadVertexCount = in.quad;
  ReadBound(c, Q7D2_BOUND, d->boundCentre, &d->boundRadius);
  ReadPlacement(c, in.flags, Q7D2_PLACE, &d->place);
  const float** tri[4] = {&d->tri.positions, &d->tri.colours, &d->tri.texCoords, &d->tri.normals};
  const float** quad[4] = {&d->quad.positions, &d->quad.colours, &d->quad.texCoords, &d->quad.normals};
  for (int i = 0; i < 4; i++) *tri[i] = CopyFloats(c, k, in.tri4[i]), *quad[i] = CopyFloats(c, k, in.quad4[i]);
  if (x) {
    x->texSetCount = in.texSets;
    for (int s = 1; s <= in.texSets; s++) x->texSets[s] = CopyFloats(c, k, in.tex[s]);
    x->genericCount = in.generics;
    for (int s = 0; s < in.generics; s++) {
      x->genericComponents[s] = in.components[s];
      x->generic[s] = CopyFloats(c, k, in.generic[s]);
    }
    x->shininess = in.shininess;
    d->extra = x;
  }
  d->textures = in.textures;
  if (in.ext) d->phys = ReadPhysics(c, in.flags, Q7D2_SIZE);
  uint32_t image = ResFixupU32(c, Q7D2_IMAGE);
  // A video's d2 shows the video's image as its main texture; its planes come from the video.
  if ((in.flags & GEO_EXTRA_MASK) == GEO_EXTRA_VIDEO) d->videoIndex = int32_t(image);
  // Must follow the copy of the whole textures structure, which would overwrite the main image's
  // id.
  d->textures.imageId = image;
  d->optionText = CopyText(c, k, in.text);
  // The d2 text runs once: its run flag is not kept.
  if (in.run && d->optionText) ResFixupRunText(c->res, d->optionText);
  return in.ext ? int(RES_D2_EXT_SIZE) : int(Q7D2_SIZE);
}

// ---- d3 -----------------------------------------------------------------------------------------

struct D3In {
  // The d3 counterpart of D2In. The sets are kept as a start and a stride because they interleave
  // by vertex and cannot be described as one run of floats per set.
  uint16_t flags, run, faces, vertices;
  Floats positions, normals;
  size_t facePos = 0;
  bool haveFaces = false;
  Text text;
  bool ext;
  int texSets, vectors;
  size_t texPos = 0, texStride = 0, vecPos = 0, vecStride = 0;
  uint32_t vecFlags[D3_VECTOR_SETS];
  float shininess;
  GeoTextures textures;
};

constexpr size_t kFaceSize = sizeof(D3Face), kStripSize = sizeof(D3StripEntry);
static_assert(kFaceSize == 40 && kStripSize == 16, "faces and strip entries keep their file layout");

// Every corner names a vertex of the mesh.
bool CornersValid(const ResFixupCtx* c, const D3In& in) {
  bool strip = in.flags & GEO_STRIP;
  size_t size = strip ? kStripSize : kFaceSize;
  int corners = strip ? 1 : 3;
  for (size_t f = 0; f < in.faces; f++)
    for (int k = 0; k < corners; k++) {
      // The vertex numbers lie 4, 16 and 28 bytes into a 40-byte face, and 4 bytes into a 16-byte
      // strip entry. Corner 1 of face 2 is read at 2 * 40 + 4 + 12 = 96. In a mesh without
      // vertices every number fails the test.
      int32_t v = int32_t(Q7Get32(c->chunk + in.facePos + f * size + 4 + 12 * size_t(k)));
      if (v < 0 || v >= in.vertices) return false;
    }
  return true;
}

// One vertex-major block of sets: count sets of per floats each, a vertex stride floats on.
bool ReadD3Sets(const ResFixupCtx* c, size_t x, size_t countAt, size_t strideAt, size_t dataAt,
                int max, int per, uint16_t vertices, int* count, size_t* pos, size_t* stride) {
  *count = ClampCount(int32_t(ResFixupU32(c, x + countAt)), max);
  int32_t s = int32_t(ResFixupU32(c, x + strideAt));
  if (*count < 0 || s < 0) return false;
  // The default stride comes from the file's own count, not the clamped one. With 9 sets of 2
  // floats and a limit of 7, vertices lie 18 floats apart; a stride of 14 would misread each
  // vertex after the first.
  int32_t fileCount = int32_t(ResFixupU32(c, x + countAt));
  *stride = s ? size_t(s) : size_t(per) * size_t(fileCount);
  if (!*count || !vertices) {
    *count = 0;
    return true;
  }
  // A stride given by the file must span the sets that are kept, or one vertex's values would run
  // into the next one's.
  if (*stride < size_t(per) * size_t(*count)) return false;
  Floats all;
  // The last vertex needs just the kept sets, not a full stride: 100 vertices at stride 18 with 7
  // sets of 2 need 99 * 18 + 14 = 1796 floats.
  size_t need = (vertices - 1) * *stride + size_t(per) * size_t(*count);
  if (!GetFloats(c, x + dataAt, need, &all) || !all.present) return false;
  *pos = all.pos;
  return true;
}

// Needs the vertex count in the input already, as both blocks are measured by it. Texture sets
// have two floats a vertex and vector sets four. Without a kinds array the vector flags are 0.
bool ReadD3Ext(const ResFixupCtx* c, size_t x, D3In* in) {
  if (!ReadD3Sets(c, x, Q7X_TEX_COUNT, Q7X_TEX_STRIDE, Q7X_TEX_DATA, RES_D3_TEX_SETS_MAX, 2,
                  in->vertices, &in->texSets, &in->texPos, &in->texStride) ||
      !ReadD3Sets(c, x, Q7X_ATTR_COUNT, Q7X_ATTR_STRIDE, Q7X_ATTR_DATA, RES_D3_VECTOR_SETS_MAX, 4,
                  in->vertices, &in->vectors, &in->vecPos, &in->vecStride))
    return false;
  size_t kinds;
  int r = ResFixupArray(c, x + Q7X_ATTR_KINDS, size_t(in->vectors), 4, &kinds);
  if (r < 0) return false;
  for (int k = 0; k < in->vectors; k++) in->vecFlags[k] = r > 0 ? Q7Get32(c->chunk + kinds + 4 * size_t(k)) : 0;
  in->shininess = ResFixupF32(c, x + Q7X_SHININESS);
  return ReadLayers(c, x, in->texSets, &in->textures);
}

// Vertex-major sets copied packed: per x count floats a vertex.
const float* CopySets(const ResFixupCtx* c, Carve& k, size_t pos, size_t stride, int count, int per,
                      uint16_t vertices) {
  // Drops the gaps between vertices. At stride 18 with 14 floats kept, vertex 2 is read 144 bytes
  // in and written at float 28. With no sets nothing is carved, which agrees with the size FixD3
  // computes.
  if (!count) return nullptr;
  size_t n = size_t(per) * size_t(count);
  float* out = k.Take<float>(n * vertices);
  for (size_t v = 0; v < vertices; v++) memcpy(out + v * n, c->chunk + pos + 4 * v * stride, 4 * n);
  return out;
}

int FixD3(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7D3_SIZE)) return -1;
  D3In in = {};
  in.flags = ResFixupU16(c, Q7D3_FLAGS);
  in.run = ResFixupU16(c, Q7D3_RUN);
  in.faces = ResFixupU16(c, Q7D3_FACE_COUNT);
  in.vertices = ResFixupU16(c, Q7D3_VERTEX_COUNT);
  in.ext = ExtBlock(in.flags);
  bool strip = in.flags & GEO_STRIP;
  int r = ResFixupArray(c, Q7D3_FACES, in.faces, strip ? kStripSize : kFaceSize, &in.facePos);
  in.haveFaces = r > 0 && in.faces;
  // The corner check stands last because it reads the face array, whose extent ResFixupArray has
  // just proved to lie in the chunk.
  if (r < 0 || !GetFloats(c, Q7D3_POSITIONS, 3 * size_t(in.vertices), &in.positions) ||
      !GetFloats(c, Q7D3_NORMALS, 3 * size_t(in.vertices), &in.normals) ||
      !GetText(c, Q7D3_TEXT, &in.text) || (in.haveFaces && !CornersValid(c, in)))
    return -1;
  if (in.ext && (!ResFixupHas(c, Q7D3_SIZE, Q7X_SIZE) || !ReadD3Ext(c, Q7D3_SIZE, &in))) return -1;
  size_t faceBytes = in.haveFaces ? in.faces * (strip ? kStripSize : kFaceSize) : 0;
  // Counts the sets at their packed size, as CopySets writes them: 100 vertices with 2 texture
  // sets and 1 vector set add 100 * (4 + 4) = 800 floats. Like D2Bytes, this sum must match what
  // is carved below.
  size_t floats = in.positions.count + in.normals.count +
                  size_t(in.vertices) * (2 * size_t(in.texSets) + 4 * size_t(in.vectors));
  auto* d = static_cast<D3Data*>(
      ResFixupAlloc(c, sizeof(D3Data) + faceBytes + 4 * floats + in.text.length + 1));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  d->flags = in.flags;
  d->faceCount = in.faces;
  d->vertexCount = in.vertices;
  ReadBound(c, Q7D3_BOUND, d->boundCentre, &d->boundRadius);
  ReadPlacement(c, in.flags, Q7D3_PLACE, &d->place);
  if (in.haveFaces) {
    void* faces = strip ? static_cast<void*>(k.Take<D3StripEntry>(in.faces)) : k.Take<D3Face>(in.faces);
    memcpy(faces, c->chunk + in.facePos, faceBytes);
    // One of the two pointers is set, according to the strip flag, so a reader must look at the
    // flag or the pointer before using the entries.
    if (strip) d->strip = static_cast<const D3StripEntry*>(faces);
    else d->faces = static_cast<const D3Face*>(faces);
  }
  d->positions = CopyFloats(c, k, in.positions);
  d->normals = CopyFloats(c, k, in.normals);
  // The stride stored is that of the packed copy, twice the set count, and not the file's.
  d->texSets = {in.texSets, 2 * in.texSets,
                CopySets(c, k, in.texPos, in.texStride, in.texSets, 2, in.vertices)};
  d->vectors.count = in.vectors;
  d->vectors.stride = 4 * in.vectors;
  // Copies the whole array; the entries past the vector count are 0 because the input was zeroed.
  memcpy(d->vectors.flags, in.vecFlags, sizeof(d->vectors.flags));
  d->vectors.data = CopySets(c, k, in.vecPos, in.vecStride, in.vectors, 4, in.vertices);
  d->shininess = in.ext ? in.shininess : 0;
  d->textures = in.textures;
  d->textures.imageId = ResFixupU32(c, Q7D3_IMAGE);
  if (in.ext) d->phys = ReadPhysics(c, in.flags, Q7D3_SIZE);
  d->optionText = CopyText(c, k, in.text);
  if (in.run && d->optionText) ResFixupRunText(c->res, d->optionText);
  return in.ext ? int(RES_D3_EXT_SIZE) : int(Q7D3_SIZE);
}

// ---- Part trees and geometry instances ------------------------------------------------------

int FixDtree(ResFixupCtx* c) {
  static_assert(int(Q7DTREE_NAME_SIZE) == int(UTIL_PART_NAME_SIZE), "part names keep their file size");
  if (!ResFixupHas(c, 0, Q7DTREE_SIZE)) return -1;
  int32_t count = int32_t(ResFixupU32(c, Q7DTREE_COUNT));
  size_t names;
  // A negative count is refused before the conversion to size_t, which would turn it into a huge
  // one.
  int r = count >= 0 ? ResFixupArray(c, Q7DTREE_REF, size_t(count), Q7DTREE_NAME_SIZE, &names) : -1;
  if (r < 0) return -1;
  size_t bytes = r > 0 ? size_t(count) * Q7DTREE_NAME_SIZE : 0;
  auto* d = static_cast<DtreeData*>(ResFixupAlloc(c, sizeof(DtreeData) + bytes));
  if (!d) return -1;
  // The count is stored together with the names, so a count whose name array is absent is not
  // passed on.
  if (r > 0 && count) {
    auto* out = reinterpret_cast<char(*)[UTIL_PART_NAME_SIZE]>(d + 1);
    memcpy(out, c->chunk + names, bytes);
    d->names = out;
    d->count = count;
  }
  return Q7DTREE_SIZE;
}

int FixD2i(ResFixupCtx* c) {
  Text text;
  if (!ResFixupHas(c, 0, Q7D2I_SIZE) || !GetText(c, Q7D2I_TEXT, &text)) return -1;
  auto* d = static_cast<D2iData*>(ResFixupAlloc(c, sizeof(D2iData) + text.length + 1));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  // The name is a fixed-size field that may fill its last byte; the forced zero ends it there, at
  // the cost of that one character.
  memcpy(d->geometry, c->chunk + c->payload + Q7D2I_NAME, sizeof(d->geometry));
  d->geometry[sizeof(d->geometry) - 1] = 0;
  for (int i = 0; i < 10; i++) d->words[i] = ResFixupU32(c, 16 + 4 * size_t(i));
  d->optionText = CopyText(c, k, text);
  return Q7D2I_SIZE;
}

}  // namespace

int ResFixupGeometry(ResFixupCtx* c) {
  // The type is tested before the chunk, so a record of a wrong type is reported even when its
  // payload is native already.
  int type = ResType(c->res);
  if (type != RES_D1 && type != RES_D2 && type != RES_D3 && type != RES_D4) {
    SysLockup(RES_LOCKUP_GEOMETRY_TYPE);
    return -1;
  }
  if (!c->chunk) return 0;  // native already: nothing more to do
  switch (type) {
    case RES_D1: return FixD1(c);
    case RES_D2: return FixD2(c);
    case RES_D3: return FixD3(c);
    default: return FixD4(c);
  }
}
// With no chunk there is nothing to translate, and the file size is returned all the same, where
// ResFixupGeometry returns 0.
int ResFixupDtree(ResFixupCtx* c) { return c->chunk ? FixDtree(c) : Q7DTREE_SIZE; }
int ResFixupD2i(ResFixupCtx* c) { return c->chunk ? FixD2i(c) : Q7D2I_SIZE; }
