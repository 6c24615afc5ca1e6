// Composing an object's transform channel from its parent and its kid list, the GL and row forms,
// and the world matrix of display objects.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/qmath.h"
#include "core/wnd.h"
#include "objects/obj_local.h"
#include "objects/objects.h"
#include "objects/payload.h"
#include "objects/xform.h"

namespace {

const float kIdentity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// The objects whose composition is under way, outermost first. An object met again is part of
// a cycle (A attached to B attached to A) and adds nothing.
struct ComposeStack {
  const Obj* objs[OBJ_XFORM_DEPTH];
  int depth;
};

bool OnStack(const ComposeStack& st, const Obj* o) {
  for (int i = 0; i < st.depth; i++)
    if (st.objs[i] == o) return true;
  return false;
}

void SetIdentity(float* x) { memcpy(x, kIdentity, sizeof(kIdentity)); }

// X := X o translation(v): the translation turned by X's matrix is added.
void MulTranslate(float* X, float vx, float vy, float vz) {
  const float* R = X + 3;
  for (int r = 0; r < 3; r++) X[r] += R[r] * vx + R[3 + r] * vy + R[6 + r] * vz;
}

// X := X o b, in single precision: the per-object composition is the hot path of every frame.
// Row by row into locals: staging the result in an array and copying it back stalls on the
// store-to-load forwarding of the mixed-width copies.
void MulXform(float* X, const float* b) {
  const float* B = b + 3;
  for (int r = 0; r < 3; r++) {
    float x0 = X[3 + r], x1 = X[6 + r], x2 = X[9 + r];
    float t = X[r] + x0 * b[0] + x1 * b[1] + x2 * b[2];
    float c0 = x0 * B[0] + x1 * B[1] + x2 * B[2];
    float c1 = x0 * B[3] + x1 * B[4] + x2 * B[5];
    float c2 = x0 * B[6] + x1 * B[7] + x2 * B[8];
    X[r] = t, X[3 + r] = c0, X[6 + r] = c1, X[9 + r] = c2;
  }
}

// The transform of XformCompose (translation, then Rz(c) Ry(b) Rx(a), then the scale), written out.
void EulerXform(float* out, const float* angles, const float* translation, const float* scale) {
  float* R = out + 3;
  if (angles[0] == 0 && angles[1] == 0 && angles[2] == 0) {
    memcpy(out, kIdentity, sizeof(kIdentity));
  } else {
    float sa = std::sin(angles[0]), ca = std::cos(angles[0]);
    float sb = std::sin(angles[1]), cb = std::cos(angles[1]);
    float sc = std::sin(angles[2]), cc = std::cos(angles[2]);
    R[0] = cc * cb, R[1] = sc * cb, R[2] = -sb;
    R[3] = cc * sb * sa - sc * ca, R[4] = sc * sb * sa + cc * ca, R[5] = cb * sa;
    R[6] = cc * sb * ca + sc * sa, R[7] = sc * sb * ca - cc * sa, R[8] = cb * ca;
  }
  memcpy(out, translation, sizeof(float) * 3);
  if (scale)
    for (int c = 0; c < 3; c++)
      for (int r = 0; r < 3; r++) R[3 * c + r] *= scale[c];
}

void MulCompose(float* X, const float* angles, const float* translation, const float* scale) {
  float t[12];
  EulerXform(t, angles, translation, scale);
  MulXform(X, t);
}

template <typename T>
T* As(N2* n) {
  return reinterpret_cast<T*>(n);
}

int Compose(int channel, Obj* o, float* X, ComposeStack& st, bool skipHeld);

void WindowSize(float* w, float* h) {
  WndState* s = WndGetState();
  bool ok = s && s->width > 0 && s->height > 0;
  *w = ok ? float(s->width) : 640.0f;
  *h = ok ? float(s->height) : 480.0f;
}

// The half extents of a camera's orthographic view: 0 stands for the window width or height - 1.
void CamHalfExtents(const ObjCam* cam, float* a, float* h) {
  float ww, wh;
  WindowSize(&ww, &wh);
  *a = cam->orthoHalfWidth != 0 ? cam->orthoHalfWidth : ww - 1;
  *h = cam->orthoHalfHeight != 0 ? cam->orthoHalfHeight : wh - 1;
}

// The target's placement, with the joint and the drop flags applied; false when the attachment
// contributes nothing.
bool AttachTarget(const ObjAttachment* a, const Obj* owner, float* T, Obj** target,
                  ComposeStack& st) {
  if (a->targetId == owner->oid) return false;
  Obj* t = ObjFindById(a->targetId);
  if (!t || st.depth >= OBJ_XFORM_DEPTH || OnStack(st, t)) return false;
  *target = t;
  if (t->lnk.sub == OBJ_CAM) memcpy(T, As<ObjCam>(&t->lnk)->world, sizeof(float) * 12);
  else Compose(OBJ_CHANNEL_PLACE, t, T, st, false);
  if (a->jointMode == ATTACH_JOINT_MODEL || a->jointMode == ATTACH_JOINT_SKIN) {
    auto* sk = reinterpret_cast<ObjSk*>(ObjFindSk(t));
    if (sk && a->jointIndex >= 0 && a->jointIndex < sk->jointCount) {
      const float* joint = a->jointMode == ATTACH_JOINT_MODEL ? sk->model[a->jointIndex]
                                                              : sk->skin[a->jointIndex];
      MulXform(T, joint);
    }
  }
  if (a->attachFlags & ATTACHF_NO_TRANSLATION) T[0] = T[1] = T[2] = 0;
  if (a->attachFlags & ATTACHF_NO_ROTATION) memcpy(T + 3, kIdentity + 3, sizeof(float) * 9);
  return true;
}

// The screen form: X moves to where the target shows on its camera, in the extents of the
// attaching object's camera. 1 when it applied, 0 when a camera is missing.
int AttachScreen(float* X, float* T, const float* L, int applied, Obj* target, Obj* owner) {
  if (applied > 0) MulXform(T, L);
  auto* tc = reinterpret_cast<ObjCam*>(ObjFindCam(target));
  auto* oc = reinterpret_cast<ObjCam*>(ObjFindCam(owner));
  if (!tc || !oc) return 0;
  const float* m = tc->viewProjection;
  float p[4];
  for (int r = 0; r < 4; r++) p[r] = m[r] * T[0] + m[4 + r] * T[1] + m[8 + r] * T[2] + m[12 + r];
  if (p[3] == 0) return 0;  // on the eye plane: no screen position
  float w, h;
  CamHalfExtents(oc, &w, &h);
  float sx = (p[0] / p[3] * 0.5f + 0.5f) * 2 * w, sy = (p[1] / p[3] * 0.5f + 0.5f) * 2 * h;
  MulTranslate(X, sx, sy, 0);
  return 1;
}

int ComposeAttachment(float* X, ObjAttachment* a, Obj* owner, ComposeStack& st) {
  float T[12], L[12];
  Obj* target = nullptr;
  if (!AttachTarget(a, owner, T, &target, st)) return 0;
  int applied = Compose(OBJ_CHANNEL_PLACE, &a->h.o, L, st, false);
  if (a->attachFlags & ATTACHF_SCREEN) return AttachScreen(X, T, L, applied, target, owner);
  MulXform(X, T);
  if (applied > 0) MulXform(X, L);
  return 1;
}

int ComposeVel(float* X, const ObjVel* v) {
  if (v->velFlags & VELF_DISABLED) return 0;
  const uint32_t pivotBoth = VELF_PIVOT | VELF_PIVOT_BEFORE;
  if ((v->velFlags & pivotBoth) == pivotBoth) MulTranslate(X, v->pivot[0], v->pivot[1], v->pivot[2]);
  float scale[3];
  bool scaled = (v->velFlags & VELF_SCALE) != 0;  // read only when used: it lies on the next cache line
  for (int i = 0; scaled && i < 3; i++) scale[i] = v->scale[i] == 0 ? 1.0f : v->scale[i];
  MulCompose(X, v->angles, v->translation, scaled ? scale : nullptr);
  if (v->velFlags & VELF_PIVOT) MulTranslate(X, -v->pivot[0], -v->pivot[1], -v->pivot[2]);
  return 1;
}

// What one child adds to X: the count it applied.
int ComposeKid(int channel, N2* n, Obj* owner, float* X, ComposeStack& st) {
  if (n->type != N2_OBJ || (n->flags & OBJF_KILLED)) return 0;
  switch (n->sub) {
    case OBJ_ANI: {
      auto* a = As<ObjAniRes>(n);
      if (a->channel != channel || !(a->aniFlags & ANIF_APPLIED)) return 0;
      MulCompose(X, a->pose.angles, a->pose.translation, a->pose.scale);
      return 1;
    }
    case OBJ_VEL: {
      auto* v = As<ObjVel>(n);
      return v->channel == channel ? ComposeVel(X, v) : 0;
    }
    case OBJ_ATTACHMENT: {
      auto* a = As<ObjAttachment>(n);
      return a->channel == channel ? ComposeAttachment(X, a, owner, st) : 0;
    }
    case OBJ_UVANIM: {
      auto* u = As<ObjUvAnim>(n);
      if (u->channel != channel) return 0;
      MulXform(X, u->xform);
      return 1;
    }
    default: return 0;
  }
}

int ComposeBody(int channel, Obj* o, float* X, ComposeStack& st, bool skipHeld) {
  int count = 0;
  SetIdentity(X);
  if (o->flags & OBJO_INHERIT) {
    // The owner of the list the object lies in (the root list's is no object).
    N2* head = ObjListHeadOf(&o->lnk);
    N2* parent = head ? ObjHeadOwner(head) : nullptr;
    if (parent && parent->type == N2_OBJ) count = Compose(channel, As<Obj>(parent), X, st, false);
  }
  if (o->lnk.sub == OBJ_DISP && channel == OBJ_CHANNEL_PLACE && !skipHeld) {
    auto* d = As<ObjDisp>(&o->lnk);
    if (d->rd.matrixMode != 0) MulXform(X, d->rd.world);
  }
  if (!ObjHasKids(&o->lnk)) return count;
  for (N2* n = ObjKids(o)->next; n && n->type != N2_HEAD; n = n->next)
    count += ComposeKid(channel, n, o, X, st);
  return count;
}

int Compose(int channel, Obj* o, float* X, ComposeStack& st, bool skipHeld) {
  if (st.depth >= OBJ_XFORM_DEPTH || OnStack(st, o)) {
    SetIdentity(X);
    return 0;
  }
  st.objs[st.depth++] = o;
  int count = ComposeBody(channel, o, X, st, skipHeld);
  st.depth--;
  return count;
}

void Outputs(const float* X, float* position, float* angles, float* scale) {
  if (position) memcpy(position, X, sizeof(float) * 3);
  if (angles) Mat3ToEuler(X + 3, angles);
  if (scale) Mat3GetScale(X + 3, scale);
}

// The geometry's own placement when no transform applies: the part record's, else the payload's.
// 1 when one was found.
int GeoPlacementOf(ObjDisp* d, float* scale) {
  float* world = d->rd.world;
  if (d->part && d->part->data) {
    auto* p = static_cast<const DispPartData*>(d->part->data);
    XformCompose(world, p->angles, p->translation, p->scale);
    Mat3GetScale(world + 3, scale);
    return 1;
  }
  Res* geo = d->h.res;
  if (!geo || !geo->data) return 0;
  const GeoPlacement* place = nullptr;
  uint16_t flags = 0;
  if (geo->lnk.sub == RES_D2) {
    auto* p = static_cast<const D2Data*>(geo->data);
    place = &p->place, flags = p->flags;
  } else if (geo->lnk.sub == RES_D3) {
    auto* p = static_cast<const D3Data*>(geo->data);
    place = &p->place, flags = p->flags;
  } else {
    return 0;
  }
  if (flags & GEO_FULL_XFORM) {
    memcpy(world, place->xform, sizeof(float) * 12);
    Mat3GetScale(world + 3, scale);
  } else {
    XformCompose(world, place->angles, place->translation, place->scale);
    memcpy(scale, place->scale, sizeof(float) * 3);
  }
  return 1;
}

}  // namespace

int ObjGetWorldTransform(int channel, Obj* obj, float* out, float* position, float* angles,
                         float* scale) {
  if (!obj) return -1;
  ComposeStack st = {};
  float X[12];
  int count = Compose(channel, obj, X, st, false);
  if (out) memcpy(out, X, sizeof(X));
  Outputs(X, position, angles, scale);
  return count;
}

// The rotation is kept column by column already, so the GL form and the row form are the same
// sixteen floats: its columns are the GL matrix's first three.
void XformToGL(const float* x, float* m) { XformToRows(x, m); }

void XformToRows(const float* x, float* m) {
  const float* R = x + 3;
  float t[16] = {R[0], R[1], R[2], 0, R[3], R[4], R[5], 0, R[6], R[7], R[8], 0, x[0], x[1], x[2], 1};
  memcpy(m, t, sizeof(t));
}

// The chain is composed without the object's own held matrix: that matrix is what is being
// computed here, and composing it into itself would compound it at every call.
uint32_t ObjUpdateWorldMatrix(ObjDisp* d) {
  if (!d || !d->rd.built) return 0;
  ObjRenderData& rd = d->rd;
  ComposeStack st = {};
  float X[12], scale[3];
  int count = Compose(OBJ_CHANNEL_PLACE, &d->h.o, X, st, true);
  memcpy(rd.world, X, sizeof(X));
  Mat3GetScale(X + 3, scale);
  if (count == 0) count = GeoPlacementOf(d, scale);
  rd.matrixValid = count;
  if (count != 0) XformToGL(rd.world, rd.glModel);
  rd.largestScale = std::max({scale[0], scale[1], scale[2]});
  rd.updateMs = GameClockMs;
  return rd.updateMs;
}

// ---- UV animation ---------------------------------------------------------------------------------

namespace {

// A non-negative remainder, so that a step back never indexes before a table.
int Wrap(int value, int n) {
  int r = value % n;
  return r < 0 ? r + n : r;
}

int UvFrame(const ObjUvAnim* uv) {
  if (uv->loopLimit > 0 && uv->loops >= uv->loopLimit) return std::max(0, uv->frameCount - 1);
  float f = uv->elapsed * uv->rate;
  f = std::clamp(f, -2147483520.0f, 2147483520.0f);  // inside int, whatever the clock did
  return int(f);
}

}  // namespace

void ObjUvAnimStep(ObjUvAnim* uv, float dt) {
  if (!uv) return;
  uv->elapsed += dt;
  if (uv->rate != 0 && uv->elapsed * uv->rate > float(uv->frameCount)) {
    uv->elapsed -= float(uv->frameCount) / uv->rate;
    uv->loops++;
  }
  int frame = UvFrame(uv);
  if (uv->frameCount > 0) {
    frame = Wrap(frame, uv->frameCount);
    if (uv->frameTable) frame = uv->frameTable[frame];
  }
  int column = 0, row = 0;
  float su = 1, sv = 1;
  if (uv->columns != 0) {
    column = Wrap(frame, uv->columns);
    row = frame / uv->columns;
    su = 1.0f / float(uv->columns);
  }
  if (uv->rows != 0) {
    row = Wrap(row, uv->rows);
    sv = 1.0f / float(uv->rows);
  }
  float x[12] = {float(column) * su, float(row) * sv, 0, su, 0, 0, 0, sv, 0, 0, 0, 1};
  memcpy(uv->xform, x, sizeof(x));
}
