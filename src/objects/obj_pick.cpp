// Picking by screen point: a ray from the camera through the point, tested against the skinned
// collision meshes of the world's display objects and of the parts of part groups; the hit
// nearest to the ray's origin wins.
#include <cmath>
#include <cstring>

#include "core/qmath.h"
#include "core/wnd.h"
#include "objects/cam.h"
#include "objects/col_local.h"
#include "objects/obj_local.h"
#include "objects/xform.h"

namespace {

constexpr float kParallel = 0.00001f;  // below this the ray runs along the triangle's plane

float gPick[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};  // the shared pick transform

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Sub(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

void Cross(const float* a, const float* b, float* out) {
  float t[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  memcpy(out, t, sizeof(t));
}

// On the inner side of edge p -> q (or on it) for a triangle of normal n: the triple product of
// the edge, the normal and the corner-to-point vector is not positive.
bool Inner(const float* p, const float* q, const float* h, const float* n) {
  float e[3], d[3], c[3];
  Sub(q, p, e);
  Sub(h, p, d);
  Cross(n, d, c);
  return Dot(e, c) <= 0;
}

// The crossing of the line origin + t dir with triangle a, b, c, when it lies inside.
bool LineTriangle(const float* o, const float* dir, const float* a, const float* b, const float* c,
                  float* point) {
  float ab[3], ac[3], n[3];
  Sub(b, a, ab);
  Sub(c, a, ac);
  Cross(ab, ac, n);
  if (Vec3ScaleTo(n, 1.0f) == 0) return false;
  float nd = Dot(n, dir);
  if (std::fabs(nd) < kParallel) return false;
  float t = (Dot(n, a) - Dot(n, o)) / nd;
  for (int i = 0; i < 3; i++) point[i] = o[i] + t * dir[i];
  return Inner(a, b, point, n) && Inner(b, c, point, n) && Inner(c, a, point, n);
}

struct Best {
  float distance = kPickMaxDistance;
  float point[3] = {0, 0, 0};
  Obj* obj = nullptr;
};

struct Ray {
  float origin[3];
  float dir[3];
};

void Consider(Best& best, const Ray& ray, const float* hit, Obj* obj) {
  float d = Vec3Distance(hit, ray.origin);
  if (!(d < best.distance)) return;  // of equal distances the first recorded stays
  best.distance = d;
  memcpy(best.point, hit, sizeof(best.point));
  best.obj = obj;
}

bool IsD3(const ObjDisp* d) { return d->h.res && d->h.res->lnk.sub == RES_D3; }

void TestMesh(Best& best, const Ray& ray, ObjDisp* d) {
  if (!IsD3(d) || !ObjHasKids(&d->h.o.lnk)) return;
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(&d->h.o));
  auto* colr = reinterpret_cast<ObjColr*>(ObjFindColr(&d->h.o));
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, &d->h.o, gPick, nullptr, nullptr, nullptr);
  float hit[3];
  if (sk && colr && ObjRaySkinnedMesh(sk, colr, ray.dir, ray.origin, hit)) Consider(best, ray, hit, &d->h.o);
}

void TestGroup(Best& best, const Ray& ray, ObjDisp* g) {
  Obj* parts = ObjFindGrp(&g->h.o);
  auto* sk = reinterpret_cast<ObjSk*>(ObjFindKid(&g->h.o, OBJ_SK));
  if (!parts || !sk || !ObjHasKids(&parts->lnk)) return;
  ObjGetWorldTransform(OBJ_CHANNEL_PLACE, &g->h.o, gPick, nullptr, nullptr, nullptr);
  for (N2* n = ObjKids(parts)->next; n && n->type != N2_HEAD; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_DISP) continue;
    auto* part = reinterpret_cast<ObjDisp*>(n);
    if (!IsD3(part) || !ObjHasKids(n)) continue;
    auto* colr = reinterpret_cast<ObjColr*>(ObjFindColr(&part->h.o));
    if (!colr) continue;
    float hit[3];
    if (ObjRaySkinnedMesh(sk, colr, ray.dir, ray.origin, hit)) Consider(best, ray, hit, &g->h.o);
  }
}

// The ray through the point of the ten-pixel screen, from depth 0.95 towards depth 1.0.
bool MakeRay(int x, int y, Ray* ray) {
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  if (w <= 0 || h <= 0) return false;
  int px = int(int64_t(x) * w / PICK_LOGICAL_WIDTH) / 10;
  int py = int(int64_t(y) * h / PICK_LOGICAL_HEIGHT) / 10;
  float a[3], b[3];
  const float sa[3] = {float(px), float(py), kPickNearDepth};
  const float sb[3] = {float(px), float(py), kPickFarDepth};
  if (gObjHooks.unprojectScreen(sa, a) < 0 || gObjHooks.unprojectScreen(sb, b) < 0) return false;
  Sub(b, a, ray->dir);
  if (Vec3SetLength(ray->dir, kPickRayLength) == 0) return false;
  for (int i = 0; i < 3; i++) ray->origin[i] = a[i] + ray->dir[i];
  return true;
}

}  // namespace

float* ObjPickTransform() { return gPick; }

int ObjRaySkinnedMesh(const ObjSk* sk, const ObjColr* colr, const float* dir, const float* origin,
                      float* hit) {
  const Res* r = colr ? colr->h.res : nullptr;
  const auto* data = r && r->lnk.sub == RES_COL ? static_cast<const ColData*>(r->data) : nullptr;
  if (!sk || !sk->skin || !data || data->kind != COL_KIND_SKINNED || !data->cells) return 0;
  bool found = false;
  float bestDist = 0;
  for (int c = 0; c < data->cellCount; c++) {
    const ColCell& cell = data->cells[c];
    if (cell.joint < 0 || cell.joint >= sk->jointCount || !cell.triangles) continue;
    float M[12];
    XformMul(M, gPick, sk->skin[cell.joint]);
    for (int t = 0; t < cell.triangleCount; t++) {
      const float* tri = cell.triangles + 9 * t;
      float a[3], b[3], cc[3], p[3];
      col::Apply(M, tri, a);
      col::Apply(M, tri + 3, b);
      col::Apply(M, tri + 6, cc);
      if (!LineTriangle(origin, dir, a, b, cc, p)) continue;
      float d = Vec3Distance(p, origin);
      if (found && !(d < bestDist)) continue;
      found = true;
      bestDist = d;
      memcpy(hit, p, sizeof(p));
    }
  }
  return found ? 1 : 0;
}

int ObjPickScreenRay(int x, int y, uint32_t* oid) {
  if (oid) *oid = 0;
  Ray ray;
  if (!MakeRay(x, y, &ray)) return PICK_NOTHING;
  Best best;
  ObjFindCtx ctx = {};
  ctx.pattern = "*";
  const uint32_t mask = OBJFIND_KIND | OBJFIND_NAME | uint32_t(OBJ_DISP);
  for (N2* n = ObjFind(&ctx, mask | OBJFIND_FIRST, ObjGetWorld()); n; n = ObjFind(&ctx, mask, n)) {
    if (n->flags & OBJF_KILLED) continue;
    auto* d = reinterpret_cast<ObjDisp*>(n);
    if (d->dispKind == DISP_KIND_MESH) TestMesh(best, ray, d);
    else if (d->dispKind == DISP_KIND_GROUP) TestGroup(best, ray, d);
  }
  if (!best.obj) return PICK_NOTHING;
  Obj* owner = ObjGetPartOwner(best.obj);
  if (oid) *oid = owner ? owner->oid : best.obj->oid;
  return 0;
}
