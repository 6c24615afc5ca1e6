// An object's entry in the render list of a render slot, with the rules of slot 1 (the particle
// list for emitters, none for a part) and of the overlay slots (the overlay program instead of the
// standard one).
#include "objects/control.h"
#include "objects/obj_local.h"
#include "objects/objects.h"

namespace {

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
