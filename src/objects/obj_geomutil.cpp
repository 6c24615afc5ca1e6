// A vel child that looks along a direction or turns about the geometry's centre, and geometry
// swapped under a display object.
#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "core/qmath.h"
#include "objects/disp_local.h"
#include "objects/util_local.h"
#include "objects/xform.h"

namespace {

const float kForward[3] = {0, 0, -1};  // where an object looks before it is turned
const float kUp[3] = {0, 1, 0};

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Angles turned by pi about the unit direction d, so that d stays where it is.
void RollAbout(float* angles, const float* d) {
  float q[4], turned[4];
  QuatFromEuler(q, angles);
  const float half[4] = {d[0], d[1], d[2], 0};  // pi about d: sin(pi / 2) d, cos(pi / 2)
  QuatMul(turned, half, q);
  QuatNormalize(turned);
  QuatToEuler(angles, turned);
}

const float* GeometryCentre(const ObjDisp* d) {
  if (const D3Data* p = RdD3Of(d)) return p->boundCentre;
  if (const D2Data* p = RdD2Of(d)) return p->boundCentre;
  return nullptr;
}

// The other of d2 and d3.
int OtherGeometry(int type) { return type == RES_D2 ? RES_D3 : RES_D2; }

}  // namespace

int ObjVelLookAlong(Obj* obj, const float* dir, const float* up) {
  auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(obj));
  if (!v || !dir || !up) return 1;
  float d[3] = {dir[0], dir[1], dir[2]}, u[3] = {up[0], up[1], up[2]};
  Vec3Normalize(d);
  Vec3Normalize(u);
  EulerFromVectors(v->angles, kForward, d);
  float turnedUp[3] = {kUp[0], kUp[1], kUp[2]};
  Vec3RotateEuler(turnedUp, v->angles);
  // Upside down: rolled over about the direction it looks along.
  if (Dot(turnedUp, u) < 0) RollAbout(v->angles, d);
  return 0;
}

int ObjSetPivotToCentre(Obj* obj) {
  if (!UtilIsKind(obj ? &obj->lnk : nullptr, OBJ_DISP)) return UTIL_ERR_NOT_FOUND;
  auto* v = reinterpret_cast<ObjVel*>(ObjFindVel(obj));
  const float* c = GeometryCentre(reinterpret_cast<ObjDisp*>(obj));
  if (!v || !c) return UTIL_ERR_NOT_FOUND;
  memcpy(v->pivot, c, sizeof(v->pivot));
  v->velFlags |= VELF_PIVOT;
  float X[12];
  XformCompose(X, v->angles, nullptr, (v->velFlags & VELF_SCALE) ? v->scale : nullptr);
  for (int r = 0; r < 3; r++) v->translation[r] += X[3 + r] * c[0] + X[6 + r] * c[1] + X[9 + r] * c[2];
  return 0;
}

int ObjSwapGeometry(const char* resName, Obj* obj) {
  if (!resName || !UtilIsKind(obj ? &obj->lnk : nullptr, OBJ_DISP)) return UTIL_ERR_NOT_FOUND;
  auto* d = reinterpret_cast<ObjDisp*>(obj);
  int old = d->h.res ? d->h.res->lnk.sub : 0;
  if (old != RES_D2 && old != RES_D3) return UTIL_ERR_NOT_FOUND;
  Res* geo = gObjHooks.resFind(resName, old);
  if (!geo) geo = gObjHooks.resFind(resName, OtherGeometry(old));
  if (!geo) return UTIL_ERR_NOT_FOUND;
  ObjSetGeometry(obj, geo);
  return old;
}

int ObjSetGeometry(Obj* obj, Res* geo) {
  if (!geo || !UtilIsKind(obj ? &obj->lnk : nullptr, OBJ_DISP)) return UTIL_ERR_NOT_FOUND;
  auto* d = reinterpret_cast<ObjDisp*>(obj);
  gObjHooks.deleteDisplayLists(obj);
  MemFree(d->extraBuf);
  d->extraBuf = nullptr;
  d->vbo = nullptr;
  int32_t mode = d->rd.matrixMode;
  float held[12];
  memcpy(held, d->rd.world, sizeof(held));
  memset(&d->rd, 0, sizeof(d->rd));
  d->rd.matrixMode = mode;
  if (mode != 0) memcpy(d->rd.world, held, sizeof(held));
  d->h.res = geo;
  ObjBuildRenderData(d);
  gObjHooks.bindTextures(obj, 0);
  ObjUpdateWorldMatrix(d);
  return 0;
}
