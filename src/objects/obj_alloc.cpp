// Object allocation, ids and the id hash, the current mark, create levels, names and parents.
#include <cstring>

#include "core/base/hash.h"
#include "core/mem.h"
#include "core/sys.h"
#include "objects/obj_local.h"

ObjWorld gObjWorld;

namespace {

uint32_t gIdCounter;     // the last id given
uint16_t gNewFlags;      // create level in bits 0x30
uint8_t gDefaultDispTag;

// The rule picks where ObjNameText looks: NAME_RES takes the name of the attached resource,
// NAME_OWN the name in the object's head, NAME_NONE quietly yields no name, and NAME_FAULT locks
// up.
enum NameRule : uint8_t { NAME_RES, NAME_FAULT, NAME_OWN, NAME_NONE };

struct KindInfo {
  const char* name;
  NameRule findName;
  bool hasRes;  // the resource-name match uses the object's resource
};

// Indexed directly by the object's sub value, so the row order must match the kind numbers. A row
// such as "cam" has both an own name for ObjNameText and a resource name for ObjResNameText.
const KindInfo kKinds[OBJ_KIND_COUNT] = {
    {"", NAME_RES, false},           {"data", NAME_FAULT, false},
    {"cam", NAME_OWN, true},         {"str", NAME_OWN, false},
    {"txt", NAME_OWN, false},        {"func", NAME_OWN, false},
    {"disp", NAME_OWN, true},        {"img", NAME_RES, true},
    {"vid", NAME_FAULT, false},      {"ani", NAME_OWN, true},
    {"cold", NAME_OWN, true},        {"sk", NAME_RES, true},
    {"colr", NAME_NONE, false},      {"buf", NAME_OWN, false},
    {"seq", NAME_OWN, true},         {"lit", NAME_RES, true},
    {"mrk", NAME_OWN, false},        {"vel", NAME_OWN, false},
    {"cola", NAME_NONE, false},      {"grp", NAME_OWN, false},
    {"dsav", NAME_FAULT, false},     {"dsh", NAME_FAULT, false},
    {"lod", NAME_FAULT, false},      {"fcpy", NAME_OWN, false},
    {"shader", NAME_RES, true},      {"execontext", NAME_FAULT, false},
    {"partemitter", NAME_FAULT, false}, {"attachment", NAME_FAULT, false},
    {"fxplane", NAME_FAULT, false},  {"transform", NAME_FAULT, false},
    {"fxgroup", NAME_OWN, false},    {"aniaction", NAME_FAULT, false},
    {"physjoint", NAME_FAULT, false}, {"anichannel", NAME_OWN, false},
    {"dndtdata", NAME_FAULT, false}, {"uvanim", NAME_FAULT, false},
};

// Counts up from the last id, skipping ids still in the hash. After 0xFFFFFFFF the count resumes
// at 2000, so ids below 2000 do not come round again by wrapping.
uint32_t ObjNextId() {
  for (;;) {
    gIdCounter = gIdCounter == 0xFFFFFFFFu ? 2000u : gIdCounter + 1;
    // An id still held by a live object is never handed out again.
    if (!gObjWorld.ids || !HashFindInt(gObjWorld.ids, gIdCounter)) return gIdCounter;
  }
}

// An unrecognised placement leaves the object unlinked, in neither the root nor the buffer list.
void ObjPlace(Obj* o, uint32_t placement) {
  N2* mark = gObjWorld.mark ? &gObjWorld.mark->lnk : nullptr;
  switch (placement) {
    case OBJA_ROOT: NodeListAppend(&gObjWorld.root, &o->lnk); break;
    case OBJA_AFTER_MARK:
      if (mark) NodeListInsertAfter(mark, &o->lnk);
      else NodeListAppend(&gObjWorld.root, &o->lnk);
      break;
    case OBJA_BEFORE_MARK:
      // Appending to a ring inserts just before the node passed as its head, so passing the mark
      // puts the object in front of it. With no mark, the object goes to the end of the root list.
      NodeListAppend(mark ? mark : &gObjWorld.root, &o->lnk);
      break;
    case OBJA_BUFFER: NodeListAppend(&gObjWorld.buffer, &o->lnk); break;
    default: break;
  }
}

const char* ObjEndOf(const char* name, const char** end) {
  if (name && end) *end = name + strlen(name);
  return name;
}

const char* ObjHeadName(N2* node) { return reinterpret_cast<ObjHead*>(node)->name; }
Res* ObjHeadRes(N2* node) { return reinterpret_cast<ObjHead*>(node)->res; }

}  // namespace

// ---- Allocation -----------------------------------------------------------------------------------

int ObjAlloc(Obj** out, int sub, size_t size, uint32_t flags) {
  if (out) *out = nullptr;
  ObjEnsureWorld();
  // Every record starts with the common head (second link, resource, name) that name matching
  // and the sweep read for any kind, so it always exists and is always zeroed.
  if (size < sizeof(ObjHead)) size = sizeof(ObjHead);
  // The child list head sits directly in front of the object, so with OBJA_KIDS the object starts
  // sizeof(N2) bytes into the block. The address to free is then the block start, not the object
  // pointer.
  size_t lead = (flags & OBJA_KIDS) ? sizeof(N2) : 0;
  char* block = static_cast<char*>(MemAlloc(lead + size));
  if (!block) {
    SysLockup(OBJ_LOCKUP_NO_MEMORY);
    return OBJ_ERR_NO_MEMORY;
  }
  gObjWorld.created++;
  // With OBJA_ZERO_HEADER the bytes past the common head stay uninitialised and the caller must
  // fill them. The link flags are zeroed either way, which the |= steps below rely on.
  memset(block, 0, (flags & OBJA_ZERO_HEADER) ? lead + sizeof(ObjHead) : lead + size);
  Obj* o = reinterpret_cast<Obj*>(block + lead);
  if (lead) {
    NodeListInit(reinterpret_cast<N2*>(block));
    o->lnk.flags |= OBJF_KIDS;
  }
  o->lnk.type = N2_OBJ;
  o->lnk.sub = uint8_t(sub);
  o->lnk.flags |= gNewFlags;
  if (flags & OBJA_KIDS_FIRST) o->lnk.flags |= OBJF_KIDS_FIRST;
  o->oid = ObjNextId();
  // The id is registered before the object is linked into a list, so a failure here can free the
  // block without unlinking anything.
  if (HashSetInt(gObjWorld.ids, o->oid, o, 0) < 0) {
    MemFree(block);
    SysLockup(OBJ_LOCKUP_NO_MEMORY);
    return OBJ_ERR_NO_MEMORY;
  }
  ObjPlace(o, flags & 0xF);
  // A record allocated smaller than ObjDisp may have no room for the tag, hence the size test.
  if (sub == OBJ_DISP && size >= sizeof(ObjDisp)) reinterpret_cast<ObjDisp*>(o)->tag = gDefaultDispTag;
  if (out) *out = o;
  return 0;
}

Obj* ObjFindById(uint32_t oid) {
  if (!gObjWorld.ids) return nullptr;
  return static_cast<Obj*>(HashGetInt(gObjWorld.ids, oid, nullptr));
}

// Removes the entry only if it still points at this object, so another object registered under the
// same id keeps its entry.
void ObjForgetId(Obj* o) {
  if (gObjWorld.ids && HashGetInt(gObjWorld.ids, o->oid, nullptr) == o)
    HashRemoveInt(gObjWorld.ids, o->oid);
}

// The next id tried is value + 1: after setting 99, the next object gets 100 unless that id is
// taken.
void ObjSetIdCounter(uint32_t value) { gIdCounter = value; }
uint32_t ObjGetIdCounter() { return gIdCounter; }

// ---- Mark and levels ------------------------------------------------------------------------------

int ObjSetMarkObj(Obj* obj) {
  gObjWorld.mark = obj;
  return 0;
}

Obj* ObjGetMark() { return gObjWorld.mark; }

// Markers win over cameras: a camera is looked up only when no marker matches the name. The second
// search starts from a fresh context.
Obj* ObjFindMark(const char* name) {
  if (!name) return nullptr;
  ObjEnsureWorld();
  ObjFindCtx ctx = {};
  ctx.pattern = name;
  N2* found = ObjFind(&ctx, OBJFIND_FIRST | OBJFIND_KIND | OBJFIND_NAME | uint32_t(OBJ_MRK), ObjGetWorld());
  if (!found) {
    ObjFindCtx cam = {};
    cam.pattern = name;
    found = ObjFind(&cam, OBJFIND_FIRST | OBJFIND_KIND | OBJFIND_NAME | uint32_t(OBJ_CAM), ObjGetWorld());
  }
  return reinterpret_cast<Obj*>(found);
}

// A failed lookup leaves the current mark unchanged.
int ObjSetMark(const char* name) {
  Obj* o = ObjFindMark(name);
  if (!o) return OBJ_ERR_NOT_FOUND;
  gObjWorld.mark = o;
  return 0;
}

// The level occupies bits 4 and 5 and is cut to 0..3: level 2 is stored as 0x20, and 5 becomes 1.
// It affects only objects allocated afterwards, and the returned previous level lets a caller
// restore it.
int ObjSetCreateLevel(int level) {
  int prev = (gNewFlags & OBJF_LEVEL) >> 4;
  gNewFlags = uint16_t((gNewFlags & ~OBJF_LEVEL) | ((unsigned(level) & 3u) << 4));
  return prev;
}

int ObjGetCreateLevel() { return (gNewFlags & OBJF_LEVEL) >> 4; }
uint16_t ObjGetNewFlags() { return gNewFlags; }

int ObjSetLevel(Obj* obj, int level) {
  if (!obj) return 0;
  int prev = ObjGetLevel(obj);
  obj->lnk.flags = uint16_t((obj->lnk.flags & ~OBJF_LEVEL) | ((unsigned(level) & 3u) << 4));
  return prev;
}

int ObjGetLevel(const Obj* obj) { return obj ? (obj->lnk.flags & OBJF_LEVEL) >> 4 : 0; }

// Returns the level obj had before the copy. If from is null, obj keeps its level and that level
// is returned.
int ObjCopyLevel(Obj* obj, const Obj* from) {
  if (!obj || !from) return ObjGetLevel(obj);
  return ObjSetLevel(obj, ObjGetLevel(from));
}

void ObjSetDefaultDispTag(uint8_t tag) { gDefaultDispTag = tag; }
uint8_t ObjGetDefaultDispTag() { return gDefaultDispTag; }

// ---- Names and parents ----------------------------------------------------------------------------

const char* ObjKindName(int sub) { return sub >= 0 && sub < OBJ_KIND_COUNT ? kKinds[sub].name : ""; }

// On success end, if given, points at the terminating zero, so "cam" gives name + 3. When null is
// returned, end is not written.
const char* ObjNameText(N2* node, const char** end) {
  if (!node) return nullptr;
  if (node->type == N2_RES) return ObjEndOf(reinterpret_cast<Res*>(node)->name, end);
  if (node->type != N2_OBJ) return nullptr;
  // The range test must come first, since sub indexes the table in the second test.
  if (node->sub > 33 || kKinds[node->sub].findName == NAME_FAULT) {
    SysLockup(OBJ_LOCKUP_NO_FIND_NAME);
    return nullptr;
  }
  switch (kKinds[node->sub].findName) {
    case NAME_OWN: return ObjEndOf(ObjHeadName(node), end);
    case NAME_RES: {
      Res* r = ObjHeadRes(node);
      return r ? ObjEndOf(r->name, end) : nullptr;
    }
    default: return nullptr;
  }
}

// Unlike ObjNameText, this never locks up: kinds without a usable resource simply give null.
const char* ObjResNameText(N2* node, const char** end) {
  if (!node) return nullptr;
  if (node->type == N2_RES) return ObjEndOf(reinterpret_cast<Res*>(node)->name, end);
  if (node->type != N2_OBJ || node->sub >= OBJ_KIND_COUNT || !kKinds[node->sub].hasRes)
    return nullptr;
  Res* r = ObjHeadRes(node);
  return r ? ObjEndOf(r->name, end) : nullptr;
}

// Follows its own short list of kinds, not kKinds. A "colr" object gives its resource name here
// but null from ObjNameText, while a "cam" object gives null here despite having an own name.
const char* ObjGetName(Obj* obj) {
  if (!obj || obj->lnk.type != N2_OBJ) return nullptr;
  switch (obj->lnk.sub) {
    case OBJ_DISP:
    case OBJ_LIT:
    case OBJ_GRP:
    case OBJ_FXGROUP: return ObjHeadName(&obj->lnk);
    case OBJ_COLR: {
      Res* r = ObjHeadRes(&obj->lnk);
      return r ? r->name : nullptr;
    }
    default: return nullptr;
  }
}

// Follows next links until the list head; a node that is itself a head is returned at once, and a
// chain ending in null gives null.
N2* ObjListHeadOf(N2* node) {
  N2* n = node;
  while (n && n->type != N2_HEAD) {
    n = n->next;
    if (n == node) return nullptr;  // a ring without a head
  }
  return n;
}

// The head's owner is computed from its position, so it is accepted only if both its neighbours
// link back to it. An owner that is not linked into a list is therefore not reported as a parent.
N2* ObjGetParent(N2* node) {
  if (!node) return nullptr;
  N2* head = ObjListHeadOf(node);
  if (!head) return nullptr;
  N2* owner = ObjHeadOwner(head);
  if (!owner->next || owner->next->prev != owner) return nullptr;
  if (!owner->prev || owner->prev->next != owner) return nullptr;
  return owner;
}

// Counts first and the siblings after it, descending into children while level is below 8. Nodes
// at depths 0 to 8 are counted, and anything deeper is left out.
static int ObjCountLevel(N2* first, int level) {
  int count = 0;
  for (N2* n = first; n && n->type != N2_HEAD; n = n->next) {
    count++;
    if (level < 8 && ObjHasKids(n)) count += ObjCountLevel(ObjKids(n)->next, level + 1);
  }
  return count;
}

int ObjCountTree(N2* first) { return ObjCountLevel(first, 0); }
