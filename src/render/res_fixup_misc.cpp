// The fix-ups of cameras, lights, skeletons, collision meshes, fonts, dtree records, geometry
// instances and videos.
#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "core/qmath.h"
#include "render/res_fixup.h"
#include "objects/util.h"
#include "render/res_fixup_local.h"

namespace {

using namespace fixup;

// ---- Cameras and lights -------------------------------------------------------------------------

int FixCamera(ResFixupCtx* c) {
  Text text;
  // The ref is checked even where the stored length is 0, so a ref that points outside the chunk
  // rejects the record either way.
  if (!ResFixupHas(c, 0, Q7CAM_SIZE) || !GetText(c, Q7CAM_TEXT, &text)) return -1;
  // Cleared before the block is sized, so the text takes no room and CopyText gives null for it.
  if (!ResFixupU16(c, Q7CAM_TEXT_LENGTH)) text = Text{};  // a length of 0: no text
  // The extra byte is for the zero CopyText puts after the text; without a text it stays spare.
  auto* d = static_cast<CamData*>(ResFixupAlloc(c, sizeof(CamData) + text.length + 1));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  d->flags = ResFixupU16(c, Q7CAM_FLAGS);
  d->runText = ResFixupU16(c, Q7CAM_RUN);
  ResFixupFloats(c, Q7CAM_ANGLES, d->angles, 3);
  ResFixupFloats(c, Q7CAM_POSITION, d->position, 3);
  d->fov = ResFixupF32(c, Q7CAM_FOV);
  d->orthoWidth = ResFixupF32(c, Q7CAM_ORTHO_WIDTH);
  d->nearClip = ResFixupF32(c, Q7CAM_NEAR);
  d->farClip = ResFixupF32(c, Q7CAM_FAR);
  d->text = CopyText(c, k, text);
  // The stored length only decides whether there is a text; the length kept is the one GetText
  // found.
  d->textLength = d->text ? uint16_t(text.length) : 0;
  return Q7CAM_SIZE;
}

int FixLight(ResFixupCtx* c) {
  Text text;
  if (!ResFixupHas(c, 0, Q7LIT_SIZE) || !GetText(c, Q7LIT_TEXT, &text)) return -1;
  auto* d = static_cast<LightData*>(ResFixupAlloc(c, sizeof(LightData) + text.length + 1));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  // One 16-bit word holds both: the low byte is the type, the high byte the flags. 0x0302 gives
  // type 2 and flags 3.
  d->type = uint8_t(ResFixupU16(c, Q7LIT_TYPE) & 0xFF);
  d->flags = ResFixupU16(c, Q7LIT_TYPE) >> 8;
  d->runText = ResFixupU16(c, Q7LIT_RUN);
  ResFixupFloats(c, Q7LIT_POSITION, d->position, 3);
  ResFixupFloats(c, Q7LIT_DIRECTION, d->direction, 3);
  ResFixupFloats(c, Q7LIT_COLOUR, d->colour, 3);
  d->intensity = ResFixupF32(c, Q7LIT_INTENSITY);
  ResFixupFloats(c, Q7LIT_VALUE, d->value, 2);
  d->sign = ResFixupF32(c, Q7LIT_SIGN);
  d->optionText = CopyText(c, k, text);
  return Q7LIT_SIZE;
}

// The text of a camera or light runs each time the record is loaded.
void RunIfFlagged(Res* r, uint16_t run, const char* text) {
  // Needs both the run word and a text; the text is null when the record has none.
  if (run && text) ResFixupRunText(r, text);
}

// ---- Skeletons ----------------------------------------------------------------------------------

void ReadJoint(const ResFixupCtx* c, size_t at, SkJoint* j) {
  *j = SkJoint{};
  // Reads without a bounds check of its own: FixSkeleton has already had the whole joint array
  // checked against the chunk.
  const uint8_t* p = c->chunk + at;
  memcpy(j->bindAngles, p + Q7JOINT_ANGLES, 12);
  memcpy(j->bindTranslation, p + Q7JOINT_TRANSLATION, 12);
  memcpy(j->bindXform, p + Q7JOINT_XFORM, 48);
  memcpy(j->name, p + Q7JOINT_NAME, SK_NAME_SIZE);
  memcpy(j->parentName, p + Q7JOINT_PARENT, SK_NAME_SIZE);
  // A name may fill its field to the last byte, so that byte is given up for the terminator.
  j->name[SK_NAME_SIZE - 1] = j->parentName[SK_NAME_SIZE - 1] = 0;
}

int FixSkeleton(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7SK_SIZE)) return -1;
  uint16_t joints = ResFixupU16(c, Q7SK_JOINT_COUNT);
  // Read as signed: a count with the top bit set turns negative and is rejected below, before it
  // can size anything.
  int32_t rows = int32_t(ResFixupU32(c, Q7SK_WEIGHT_ROWS));
  size_t jointPos;
  int rj = ResFixupArray(c, Q7SK_JOINTS, joints, Q7JOINT_SIZE, &jointPos);
  // No joints at all is accepted, but a joint count without an array is not.
  if (rj < 0 || (joints && rj == 0) || rows < 0) return -1;
  Floats weights;
  // One float for each row and joint: 100 rows of 20 joints are 2000 floats, 8000 bytes in the
  // block. A record without weights passes, with a count of 0.
  if (!GetFloats(c, Q7SK_WEIGHTS, size_t(rows) * joints, &weights)) return -1;
  auto* d = static_cast<SkData*>(
      ResFixupAlloc(c, sizeof(SkData) + sizeof(SkJoint) * joints + 4 * weights.count));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  // The bit is dropped from the stored flags, so a newly parsed skeleton starts with it clear
  // whatever the file says.
  d->flags = ResFixupU16(c, Q7SK_FLAGS) & uint16_t(~SK_BIND_INVERTED);
  d->jointCount = joints;
  SkJoint* out = k.Take<SkJoint>(joints);
  for (size_t i = 0; i < joints; i++) ReadJoint(c, jointPos + i * Q7JOINT_SIZE, &out[i]);
  d->joints = joints ? out : nullptr;
  d->weights = CopyFloats(c, k, weights);
  // The row count follows the pointer: without weights it is 0, even if the file gives a number,
  // so a loop over the rows reads nothing.
  d->weightRows = d->weights ? rows : 0;
  memcpy(d->weightsName, c->chunk + c->payload + Q7SK_MESH, sizeof(d->weightsName));
  d->weightsName[sizeof(d->weightsName) - 1] = 0;
  return Q7SK_SIZE;
}

// ---- Collision meshes ---------------------------------------------------------------------------

struct ColCounts {
  size_t cells = 0, polygons = 0, vertices = 0, triangles = 0;
};

// The polygons of a rigid cell: their count and vertices, or false when they overrun the chunk.
bool ScanPolygons(const ResFixupCtx* c, size_t at, ColCounts* n) {
  // Adds to the counts and does not reset them. ScanCells relies on that for totals over the whole
  // mesh, while FillCell passes fresh counts to get those of one cell.
  for (;;) {
    if (at >= c->chunkSize) return false;
    uint8_t extra = c->chunk[at];
    if (extra == Q7POLY_END) return true;
    // The leading byte is the number of vertices beyond three: 0 is a triangle, and 1 is a quad,
    // whose four vertices take 4 * 24 = 96 bytes after the polygon's header.
    size_t size = Q7POLY_VERTICES + Q7POLY_VERTEX_SIZE * (3 + size_t(extra));
    // Compared with what is left and not as at + size; at is known to be below chunkSize here, so
    // the unsigned subtraction cannot wrap.
    if (size > c->chunkSize - at) return false;
    n->polygons++;
    n->vertices += 3 + extra;
    at += size;
  }
}

bool ScanTriangles(const ResFixupCtx* c, size_t at, ColCounts* n) {
  for (;;) {
    // The end mark is a 32-bit word, so four bytes must be left to look for it. The test of at
    // comes first because the subtraction would wrap if at were past the end.
    if (at > c->chunkSize || c->chunkSize - at < 4) return false;
    if (Q7Get32(c->chunk + at) == Q7TRI_END) return true;
    if (c->chunkSize - at < Q7TRI_SIZE) return false;
    n->triangles++;
    at += Q7TRI_SIZE;
  }
}

// The cells up to the one whose marker is 0; the position of each cell's list checked.
bool ScanCells(const ResFixupCtx* c, size_t cells, bool skinned, ColCounts* n) {
  for (size_t at = cells;; at += Q7CELL_SIZE) {
    if (at >= c->chunkSize) return false;
    if (c->chunk[at + Q7CELL_MARKER] == 0) return true;
    // Only a real cell must fit whole; the end cell is judged by its marker alone. The cap also
    // bounds the work and the size of the block.
    if (c->chunkSize - at < Q7CELL_SIZE || n->cells >= RES_COL_CELLS_MAX) return false;
    n->cells++;
    // Field offsets count from payload, so a copy of the context moved to the cell lets the usual
    // readers work on it and leaves the caller's context as it was.
    ResFixupCtx cell = *c;
    cell.payload = at;
    size_t list;
    int r = ResFixupRef(&cell, Q7CELL_LIST, &list);
    if (r < 0) return false;
    // A cell without a list is valid and adds no shapes. Two cells that share a list count it
    // twice, which is right, as FillCell makes a copy for each.
    if (r > 0 && !(skinned ? ScanTriangles(c, list, n) : ScanPolygons(c, list, n))) return false;
  }
}

// Call only for cells ScanCells has accepted: the scans below are repeated for their counts and
// their results are not looked at. Everything taken from k here must match what ScanCells counted,
// or the carve runs past the block.
void FillCell(const ResFixupCtx* c, size_t at, bool skinned, ColCell* o, Carve& k) {
  ResFixupCtx cell = *c;
  cell.payload = at;
  o->kind = c->chunk[at + Q7CELL_MARKER];
  o->id = c->chunk[at + Q7CELL_ID];
  o->part = int32_t(ResFixupU32(&cell, Q7CELL_PART));
  ResFixupFloats(&cell, Q7CELL_CENTRE, o->centre, 3);
  o->radius = ResFixupF32(&cell, Q7CELL_RADIUS);
  o->joint = int32_t(ResFixupU32(&cell, Q7CELL_JOINT));
  size_t list;
  if (ResFixupRef(&cell, Q7CELL_LIST, &list) <= 0) return;
  ColCounts n;
  if (skinned) {
    ScanTriangles(c, list, &n);
    float* t = k.Take<float>(9 * n.triangles);
    memcpy(t, c->chunk + list, Q7TRI_SIZE * n.triangles);
    // Taking 0 floats still returns a pointer, to whatever is carved next, so an empty list is
    // stored as null.
    o->triangles = n.triangles ? t : nullptr;
    o->triangleCount = int32_t(n.triangles);
    return;
  }
  ScanPolygons(c, list, &n);
  // The cell's polygon table comes first, then the vertices of each polygon in turn. Polygons of 3
  // and 4 vertices give two table entries followed by 7 vertices, 168 bytes.
  ColPolygon* polys = k.Take<ColPolygon>(n.polygons);
  for (size_t p = 0; p < n.polygons; p++) {
    size_t count = 3 + c->chunk[list];
    ColVertex* v = k.Take<ColVertex>(count);
    memcpy(v, c->chunk + list + Q7POLY_VERTICES, Q7POLY_VERTEX_SIZE * count);
    polys[p] = {int32_t(count), v};
    // The same step as in ScanPolygons, so the loop visits exactly the polygons counted there.
    list += Q7POLY_VERTICES + Q7POLY_VERTEX_SIZE * count;
  }
  o->polygons = n.polygons ? polys : nullptr;
  o->polygonCount = int32_t(n.polygons);
}

int FixCollision(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7COL_SIZE)) return -1;
  // The high byte of the first word is the kind. It decides how every cell's list is read:
  // triangles when skinned, polygons otherwise.
  bool skinned = ResFixupU16(c, 0) >> 8 == COL_KIND_SKINNED;
  size_t cells = 0, place = 0;
  int rc = ResFixupRef(c, Q7COL_CELLS, &cells);
  int rp = ResFixupArray(c, Q7COL_PLACE, 9, sizeof(float), &place);
  Text text;
  if (rc < 0 || rp < 0 || !GetText(c, Q7COL_TEXT, &text)) return -1;
  ColCounts n;
  // Without a cell ref the counts stay 0 and the mesh is built with no cells.
  if (rc > 0 && !ScanCells(c, cells, skinned, &n)) return -1;
  static_assert(sizeof(ColVertex) == Q7POLY_VERTEX_SIZE, "vertices keep their file layout");
  // Structures with pointers first, floats after them: the first cell's polygons ahead of its
  // vertices is fine, as both keep 8-byte steps (ColVertex is 24 bytes).
  size_t size = sizeof(ColData) + sizeof(ColCell) * n.cells + sizeof(ColPolygon) * n.polygons +
                sizeof(ColVertex) * n.vertices + Q7TRI_SIZE * n.triangles + text.length + 1;
  auto* d = static_cast<ColData*>(ResFixupAlloc(c, size));
  if (!d) return -1;
  Carve k{reinterpret_cast<uint8_t*>(d + 1)};
  d->kind = uint8_t(ResFixupU16(c, 0) >> 8);
  d->flags = ResFixupU16(c, Q7COL_FLAGS);
  // The scale a mesh keeps when it has no placement; left at 0 it would flatten the mesh to a
  // point.
  d->scale[0] = d->scale[1] = d->scale[2] = 1;
  if (rp > 0) {
    // Nine floats in a row: angles at bytes 0 to 11, translation at 12 to 23, scale at 24 to 35.
    memcpy(d->angles, c->chunk + place, 12);
    memcpy(d->translation, c->chunk + place + 12, 12);
    memcpy(d->scale, c->chunk + place + 24, 12);
  }
  // The whole cell array is taken before the loop, since FillCell carves the shapes behind it from
  // the same block.
  ColCell* out = k.Take<ColCell>(n.cells);
  for (size_t i = 0; i < n.cells; i++) FillCell(c, cells + i * Q7CELL_SIZE, skinned, &out[i], k);
  d->cells = n.cells ? out : nullptr;
  d->cellCount = int32_t(n.cells);
  // Taken last: a text can have any length, and whatever was carved after it could lose its
  // alignment.
  d->optionText = CopyText(c, k, text);
  return Q7COL_SIZE;
}

// ---- Fonts, dtree records, geometry instances, videos -------------------------------------------

// A glyph whose place or size is no usable number draws nothing: laid out, it would put the pen
// and every later glyph out of sight. 1 when it was blanked.
constexpr float kGlyphValueMax = 1.0e6f;
int MendGlyph(FontGlyph* g) {
  const float v[] = {g->texLeft, g->texTop, g->texRight, g->texBottom, g->advance, g->height, g->spacing, g->top};
  // The finite test is needed beside the limit because a NaN compares false with everything. An
  // advance of 2.0e6 blanks the glyph; exactly 1.0e6 passes.
  for (float f : v)
    if (!std::isfinite(f) || std::fabs(f) > kGlyphValueMax) {
      // Saved over the reset, so the blank glyph still stands for its character.
      uint16_t code = g->code;
      *g = FontGlyph{};
      g->code = code;
      return 1;
    }
  return 0;
}

int FixFont(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7FNT_SIZE)) return -1;
  uint16_t count = ResFixupU16(c, Q7FNT_GLYPH_COUNT);
  size_t glyphs;
  int r = ResFixupArray(c, Q7FNT_GLYPHS, count, sizeof(FontGlyph), &glyphs);
  if (r < 0 || (count && r == 0)) return -1;
  auto* d = static_cast<FontData*>(ResFixupAlloc(c, sizeof(FontData) + sizeof(FontGlyph) * count));
  if (!d) return -1;
  d->flags = ResFixupU16(c, Q7FNT_FLAGS) & uint16_t(~FONTF_RESOLVED);  // a file has no GL names
  d->word2 = ResFixupU16(c, 2);
  d->word4 = ResFixupU16(c, 4);
  d->glyphCount = count;
  d->imageId = ResFixupU32(c, Q7FNT_IMAGE_ID);
  auto* g = reinterpret_cast<FontGlyph*>(d + 1);
  memcpy(g, c->chunk + glyphs, sizeof(FontGlyph) * count);
  d->glyphs = count ? g : nullptr;
  int blank = 0;
  // Works on the copy in the block, so the chunk's own bytes stay unchanged.
  for (int i = 0; i < count; i++) blank += MendGlyph(&g[i]);
  if (blank) {
    c->mended = uint32_t(blank);
    c->mendedWhat = "glyphs of no finite size, blanked";
  }
  return Q7FNT_SIZE;
}

int FixDtree(ResFixupCtx* c) {
  static_assert(int(Q7DTREE_NAME_SIZE) == int(UTIL_PART_NAME_SIZE), "part names keep their file size");
  if (!ResFixupHas(c, 0, Q7DTREE_SIZE)) return -1;
  int32_t count = int32_t(ResFixupU32(c, Q7DTREE_COUNT));
  size_t names;
  // A negative count is refused before the cast, which would turn it into a huge size.
  int r = count >= 0 ? ResFixupArray(c, Q7DTREE_REF, size_t(count), Q7DTREE_NAME_SIZE, &names) : -1;
  if (r < 0) return -1;
  // Unlike in FixFont, a count without a ref is no error: no bytes are taken and the names and
  // count are left unset together.
  size_t bytes = r > 0 ? size_t(count) * Q7DTREE_NAME_SIZE : 0;
  auto* d = static_cast<DtreeData*>(ResFixupAlloc(c, sizeof(DtreeData) + bytes));
  if (!d) return -1;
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
  memcpy(d->geometry, c->chunk + c->payload + Q7D2I_NAME, sizeof(d->geometry));
  d->geometry[sizeof(d->geometry) - 1] = 0;
  // Ten words from byte 16 of the record up to byte 55.
  for (int i = 0; i < 10; i++) d->words[i] = ResFixupU32(c, 16 + 4 * size_t(i));
  d->optionText = CopyText(c, k, text);
  return Q7D2I_SIZE;
}

int FixVideo(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7VID_SIZE)) return -1;
  uint32_t size = ResFixupU32(c, Q7VID_SIZE_FIELD);
  // The video's bytes lie right behind the header; the stored size is checked against the chunk
  // before it is used to allocate or copy.
  if (!ResFixupHas(c, Q7VID_SIZE, size)) return -1;
  auto* d = static_cast<VidData*>(ResFixupAlloc(c, sizeof(VidData)));
  if (!d) return -1;
  d->size = size;
  d->word3 = ResFixupU32(c, Q7VID_WORD3);
  // An allocation of its own, outside the record's block. An empty video still asks for one byte,
  // so null means the allocation failed, and the record then loads without its bytes.
  d->heapCopy = static_cast<uint8_t*>(MemAllocZero(size ? size : 1));  // null: none, no message
  if (d->heapCopy) memcpy(d->heapCopy, c->chunk + c->payload + Q7VID_SIZE, size);
  return Q7VID_SIZE;
}

}  // namespace

int ResFixupCamera(ResFixupCtx* c) {
  if (c->chunk && FixCamera(c) < 0) return -1;
  // Reached with or without a chunk: with none, nothing is parsed and the text of the data already
  // there runs again. That data may be null.
  auto* d = static_cast<CamData*>(c->res->data);
  if (d) RunIfFlagged(c->res, d->runText, d->text);
  return Q7CAM_SIZE;
}

int ResFixupLight(ResFixupCtx* c) {
  if (c->chunk && FixLight(c) < 0) return -1;
  auto* d = static_cast<LightData*>(c->res->data);
  if (d) RunIfFlagged(c->res, d->runText, d->optionText);
  return Q7LIT_SIZE;
}

// Here and in the four below, a null chunk means there is nothing to parse: the data is left alone
// and the same size is returned as after a successful parse.
int ResFixupSkeleton(ResFixupCtx* c) { return c->chunk ? FixSkeleton(c) : Q7SK_SIZE; }
int ResFixupCollision(ResFixupCtx* c) { return c->chunk ? FixCollision(c) : Q7COL_SIZE; }
int ResFixupFont(ResFixupCtx* c) { return c->chunk ? FixFont(c) : Q7FNT_SIZE; }
int ResFixupDtree(ResFixupCtx* c) { return c->chunk ? FixDtree(c) : Q7DTREE_SIZE; }
int ResFixupD2i(ResFixupCtx* c) { return c->chunk ? FixD2i(c) : Q7D2I_SIZE; }

int ResFixupVideo(ResFixupCtx* c) {
  // Tested even when there is no chunk, so a record of another type fails in both cases.
  if (ResType(c->res) != RES_VID) return -1;
  return c->chunk ? FixVideo(c) : Q7VID_SIZE;
}
