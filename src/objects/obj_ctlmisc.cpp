// Per-object helpers: render-list entry with its list-1 and overlay-shader rules, the type text
// of a collision resource, skeleton copies and the collision probe's per-frame step and hit
// callback.
#include <algorithm>
#include <cstring>

#include "core/sys.h"
#include "objects/col.h"
#include "objects/control.h"
#include "objects/obj_local.h"
#include "objects/objects.h"
#include "objects/payload.h"

namespace {

constexpr char kTypeWord[] = "type(";

bool IsKind(const N2* n, int kind) { return n && n->type == N2_OBJ && n->sub == kind; }

bool IsPart(const Obj* o) {
  return IsKind(&o->lnk, OBJ_DISP) && (reinterpret_cast<const ObjDisp*>(o)->partFlags & DISPP_PART);
}

// The render list that slot n's object goes to: layer 1 shares list 0 with layer 0 but for its
// particle emitters, which have list 1; -1 when a part is only marked.
int ListOf(const Obj* o, int n) {
  if (n != 1) return n;
  if (IsPart(o)) return -1;
  return IsKind(&o->lnk, OBJ_PARTEMITTER) ? DRAW_LIST_PARTICLES : 0;
}

// A display object drawn in an overlay layer with the standard program gets the overlay one.
void OverlayShader(Obj* o, int n) {
  if (n <= 1 || !IsKind(&o->lnk, OBJ_DISP)) return;
  auto* d = reinterpret_cast<ObjDisp*>(o);
  void* standard = gObjHooks.shaderStandard();
  if (d->shader && d->shader == standard) {
    void* overlay = gObjHooks.shaderOverlay();
    if (overlay) d->shader = overlay;
  }
}

}  // namespace

int ObjDrawListAdd(Obj* obj, int n) {
  if (!obj || obj->lnk.type != N2_OBJ) return CTL_ERR_NOT_FOUND;
  if (n < 0 || n >= DRAW_LIST_COUNT) return CTL_ERR_BAD_LIST;
  int list = ListOf(obj, n);
  if (list >= 0) {
    OverlayShader(obj, n);
    int r = gObjHooks.drawListAdd(list, obj);
    if (r < 0) return r;
  }
  obj->flags |= OBJO_LISTED;
  return 0;
}

int ObjDrawListRemove(Obj* obj, int n) {
  if (!obj || obj->lnk.type != N2_OBJ) return CTL_ERR_NOT_FOUND;
  if (n < 0 || n >= DRAW_LIST_COUNT) return CTL_ERR_BAD_LIST;
  int list = ListOf(obj, n);
  int r = list >= 0 ? gObjHooks.drawListRemove(list, obj) : 0;
  obj->flags &= ~OBJO_LISTED;
  return r < 0 ? r : 0;
}

int ObjAddToRenderList(Obj* obj, int layer) { return ObjDrawListAdd(obj, layer); }
int ObjRemoveFromRenderList(Obj* obj, int layer) { return ObjDrawListRemove(obj, layer); }

const char* ObjColrTypeText(Obj* obj, const char** end) {
  if (!IsKind(obj ? &obj->lnk : nullptr, OBJ_COLR)) return nullptr;
  Res* r = reinterpret_cast<ObjColr*>(obj)->h.res;
  auto* data = r && r->lnk.sub == RES_COL ? static_cast<const ColData*>(r->data) : nullptr;
  const char* text = data ? data->optionText : nullptr;
  const char* word = text ? strstr(text, kTypeWord) : nullptr;
  if (!word) return nullptr;
  const char* start = word + strlen(kTypeWord);
  const char* close = strchr(start, ')');
  if (!close) {
    SysLockup(CTL_FAULT_TYPE_TEXT);
    if (end) *end = start;
    return start;
  }
  if (end) *end = close;
  return start;
}

// Only as many joints as both hold are copied: the target's arrays are sized for its own count.
void ObjSkCopy(const ObjSk* from, ObjSk* to) {
  if (!from || !to || from == to) return;
  int n = std::min(from->jointCount, to->jointCount);
  to->h.res = from->h.res;
  to->jointCount = uint16_t(n);
  std::copy(from->local, from->local + n, to->local);
  memcpy(to->model, from->model, sizeof(*to->model) * n);
  memcpy(to->skin, from->skin, sizeof(*to->skin) * n);
  memcpy(to->skinMatrix, from->skinMatrix, sizeof(*to->skinMatrix) * n);
}

void ObjColaStep(ObjCola* p) {
  if (!p) return;
  if (p->expiryMs != 0 && p->expiryMs < GameClockMs) {
    N2* owner = ObjGetParent(&p->h.o.lnk);
    if (ObjIsObj(owner)) ObjKill(reinterpret_cast<Obj*>(owner));
    return;
  }
  if (p->groundFlags & COLAG_GROUND) ObjGroundProbe(p);
}

void ObjColaPreFrame(Obj* obj) {
  if (!IsKind(obj ? &obj->lnk : nullptr, OBJ_COLA) || (obj->lnk.flags & OBJF_KILLED)) return;
  auto* p = reinterpret_cast<ObjCola*>(obj);
  const uint16_t flagged = COLAF_HIT | COLAF_CALLBACK;
  if ((p->probeFlags & flagged) == flagged && p->hitCallback) p->hitCallback(p, COLA_CALLBACK_HIT);
}
