// World set-up with its standing folders, the world walks and the operations by name, the
// hidden group, the link check and the per-frame buffer records.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/sys.h"
#include "core/wnd.h"
#include "objects/disp.h"
#include "objects/obj_local.h"
#include "objects/util.h"

namespace {

template <typename T>
int ObjMakeNamed(T** out, int kind, uint32_t flags, const char* name) {
  int r = ObjAllocT(out, kind, flags);
  if (r < 0) return r;
  // snprintf cuts a long name to the field and still terminates it. A null name leaves the field
  // as the allocation set it.
  if (name) snprintf((*out)->h.name, sizeof((*out)->h.name), "%s", name);
  return 0;
}

// Without parentHead the group is allocated with the root flag; with one it is allocated unlinked,
// and the append below gives it its place in that list.
int ObjMakeGroup(ObjGrp** out, N2* parentHead, const char* name, int32_t number) {
  int r = ObjMakeNamed(out, OBJ_GRP, OBJA_KIDS | (parentHead ? OBJA_UNLINKED : OBJA_ROOT), name);
  if (r < 0) return r;
  (*out)->number = number;
  if (parentHead) NodeListAppend(parentHead, &(*out)->h.o.lnk);
  return 0;
}

// A missing window or one with a zero side falls back to 4:3, which also keeps the division away
// from zero.
float ObjWindowAspect() {
  WndState* w = WndGetState();
  if (w && w->width > 0 && w->height > 0) return float(w->width) / float(w->height);
  return 640.0f / 480.0f;
}

int ObjMakeCamera() {
  ObjCam* cam = nullptr;
  int r = ObjMakeNamed(&cam, OBJ_CAM, OBJA_KIDS | OBJA_KIDS_FIRST | OBJA_ROOT, nullptr);
  if (r < 0) return r;
  cam->fov = 1.0471975f;
  cam->aspect = ObjWindowAspect();
  cam->nearClip = cam->nearClipRes = 1.0f;
  cam->farClip = cam->farClipRes = 1000.0f;
  // The world learns of the camera only once it is fully set up; a failed allocation leaves the
  // old pointer.
  gObjWorld.camera = cam;
  return 0;
}

// Index and number differ by one: slot 0 is "light_groupG" with number -1, slot 1 is
// "light_group0" with number 0. The slots hold the groups' child list heads, not the groups. If
// one allocation fails, the groups made before it stay.
int ObjMakeLights() {
  int r = ObjMakeGroup(&gObjWorld.lights, nullptr, "lights", 0);
  if (r < 0) return r;
  N2* folder = ObjKids(&gObjWorld.lights->h.o);
  for (int i = 0; i < OBJ_LIGHT_GROUPS; i++) {
    char name[32];
    if (i == 0) snprintf(name, sizeof(name), "light_groupG");
    else snprintf(name, sizeof(name), "light_group%d", i - 1);
    ObjGrp* g = nullptr;
    r = ObjMakeGroup(&g, folder, name, i - 1);
    if (r < 0) return r;
    gObjWorld.lightGroup[i] = ObjKids(&g->h.o);
  }
  return 0;
}

int ObjMakeMarker(ObjMrk** keep, const char* name) {
  ObjMrk* m = nullptr;
  int r = ObjMakeNamed(&m, OBJ_MRK, OBJA_ROOT, name);
  if (r < 0) return r;
  if (keep) *keep = m;
  return 0;
}

struct WalkArgs {
  ObjWalkFn fn;
  void* data;
  int maxLevel;
  int options;
};

// Skipping a member also skips everything below it, since the walk descends only from members it
// accepts.
bool ObjSkipped(N2* n, int options) {
  return n->type != N2_OBJ || ((options & OBJWALK_SKIP_KILLED) && (n->flags & OBJF_KILLED));
}

// Visits the members of a list and, within the level allowance, the lists below them. A
// children-first member is reported after its children, whose first member is passed over when
// it is inactive or killed; a negative result of an ordinary member abandons the rest of its list.
void ObjWalkList(N2* head, int level, const WalkArgs& a, bool skipInactiveFirst) {
  N2* n = head->next;
  // Only the first member is passed over, and only one: a second inactive member is still visited.
  if (skipInactiveFirst && n != head && (n->flags & (OBJF_INACTIVE | OBJF_KILLED))) n = n->next;
  while (n && n != head && n->type != N2_HEAD) {
    // Read before the callback, so a callback may unlink its own object, but it must not remove
    // the one that follows.
    N2* next = n->next;
    if (!ObjSkipped(n, a.options)) {
      Obj* o = reinterpret_cast<Obj*>(n);
      // Decided before the callback runs. When it is true for an ordinary member, the child list
      // is read after the callback, so that object must survive its own visit.
      bool down = level < a.maxLevel && ObjHasKids(n) && !NodeListIsEmpty(ObjKids(n));
      if (down && (n->flags & OBJF_KIDS_FIRST)) {
        ObjWalkList(ObjKids(n), level + 1, a, true);
        // The result is ignored here: a children-first member cannot cut the walk short.
        a.fn(o, a.data);
      } else {
        // This ends the current list only. The caller's level gets no result and goes on with its
        // next member.
        if (a.fn(o, a.data) < 0) return;
        if (down) ObjWalkList(ObjKids(n), level + 1, a, false);
      }
    }
    n = next;
  }
}

struct NameOp {
  int kind;
  const char* name;
  uint32_t bits;
  bool set;
};

int ObjNameOpFn(Obj* o, void* data) {
  auto* op = static_cast<NameOp*>(data);
  if (o->lnk.sub != op->kind) return 0;
  if (op->kind == OBJ_DISP) {
    // The last field is inverted: 0 sets the bits and 1 clears them. Matching the name is left to
    // ObjDispSetFlagsByName, whose negative result would end the walk of the current list.
    const ObjDispFlagsOp flags = {op->name, op->bits, op->set ? 0 : 1};
    return ObjDispSetFlagsByName(o, &flags);
  }
  auto* c = reinterpret_cast<ObjColr*>(o);
  if (!ObjNameEq(ObjGetName(o), op->name)) return 0;
  c->colrFlags = op->set ? c->colrFlags | op->bits : c->colrFlags & ~op->bits;
  return 0;
}

// op may live on the stack because the walk finishes before this returns. Killed objects are not
// touched, as ObjWalkWorld skips them.
int ObjNameOp(int kind, const char* name, uint32_t bits, bool set) {
  if (!name) return 0;
  NameOp op = {kind, name, bits, set};
  return ObjWalkWorld(ObjNameOpFn, &op);
}

int ObjValidateFail(int code) {
  SysLockup(code);
  return code;
}

// A list head is a valid neighbour: the first and last members of a circular list link to it.
bool ObjLinkable(const N2* n) { return n->type == N2_OBJ || n->type == N2_HEAD; }

}  // namespace

// ---- World ----------------------------------------------------------------------------------------

int ObjWorldSetup() {
  // The lists must exist before the first allocation links anything into them. Each later step
  // runs only if those before it succeeded, and a failure leaves the objects already made in
  // place.
  ObjEnsureWorld();
  int r = ObjMakeGroup(&gObjWorld.dispatchers, nullptr, "dispatchers", 0);
  if (r >= 0) r = ObjMakeCamera();
  if (r >= 0) r = ObjMakeLights();
  if (r >= 0) r = ObjMakeMarker(&gObjWorld.mark3da, "3da");
  if (r >= 0) r = ObjMakeMarker(&gObjWorld.mark3dz, "3dz");
  if (r >= 0) r = ObjMakeMarker(&gObjWorld.markCam2, "cam2");
  if (r >= 0) r = PartBatchInit();  // a second set-up keeps the pool's buffer
  if (r < 0) return r;
  // Both hooks are called without a null test, so they must be installed before set-up runs.
  r = gObjHooks.drawListsInit();
  if (r < 0) return r;
  return gObjHooks.camUtilInit();
}

// Clears the world's pointers to o so that none outlives it. It reads the kind, flags and child
// list of o, so it must run while those are still intact.
void ObjForgetStanding(Obj* o) {
  ObjWorld& w = gObjWorld;
  // Compares bare addresses across different types, which relies on the object header lying at the
  // start of each.
  auto same = [o](const void* standing) { return standing == static_cast<const void*>(o); };
  if (same(w.dispatchers)) w.dispatchers = nullptr;
  if (same(w.camera)) w.camera = nullptr;
  if (same(w.mark3da)) w.mark3da = nullptr;
  if (same(w.mark3dz)) w.mark3dz = nullptr;
  if (same(w.markCam2)) w.markCam2 = nullptr;
  if (same(w.lights)) {
    w.lights = nullptr;
    // The heads belong to groups inside this folder, so they are dropped together with it.
    memset(w.lightGroup, 0, sizeof(w.lightGroup));
  }
  // A single light group is recognised by its child head; the flag is tested first because other
  // objects may have no such list.
  if (o->lnk.sub == OBJ_GRP && (o->lnk.flags & OBJF_KIDS))
    for (N2*& head : w.lightGroup)
      if (head == ObjKids(o)) head = nullptr;
}

N2* ObjGetWorld() {
  ObjEnsureWorld();
  // This is the first member, or the root head itself when the list is empty, so an empty world is
  // not reported as null.
  return gObjWorld.root.next;
}

N2* ObjColList(int n) {
  if (n < 0 || n >= OBJ_PROBE_LISTS) return nullptr;
  ObjEnsureWorld();
  return gObjWorld.probe[n].next;
}

N2* ObjGetBufList() {
  ObjEnsureWorld();
  return gObjWorld.buffer.next;
}

// levels counts the levels below the root list: 1 visits its members and their children. Zero,
// negative or too large values mean the full OBJWALK_LEVELS. The result is 0 even if a callback
// returned a negative value.
int ObjForEach(ObjWalkFn fn, void* data, int levels, int options) {
  if (!fn) return 0;
  ObjEnsureWorld();
  WalkArgs a = {fn, data, (levels > 0 && levels < OBJWALK_LEVELS) ? levels : OBJWALK_LEVELS, options};
  ObjWalkList(&gObjWorld.root, 0, a, false);
  return 0;
}

int ObjWalkWorld(ObjWalkFn fn, void* data) {
  return ObjForEach(fn, data, OBJWALK_LEVELS, OBJWALK_SKIP_KILLED);
}

// A flat walk without descent, so a negative callback result ends it completely.
int ObjForEachBuf(ObjWalkFn fn, void* data, int options) {
  if (!fn) return 0;
  ObjEnsureWorld();
  for (N2* n = gObjWorld.buffer.next; n != &gObjWorld.buffer;) {
    N2* next = n->next;
    if (!ObjSkipped(n, options) && fn(reinterpret_cast<Obj*>(n), data) < 0) break;
    n = next;
  }
  return 0;
}

int ObjHideGroup(const char* group, uint32_t bits) { return ObjNameOp(OBJ_DISP, group, bits, true); }
int ObjShowGroup(const char* group, uint32_t bits) { return ObjNameOp(OBJ_DISP, group, bits, false); }
int ObjSetColrFlags(const char* name, uint32_t bits) { return ObjNameOp(OBJ_COLR, name, bits, true); }
int ObjClearColrFlags(const char* name, uint32_t bits) { return ObjNameOp(OBJ_COLR, name, bits, false); }

// Moves the siblings after "after", up to but not including "until", into a new inactive group.
// From A B C D with until D, the list becomes A hidden D, and hidden holds C B. A null until, or
// one that does not follow, takes everything to the end of the list.
int ObjMakeHidden(Obj* after, Obj* until, Obj** out) {
  if (out) *out = nullptr;
  if (!after || after->lnk.type != N2_OBJ) return OBJ_ERR_NOT_OBJECT;
  ObjGrp* hidden = nullptr;
  int r = ObjMakeNamed(&hidden, OBJ_GRP, OBJA_KIDS, "hidden");
  if (r < 0) return r;
  hidden->h.o.lnk.flags |= OBJF_INACTIVE;
  // The group must be linked in before the loop, which starts from its next link.
  NodeListInsertAfter(&after->lnk, &hidden->h.o.lnk);
  N2* into = ObjKids(&hidden->h.o);
  N2* stop = until ? &until->lnk : nullptr;
  for (N2* n = hidden->h.o.lnk.next; n && n != stop && n->type != N2_HEAD;) {
    // Unlinking and reinserting n changes its links, so the way onward is saved first.
    N2* next = n->next;
    NodeListUnlink(n);
    NodeListInsertAfter(into, n);  // each goes to the front: they end up reversed
    n = next;
  }
  if (out) *out = &hidden->h.o;
  return 0;
}

// A kind of 0 accepts any object. Both neighbours must exist and point back, so an object outside
// a list fails too. Each failure passes its code to SysLockup before returning it.
int ObjValidate(Obj* obj, int kind) {
  if (!obj || obj->lnk.type != N2_OBJ) return ObjValidateFail(OBJ_ERR_NOT_OBJECT);
  if (kind != 0 && obj->lnk.sub != kind) return ObjValidateFail(OBJ_ERR_WRONG_KIND);
  N2* n = &obj->lnk;
  if (!n->next || n->next->prev != n) return ObjValidateFail(OBJ_ERR_NEXT_LINK);
  if (!ObjLinkable(n->next)) return ObjValidateFail(OBJ_ERR_NEXT_NODE);
  if (!n->prev || n->prev->next != n) return ObjValidateFail(OBJ_ERR_PREV_LINK);
  if (!ObjLinkable(n->prev)) return ObjValidateFail(OBJ_ERR_PREV_NODE);
  return 0;
}

// ---- Buffers --------------------------------------------------------------------------------------

int ObjBufCreate(uint32_t capacity, int persistent, ObjBuf** out) {
  if (out) *out = nullptr;
  ObjBuf* b = nullptr;
  // The capacity is requested as extra bytes, so the record and its data form one allocation.
  int r = ObjAllocT(&b, OBJ_BUF, OBJA_BUFFER, capacity);
  if (r < 0) return r;
  b->capacity = capacity;
  // Bit 0 keeps the contents across frames; ObjPreFrame tests it.
  b->bufFlags = persistent ? 1u : 0u;
  b->data = reinterpret_cast<uint8_t*>(b + 1);
  if (out) *out = b;
  return 0;
}

// Only the first record of the buffer list is used; a full one is not passed over for the next.
// out is filled even when the space is refused, so a null result with a buffer in out means the
// size did not fit.
void* ObjBufAlloc(uint32_t size, int kind, ObjBuf** out) {
  if (out) *out = nullptr;
  ObjEnsureWorld();
  N2* first = gObjWorld.buffer.next;
  if (first == &gObjWorld.buffer || first->sub != OBJ_BUF) return nullptr;
  auto* b = reinterpret_cast<ObjBuf*>(first);
  if (out) *out = b;
  // The entry's size is a 16-bit field and the used length too: refuse what they cannot hold.
  if (size < 4 || size > 0xFFFF || b->used + size > b->capacity || b->used + size > 0xFFFF)
    return nullptr;
  // The size was checked against 0xFFFF before being added to used, so the sum cannot wrap. It
  // includes the four header bytes, stored low byte first: 300 is written as 44 and 1.
  uint8_t* entry = b->data + b->used;
  entry[0] = uint8_t(kind);
  entry[1] = 0;
  entry[2] = uint8_t(size & 0xFF);
  entry[3] = uint8_t(size >> 8);
  b->used = uint16_t(b->used + size);
  return entry;
}

void ObjPreFrame() {
  ObjEnsureWorld();
  // The next link is read first: a callback may move its own probe to another list.
  if (gObjHooks.probePreFrame)
    for (int list = 0; list < 2; list++)
      for (N2* n = gObjWorld.probe[list].next; n && n != &gObjWorld.probe[list];) {
        N2* next = n->next;
        // The probe lists run through link2 inside the object, so its offset is subtracted to get
        // back to the object's start.
        gObjHooks.probePreFrame(reinterpret_cast<Obj*>(reinterpret_cast<char*>(n) - offsetof(ObjHead, link2)));
        n = next;
      }
  for (N2* n = gObjWorld.buffer.next; n != &gObjWorld.buffer; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_BUF) continue;
    auto* b = reinterpret_cast<ObjBuf*>(n);
    // Only the length is reset, so later entries overwrite the old bytes. A pointer from
    // ObjBufAlloc into such a buffer must not be kept past this call.
    if (!(b->bufFlags & 1)) b->used = 0;
  }
}
