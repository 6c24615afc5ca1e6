// The texture-coordinate animation of a display object from the "uv..." words of its geometry's
// option text: a scrolling transform on the texture channel, and a frame animation over the
// cells of a texture grid.
#include <cstring>

#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/base/bstr.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

enum { UV_VALUE_ROOM = 128 };  // a value holds 126 characters
constexpr float kUvPivot = 0.5f;
constexpr float kMsPerSecond = 1000.0f;

float Decimal(const char* text, const char* key) {
  char v[UV_VALUE_ROOM];
  float f = 0;
  if (respFindKeyValue(text, key, v, sizeof(v)) > 0) StrParseNumber(v, nullptr, 'f', 10, &f);
  return f;
}

int Integer(const char* text, const char* key) {
  char v[UV_VALUE_ROOM];
  int32_t n = 0;
  if (respFindKeyValue(text, key, v, sizeof(v)) > 0) StrParseNumber(v, nullptr, 'i', 10, &n);
  return n;
}

template <typename T>
int AppendKid(Obj* obj, int kind, T** out, size_t extra = 0) {
  int r = ObjAllocT(out, kind, OBJA_UNLINKED, extra);
  if (r < 0) return r;
  NodeListAppend(ObjKids(obj), &(*out)->h.o.lnk);
  return 0;
}

// A scroll in x and y, turning about the middle of the texture when zr is given.
int Scroll(ObjDisp* d, float xv, float yv, float zr) {
  d->dispFlags |= DISPF_TEX_MATRIX;
  ObjVel* v = nullptr;
  int r = AppendKid(&d->h.o, OBJ_VEL, &v);
  if (r < 0) return r;
  v->channel = UV_MODE_TEXTURE;
  v->scale[0] = v->scale[1] = v->scale[2] = 1.0f;
  v->velocity[0] = xv;
  v->velocity[1] = yv;
  if (zr != 0) {
    v->angVelocity[2] = zr;
    v->pivot[0] = v->pivot[1] = kUvPivot;
    v->velFlags |= VELF_PIVOT;
  }
  return 0;
}

void KillUvAnims(Obj* obj) {
  for (N2* n = ObjKids(obj)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_UVANIM && !(n->flags & OBJF_KILLED))
      ObjKill(reinterpret_cast<Obj*>(n));
}

// The frame animation: the listed cells in turn, else every cell of the grid.
int Frames(ObjDisp* d, const char* text, int rows, int columns) {
  char list[UV_VALUE_ROOM];
  int frames[UV_MAX_FRAMES];
  int count = 0;
  if (respFindKeyValue(text, "uvframes", list, sizeof(list)) > 0)
    count = TextParseIntList(list, frames, UV_MAX_FRAMES);
  if (count < 0) count = 0;
  d->dispFlags |= DISPF_TEX_MATRIX;
  KillUvAnims(&d->h.o);
  ObjUvAnim* uv = nullptr;
  int r = AppendKid(&d->h.o, OBJ_UVANIM, &uv, sizeof(int32_t) * size_t(count));
  if (r < 0) return r;
  float fps = Decimal(text, "uvfps");
  uv->channel = UV_MODE_TEXTURE;
  uv->rows = rows;
  uv->columns = columns;
  uv->rate = (fps > 0 ? fps : kUvDefaultFps) / kMsPerSecond;
  uv->loopLimit = Integer(text, "uvloops");
  if (count > 0) {
    auto* table = reinterpret_cast<int32_t*>(uv + 1);
    for (int i = 0; i < count; i++) table[i] = frames[i];
    uv->frameTable = table;
    uv->frameCount = count;
  } else {
    uv->frameCount = (rows > 0 ? rows : 1) * (columns > 0 ? columns : 1);
  }
  return 0;
}

}  // namespace

int ObjApplyUvAnim(Obj* obj, const char* text) {
  if (!text || !obj || obj->lnk.type != N2_OBJ || obj->lnk.sub != OBJ_DISP || !ObjHasKids(&obj->lnk))
    return UV_ERR_ARGS;
  auto* d = reinterpret_cast<ObjDisp*>(obj);
  float xv = Decimal(text, "uvxv"), yv = Decimal(text, "uvyv"), zr = Decimal(text, "uvzr");
  if (xv != 0 || yv != 0 || zr != 0) {
    int r = Scroll(d, xv, yv, zr);
    if (r < 0) return r;
  }
  int rows = Integer(text, "uvrows"), columns = Integer(text, "uvcols");
  if (rows == 0 && columns == 0) return 0;
  return Frames(d, text, rows, columns);
}
