// Culling and sorting of the render lists: which entries are drawn this frame and where they lie
// in the camera's view, and the three orders (the world lists, the overlay lists, a depth pass).
#include <algorithm>
#include <cstddef>
#include <cmath>

#include "objects/partemitter.h"
#include "render/render.h"
#include "render/shader.h"

namespace {

int Kind(const RenderListEntry* e) { return e->object->lnk.sub; }
const ObjDisp* Disp(const RenderListEntry* e) { return reinterpret_cast<const ObjDisp*>(e->object); }
const PartEmitter* Emitter(const RenderListEntry* e) {
  return &reinterpret_cast<const ObjPartEmitter*>(e->object)->e;
}
bool Culled(const RenderListEntry* e) { return e->cullResult < 0; }
uint32_t Flags(const RenderListEntry* e) { return Disp(e)->dispFlags; }
bool Has(const RenderListEntry* e, uint32_t bit) { return Flags(e) & bit; }

// Negative when a comes first. A flag set on one only: first (or last) goes the one with it.
int First(bool a, bool b) { return a == b ? 0 : (a ? -1 : 1); }
int Last(bool a, bool b) { return -First(a, b); }

// A total order of the depths, so that a broken matrix cannot break the sort: NaN after numbers.
int Ascending(float a, float b) {
  if (a < b) return -1;
  if (a > b) return 1;
  bool na = std::isnan(a), nb = std::isnan(b);
  return na == nb ? 0 : (na ? 1 : -1);
}
int BackToFront(const RenderListEntry* a, const RenderListEntry* b) { return Ascending(a->viewZ, b->viewZ); }
int FrontToBack(const RenderListEntry* a, const RenderListEntry* b) { return -Ascending(a->viewZ, b->viewZ); }
int ById(const RenderListEntry* a, const RenderListEntry* b) {
  uint32_t x = a->object->oid, y = b->object->oid;
  return x < y ? -1 : (x > y ? 1 : 0);
}
template <typename T>
int Less(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Culled entries after the rest: decided when either is culled.
bool CulledOrder(const RenderListEntry* a, const RenderListEntry* b, int* out) {
  if (!Culled(a) && !Culled(b)) return false;
  *out = Culled(a) ? (Culled(b) ? 0 : 1) : -1;
  return true;
}

// Display objects before everything else: decided unless both or neither are.
bool DispFirst(const RenderListEntry* a, const RenderListEntry* b, int* out) {
  bool da = Kind(a) == OBJ_DISP, db = Kind(b) == OBJ_DISP;
  if (da == db) return false;
  *out = da ? -1 : 1;
  return true;
}

int ByKindThenId(const RenderListEntry* a, const RenderListEntry* b) {
  int r = Less(Kind(a), Kind(b));
  return r ? r : ById(a, b);
}

// Opaque display objects: grouped by program, draw group and texture, then front to back.
int OpaqueOrder(const RenderListEntry* a, const RenderListEntry* b) {
  Res* pa = static_cast<Res*>(Disp(a)->shader);
  Res* pb = static_cast<Res*>(Disp(b)->shader);
  if (!pa || !pb) return pa ? -1 : (pb ? 1 : 0);
  const ShaderProgram* sa = ShaderPayload(pa);
  const ShaderProgram* sb = ShaderPayload(pb);
  int r = Less(sa ? sa->sortKey : 0, sb ? sb->sortKey : 0);
  if (!r) r = Less(reinterpret_cast<uintptr_t>(pa), reinterpret_cast<uintptr_t>(pb));
  if (!r) r = Less(Disp(a)->drawGroup, Disp(b)->drawGroup);
  if (!r) r = Less(Disp(a)->rd.textures[0], Disp(b)->rd.textures[0]);
  if (!r) r = FrontToBack(a, b);
  return r ? r : ById(a, b);
}

int WorldDisp(const RenderListEntry* a, const RenderListEntry* b) {
  bool blended = Has(a, DISPF_BLENDED);
  int r = Last(blended, Has(b, DISPF_BLENDED));
  if (!r) r = First(Has(a, DISPF_SORT_FIRST), Has(b, DISPF_SORT_FIRST));
  if (!r) r = Last(Has(a, DISPF_SORT_LAST), Has(b, DISPF_SORT_LAST));
  if (r) return r;
  if (!blended) return OpaqueOrder(a, b);
  r = BackToFront(a, b);
  return r ? r : ById(a, b);
}

enum { EMITTER_FIXED = 3 };  // orientation of emitter-fixed quads: drawn before the rest

int WorldEmitters(const RenderListEntry* a, const RenderListEntry* b) {
  int r = First(Emitter(a)->orientation == EMITTER_FIXED, Emitter(b)->orientation == EMITTER_FIXED);
  if (!r) r = BackToFront(a, b);
  return r ? r : ById(a, b);
}

int OverlayDisp(const RenderListEntry* a, const RenderListEntry* b) {
  int r = Last(Has(a, DISPF_SORT_LAST), Has(b, DISPF_SORT_LAST));
  if (!r) r = BackToFront(a, b);
  return r ? r : ById(a, b);
}

int DepthDisp(const RenderListEntry* a, const RenderListEntry* b) {
  int r = Last(Has(a, DISPF_SORT_LAST), Has(b, DISPF_SORT_LAST));
  if (!r) r = Last(Has(a, DISPF_SKINNED), Has(b, DISPF_SKINNED));
  if (!r) r = FrontToBack(a, b);
  return r ? r : ById(a, b);
}

void View(const RenderList* l, RenderListEntry* e, const float* p) {
  float v[3];
  CamToView(&l->camera, p, v);
  e->viewX = v[0], e->viewY = v[1], e->viewZ = v[2];
}

void CullDisp(const RenderList* l, RenderListEntry* e) {
  auto* d = reinterpret_cast<ObjDisp*>(e->object);
  if ((d->dispFlags & DISPF_HIDDEN) || !d->shader) {
    e->cullResult = -1;
    return;
  }
  e->cullResult = 0;
  if (!(d->dispFlags & DISPF_NEVER_CULL) && l->cullEnabled)
    e->cullResult = CamCullSphere(&l->camera, d->rd.boundCentre, d->rd.boundRadius, &e->viewX) < 0 ? -1 : 0;
  else
    View(l, e, d->rd.boundCentre);
}

// Slot i's entry goes: the last moves into its place and its own slot is zeroed.
void DropEntry(RenderList* l, int i) {
  int last = --l->count;
  l->entries[i] = l->entries[last];
  l->entries[last] = RenderListEntry{};
}

template <int (*Compare)(const RenderListEntry*, const RenderListEntry*)>
void SortWith(RenderListEntry* e, int n) {
  std::sort(e, e + n, [](const RenderListEntry& a, const RenderListEntry& b) { return Compare(&a, &b) < 0; });
}

}  // namespace

static_assert(offsetof(RenderListEntry, viewY) == offsetof(RenderListEntry, viewX) + sizeof(float) &&
                  offsetof(RenderListEntry, viewZ) == offsetof(RenderListEntry, viewX) + 2 * sizeof(float),
              "CullDisp writes the view position as three floats");

int DrawListCull(RenderList* l) {
  if (!l || !l->entries) return 0;
  for (int i = 0; i < l->count;) {
    RenderListEntry* e = &l->entries[i];
    Obj* o = e->object;
    if (!o) {
      e->cullResult = -1;
    } else if (o->lnk.flags & OBJF_KILLED) {
      DropEntry(l, i);
      continue;  // the entry moved into this slot is examined next
    } else if (o->lnk.flags & OBJF_INACTIVE) {
      e->cullResult = -1;
    } else if (o->lnk.sub == OBJ_DISP) {
      CullDisp(l, e);
    } else if (o->lnk.sub == OBJ_PARTEMITTER) {
      e->cullResult = 0;
      View(l, e, reinterpret_cast<ObjPartEmitter*>(o)->e.transform);
    } else {
      e->cullResult = 0;
    }
    i++;
  }
  return 0;
}

int DrawListViewPositions(RenderList* l) {
  if (!l || !l->entries) return 0;
  for (int i = 0; i < l->count; i++) {
    RenderListEntry* e = &l->entries[i];
    Obj* o = e->object;
    if (!o || o->lnk.sub != OBJ_DISP || (o->lnk.flags & (OBJF_INACTIVE | OBJF_KILLED))) continue;
    auto* d = reinterpret_cast<ObjDisp*>(o);
    if (!(d->dispFlags & DISPF_HIDDEN)) View(l, e, d->rd.boundCentre);
  }
  return 0;
}

int DrawListSort(RenderList* l) {
  if (!l || !l->entries || !l->compare || l->count < 2) return 0;
  RenderListEntry* e = l->entries;
  int n = l->count;
  if (l->compare == DrawListCompareWorld) SortWith<DrawListCompareWorld>(e, n);
  else if (l->compare == DrawListCompareOverlay) SortWith<DrawListCompareOverlay>(e, n);
  else if (l->compare == DrawListCompareDepthPass) SortWith<DrawListCompareDepthPass>(e, n);
  else {
    RenderListCompare cmp = l->compare;
    std::stable_sort(e, e + n, [cmp](const RenderListEntry& a, const RenderListEntry& b) { return cmp(&a, &b) < 0; });
  }
  return 0;
}

int DrawListCompareWorld(const RenderListEntry* a, const RenderListEntry* b) {
  int r;
  if (CulledOrder(a, b, &r) || DispFirst(a, b, &r)) return r;
  if (Kind(a) == OBJ_DISP) return WorldDisp(a, b);
  if (Kind(a) == OBJ_PARTEMITTER && Kind(b) == OBJ_PARTEMITTER) return WorldEmitters(a, b);
  return ByKindThenId(a, b);
}

int DrawListCompareOverlay(const RenderListEntry* a, const RenderListEntry* b) {
  int r;
  if (CulledOrder(a, b, &r) || DispFirst(a, b, &r)) return r;
  return Kind(a) == OBJ_DISP ? OverlayDisp(a, b) : ByKindThenId(a, b);
}

int DrawListCompareDepthPass(const RenderListEntry* a, const RenderListEntry* b) {
  int r;
  if (CulledOrder(a, b, &r) || DispFirst(a, b, &r)) return r;
  return Kind(a) == OBJ_DISP ? DepthDisp(a, b) : ByKindThenId(a, b);
}
