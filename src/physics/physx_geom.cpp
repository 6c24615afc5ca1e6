// Corners from display geometry and collision geometry. Every walk is bounded by the counts the
// loader gave the records, so a damaged record yields a failed build, never a read past its end.
#include "physics/physx_geom.h"

#include <cmath>

#include "objects/obj.h"
#include "objects/payload.h"
#include "objects/res.h"

namespace {

// The sub type is what makes the cast valid, as data is untyped. Another kind of resource, or
// none, gives null, and the callers use that to try the next kind.
const D3Data* D3Of(const ObjDisp* d) {
  const Res* r = d->h.res;
  return r && r->lnk.sub == RES_D3 ? static_cast<const D3Data*>(r->data) : nullptr;
}

const D2Data* D2Of(const ObjDisp* d) {
  const Res* r = d->h.res;
  return r && r->lnk.sub == RES_D2 ? static_cast<const D2Data*>(r->data) : nullptr;
}

const ColData* ColOf(const ObjColr* c) {
  const Res* r = c->h.res;
  return r && r->lnk.sub == RES_COL ? static_cast<const ColData*>(r->data) : nullptr;
}

// Tests each axis on its own, not the distance. The negated comparison makes a NaN component count
// as not near, so such a corner gets a new point instead of welding to an unrelated one.
bool Near(const float* a, const float* b) {
  for (int i = 0; i < 3; i++)
    if (!(std::fabs(a[i] - b[i]) < kPhysXWeldTolerance)) return false;
  return true;
}

// Takes only whole triangles: with a count of 7, vertices 0 to 5 are added and vertex 6 is left
// out.
void AddRun(const float* positions, uint32_t count, const float* scale, PhysXMeshPoints* out) {
  for (uint32_t v = 0; v + 3 <= count; v += 3)
    for (uint32_t k = 0; k < 3; k++) out->Add(positions + 3 * (v + k), scale);
}

}  // namespace

// The candidate is compared in the form it is kept in, so points of a scaled mesh weld with each
// other and never with unrelated points that happen to lie at the unscaled place.
void PhysXMeshPoints::Add(const float* corner, const float* scale) {
  float p[3];
  for (int i = 0; i < 3; i++) p[i] = corner[i] * (scale ? scale[i] : 1.0f);
  // Taken before the insertion, so it is also the index a new point will get. Two triangles
  // sharing an edge give, for example, 4 points and the indices 0 1 2 0 2 3.
  uint32_t n = Count();
  // A linear search over the points kept so far, so the cost of a build grows with corners times
  // distinct points.
  for (uint32_t i = 0; i < n; i++)
    if (Near(&points[3 * i], p)) {
      indices.push_back(i);
      return;
    }
  points.insert(points.end(), p, p + 3);
  // Grows in step with points, so one index addresses both arrays. A welded corner adds to
  // neither, and raw keeps the first corner's values.
  raw.insert(raw.end(), corner, corner + 3);
  indices.push_back(n);
}

// The result points into the resource's own data, so it must not be used after that data is gone.
const GeoPlacement* PhysXDispPlacement(const ObjDisp* d) {
  if (const D3Data* p = D3Of(d)) return &p->place;
  if (const D2Data* p = D2Of(d)) return &p->place;
  return nullptr;
}

const float* PhysXDispCentre(const ObjDisp* d) {
  if (const D3Data* p = D3Of(d)) return p->boundCentre;
  if (const D2Data* p = D2Of(d)) return p->boundCentre;
  return nullptr;
}

void PhysXDispScale(const ObjDisp* d, float* scale) {
  const GeoPlacement* g = PhysXDispPlacement(d);
  // A scale of (2, 0, 3) comes out as (2, 1, 3), and without a placement all three are 1. A zero
  // would flatten the mesh on that axis.
  for (int i = 0; i < 3; i++) scale[i] = g && g->scale[i] != 0 ? g->scale[i] : 1.0f;
}

int PhysXDispCorners(ObjDisp* d, const float* scale, PhysXMeshPoints* out) {
  if (const D3Data* p = D3Of(d)) {
    // AddRun reads separate threes, while the triangles of a strip share vertices, so a strip is
    // refused before anything is added to out.
    if (p->flags & GEO_STRIP) return PHYSX_GEOM_STRIPPED;
    if (!p->positions || p->vertexCount < 3) return PHYSX_GEOM_NONE;
    AddRun(p->positions, p->vertexCount, scale, out);
    return PHYSX_GEOM_OK;
  }
  if (const D2Data* p = D2Of(d)) {
    if (p->flags & GEO_STRIP) return PHYSX_GEOM_STRIPPED;
    if (!p->tri.positions || p->triVertexCount < 3) return PHYSX_GEOM_NONE;
    AddRun(p->tri.positions, p->triVertexCount, scale, out);
    return PHYSX_GEOM_OK;
  }
  return PHYSX_GEOM_NONE;
}

bool PhysXColrIsTriangleList(const ObjColr* c) {
  const ColData* col = ColOf(c);
  return col && col->kind == COL_KIND_SKINNED;
}

// scale is written only when the result is true; on false the caller's values stand.
bool PhysXColrScale(const ObjColr* c, float* scale) {
  const ColData* col = ColOf(c);
  if (!col || !(col->flags & COL_OWN_PLACEMENT)) return false;
  if (col->scale[0] == 0 || col->scale[1] == 0 || col->scale[2] == 0) return false;
  scale[0] = scale[1] = scale[2] = col->scale[0];
  return true;
}

int PhysXColrTriangles(ObjColr* c, const float* scale, PhysXMeshPoints* out) {
  const ColData* col = ColOf(c);
  if (!col || !col->cells || col->cellCount <= 0) return PHYSX_GEOM_NONE;
  for (int32_t i = 0; i < col->cellCount; i++) {
    const ColCell& cell = col->cells[i];
    // Cells before this one may already have added corners, so after PHYSX_GEOM_BAD out can hold
    // part of a mesh.
    if (cell.triangleCount > 0 && !cell.triangles) return PHYSX_GEOM_BAD;
    for (int32_t t = 0; t < cell.triangleCount; t++)
      for (int k = 0; k < 3; k++) out->Add(cell.triangles + 9 * t + 3 * k, scale);
  }
  // Looks at the whole of out, so it tells whether these cells gave anything only if out was empty
  // on entry.
  return out->indices.empty() ? PHYSX_GEOM_NONE : PHYSX_GEOM_OK;
}

int PhysXColrPolygons(ObjColr* c, const float* scale, PhysXMeshPoints* out) {
  const ColData* col = ColOf(c);
  if (!col || !col->cells || col->cellCount <= 0) return PHYSX_GEOM_NONE;
  for (int32_t i = 0; i < col->cellCount; i++) {
    const ColCell& cell = col->cells[i];
    if (cell.polygonCount > 0 && !cell.polygons) return PHYSX_GEOM_BAD;
    for (int32_t p = 0; p < cell.polygonCount; p++) {
      const ColPolygon& poly = cell.polygons[p];
      // Tested before the polygon's first corner goes in, so indices stays a multiple of three
      // even when the walk stops here.
      if (poly.vertexCount < 3 || !poly.vertices) return PHYSX_GEOM_BAD;
      for (int k = 0; k < 3; k++) out->Add(poly.vertices[k].position, scale);
    }
  }
  return out->indices.empty() ? PHYSX_GEOM_NONE : PHYSX_GEOM_OK;
}
