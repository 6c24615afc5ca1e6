// Unloading resources: marking (one record, by tag, group, level and type), killing the objects
// that use marked records, the per-frame flush and the release list.
#include <cstring>

#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/sys.h"
#include "objects/obj.h"

namespace {

// Transient marks, set and cleared within one call: an object still uses the record (the flush);
// the record lies in the subtree whose users are being killed.
constexpr uint16_t RESF_IN_USE = 0x4000;
constexpr uint16_t RESF_VISIT = 0x2000;

enum {
  OBJ_REFS_MAX = 8,
  WALK_STACK = 64,  // object and resource trees nest far less deep than this
};

Res* AsRes(N2* n) { return ResIsRes(n) ? reinterpret_cast<Res*>(n) : nullptr; }

// The resource fields of an object. Every object head names the resource it was made from; some
// kinds keep more.
int ObjResRefs(Obj* o, Res** refs[OBJ_REFS_MAX]) {
  auto* h = reinterpret_cast<ObjHead*>(o);
  int n = 0;
  refs[n++] = &h->res;
  switch (o->lnk.sub) {
    case OBJ_DISP: {
      auto* d = reinterpret_cast<ObjDisp*>(o);
      refs[n++] = &d->part;
      refs[n++] = &d->vbo;
      break;
    }
    case OBJ_ANI: {
      auto* a = reinterpret_cast<ObjAniRes*>(o);
      refs[n++] = &a->playRes;
      refs[n++] = &a->bridge.res;
      refs[n++] = &a->layer.res;
      refs[n++] = &a->secondRes;
      break;
    }
    case OBJ_SK: refs[n++] = &reinterpret_cast<ObjSk*>(o)->skw; break;
    case OBJ_LOD: {
      auto* l = reinterpret_cast<ObjLod*>(o);
      refs[n++] = &l->skeleton;
      for (ObjLodLevel& level : l->level) refs[n++] = &level.skeleton;
      break;
    }
    default: break;
  }
  return n;
}

// Every object of the world and the buffer list, killed ones included, at any depth.
template <typename Visit>
void ForEachObject(Visit visit) {
  ObjWorld* w = ObjGetWorldRecord();
  if (!w || !w->root.next) return;
  N2* heads[2] = {&w->root, &w->buffer};
  for (N2* top : heads) {
    N2* stack[WALK_STACK];
    int depth = 0;
    N2* n = top->next;
    while (true) {
      for (; n && n->type != N2_HEAD; n = n->next) {
        if (!ObjIsObj(n)) continue;
        visit(reinterpret_cast<Obj*>(n));
        if (ObjHasKids(n) && !NodeListIsEmpty(ObjKids(n)) && depth < WALK_STACK) {
          stack[depth++] = n;
          n = ObjKids(n);  // the loop steps on to the first child
        }
      }
      if (depth == 0) break;
      n = stack[--depth]->next;
    }
  }
}

// What happens to an object that uses a record being unloaded: a camera forgets it, anything else
// is killed. True when the object goes on holding the record (it is killed, not yet swept).
bool DropUser(Obj* o, Res** ref) {
  if (o->lnk.sub == OBJ_CAM) {
    *ref = nullptr;
    return false;
  }
  if (!(o->lnk.flags & OBJF_KILLED)) ObjKill(o);
  return true;
}

template <typename Match>
void KillUsers(Match match) {
  ForEachObject([&](Obj* o) {
    Res** refs[OBJ_REFS_MAX];
    int n = ObjResRefs(o, refs);
    for (int i = 0; i < n; i++)
      if (*refs[i] && match(*refs[i])) {
        DropUser(o, refs[i]);
        if (o->lnk.sub != OBJ_CAM) return;  // killed: its other fields do not matter
      }
  });
}

// Depth-first over a list from `first`, descending into child lists from depths 0 to maxDepth-1.
template <typename Visit>
void WalkRes(N2* first, int maxDepth, Visit visit) {
  N2* stack[WALK_STACK];
  int depth = 0;
  N2* n = first;
  while (true) {
    for (; n && n->type != N2_HEAD; n = n->next) {
      Res* r = AsRes(n);
      if (!r) continue;
      visit(r);
      if (ResHasKids(r) && !NodeListIsEmpty(ResKids(r)) && depth < maxDepth && depth < WALK_STACK) {
        stack[depth++] = n;
        n = ResKids(r);
      }
    }
    if (depth == 0) return;
    n = stack[--depth]->next;
  }
}

// A record and everything below it.
template <typename Visit>
void WalkSubtree(Res* r, Visit visit) {
  visit(r);
  if (ResHasKids(r)) WalkRes(ResKids(r)->next, WALK_STACK, visit);
}

bool TagIs(const Res* r, char c0, char c1) { return r->tag[0] == c0 && r->tag[1] == c1; }

int MarkOne(Res* r) {
  r->lnk.flags |= RESF_UNLOAD;
  ResGetState()->unloadPending = 1;
  ResUnregister(r);
  return 0;
}

// The members of a list that are resources and not yet marked, at any depth.
void MarkChildren(N2* head) {
  for (N2* n = head->next; n && n != head; n = n->next) {
    Res* r = AsRes(n);
    if (!r || (r->lnk.flags & RESF_UNLOAD)) continue;
    MarkOne(r);
    if (ResHasKids(r)) MarkChildren(ResKids(r));
  }
}

// A subtree that must stay for now: a record of it is used by an object or is the source of a
// text being run. Clears the in-use marks it meets.
bool MustStay(Res* top) {
  bool stay = false;
  WalkSubtree(top, [&](Res* r) {
    if (r->lnk.flags & RESF_IN_USE) stay = true;
    if (respIsRunning(r)) stay = true;
    r->lnk.flags &= uint16_t(~RESF_IN_USE);
  });
  return stay;
}

// Top-most marked records at any depth move to the release list with their subtrees, unless
// they must stay. The count moved.
int CollectMarked(N2* head) {
  int moved = 0;
  for (N2* n = head->next; n && n != head;) {
    N2* next = n->next;
    Res* r = AsRes(n);
    if (r && (r->lnk.flags & RESF_UNLOAD)) {
      if (MustStay(r)) {
        ResGetState()->unloadPending = 1;
      } else {
        NodeListUnlink(n);
        NodeListAppend(&ResGetState()->release, n);
        moved++;
      }
    } else if (r && ResHasKids(r)) {
      moved += CollectMarked(ResKids(r));
    }
    n = next;
  }
  return moved;
}

struct HideOp {
  char tag[2];
  bool hide;
};

int HideCb(Obj* o, void* data) {
  const HideOp* op = static_cast<const HideOp*>(data);
  if (o->lnk.sub != OBJ_DISP) return 1;
  auto* d = reinterpret_cast<ObjDisp*>(o);
  Res* r = d->h.res;
  if (!r || !TagIs(r, op->tag[0], op->tag[1])) return 1;
  if (op->hide) d->dispFlags |= DISPF_HIDDEN;
  else d->dispFlags &= ~DISPF_HIDDEN;
  return 1;
}

void SetHidden(const char tag[2], bool hide) {
  if (!tag) return;
  HideOp op = {{tag[0], tag[1]}, hide};
  ObjForEach(HideCb, &op, OBJWALK_LEVELS, 0);
}

}  // namespace

// ---- Marking ------------------------------------------------------------------------------------

int ResMarkUnload(Res* res) {
  if (!res || !ResIsRes(&res->lnk)) return RES_ERR_NOT_FOUND;
  if (res->lnk.flags & RESF_UNLOAD) return RES_ALREADY_MARKED;
  MarkOne(res);
  if (ResHasKids(res)) MarkChildren(ResKids(res));
  return 0;
}

int ResUnloadByTag(char c0, char c1) {
  WalkRes(ResGetRoot(), RES_WALK_DEPTH, [&](Res* r) {
    if (TagIs(r, c0, c1)) ResMarkUnload(r);
  });
  KillUsers([&](Res* r) { return TagIs(r, c0, c1); });
  return 0;
}

static int UnloadGroups(const char* name, const char* tag) {
  if (!name) return 0;
  N2* root = &ResGetState()->root;
  if (!root->next) return 0;
  for (N2* n = root->next; n != root; n = n->next) {
    Res* r = AsRes(n);
    if (!r || r->lnk.sub != RES_GROUP || strncmp(r->name, name, sizeof(r->name)) != 0) continue;
    if (tag && !TagIs(r, tag[0], tag[1])) continue;
    ResKillUsersTree(r);
    ResMarkUnload(r);
  }
  return 0;
}

int ResUnloadGroup(const char* name) { return UnloadGroups(name, nullptr); }
int ResUnloadGroupTagged(const char* name, char c0, char c1) {
  const char tag[2] = {c0, c1};
  return UnloadGroups(name, tag);
}

int ResUnloadLevel(int level) {
  if (level < -1) return 0;
  N2* root = &ResGetState()->root;
  if (!root->next) return 0;
  auto levelled = [&](const Res* r) {
    int bits = r->lnk.flags & RESF_LEVEL;
    if (r->lnk.flags & (RESF_KEEP | RESF_UNLOAD)) return false;
    return level < 0 ? bits != 0 : bits == ((level & 3) << 4);
  };
  for (N2* n = root->next; n != root; n = n->next)
    if (Res* r = AsRes(n); r && levelled(r)) ResMarkUnload(r);
  Res* programs = ResGetState()->programsFolder;
  if (level == -1 && programs && ResHasKids(programs)) {
    N2* head = ResKids(programs);
    for (N2* n = head->next; n != head; n = n->next)
      if (Res* r = AsRes(n); r && levelled(r)) ResMarkUnload(r);
  }
  return 0;
}

int ResUnloadByType(N2* start, int type, int recursive) {
  N2* first = start ? start : ResGetRoot();
  for (N2* n = first; n && n->type != N2_HEAD; n = n->next) {
    Res* r = AsRes(n);
    if (!r) continue;
    if (r->lnk.sub == type) ResMarkUnload(r);
    else if (recursive && ResHasKids(r)) ResUnloadByType(ResKids(r)->next, type, 1);
  }
  return 0;
}

// ---- Users --------------------------------------------------------------------------------------

int ResKillUsers(Res* res, int recursive) {
  if (!res) return RES_ERR_NOT_FOUND;
  if (!recursive) {
    KillUsers([&](Res* r) { return r == res; });
    return 0;
  }
  WalkSubtree(res, [](Res* r) { r->lnk.flags |= RESF_VISIT; });
  KillUsers([](Res* r) { return (r->lnk.flags & RESF_VISIT) != 0; });
  WalkSubtree(res, [](Res* r) { r->lnk.flags &= uint16_t(~RESF_VISIT); });
  return 0;
}

int ResKillUsersTree(Res* res) { return ResKillUsers(res, 1); }

int ResHideTagged(const char tag[2]) {
  SetHidden(tag, true);
  return 0;
}
int ResUnhideTagged(const char tag[2]) {
  SetHidden(tag, false);
  return 0;
}

// ---- Flush and release --------------------------------------------------------------------------

int ResFlushUnloaded() {
  ResState* st = ResGetState();
  if (!st->root.next) return 0;
  int moved = 0;
  if (st->unloadPending) {
    st->unloadPending = 0;
    // Users first: a record an object still holds (or a killed one not yet swept) stays until the
    // next flush, after the sweep has freed that object.
    ForEachObject([](Obj* o) {
      Res** refs[OBJ_REFS_MAX];
      int n = ObjResRefs(o, refs);
      for (int i = 0; i < n; i++) {
        Res* r = *refs[i];
        if (!r || !(r->lnk.flags & RESF_UNLOAD)) continue;
        if (DropUser(o, refs[i])) r->lnk.flags |= RESF_IN_USE;
      }
    });
    moved = CollectMarked(&st->root);
  }
  if (!NodeListIsEmpty(&st->release)) ResFreeList(&st->release);
  return moved;
}

void ResFreeList(N2* head) {
  if (!head || !head->next) return;
  while (!NodeListIsEmpty(head)) {
    N2* n = NodeListTakeFirst(head);
    if (ResIsRes(n)) ResFree(reinterpret_cast<Res*>(n));
  }
}
