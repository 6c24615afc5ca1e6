// Kill, sweep and free, the module start, the world reset and close, and the kill operations.
//
// The walks over subtrees here follow the links themselves (a child list's head sits right in
// front of its owner), so they reach killed objects at any depth without a stack of their own.
// The sweep takes the objects killed since the last one from a list of them, not from a walk.
#include <strings.h>

#include <cstring>

#include "core/base/hash.h"
#include "core/config.h"
#include "core/mem.h"
#include "core/sys.h"
#include "objects/obj_local.h"
#include "objects/util.h"

namespace {

HashTable gIdTable;
HashTable gAniActionTable;
int gSweepHolds;  // kills, walks and runs under way: a sweep asked for meanwhile waits for a later one

enum { OBJ_ID_BUCKETS = 8096, OBJ_DRAW_LISTS = 7 };

// The objects killed since the last sweep, in kill order, so that the sweep visits them alone
// instead of the whole world. Each is held with its id, which tells whether the record is still
// the one killed. When the list cannot hold a kill, or an entry no longer matches its record, the
// sweep walks the world as a whole instead.
struct KilledEntry {
  Obj* obj;
  uint32_t oid;
};
struct KilledList {
  KilledEntry* entries;
  int count, capacity;
  bool walkWorld;  // a kill the list lost: collect by walking root and buffer
  uint32_t sweeps;  // since the last check walk
};
KilledList gKilled;
constexpr int kKilledFirstCapacity = 64;
// Every this many sweeps the world is walked once more for killed objects that no kill announced
// (flags written by other means), as every sweep did before the list.
constexpr uint32_t kSweepCheckEvery = 256;
// Past this many kills in one frame (a scene cleared) one walk of the world costs less than
// finding the list of each.
constexpr int kKilledWalkAbove = 256;

void* ObjMemAlloc(size_t size) { return MemAlloc(size); }
void ObjMemFree(void* block) { MemFree(block); }

// The next node of a pre-order walk of the subtree under `top`'s child list, skipping the
// children of n when skipKids is set; null when the subtree is done.
N2* ObjWalkNext(N2* n, N2* topHead, bool skipKids) {
  if (!skipKids && ObjHasKids(n) && !NodeListIsEmpty(ObjKids(n))) return ObjKids(n)->next;
  N2* next = n->next;
  while (next && next->type == N2_HEAD) {
    if (next == topHead) return nullptr;
    next = ObjHeadOwner(next)->next;  // end of a child list: on to the owner's next sibling
  }
  return next;
}

void ObjClearProbeLinks(N2* n) {
  if (!(n->flags & OBJF_PROBE_LINKED)) return;
  NodeListUnlink(&reinterpret_cast<ObjHead*>(n)->link2);
  n->flags &= ~OBJF_PROBE_LINKED;
}

void ObjClearProbeSubtree(N2* n) {
  ObjClearProbeLinks(n);
  if (!ObjHasKids(n)) return;
  N2* head = ObjKids(n);
  for (N2* k = head->next; k; k = ObjWalkNext(k, head, false)) {
    if (k->type == N2_HEAD) break;  // broken list: stop here rather than walk foreign memory
    ObjClearProbeLinks(k);
  }
}

void ObjFreeBlock(Obj* o) {
  void* block = (o->lnk.flags & OBJF_KIDS) ? static_cast<void*>(ObjKids(o)) : static_cast<void*>(o);
  MemFree(block);
}

// Frees the deepest first descendant of the list's first member, repeatedly: children always go
// before their parents, at any depth.
void ObjFreeOne(N2* head) {
  N2* n = head->next;
  while (ObjHasKids(n) && !NodeListIsEmpty(ObjKids(n))) n = ObjKids(n)->next;
  NodeListUnlink(n);
  if (n->type == N2_OBJ) {
    ObjReleaseData(reinterpret_cast<Obj*>(n));
    ObjFreeBlock(reinterpret_cast<Obj*>(n));
  } else {
    MemFree(ObjHasKids(n) ? static_cast<void*>(ObjKids(n)) : static_cast<void*>(n));
  }
}

void KilledForget() {
  gKilled.count = 0;
  gKilled.walkWorld = false;
}

void KilledAdd(Obj* o) {
  if (gKilled.count == gKilled.capacity) {
    int capacity = gKilled.capacity ? 2 * gKilled.capacity : kKilledFirstCapacity;
    auto* bigger = static_cast<KilledEntry*>(MemAlloc(sizeof(KilledEntry) * size_t(capacity)));
    if (!bigger) {
      gKilled.walkWorld = true;
      return;
    }
    if (gKilled.count) memcpy(bigger, gKilled.entries, sizeof(KilledEntry) * size_t(gKilled.count));
    MemFree(gKilled.entries);
    gKilled.entries = bigger;
    gKilled.capacity = capacity;
  }
  gKilled.entries[gKilled.count++] = {o, o->oid};
}

void KilledFree() {
  MemFree(gKilled.entries);
  gKilled = {};
}

bool IsWorldHead(const N2* head) { return head == &gObjWorld.root || head == &gObjWorld.buffer; }

// A killed node is collected when its list leads up to the root or the buffer list through
// owners none of which is killed; under a killed owner it goes along with that owner.
bool Collectable(N2* n) {
  for (;;) {
    N2* head = ObjListHeadOf(n);
    if (!head) return false;
    if (IsWorldHead(head)) return true;
    if (head == &gObjWorld.kill) return false;
    N2* owner = ObjGetParent(n);
    if (!owner || !ObjHasKids(owner) || ObjKids(owner) != head) return false;
    if (owner->flags & OBJF_KILLED) return false;
    n = owner;
  }
}

void CollectOne(N2* n, N2* dest) {
  NodeListUnlink(n);
  NodeListAppend(dest, n);
  ObjClearProbeSubtree(n);
}

// The listed kills into the kill list; false when the list cannot be trusted and the world must
// be walked instead.
bool CollectListed() {
  if (gKilled.walkWorld || gKilled.count > kKilledWalkAbove) return false;
  for (int i = 0; i < gKilled.count; i++)
    if (ObjFindById(gKilled.entries[i].oid) != gKilled.entries[i].obj) return false;
  for (int i = 0; i < gKilled.count; i++) {
    N2* n = &gKilled.entries[i].obj->lnk;
    if ((n->flags & OBJF_KILLED) && Collectable(n)) CollectOne(n, &gObjWorld.kill);
  }
  return true;
}

void ObjFreeWorld() {
  KilledForget();
  gObjWorld.setUp = 0;
  ObjFreeList(&gObjWorld.root);
  ObjFreeList(&gObjWorld.buffer);
  ObjFreeList(&gObjWorld.kill);
  HashFree(&gIdTable);
  gObjWorld.ids = nullptr;
}

bool ObjLevelSpared(N2* n, int level, bool permanentCounts) {
  int l = (n->flags & OBJF_LEVEL) >> 4;
  if (level >= 0 ? l != level : l == 0) return true;
  return permanentCounts && (n->flags & OBJF_PERMANENT);
}

void ObjKillListMembers(N2* head, int level, bool permanentCounts) {
  for (N2* n = head->next; n && n != head; n = n->next) {
    if (n->type != N2_OBJ || ObjLevelSpared(n, level, permanentCounts)) continue;
    ObjKill(reinterpret_cast<Obj*>(n));
  }
}

void ObjKillKidsOf(N2* head) {
  if (!head) return;
  for (N2* n = head->next; n && n != head; n = n->next) ObjKill(reinterpret_cast<Obj*>(n));
}

struct NameKill {
  int kind;
  const char* name;
};

int ObjKillNamedFn(Obj* o, void* data) {
  auto* nk = static_cast<NameKill*>(data);
  if (o->lnk.sub != nk->kind) return 0;
  const char* name = o->lnk.sub == OBJ_DISP ? reinterpret_cast<ObjDisp*>(o)->groupName : ObjGetName(o);
  if (ObjNameEq(name, nk->name)) ObjKill(o);
  return 0;
}

int ObjKillNamed(int kind, const char* name) {
  if (!name) return 0;
  NameKill nk = {kind, name};
  return ObjWalkWorld(ObjKillNamedFn, &nk);
}

}  // namespace

// ---- Module ---------------------------------------------------------------------------------------

void ObjEnsureWorld() {
  if (!gObjWorld.setUp) ObjWorldReset(0);
}

ObjWorld* ObjGetWorldRecord() { return &gObjWorld; }

bool ObjNameEq(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

int ObjInit() {
  if (gObjWorld.setUp) ObjFreeWorld();
  if (gObjWorld.aniActions) HashFree(&gAniActionTable);
  memset(&gObjWorld, 0, sizeof(gObjWorld));
  HashInit(&gAniActionTable, 0, ObjMemAlloc, ObjMemFree);
  gObjWorld.aniActions = &gAniActionTable;
  int r = EconfRead("aniactions.txt", &gAniActionTable);
  if (r < 0) return r;
  gObjWorld.bridgeTime = 24.0f;
  return 0;
}

int ObjWorldReset(int) {
  ObjInstallFaultHooks();
  if (gObjWorld.setUp) ObjFreeWorld();
  NodeListInit(&gObjWorld.root);
  NodeListInit(&gObjWorld.buffer);
  NodeListInit(&gObjWorld.kill);
  for (N2& p : gObjWorld.probe) NodeListInit(&p);
  gObjWorld.mark = nullptr;
  gObjWorld.killPending = 0;
  KilledForget();
  gObjWorld.dispatchers = nullptr;
  gObjWorld.camera = nullptr;
  gObjWorld.lights = nullptr;
  memset(gObjWorld.lightGroup, 0, sizeof(gObjWorld.lightGroup));
  gObjWorld.mark3da = gObjWorld.mark3dz = gObjWorld.markCam2 = nullptr;
  if (HashInit(&gIdTable, OBJ_ID_BUCKETS, ObjMemAlloc, ObjMemFree) < 0) return OBJ_ERR_NO_MEMORY;
  gObjWorld.ids = &gIdTable;
  gObjWorld.setUp = 1;
  return 0;
}

int ObjClose() {
  if (gObjWorld.setUp) ObjFreeWorld();
  KilledFree();
  ObjEffectPoolFree();
  if (gObjWorld.aniActions) {
    HashFree(&gAniActionTable);
    gObjWorld.aniActions = nullptr;
  }
  return 0;
}

// ---- Kill -----------------------------------------------------------------------------------------

void ObjMarkKilled(Obj* o) {
  o->lnk.flags |= OBJF_INACTIVE | OBJF_KILLED;
  gObjWorld.killPending = 1;
  KilledAdd(o);
  ObjRunKillText(o);
}

int ObjKill(Obj* obj) {
  if (!obj) return 0;
  if (obj->lnk.type != N2_OBJ) {
    SysLockup(OBJ_LOCKUP_NOT_OBJECT);
    return OBJ_ERR_NOT_OBJECT;
  }
  if (obj->lnk.flags & OBJF_KILLED) return OBJ_ALREADY_KILLED;
  ObjSweepHold();
  ObjMarkKilled(obj);
  if (ObjHasKids(&obj->lnk)) {
    N2* head = ObjKids(obj);
    N2* n = head->next;
    while (n && n != head) {
      bool skip = true;
      if (n->type != N2_OBJ) {
        SysLockup(OBJ_LOCKUP_NOT_OBJECT);
      } else if (!(n->flags & OBJF_KILLED)) {
        ObjMarkKilled(reinterpret_cast<Obj*>(n));
        skip = false;
      }
      n = ObjWalkNext(n, head, skip);
    }
  }
  ObjSweepRelease();
  return 0;
}

int ObjCollectKilled(N2* first, N2* dest) {
  if (!first || !dest) return 0;
  N2* top = ObjListHeadOf(first);
  int count = 0;
  N2* n = first->type == N2_HEAD ? first->next : first;
  while (n && n != top) {
    if (n->type == N2_HEAD) {  // end of a child list (never top)
      n = ObjHeadOwner(n)->next;
      continue;
    }
    if (n->flags & OBJF_KILLED) {
      N2* next = n->next;
      count++;
      CollectOne(n, dest);
      n = next;
      continue;
    }
    n = (ObjHasKids(n) && !NodeListIsEmpty(ObjKids(n))) ? ObjKids(n)->next : n->next;
  }
  return count;
}

int ObjSweep() {
  if (!gObjWorld.setUp || gSweepHolds > 0) return 0;
  if (gObjWorld.killPending) {
    gObjWorld.killPending = 0;
    if (!CollectListed()) {
      ObjCollectKilled(&gObjWorld.root, &gObjWorld.kill);
      ObjCollectKilled(&gObjWorld.buffer, &gObjWorld.kill);
    }
  }
  KilledForget();
  if (++gKilled.sweeps >= kSweepCheckEvery) {
    gKilled.sweeps = 0;
    if (ObjCollectKilled(&gObjWorld.root, &gObjWorld.kill) > 0) SysLockup(OBJ_LOCKUP_KILLED_IN_ROOT);
    if (ObjCollectKilled(&gObjWorld.buffer, &gObjWorld.kill) > 0) SysLockup(OBJ_LOCKUP_KILLED_IN_BUFFER);
  }
  if (!NodeListIsEmpty(&gObjWorld.kill)) ObjFreeList(&gObjWorld.kill);
  return 0;
}

void ObjSweepHold() { gSweepHolds++; }
void ObjSweepRelease() {
  if (gSweepHolds > 0) gSweepHolds--;
}

void ObjFreeList(N2* head) {
  if (!head) return;
  while (head->next && head->next != head) ObjFreeOne(head);
}

void ObjRelease(Obj* o) {
  const ObjHooks& h = gObjHooks;
  switch (o->lnk.sub) {
    case OBJ_DISP: {
      auto* d = reinterpret_cast<ObjDisp*>(o);
      h.deleteDisplayLists(o);
      MemFree(d->extraBuf);
      d->extraBuf = nullptr;
      break;
    }
    case OBJ_EXECONTEXT: h.smInstanceRelease(o); break;
    case OBJ_PARTEMITTER: h.particleEmitterFree(o); break;
    case OBJ_FXPLANE: h.fxplaneClear(o); break;
    case OBJ_PHYSJOINT: h.physJointsRelease(o); break;
    default: break;
  }
  ObjForgetId(o);
  ObjForgetStanding(o);
  for (int list = 0; list < OBJ_DRAW_LISTS; list++) h.drawListRemove(list, o);
  if (gObjWorld.mark == o) gObjWorld.mark = nullptr;  // never insert next to a freed record
}

void ObjReleaseData(Obj* o) { ObjRelease(o); }

// ---- Kill operations ------------------------------------------------------------------------------

int ObjKillById(uint32_t oid) {
  Obj* o = ObjFindById(oid);
  return o ? ObjKill(o) : 0;
}

int ObjKillRef(Obj** ref) {
  if (!ref || !*ref) return 0;
  int r = ObjKill(*ref);
  *ref = nullptr;
  return r;
}

int ObjKillAllByName(const char* pattern, int kind) {
  if (!pattern) return 0;
  ObjFindCtx ctx = {};
  ctx.pattern = pattern;
  uint32_t mask = OBJFIND_KIND | OBJFIND_NAME | uint32_t(kind & 0xFFFF);
  for (N2* n = ObjFind(&ctx, mask | OBJFIND_FIRST, ObjGetWorld()); n; n = ObjFind(&ctx, mask, n)) {
    int r = ObjKill(reinterpret_cast<Obj*>(n));
    if (r < 0) return r;
  }
  return 0;
}

int ObjKillAllOfType(N2* start, int kind, int deep) {
  N2* first = start ? start : ObjGetWorld();
  N2* top = ObjListHeadOf(first);
  N2* n = first->type == N2_HEAD ? first->next : first;
  while (n && n != top) {
    if (n->type == N2_HEAD) {
      n = ObjHeadOwner(n)->next;
      continue;
    }
    if (n->sub == kind) {
      if (n->type != N2_OBJ) SysLockup(OBJ_LOCKUP_NOT_OBJECT);
      else ObjKill(reinterpret_cast<Obj*>(n));
      n = n->next;
      continue;
    }
    bool down = deep && ObjHasKids(n) && !NodeListIsEmpty(ObjKids(n));
    n = down ? ObjKids(n)->next : n->next;
  }
  return 0;
}

int ObjKillLevel(int level) {
  if (level < -1 || level > 3) return 0;
  ObjEnsureWorld();
  ObjKillListMembers(&gObjWorld.buffer, level, false);
  ObjKillListMembers(&gObjWorld.root, level, true);
  if (level == -1) {
    if (gObjWorld.dispatchers) ObjKillKidsOf(ObjKids(&gObjWorld.dispatchers->h.o));
    ObjKillLights();
  }
  return 0;
}

int ObjKillLights() {
  for (int i = 1; i < OBJ_LIGHT_GROUPS; i++) ObjKillKidsOf(gObjWorld.lightGroup[i]);
  ObjKillKidsOf(gObjWorld.lightGroup[0]);
  return 0;
}

int ObjKillByTag(int tag) {
  ObjEnsureWorld();
  for (N2* n = gObjWorld.root.next; n != &gObjWorld.root; n = n->next) {
    if (n->type != N2_OBJ || n->sub != OBJ_DISP || (n->flags & OBJF_PERMANENT)) continue;
    if (reinterpret_cast<ObjDisp*>(n)->tag == tag) ObjKill(reinterpret_cast<Obj*>(n));
  }
  return 0;
}

int ObjKillGroup(const char* name) { return ObjKillNamed(OBJ_DISP, name); }
int ObjKillColrByName(const char* name) { return ObjKillNamed(OBJ_COLR, name); }
int ObjKillFxGroupByName(const char* name) { return ObjKillNamed(OBJ_FXGROUP, name); }
