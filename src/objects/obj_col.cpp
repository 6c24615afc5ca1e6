// Probe lists, hit recording, the triangle tests and the rigid collision meshes; the type text of
// a collision resource and the probe object's per-frame step and hit callback.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/qmath.h"
#include "core/sys.h"
#include "objects/col_local.h"
#include "objects/control.h"
#include "objects/obj_local.h"
#include "objects/objects.h"
#include "objects/payload.h"

namespace col {

namespace {

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Sub(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

// The result is built in t and copied last, so out may be the same array as a or b.
void Cross(const float* a, const float* b, float* out) {
  float t[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  std::copy(t, t + 3, out);
}

// On the inner side of edge p -> q (or on it), for a triangle of normal n.
bool Inner(const float* p, const float* q, const float* h, const float* n) {
  float e[3], d[3], c[3];
  Sub(q, p, e);
  Sub(h, p, d);
  Cross(e, d, c);
  // The cross product of the edge and the vector to h points along n when h is on the inner side.
  // With p (0,0,0), q (1,0,0), h (0.5,1,0) and n (0,0,1) it is (0,0,1), so the dot is 1 and h is
  // inside. A dot of 0 is on the edge's line and counts as inside.
  return Dot(c, n) >= 0;
}

// Measures to the segment, not to the endless line through it: with a at 0, b at 4 and p at 6 on
// one axis, t is 24 / 16 = 1.5, clamped to 1, and the distance is 2.
float SegmentDistance(const float* p, const float* a, const float* b) {
  float ab[3], ap[3];
  Sub(b, a, ab);
  Sub(p, a, ap);
  float len2 = Dot(ab, ab);
  // A segment of no length would divide by zero; t = 0 measures to a instead.
  float t = len2 > 0 ? std::clamp(Dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
  float foot[3] = {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]};
  return Vec3Distance(p, foot);
}

}  // namespace

// Keeps the nearest hit whatever order the meshes are tested in; at equal distance the first one
// stays. The result tells whether h was stored, so a caller can add further fields for that hit
// only. Until COLAF_HIT is set, the old hitDistance is not looked at.
bool Record(ObjCola* p, const Hit& h) {
  if ((p->probeFlags & COLAF_HIT) && !(h.distance < p->hitDistance)) return false;
  // The kind bits of the replaced hit are cleared first, or two kinds would mix; the probe's other
  // flags stay.
  p->probeFlags = uint16_t((p->probeFlags & ~(COLAF_HIT | COLAF_KIND)) | h.kind | COLAF_HIT);
  p->hitDistance = h.distance;
  std::copy(h.point, h.point + 3, p->hitPoint);
  std::copy(h.normal, h.normal + 3, p->hitNormal);
  p->hitObj = h.obj;
  p->hitPart = h.part;
  p->hitId = h.id;
  return true;
}

// The list runs through link2, which sits inside ObjHead, so the object's address is the link's
// minus that offset. The link's type has to be tested before the subtraction: for a node of
// another type the result would not be an ObjHead.
ObjCola* ProbeOf(N2* link) {
  if (!link || link->type != N2_LINK2) return nullptr;
  auto* head = reinterpret_cast<ObjHead*>(reinterpret_cast<char*>(link) - offsetof(ObjHead, link2));
  if (head->o.lnk.type != N2_OBJ || head->o.lnk.sub != OBJ_COLA) return nullptr;
  return reinterpret_cast<ObjCola*>(head);
}

// Meets the ray with the triangle's plane. True means only that the plane is reached within
// length; out->inside tells whether the point is in the triangle, so that TriangleHit can still
// accept a near miss. On false, out is not written.
bool RayTriangle(const float* o, const float* dir, float length, const float* a, const float* b,
                 const float* c, RayTri* out) {
  float ab[3], bc[3], n[3];
  Sub(b, a, ab);
  Sub(c, b, bc);
  Cross(ab, bc, n);
  // Corners on one line, or two that coincide, give no normal and so no plane to hit.
  if (Vec3Normalize(n) == 0) return false;
  float d = Dot(n, dir);
  // Tested before the division by d. Its sign does not matter, so both faces can be hit; the
  // normal follows the corner order and is not turned towards the ray.
  if (std::fabs(d) < kParallel) return false;
  // For the plane z = 0 with normal (0,0,1), an origin at z = 5 and direction (0,0,-1), s is (0 -
  // 5) / -1 = 5. It is a true distance only when dir has length 1.
  float s = (Dot(n, a) - Dot(n, o)) / d;
  if (s < 0 || s > length) return false;
  out->distance = s;
  for (int i = 0; i < 3; i++) out->point[i] = o[i] + s * dir[i], out->normal[i] = n[i];
  out->inside = Inner(a, b, out->point, n) && Inner(b, c, out->point, n) && Inner(c, a, out->point, n);
  return true;
}

bool TriangleHit(const ObjCola* probe, const RayTri& t, const float* a, const float* b,
                 const float* c, bool nearMiss, float* point) {
  if (t.inside) {
    std::copy(t.point, t.point + 3, point);
    return true;
  }
  if (probe->radius <= 0 || !nearMiss || !(TriPointDistance(t.point, a, b, c) < probe->radius))
    return false;
  // An exact probe gets the plane point, which lies just outside the triangle; another gets the
  // triangle's centroid, which lies on it.
  if (probe->probeFlags & COLAF_EXACT) {
    std::copy(t.point, t.point + 3, point);
  } else {
    for (int i = 0; i < 3; i++) point[i] = (a[i] + b[i] + c[i]) / 3;
  }
  return true;
}

// x holds 12 floats: the translation, then the three columns of a 3x3 matrix. The sum is built in
// t, so p and out may be the same array.
void Apply(const float* x, const float* p, float* out) {
  const float* R = x + 3;
  float t[3];
  for (int r = 0; r < 3; r++) t[r] = x[r] + R[r] * p[0] + R[3 + r] * p[1] + R[6 + r] * p[2];
  std::copy(t, t + 3, out);
}

// Like Apply without the translation, for directions. A matrix with scale changes the length, so a
// normal has to be normalized afterwards.
void Turn(const float* x, const float* v, float* out) {
  const float* R = x + 3;
  float t[3];
  for (int r = 0; r < 3; r++) t[r] = R[r] * v[0] + R[3 + r] * v[1] + R[6 + r] * v[2];
  std::copy(t, t + 3, out);
}

}  // namespace col

using namespace col;

namespace {

const float kIdentity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// What one mesh test shares between its probes and cells. The pointers are borrowed, so the
// placement has to outlive the test.
struct RigidJob {
  Obj* hitObj;
  const ColData* data;
  const float* placement;
  float extent;  // the largest scale: cell radii grow with it
  bool nearMiss;
};

void PolygonVsProbe(const RigidJob& job, ObjCola* p, const float* o, const ColCell& cell,
                    const ColPolygon& poly) {
  // Tested before the first three vertices are read.
  if (poly.vertexCount < 3 || !poly.vertices) return;
  float a[3], b[3], c[3], h[3];
  Apply(job.placement, poly.vertices[0].position, a);
  Apply(job.placement, poly.vertices[1].position, b);
  Apply(job.placement, poly.vertices[2].position, c);
  RayTri t;
  if (!RayTriangle(o, p->direction, p->length, a, b, c, &t) || !TriangleHit(p, t, a, b, c, job.nearMiss, h))
    return;
  // Raised only for a polygon whose first three corners were hit; the corners after those take no
  // part in the test.
  if (poly.vertexCount > 3) SysLockup(COL_FAULT_POLYGON);
  // The distance is the one along the ray to the plane, even where a near miss reports the
  // centroid as its point.
  Hit hit = {t.distance, {h[0], h[1], h[2]}, {t.normal[0], t.normal[1], t.normal[2]}, job.hitObj,
             cell.part, cell.id + COL_ID_BASE, COLAF_KIND_RIGID};
  Record(p, hit);
}

void ProbeVsRigid(const RigidJob& job, ObjCola* p) {
  float o[3];
  for (int i = 0; i < 3; i++) o[i] = p->origin[i] + p->offset[i];
  for (int ci = 0; ci < job.data->cellCount; ci++) {
    const ColCell& cell = job.data->cells[ci];
    float centre[3];
    Apply(job.placement, cell.centre, centre);
    // Skips a cell whose bounding sphere is out of reach in every direction. With the centre 10
    // away, length 5, probe radius 1, extent 2 and cell radius 1.5, 10 - 5 - 1 - 3 = 1 is above 0,
    // so its polygons are not tested.
    if (Vec3Distance(centre, o) - p->length - p->radius - job.extent * cell.radius > 0) continue;
    for (int k = 0; k < cell.polygonCount && cell.polygons; k++) PolygonVsProbe(job, p, o, cell, cell.polygons[k]);
  }
}

bool ObjIs(const Obj* o, int kind) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == kind; }

}  // namespace

void ObjColListAdd(int list, ObjCola* probe) {
  if (!probe || list < 0 || list >= OBJ_PROBE_LISTS) return;
  ObjEnsureWorld();
  // A link already in a list is taken out first: linking it twice would break both lists.
  if (probe->h.o.lnk.flags & OBJF_PROBE_LINKED) NodeListUnlink(&probe->h.link2);
  probe->h.o.lnk.flags |= OBJF_PROBE_LINKED;
  // ProbeOf accepts only links of this type; without it the mesh tests would pass the probe over.
  probe->h.link2.type = N2_LINK2;
  probe->h.link2.sub = uint8_t(list);
  NodeListAppend(&gObjWorld.probe[list], &probe->h.link2);
}

// An object of another kind or name is left alone and gives 0; -1 is for null arguments only.
int ObjColrSetFlagsByName(Obj* obj, const ObjColrFlagsOp* op) {
  if (!obj || !op) return -1;
  if (!ObjIs(obj, OBJ_COLR)) return 0;
  auto* c = reinterpret_cast<ObjColr*>(obj);
  if (!ObjNameEq(c->h.name, op->name)) return 0;
  c->colrFlags = op->clear ? c->colrFlags & ~op->bits : c->colrFlags | op->bits;
  return 0;
}

// The distance to the outline, not to the face: a point inside gets its distance to the nearest
// edge, not 0. TriangleHit asks only about points outside.
float TriPointDistance(const float* point, const float* a, const float* b, const float* c) {
  return std::min({SegmentDistance(point, a, b), SegmentDistance(point, b, c), SegmentDistance(point, c, a)});
}

// The owner supplies the mesh and flags, while hitObj is the object recorded in the hits. A null
// placement is the identity and a null scale is 1.
int ColProbesVsMesh(Obj* hitObj, ObjColr* owner, const float* placement, const float* scale) {
  Res* r = owner ? owner->h.res : nullptr;
  if (!r || !r->data) {
    SysLockup(COL_FAULT_NO_RESOURCE);
    return COL_FAULT_NO_RESOURCE;
  }
  auto* data = static_cast<const ColData*>(r->data);
  if (data->kind != COL_KIND_RIGID) {
    SysLockup(COL_FAULT_WRONG_KIND);
    return COL_FAULT_WRONG_KIND;
  }
  if (!data->cells) return 0;
  RigidJob job = {hitObj, data, placement ? placement : kIdentity,
                  scale ? std::max({scale[0], scale[1], scale[2]}) : 1.0f,
                  !(owner->colrFlags & COLRF_NO_NEAR_MISS)};
  ObjEnsureWorld();
  for (int list = 0; list < COL_RIGID_LISTS; list++)
    for (N2* n = gObjWorld.probe[list].next; n && n != &gObjWorld.probe[list]; n = n->next) {
      ObjCola* p = ProbeOf(n);
      // A probe of zero length is passed over here.
      if (p && p->length > 0) ProbeVsRigid(job, p);
    }
  return 0;
}

int ObjColrCollide(ObjColr* colr) {
  if (!colr) return -1;
  if (colr->colrFlags & COLRF_NOT_TESTED) return 0;
  auto* data = colr->h.res ? static_cast<const ColData*>(colr->h.res->data) : nullptr;
  // Missing data takes this way too, so that ColProbesVsMesh raises the fault.
  if (!data || !(data->flags & COL_OWN_PLACEMENT)) return ColProbesVsMesh(&colr->h.o, colr, nullptr, nullptr);
  // One zero component drops the whole scale: (2,0,2) is treated as no scale.
  bool scaled = data->scale[0] != 0 && data->scale[1] != 0 && data->scale[2] != 0;
  float placement[12];
  XformCompose(placement, data->angles, data->translation, scaled ? data->scale : nullptr);
  return ColProbesVsMesh(&colr->h.o, colr, placement, scaled ? data->scale : nullptr);
}

// The collision child supplies the mesh, but the hit names the display object.
int ObjDispCollide(ObjDisp* disp) {
  if (!disp || !(disp->dispFlags & DISPF_RIGID_COLLIDE)) return 0;
  auto* colr = reinterpret_cast<ObjColr*>(ObjFindColr(&disp->h.o));
  if (!colr) return 0;
  const float* placement = disp->rd.matrixValid ? disp->rd.world : kIdentity;
  float scale[3];
  Mat3GetScale(placement + 3, scale);
  return ColProbesVsMesh(&disp->h.o, colr, placement, scale);
}

// ---- Collision resources and the probe object's frame ------------------------------------------

namespace {

constexpr char kTypeWord[] = "type(";

bool IsColKind(const Obj* o, int kind) { return o && o->lnk.type == N2_OBJ && o->lnk.sub == kind; }

}  // namespace

// The result points into the resource's own text and is not terminated after the type: for
// "type(door)" it starts at the d, and *end is at the closing bracket.
const char* ObjColrTypeText(Obj* obj, const char** end) {
  if (!IsColKind(obj, OBJ_COLR)) return nullptr;
  Res* r = reinterpret_cast<ObjColr*>(obj)->h.res;
  auto* data = r && r->lnk.sub == RES_COL ? static_cast<const ColData*>(r->data) : nullptr;
  const char* text = data ? data->optionText : nullptr;
  const char* word = text ? strstr(text, kTypeWord) : nullptr;
  if (!word) return nullptr;
  const char* start = word + strlen(kTypeWord);
  const char* close = strchr(start, ')');
  if (!close) {
    SysLockup(CTL_FAULT_TYPE_TEXT);
    // An empty range, so a caller measuring end - start gets 0 instead of running through the rest
    // of the text.
    if (end) *end = start;
    return start;
  }
  if (end) *end = close;
  return start;
}

void ObjColaStep(ObjCola* p) {
  if (!p) return;
  // An expiry of 0 means none. A probe with expiry 1000 still runs at clock 1000 and ends at 1001.
  // What is killed is its parent object, and the ground probe is then left out.
  if (p->expiryMs != 0 && p->expiryMs < GameClockMs) {
    N2* owner = ObjGetParent(&p->h.o.lnk);
    if (ObjIsObj(owner)) ObjKill(reinterpret_cast<Obj*>(owner));
    return;
  }
  if (p->groundFlags & COLAG_GROUND) ObjGroundProbe(p);
}

void ObjColaPreFrame(Obj* obj) {
  if (!IsColKind(obj, OBJ_COLA) || (obj->lnk.flags & OBJF_KILLED)) return;
  auto* p = reinterpret_cast<ObjCola*>(obj);
  const uint16_t flagged = COLAF_HIT | COLAF_CALLBACK;
  // Both bits must be set, hence the comparison with flagged and not with 0.
  if ((p->probeFlags & flagged) == flagged && p->hitCallback) p->hitCallback(p, COLA_CALLBACK_HIT);
}
