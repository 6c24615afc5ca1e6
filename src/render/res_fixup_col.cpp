// The collision-mesh fix-up: the cells of a rigid or skinned mesh with their polygons and
// triangles, each checked against the chunk before it is copied.
#include <cstring>

#include "render/res_fixup.h"
#include "render/res_fixup_local.h"

namespace {

using namespace fixup;

// Totals of the first pass: FixCollision sums them over the mesh to size one allocation, while
// FillCell counts one cell's list with a fresh set. A scan that returns false has already added
// part of its list, so its counts must be thrown away.
struct ColCounts {
  size_t cells = 0, polygons = 0, vertices = 0, triangles = 0;
};

// The polygons of a rigid cell: their count and vertices, or false when they overrun the chunk.
bool ScanPolygons(const ResFixupCtx* c, size_t at, ColCounts* n) {
  for (;;) {
    if (at >= c->chunkSize) return false;
    uint8_t extra = c->chunk[at];
    if (extra == Q7POLY_END) return true;
    // The first byte counts the vertices past three: a value of 2 means five vertices, so 5 times
    // 24 bytes follow the polygon's head.
    size_t size = Q7POLY_VERTICES + Q7POLY_VERTEX_SIZE * (3 + size_t(extra));
    if (size > c->chunkSize - at) return false;
    n->polygons++;
    n->vertices += 3 + extra;
    at += size;
  }
}

bool ScanTriangles(const ResFixupCtx* c, size_t at, ColCounts* n) {
  for (;;) {
    // The end marker needs four bytes, less than a whole triangle, so a list may close right at
    // the chunk's end. Testing the position first keeps the subtraction from wrapping round.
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
    if (c->chunkSize - at < Q7CELL_SIZE || n->cells >= RES_COL_CELLS_MAX) return false;
    n->cells++;
    // The readers take offsets from the payload's start, so a copy of the context aimed at the
    // cell lets them read its fields and leaves the caller's context alone.
    ResFixupCtx cell = *c;
    cell.payload = at;
    size_t list;
    int r = ResFixupRef(&cell, Q7CELL_LIST, &list);
    if (r < 0) return false;
    if (r > 0 && !(skinned ? ScanTriangles(c, list, n) : ScanPolygons(c, list, n))) return false;
  }
}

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
  // The first pass kept mesh totals alone, so the list is counted again here. The scan's result
  // goes untested because ScanCells has already accepted the same list.
  ColCounts n;
  if (skinned) {
    ScanTriangles(c, list, &n);
    float* t = k.Take<float>(9 * n.triangles);
    memcpy(t, c->chunk + list, Q7TRI_SIZE * n.triangles);
    o->triangles = n.triangles ? t : nullptr;
    o->triangleCount = int32_t(n.triangles);
    return;
  }
  ScanPolygons(c, list, &n);
  ColPolygon* polys = k.Take<ColPolygon>(n.polygons);
  for (size_t p = 0; p < n.polygons; p++) {
    size_t count = 3 + c->chunk[list];
    ColVertex* v = k.Take<ColVertex>(count);
    memcpy(v, c->chunk + list + Q7POLY_VERTICES, Q7POLY_VERTEX_SIZE * count);
    polys[p] = {int32_t(count), v};
    list += Q7POLY_VERTICES + Q7POLY_VERTEX_SIZE * count;
  }
  o->polygons = n.polygons ? polys : nullptr;
  o->polygonCount = int32_t(n.polygons);
}

// Works in two passes: ScanCells checks and counts, then FillCell copies into the block sized from
// those counts. Both must walk the lists alike, or the carving would run past the block.
int FixCollision(ResFixupCtx* c) {
  if (!ResFixupHas(c, 0, Q7COL_SIZE)) return -1;
  bool skinned = ResFixupU16(c, 0) >> 8 == COL_KIND_SKINNED;
  size_t cells = 0, place = 0;
  int rc = ResFixupRef(c, Q7COL_CELLS, &cells);
  int rp = ResFixupArray(c, Q7COL_PLACE, 9, sizeof(float), &place);
  Text text;
  if (rc < 0 || rp < 0 || !GetText(c, Q7COL_TEXT, &text)) return -1;
  ColCounts n;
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
  // Without a placement array the mesh keeps its own size; the file's nine floats, when there,
  // give angles, translation and scale in that order.
  d->scale[0] = d->scale[1] = d->scale[2] = 1;
  if (rp > 0) {
    memcpy(d->angles, c->chunk + place, 12);
    memcpy(d->translation, c->chunk + place + 12, 12);
    memcpy(d->scale, c->chunk + place + 24, 12);
  }
  // The cells are taken as one array before FillCell carves their lists behind it, so they can be
  // indexed by number.
  ColCell* out = k.Take<ColCell>(n.cells);
  for (size_t i = 0; i < n.cells; i++) FillCell(c, cells + i * Q7CELL_SIZE, skinned, &out[i], k);
  d->cells = n.cells ? out : nullptr;
  d->cellCount = int32_t(n.cells);
  d->optionText = CopyText(c, k, text);
  return Q7COL_SIZE;
}

}  // namespace

int ResFixupCollision(ResFixupCtx* c) { return c->chunk ? FixCollision(c) : Q7COL_SIZE; }
