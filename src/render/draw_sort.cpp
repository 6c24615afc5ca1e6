// Culling and sorting of the render lists: which entries are drawn this frame and where they lie
// in the camera's view, and the three orders (the world lists, the overlay lists, a depth pass).
#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "objects/partemitter.h"
#include "render/render.h"
#include "render/shader.h"

namespace {

// What the orders read of an entry, gathered once: a sort then compares contiguous records
// instead of following each entry to its object, program and emitter at every comparison.
struct SortView {
  bool culled;
  uint8_t kind;
  uint8_t sortKey;    // of the program; 0 without one
  uint8_t drawGroup;
  uint32_t flags;     // display flags
  uintptr_t program;  // the program record's address, 0 none
  uint32_t texture;   // unit 0
  int32_t orientation;  // emitters
  float z;
  uint32_t id;
};

SortView ViewOf(const RenderListEntry* e) {
  SortView v = {};
  const Obj* o = e->object;
  v.culled = e->cullResult < 0 || !o;  // an empty slot sorts with the culled
  if (!o) return v;
  v.kind = o->lnk.sub;
  v.z = e->viewZ;
  v.id = o->oid;
  if (v.kind == OBJ_DISP) {
    const auto* d = reinterpret_cast<const ObjDisp*>(o);
    Res* r = static_cast<Res*>(d->shader);
    const ShaderProgram* sp = ShaderPayload(r);
    v.flags = d->dispFlags;
    v.program = reinterpret_cast<uintptr_t>(r);
    v.sortKey = sp ? sp->sortKey : 0;
    v.drawGroup = d->drawGroup;
    v.texture = d->rd.textures[0];
  } else if (v.kind == OBJ_PARTEMITTER) {
    v.orientation = reinterpret_cast<const ObjPartEmitter*>(o)->e.orientation;
  }
  return v;
}

bool Has(const SortView& v, uint32_t bit) { return v.flags & bit; }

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
int BackToFront(const SortView& a, const SortView& b) { return Ascending(a.z, b.z); }
int FrontToBack(const SortView& a, const SortView& b) { return -Ascending(a.z, b.z); }
template <typename T>
int Less(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }
int ById(const SortView& a, const SortView& b) { return Less(a.id, b.id); }

// Culled entries after the rest: decided when either is culled.
bool CulledOrder(const SortView& a, const SortView& b, int* out) {
  if (!a.culled && !b.culled) return false;
  *out = a.culled ? (b.culled ? 0 : 1) : -1;
  return true;
}

// Display objects before everything else: decided unless both or neither are.
bool DispFirst(const SortView& a, const SortView& b, int* out) {
  bool da = a.kind == OBJ_DISP, db = b.kind == OBJ_DISP;
  if (da == db) return false;
  *out = da ? -1 : 1;
  return true;
}

int ByKindThenId(const SortView& a, const SortView& b) {
  int r = Less(a.kind, b.kind);
  return r ? r : ById(a, b);
}

// Opaque display objects: grouped by program, draw group and texture, then front to back.
int OpaqueOrder(const SortView& a, const SortView& b) {
  if (!a.program || !b.program) return a.program ? -1 : (b.program ? 1 : 0);
  int r = Less(a.sortKey, b.sortKey);
  if (!r) r = Less(a.program, b.program);
  if (!r) r = Less(a.drawGroup, b.drawGroup);
  if (!r) r = Less(a.texture, b.texture);
  if (!r) r = FrontToBack(a, b);
  return r ? r : ById(a, b);
}

int WorldDisp(const SortView& a, const SortView& b) {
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

int WorldEmitters(const SortView& a, const SortView& b) {
  int r = First(a.orientation == EMITTER_FIXED, b.orientation == EMITTER_FIXED);
  if (!r) r = BackToFront(a, b);
  return r ? r : ById(a, b);
}

int OverlayDisp(const SortView& a, const SortView& b) {
  int r = Last(Has(a, DISPF_SORT_LAST), Has(b, DISPF_SORT_LAST));
  if (!r) r = BackToFront(a, b);
  return r ? r : ById(a, b);
}

int DepthDisp(const SortView& a, const SortView& b) {
  int r = Last(Has(a, DISPF_SORT_LAST), Has(b, DISPF_SORT_LAST));
  if (!r) r = Last(Has(a, DISPF_SKINNED), Has(b, DISPF_SKINNED));
  if (!r) r = FrontToBack(a, b);
  return r ? r : ById(a, b);
}

int WorldOrder(const SortView& a, const SortView& b) {
  int r;
  if (CulledOrder(a, b, &r) || DispFirst(a, b, &r)) return r;
  if (a.kind == OBJ_DISP) return WorldDisp(a, b);
  if (a.kind == OBJ_PARTEMITTER && b.kind == OBJ_PARTEMITTER) return WorldEmitters(a, b);
  return ByKindThenId(a, b);
}

int OverlayOrder(const SortView& a, const SortView& b) {
  int r;
  if (CulledOrder(a, b, &r) || DispFirst(a, b, &r)) return r;
  return a.kind == OBJ_DISP ? OverlayDisp(a, b) : ByKindThenId(a, b);
}

int DepthPassOrder(const SortView& a, const SortView& b) {
  int r;
  if (CulledOrder(a, b, &r) || DispFirst(a, b, &r)) return r;
  return a.kind == OBJ_DISP ? DepthDisp(a, b) : ByKindThenId(a, b);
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

// ---- The world order as two integers ----------------------------------------------------------
// The world lists are sorted by keys packed once per entry, which order exactly as WorldOrder:
// hi holds the decisions down to the texture, lo the depth and the id. Programs enter by their
// rank among the list's programs, which orders as their addresses.

enum { PROGRAM_RANKS = 255 };

// A depth as an unsigned key in the order of Ascending: -0 as 0, every NaN after every number.
uint32_t DepthKey(float z) {
  if (std::isnan(z)) return ~0u;
  if (z == 0) z = 0;
  uint32_t b;
  memcpy(&b, &z, sizeof(b));
  return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

struct Packed {
  uint64_t hi, lo;
  RenderListEntry entry;
};

struct Ranks {
  uintptr_t program[PROGRAM_RANKS];
  int n;
  uint64_t Of(uintptr_t p) const { return uint64_t(std::lower_bound(program, program + n, p) - program); }
};

enum : int {
  HI_CULLED = 63, HI_NOT_DISP = 62,
  // display objects
  HI_BLENDED = 61, HI_NOT_FIRST = 60, HI_LAST = 59, HI_NO_PROGRAM = 58, HI_SORT_KEY = 48,
  HI_PROGRAM = 40, HI_GROUP = 32,
  // others
  HI_KIND = 48, HI_NOT_FIXED = 47,
};

void PackWorld(const SortView& v, const Ranks& ranks, Packed* p) {
  p->hi = p->lo = 0;
  if (v.culled) {
    p->hi = uint64_t(1) << HI_CULLED;
    return;
  }
  uint64_t z = DepthKey(v.z), id = v.id;
  if (v.kind != OBJ_DISP) {
    p->hi = uint64_t(1) << HI_NOT_DISP | uint64_t(v.kind) << HI_KIND;
    if (v.kind == OBJ_PARTEMITTER) {
      p->hi |= uint64_t(v.orientation != EMITTER_FIXED) << HI_NOT_FIXED;
      p->lo = z << 32 | id;
    } else {
      p->lo = id;
    }
    return;
  }
  bool blended = Has(v, DISPF_BLENDED);
  p->hi = uint64_t(blended) << HI_BLENDED | uint64_t(!Has(v, DISPF_SORT_FIRST)) << HI_NOT_FIRST |
          uint64_t(Has(v, DISPF_SORT_LAST)) << HI_LAST;
  if (blended) {
    p->lo = z << 32 | id;
  } else if (!v.program) {
    p->hi |= uint64_t(1) << HI_NO_PROGRAM;  // two without a program are equal
  } else {
    p->hi |= uint64_t(v.sortKey) << HI_SORT_KEY | ranks.Of(v.program) << HI_PROGRAM |
             uint64_t(v.drawGroup) << HI_GROUP | v.texture;
    p->lo = uint64_t(~uint32_t(z)) << 32 | id;  // front to back
  }
}

struct Keyed {
  SortView view;
  RenderListEntry entry;
};

// Rooms of a size that only grows, kept between frames as the lists are.
template <typename T>
T* Room(T** room, int* size, int n) {
  if (n <= *size) return *room;
  auto* bigger = static_cast<T*>(MemAlloc(size_t(n) * sizeof(T)));
  if (!bigger) return nullptr;
  MemFree(*room);
  *room = bigger;
  *size = n;
  return bigger;
}

// The world order by packed keys; false (nothing done) without room or with more programs than
// a byte ranks.
bool SortWorldPacked(RenderListEntry* e, int n) {
  static Packed* room;
  static int size;
  static Ranks ranks;
  Packed* p = Room(&room, &size, n);
  if (!p) return false;
  ranks.n = 0;
  for (int i = 0; i < n; i++) {
    uintptr_t prog = e[i].object && e[i].object->lnk.sub == OBJ_DISP
                         ? reinterpret_cast<uintptr_t>(reinterpret_cast<const ObjDisp*>(e[i].object)->shader)
                         : 0;
    if (!prog || std::find(ranks.program, ranks.program + ranks.n, prog) != ranks.program + ranks.n) continue;
    if (ranks.n == PROGRAM_RANKS) return false;
    ranks.program[ranks.n++] = prog;
  }
  std::sort(ranks.program, ranks.program + ranks.n);
  for (int i = 0; i < n; i++) {
    PackWorld(ViewOf(&e[i]), ranks, &p[i]);
    p[i].entry = e[i];
  }
  std::sort(p, p + n, [](const Packed& a, const Packed& b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; });
  for (int i = 0; i < n; i++) e[i] = p[i].entry;
  return true;
}

// Other orders over views gathered once; without room the views are taken at each comparison.
template <int (*Order)(const SortView&, const SortView&)>
void SortWith(RenderListEntry* e, int n) {
  static Keyed* room;
  static int size;
  Keyed* k = Room(&room, &size, n);
  if (!k) {
    std::sort(e, e + n, [](const RenderListEntry& a, const RenderListEntry& b) {
      return Order(ViewOf(&a), ViewOf(&b)) < 0;
    });
    return;
  }
  for (int i = 0; i < n; i++) k[i] = Keyed{ViewOf(&e[i]), e[i]};
  std::sort(k, k + n, [](const Keyed& a, const Keyed& b) { return Order(a.view, b.view) < 0; });
  for (int i = 0; i < n; i++) e[i] = k[i].entry;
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
  if (l->compare == DrawListCompareWorld) {
    if (!SortWorldPacked(e, n)) SortWith<WorldOrder>(e, n);
  }
  else if (l->compare == DrawListCompareOverlay) SortWith<OverlayOrder>(e, n);
  else if (l->compare == DrawListCompareDepthPass) SortWith<DepthPassOrder>(e, n);
  else {
    RenderListCompare cmp = l->compare;
    std::stable_sort(e, e + n, [cmp](const RenderListEntry& a, const RenderListEntry& b) { return cmp(&a, &b) < 0; });
  }
  return 0;
}

int DrawListCompareWorld(const RenderListEntry* a, const RenderListEntry* b) {
  return WorldOrder(ViewOf(a), ViewOf(b));
}

int DrawListCompareOverlay(const RenderListEntry* a, const RenderListEntry* b) {
  return OverlayOrder(ViewOf(a), ViewOf(b));
}

int DrawListCompareDepthPass(const RenderListEntry* a, const RenderListEntry* b) {
  return DepthPassOrder(ViewOf(a), ViewOf(b));
}
