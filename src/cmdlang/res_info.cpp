// Resource queries and listings of the "info" word, and small accessors over particular kinds:
// record checks, the tree count, function-table look-up, light groups, key-animation queries, a
// camera from a record, skeleton look-up tables, walk predicates and a float order.
#include <cstring>

#include "cmdlang/res.h"
#include "cmdlang/res_load.h"
#include "core/base/hash.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/cam.h"
#include "objects/obj.h"
#include "objects/payload.h"

namespace {

enum : uint8_t { COL_ITEM_END = 0, COL_ITEM_MM = 1, COL_ITEM_NAMED = 2 };
enum { LOOKUP_BUCKETS = 32 };

// A null name and a name that finds no record both give RES_INFO_ABSENT. A record without a
// payload gives RES_INFO_NO_DATA, so callers can tell the two apart by rc although both return
// null.
const void* DataOf(const char* name, int type, int* rc) {
  Res* r = name ? ResFind(nullptr, name, type, nullptr) : nullptr;
  *rc = !r ? RES_INFO_ABSENT : !r->data ? RES_INFO_NO_DATA : 0;
  return r ? r->data : nullptr;
}

int DataQuery(const void* arg, int type, void* out) {
  int rc;
  const void* data = DataOf(static_cast<const char*>(arg), type, &rc);
  // Written only on success, so a failed query leaves the caller's pointer as it was.
  if (rc == 0 && out) *static_cast<const void**>(out) = data;
  return rc;
}

// Gives null for a null record, a record of another type and one without a payload, so callers
// need to test only the result.
const KanData* KanOf(const Res* r) {
  return (r && ResType(r) == RES_KAN) ? static_cast<const KanData*>(r->data) : nullptr;
}

// The length of a key animation, each addition cut to an integer.
int KanLength(const KanData* k) {
  int sum = 0;
  // The running sum loses its fraction at each key, not once at the end: two keys of 1.5 give 1,
  // then int(2.5) = 2, not 3. ListKan advances its offsets the same way, and the two must stay
  // alike for listed offsets and lengths to agree.
  for (int i = 0; k->keys && i < k->keyCount; i++) sum = int(float(sum) + k->keys[i].duration);
  return sum;
}

void ListKan(const Res* r, char* out, int room) {
  const KanData* k = KanOf(r);
  if (!k) return;
  StrFormat(out, room, "%s numk=%d f=%x", r->name, k->keyCount, k->flags);
  int at = 0;
  for (int i = 0; k->keys && i < k->keyCount; i++) {
    // The offset is printed before this key's duration is added, so it is the key's start:
    // durations 10 and 20 list as [0] and [10].
    StrFormat(out, room, "<-cat> [%d] %x", at, k->keys[i].aux);
    at = int(float(at) + k->keys[i].duration);
  }
}

void ListGroup(const Res* g, char* out, int room) {
  if (!g || ResType(g) != RES_GROUP || !ResHasKids(g)) return;
  N2* head = ResKids(const_cast<Res*>(g));
  // Direct children only; a key animation inside a nested group is not listed.
  for (N2* n = head->next; n != head; n = n->next)
    if (const KanData* k = ResIsRes(n) ? KanOf(reinterpret_cast<Res*>(n)) : nullptr)
      StrFormat(out, room, "<-cat> %d", KanLength(k));
}

// The kind line, then one word a cell: the cells end at the data's own count, and at a cell
// whose kind is none of the listed ones.
void ListCol(const ColData* c, char* out, int room) {
  if (!c) return;
  if (c->kind == COL_KIND_SKINNED) StrFormat(out, room, "skc:");
  else if (c->kind == COL_KIND_RIGID) StrFormat(out, room, "prc:");
  else if (c->kind <= 1) StrFormat(out, room, "coltype=%d ", c->kind);
  for (int i = 0; c->cells && i < c->cellCount; i++) {
    const ColCell& cell = c->cells[i];
    if (cell.kind == COL_ITEM_MM) StrFormat(out, room, "<-cat>mm ");
    else if (cell.kind == COL_ITEM_NAMED) StrFormat(out, room, "<-cat>%d ", cell.part);
    else break;
  }
}

const char* LightKindName(uint8_t kind) {
  static const char* const kNames[] = {"???", "abt", "drt", "pst", "spt"};
  return kind < sizeof(kNames) / sizeof(kNames[0]) ? kNames[kind] : kNames[0];
}

void ListLight(const LightData* l, char* out, int room) {
  if (!l) return;
  const float* p = l->position;
  const float* d = l->direction;
  const float* c = l->colour;
  // The three numbers after paX are the intensity and the first two entries of value.
  StrFormat(out, room, "%s xyz=%f %f %f dir=%f %f %f rgb=%f %f %f paX=%f %f %f",
            LightKindName(l->type), double(p[0]), double(p[1]), double(p[2]), double(d[0]),
            double(d[1]), double(d[2]), double(c[0]), double(c[1]), double(c[2]),
            double(l->intensity), double(l->value[0]), double(l->value[1]));
}

// Counts the nodes below head, not head itself, and goes down into each record that has children.
// Nodes that are not records count too. A group holding two childless records counts 3.
int CountList(N2* head) {
  int n = 0;
  for (N2* m = head->next; m && m != head; m = m->next) {
    n++;
    if (ResIsRes(m) && ResHasKids(reinterpret_cast<Res*>(m)))
      n += CountList(ResKids(reinterpret_cast<Res*>(m)));
  }
  return n;
}

const char* GeomText(const Res* r) {
  if (!r || !r->data) return nullptr;
  // The payload is untyped, so the record's type alone decides which layout it is read with; each
  // case must name the struct its type really carries.
  switch (ResType(r)) {
    case RES_D2: return static_cast<const D2Data*>(r->data)->optionText;
    case RES_D3: return static_cast<const D3Data*>(r->data)->optionText;
    case RES_D2I: return static_cast<const D2iData*>(r->data)->optionText;
    default: return nullptr;
  }
}

bool SamePosition(const KanKey& a, const KanKey& b) {
  // Compares bytes, not values: 0.0 and -0.0 count as different positions.
  return memcmp(a.translation, b.translation, sizeof(a.translation)) == 0;
}

// The child of the group with that name and type.
Res* GroupChild(Res* group, const char* name, int type) {
  N2* head = ResKids(group);
  for (N2* n = head->next; n != head; n = n->next) {
    Res* r = ResIsRes(n) ? reinterpret_cast<Res*>(n) : nullptr;
    // An exact, case-sensitive comparison, unlike ResNameMatch; the bound covers a name that fills
    // its whole field. The first match in list order wins.
    if (r && ResType(r) == type && strncmp(r->name, name, sizeof(r->name)) == 0) return r;
  }
  return nullptr;
}

bool BuildLookup(Res* group, Res* sk) {
  Res* t = nullptr;
  if (ResAlloc(&t, RES_LOOKUP_HASH, sizeof(Res) + sizeof(HashTable), RESA_NO_LINK | RESA_NO_REGISTER,
               sk->name) != 0)
    return false;
  // The table lies in the same allocation, right behind the record header, which is why the size
  // asked for is the sum of both.
  auto* table = reinterpret_cast<HashTable*>(t + 1);
  t->data = table;
  if (HashInit(table, LOOKUP_BUCKETS, nullptr, nullptr) < 0) {
    // The release step for this type runs HashFree on any payload that is not null, so the table
    // that failed to initialise is detached first.
    t->data = nullptr;
    ResFree(t);
    return false;
  }
  // The key is the type number and the value the group's child of that type with the skeleton's
  // name. The new record is linked only after this loop, so it cannot enter itself.
  for (int type = 1; type < RES_TYPE_COUNT; type++)
    if (Res* c = GroupChild(group, sk->name, type)) HashSetInt(table, uint32_t(type), c, 0);
  // ResBuildLookups steps over the new record on the strength of this position, directly behind
  // the skeleton.
  NodeListInsertAfter(&sk->lnk, &t->lnk);
  ResRegister(t, 0);
  return true;
}

}  // namespace

// The low 8 bits of opAndSize are the query and the rest is the size of the text buffer: query 3
// with 256 bytes is 256 * 256 + 3 = 65539. What arg points to depends on the query: a name for the
// data and group queries, a record for the name query and the key-animation and group listings, a
// bare payload for the other two listings. Nothing checks that the caller passed the right kind. A
// listing without room, and an unknown query, return 0 and write nothing.
int ResInfo(int opAndSize, const void* arg, void* out) {
  int op = opAndSize & 0xFF;
  int room = opAndSize >> 8;
  char* text = static_cast<char*>(out);
  bool canList = text && room > 0;
  switch (op) {
    case RES_INFO_SEQ_DATA: return DataQuery(arg, RES_SEQUENCE, out);
    case RES_INFO_NAME:
      if (!arg) return RES_INFO_ABSENT;
      if (out) *static_cast<const char**>(out) = static_cast<const Res*>(arg)->name;
      return 0;
    case RES_INFO_KAN_LIST:
      if (canList) ListKan(static_cast<const Res*>(arg), text, room);
      return 0;
    case RES_INFO_GROUP: {
      Res* g = arg ? ResFind(nullptr, static_cast<const char*>(arg), RES_GROUP, nullptr) : nullptr;
      if (!g) {
        SysLockup(RES_INFO_ABSENT);
        return RES_INFO_ABSENT;
      }
      if (out) *static_cast<Res**>(out) = g;
      return 0;
    }
    case RES_INFO_GROUP_LIST:
      if (canList) ListGroup(static_cast<const Res*>(arg), text, room);
      return 0;
    case RES_INFO_COL_DATA: return DataQuery(arg, RES_COL, out);
    case RES_INFO_COL_LIST:
      if (canList) ListCol(static_cast<const ColData*>(arg), text, room);
      return 0;
    case RES_INFO_LIGHT_DATA: return DataQuery(arg, RES_LIGHT, out);
    case RES_INFO_LIGHT_LIST:
      if (canList) ListLight(static_cast<const LightData*>(arg), text, room);
      return 0;
    default: return 0;
  }
}

// Returns the first check that fails, or 0; type 0 accepts every type. Both neighbours must point
// back at the record, so one with null links fails with RES_VALID_NEXT.
int ResValidate(const Res* res, int type) {
  if (!res || !ResIsRes(&res->lnk)) return RES_VALID_NOT_RES;
  if (type != 0 && ResType(res) != type) return RES_VALID_TYPE;
  if (!res->lnk.next || res->lnk.next->prev != &res->lnk) return RES_VALID_NEXT;
  if (!res->lnk.prev || res->lnk.prev->next != &res->lnk) return RES_VALID_PREV;
  return 0;
}

int ResCountTree() {
  ResGetRoot();  // makes the root list when there is none yet
  return CountList(&ResGetState()->root);
}

ResFtEntry* ResFindFunction(N2* start, const char* name, const char* end) {
  if (!name) return nullptr;
  if (!start) start = ResGetRoot();
  char wanted[RES_FT_NAME_SIZE * 4];
  StrCopyRange(wanted, name, end ? end : name + strlen(name), sizeof(wanted));
  for (int nth = 0;; nth++) {
    // ResFind takes the count by pointer, so it gets a copy and nth stays intact. Each round
    // searches again from start for the next table, until none is left.
    int k = nth;
    Res* r = ResFind(start, nullptr, RES_FUNCTABLE, &k);
    if (!r) return nullptr;
    auto* table = static_cast<FtData*>(r->data);
    // Only entries lying inside a table the program registered may supply a function; this also
    // rejects a record with null data before the loop reads it.
    if ((r->lnk.flags & RESF_UNLOAD) || !ResIsProgramFuncTable(table)) continue;
    for (int i = 0; i < table->count; i++) {
      ResFtEntry* e = &table->entries[i];
      // A stored name may fill all its bytes with no terminator; the extra zero byte ends it for
      // the comparison.
      char entryName[RES_FT_NAME_SIZE + 1] = {};
      memcpy(entryName, e->name, RES_FT_NAME_SIZE);
      if (ResNameMatch(wanted, nullptr, entryName)) return e;
    }
  }
}

int ResLightGroup(const Res* res) {
  if (!res || ResType(res) != RES_LIGHT || !res->data) return 0;
  const auto* l = static_cast<const LightData*>(res->data);
  // The flag wins over whatever group the option text names.
  if (l->flags & LIGHTF_GLOBAL_VALUE) return RES_LIGHT_GROUP_MAX;
  return ResLightGroupOf(l->optionText);
}

int ResGeomLightGroup(const Res* res) {
  const char* text = GeomText(res);
  int g = text ? ResLightGroupOf(text) : 0;
  // Negative results become 0 here, whereas ResLightGroup passes them on.
  return g < 0 ? 0 : g;
}

int ResKanQuery(int query, const Res* kan, void* out) {
  const KanData* k = KanOf(kan);
  if (!k) return RES_KAN_BAD_QUERY;
  switch (query) {
    case RES_KAN_KEYS: return k->keyCount;
    case RES_KAN_WORD:
      if (out) *static_cast<uint32_t*>(out) = k->word;
      return 0;
    case RES_KAN_HOLD: {
      float held = 0.0f;
      // Adds up the durations of the leading keys whose successor still has the first key's
      // position. With durations 10, 20, 5 and positions P, P, Q the result is 10. The last key's
      // duration is never added, so a single key holds for 0.
      for (int i = 0; k->keys && i + 1 < k->keyCount && SamePosition(k->keys[i + 1], k->keys[0]); i++)
        held += k->keys[i].duration;
      if (out) *static_cast<float*>(out) = held;
      return 0;
    }
    default:
      SysLockup(RES_KAN_BAD_QUERY);
      return RES_KAN_BAD_QUERY;
  }
}

int ResApplyCamera(Res* res) {
  if (!res || ResType(res) != RES_CAMERA || !res->data) return -1;
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  if (!cam) return -1;
  return ObjCamSet(cam, res, 0, 0) < 0 ? -1 : 0;
}

// With n = 0 every skeleton among the group's direct children gets a table; otherwise only the
// n-th, counted from 1. Returns how many were made.
int ResBuildLookups(Res* group, int n) {
  if (!group || ResType(group) != RES_GROUP || !ResHasKids(group)) return 0;
  N2* head = ResKids(group);
  int made = 0, seen = 0;
  for (N2* m = head->next; m != head; m = m->next) {
    Res* r = ResIsRes(m) ? reinterpret_cast<Res*>(m) : nullptr;
    if (!r || ResType(r) != RES_SKELETON) continue;
    // For n = 2 the first skeleton makes seen 1 and is passed over, and the second is built. The
    // count moves on even when a build fails, so the break below ends the walk either way.
    if (++seen != n && n != 0) continue;
    if (BuildLookup(group, r)) {
      made++;
      m = m->next;  // past the new record
    }
    if (n != 0) break;
  }
  return made;
}

int ObjAniMaskPred(ObjFindCtx* ctx, N2* node) {
  // In this predicate and the next, 0 means the node matches and 1 means pass it over.
  if (!ctx || !node || node->type != N2_OBJ || node->sub != OBJ_ANI) return 1;
  // One shared bit is enough: mask 6 matches flags 2. A zero mask matches nothing.
  return (reinterpret_cast<ObjAniRes*>(node)->aniFlags & uint32_t(ctx->word)) ? 0 : 1;
}

int ResImageIdPred(ObjFindCtx* ctx, N2* node) {
  if (!ctx || !ResIsRes(node)) return 1;
  Res* r = reinterpret_cast<Res*>(node);
  int id = 0;
  if ((ResType(r) != RES_IMAGE && ResType(r) != RES_MIPMAPIMG) || ResGetImageIds(r, &id, nullptr) < 0)
    return 1;
  return id == int(ctx->word) ? 0 : 1;
}

int CompareFloatAsc(const void* a, const void* b) {
  // Null pointers sort before all values, and two nulls are equal.
  if (!a || !b) return !a && !b ? 0 : !a ? -1 : 1;
  float x = *static_cast<const float*>(a);
  float y = *static_cast<const float*>(b);
  return x == y ? 0 : x < y ? -1 : 1;
}
