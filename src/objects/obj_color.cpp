// Colours of text, display and group objects: set, add, subtract, multiply or divide, and read.
#include "objects/control.h"
#include "objects/obj_local.h"

namespace {

bool IsKind(const N2* n, int kind) { return n && n->type == N2_OBJ && n->sub == kind; }

// A divisor of 0 leaves its channel as it was: a colour of infinities draws as nothing sensible.
void ApplyOne(int op, float* c, float v) {
  if (!c) return;
  switch (op) {
    case COLOR_SET: *c = v; break;
    case COLOR_ADD: *c += v; break;
    case COLOR_SUB: *c -= v; break;
    case COLOR_MUL: *c *= v; break;
    case COLOR_DIV:
      if (v != 0) *c /= v;
      break;
    default: break;
  }
}

int SetStr(ObjStr* s, int op, float r, float g, float b, float a) {
  if (a >= 0 && a < 1) s->strFlags |= STRF_TRANSLUCENT;
  if (!s->glyphs) return 0;
  for (int i = 0; i < s->used; i++) {
    float* c = s->glyphs[i].colour;
    ColorApplyOp(op, c, c + 1, c + 2, c + 3, r, g, b, a);
  }
  return 0;
}

int SetDisp(ObjDisp* d, int op, float r, float g, float b, float a) {
  float* c = d->rd.colour;
  if (ColorApplyOp(op, c, c + 1, c + 2, c + 3, r, g, b, a) < 0) return -1;
  if (a < 1) d->h.o.lnk.flags |= OBJF_TRANSLUCENT;
  return 0;
}

bool HasColour(N2* n) {
  if (IsKind(n, OBJ_DISP)) return true;
  if (!IsKind(n, OBJ_STR)) return false;
  auto* s = reinterpret_cast<ObjStr*>(n);
  return s->glyphs && s->used > 0;
}

// A group's descendants, depth first: each one with a colour of its own takes the operation
// once. The walk itself reaches the members of nested groups, so those groups pass nothing on
// (passing it on as well would apply it twice).
int SetGroup(Obj* grp, int op, float r, float g, float b, float a) {
  ObjFindCtx ctx = {};
  int result = -1;
  for (N2* n = ObjFind(&ctx, OBJFIND_FIRST | OBJFIND_KIDS, &grp->lnk); n; n = ObjFind(&ctx, 0, n))
    if (IsKind(n, OBJ_DISP) || IsKind(n, OBJ_STR))
      result = ObjSetColor(reinterpret_cast<Obj*>(n), op, r, g, b, a);
  return result;
}

void Out(float* p, float v) {
  if (p) *p = v;
}

}  // namespace

int ColorApplyOp(int op, float* r, float* g, float* b, float* a, float vr, float vg, float vb, float va) {
  if (op < COLOR_SET || op > COLOR_DIV) return -1;
  ApplyOne(op, r, vr);
  ApplyOne(op, g, vg);
  ApplyOne(op, b, vb);
  ApplyOne(op, a, va);
  return 0;
}

int ObjSetColor(Obj* obj, int op, float r, float g, float b, float a) {
  if (!obj || obj->lnk.type != N2_OBJ || op < COLOR_SET || op > COLOR_DIV) return -1;
  switch (obj->lnk.sub) {
    case OBJ_STR: return SetStr(reinterpret_cast<ObjStr*>(obj), op, r, g, b, a);
    case OBJ_DISP: return SetDisp(reinterpret_cast<ObjDisp*>(obj), op, r, g, b, a);
    case OBJ_GRP: return SetGroup(obj, op, r, g, b, a);
    default: return -1;
  }
}

int ObjGetColor(Obj* obj, float* r, float* g, float* b, float* a) {
  if (!obj || obj->lnk.type != N2_OBJ) return -1;
  const float* c = nullptr;
  float alphaIfZero = 0;
  switch (obj->lnk.sub) {
    case OBJ_DISP: c = reinterpret_cast<ObjDisp*>(obj)->rd.colour; break;
    case OBJ_STR: {
      auto* s = reinterpret_cast<ObjStr*>(obj);
      if (!HasColour(&obj->lnk)) return -1;
      c = s->glyphs[0].colour;
      alphaIfZero = 1;
      break;
    }
    case OBJ_GRP: {
      ObjFindCtx ctx = {};
      for (N2* n = ObjFind(&ctx, OBJFIND_FIRST | OBJFIND_KIDS, &obj->lnk); n; n = ObjFind(&ctx, 0, n))
        if (HasColour(n)) return ObjGetColor(reinterpret_cast<Obj*>(n), r, g, b, a);
      return -1;
    }
    default: return -1;
  }
  Out(r, c[0]);
  Out(g, c[1]);
  Out(b, c[2]);
  Out(a, c[3] == 0 ? alphaIfZero : c[3]);
  return 0;
}
