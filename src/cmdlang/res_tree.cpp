// The resource tree: records, the lookup tables, the searches and the load tag.
#include <cmath>
#include <cstring>

#include "cmdlang/res.h"
#include "cmdlang/res_arena.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "cmdlang/resp_local.h"
#include "core/base/hash.h"
#include "core/mem.h"
#include "core/sys.h"
#include "core/text.h"
#include "objects/obj.h"

namespace {

// Holds the tree root, the release list, the load tags and pointers into gTables, which
// ResAllocLookups sets. ResInit clears the whole record, so those pointers stay null until the
// tables are allocated again.
ResState gRes;
ResReleaseFn gRelease[RES_TYPE_COUNT];
HashTable gTables[RES_TYPE_COUNT + 2];
// The entries of each table. A table starts at the buckets the design gives and grows four times
// whenever it holds more entries than buckets, so that a look-up stays a step or two however many
// records are loaded (a large file's names otherwise fill every chain).
int gTableEntries[RES_TYPE_COUNT + 2];
enum { kTableLoad = 1, kTableGrowth = 4 };

// To be called only after an add that made a new entry, since the count decides when the table
// grows. With 64 buckets, the 65th entry resizes the table to 256. The index comes from the
// pointer difference, so t must be an element of gTables.
void Entered(HashTable* t) {
  int& n = gTableEntries[t - gTables];
  if (++n > kTableLoad * t->bucketCount) HashResize(t, t->bucketCount * kTableGrowth);
}

// The buckets Entered would have grown t to once n more entries are in.
void Reserve(HashTable* t, uint32_t n) {
  if (!t->buckets || n == 0) return;
  // Counted in 64 bits so that neither the sum nor the repeated growth overflows. With 100
  // entries, 500 more to come and 64 buckets, want is 600 and the buckets go 64, 256, 1024. A
  // result above INT32_MAX skips the resize.
  int64_t want = int64_t(gTableEntries[t - gTables]) + n;
  int64_t buckets = t->bucketCount;
  while (want > kTableLoad * buckets) buckets *= kTableGrowth;
  if (buckets != t->bucketCount && buckets <= INT32_MAX) HashResize(t, int(buckets));
}

void Left(HashTable* t, int removed) {
  if (removed > 0) gTableEntries[t - gTables]--;
}

// The position is the type number, so the order must follow the RES_ types: "program" stands at
// 25, the number of RES_PROGRAM. The closing null ends the table for StrTableIndex.
const char* const kTypeNames[] = {
    "", "g", "f1", "d1", "d2", "i1", "cam", "kan", "sk", "d3", "p", "seq", "lit", "ft", "col",
    "f2", "f3", "fnt", "d4", "jmp", "vid", "shader", "shaderprogram", "rentex", "statemachine",
    "program", "skw", "vbo", "dtree", "d2i", "udata", "mipmapimg", "lookup_hash", nullptr,
};

// Indexed by object kind in the same way. The last name, "uvanim", is 35, the upper limit
// ResObjKindName tests, so a new kind needs both changed.
const char* const kKindNames[] = {
    "", "data", "cam", "str", "txt", "func", "disp", "img", "vid", "ani", "cold", "sk", "colr",
    "buf", "seq", "lit", "mrk", "vel", "cola", "grp", "dsav", "dsh", "lod", "fcpy", "shader",
    "execontext", "partemitter", "attachment", "fxplane", "transform", "fxgroup", "aniaction",
    "physjoint", "anichannel", "dndtdata", "uvanim", nullptr,
};

void* ResTableAlloc(size_t n) { return ResArenaAlloc(n); }
void ResTableFree(void* p) { ResArenaFree(p); }

// Makes the key of the name tables: at most 15 characters, with A to Z lowered. Names that differ
// only in case or after the 15th character therefore share one key within a type. A null name
// gives an empty key.
void LowerName(const char* name, char out[16]) {
  int i = 0;
  for (; name && name[i] && i < 15; i++) {
    char c = name[i];
    out[i] = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
  }
  out[i] = 0;
}

HashTable* NameTable(int type) {
  return (type >= 0 && type < RES_TYPE_COUNT) ? gRes.names[type] : nullptr;
}

bool IsImage(const Res* r) { return r->lnk.sub == RES_IMAGE || r->lnk.sub == RES_MIPMAPIMG; }

static_assert(offsetof(ImageData, imageId) == 8 && offsetof(ImageData, texture) == 12);
static_assert(offsetof(MipMapData, imageId) == 136 && offsetof(MipMapData, texture) == 140);

// The caller must have checked IsImage and a non-null data pointer: any type but RES_IMAGE is read
// as MipMapData.
int ImageIdOf(const Res* r) {
  return r->lnk.sub == RES_IMAGE ? int(static_cast<const ImageData*>(r->data)->imageId)
                                 : int(static_cast<const MipMapData*>(r->data)->imageId);
}

uint32_t TextureOf(const Res* r) {
  return r->lnk.sub == RES_IMAGE ? static_cast<const ImageData*>(r->data)->texture
                                 : static_cast<const MipMapData*>(r->data)->texture;
}

// The program name a type-25 record is entered under, or null.
const char* ProgramName(const Res* r) {
  return (r->lnk.sub == RES_PROGRAM && r->data) ? static_cast<const char*>(r->data) : nullptr;
}

// The address the arena handed out. A record with children has its list head in front of it, so
// the block starts at that head and not at the record.
void* Block(Res* r) { return ResHasKids(r) ? static_cast<void*>(ResKids(r)) : r; }

}  // namespace

ResState* ResGetState() { return &gRes; }

// ---- Names ---------------------------------------------------------------------------------------

bool ResNameMatch(const char* wanted, const char* wantedEnd, const char* name) {
  if (!wanted) return true;
  if (!name) name = "";
  for (int i = 0;; i++) {
    // The wanted text ends at wantedEnd or at its terminator, whichever comes first, so a word
    // inside a longer text can be compared without copying it.
    bool wEnd = (wantedEnd && wanted + i >= wantedEnd) || !wanted[i];
    char a = wEnd ? 0 : wanted[i];
    char b = name[i];
    // A star on either side accepts whatever follows: "tex*" matches "texture", and a record named
    // "tex*" matches "tex". This has to come before the end test, or the second case would fail.
    if (a == '*' || b == '*') return true;
    if (wEnd) return b == 0;
    if (a >= 'A' && a <= 'Z') a = char(a + 32);
    if (b >= 'A' && b <= 'Z') b = char(b + 32);
    if (a != b) return false;
  }
}

const char* ResTypeName(int type) {
  return (type >= 1 && type < RES_TYPE_COUNT) ? kTypeNames[type] : "";
}
int ResTypeIndex(const char* word, const char* end) {
  return word ? StrTableIndex(kTypeNames, word, end) : 0;
}
const char* ResObjKindName(int kind) { return (kind >= 1 && kind <= 35) ? kKindNames[kind] : ""; }
int ResObjKindIndex(const char* word, const char* end) {
  return word ? StrTableIndex(kKindNames, word, end) : 0;
}

// ---- Tables --------------------------------------------------------------------------------------

int ResAllocLookups() {
  // Each table is emptied and its entry count reset together, as a stale count would make Entered
  // grow the new table too early. Only the entries go; the records themselves stay in the tree.
  for (int i = 0; i < RES_TYPE_COUNT + 2; i++) {
    HashFree(&gTables[i]);
    gTableEntries[i] = 0;
    if (HashInit(&gTables[i], RES_LOOKUP_BUCKETS, ResTableAlloc, ResTableFree) < 0)
      return RES_ERR_TABLES;
  }
  for (int i = 0; i < RES_TYPE_COUNT; i++) gRes.names[i] = &gTables[i];
  gRes.imageIds = &gTables[RES_TYPE_COUNT];
  gRes.programs = &gTables[RES_TYPE_COUNT + 1];
  return 0;
}

int ResClearLookups() { return ResAllocLookups(); }

void ResReserveNames(const uint32_t* counts) {
  if (!counts) return;
  for (int type = 0; type < RES_TYPE_COUNT; type++)
    if (HashTable* t = NameTable(type)) Reserve(t, counts[type]);
  // Images and mipmap images share one id table, so it needs room for both counts. The counts
  // array is indexed by type and must have RES_TYPE_COUNT elements.
  if (gRes.imageIds) Reserve(gRes.imageIds, counts[RES_IMAGE] + counts[RES_MIPMAPIMG]);
}

namespace {

// Registering a group's children one after another waits on a bucket and a chain head each,
// far apart in memory: the buckets of the children a few places ahead are fetched meanwhile,
// and their chain heads once the buckets are in, so that the waits overlap.
struct Ahead {
  enum { kDistance = 16, kHeadsAt = 8 };
  HashEntry** ring[kDistance] = {};  // the buckets of the children fetched for, by place
  N2* head;
  N2* next;     // the next child to fetch for
  int fetched = 0;

  explicit Ahead(N2* list) : head(list), next(list->next) {}

  static HashEntry** BucketOf(N2* n) {
    if (!ResIsRes(n)) return nullptr;
    const Res* r = reinterpret_cast<const Res*>(n);
    HashTable* t = NameTable(r->lnk.sub);
    if (!t || !t->buckets) return nullptr;
    char low[16];
    // The key has to be built just as ResRegister builds it, otherwise the bucket fetched is not
    // the one the registration will touch.
    LowerName(r->name, low);
    uint32_t key = HashOatBytes(reinterpret_cast<const unsigned char*>(low), strlen(low));
    return HashNameChain(t, key);
  }

  // Called once per child registered, the i-th (from 0), before it is.
  void Step(int i) {
    // The first call fetches for children 0 to 15; each later call adds one, so registering child
    // 1 fetches for child 16, which takes slot 0 of the ring. Reaching the list head ends the
    // fetching.
    while (fetched < i + kDistance && next != head) {
      HashEntry** b = BucketOf(next);
      if (b) __builtin_prefetch(b, 1);
      ring[fetched % kDistance] = b;
      fetched++;
      next = next->next;
    }
    int h = i + kHeadsAt;
    if (h < fetched)
      if (HashEntry** b = ring[h % kDistance])
        if (*b) __builtin_prefetch(*b, 1);
  }
};

}  // namespace

// Children are entered before their parent, and their results are dropped: a child whose name is
// taken does not stop the rest. The record's own image id, program name and lowered name follow in
// that order, and a conflict in one skips those after it.
int ResRegister(Res* res, int recursive) {
  if (!res) return RES_ERR_NOT_FOUND;
  if (recursive && ResHasKids(res)) {
    N2* head = ResKids(res);
    Ahead ahead(head);
    int i = 0;
    for (N2* n = head->next; n != head; n = n->next, i++) {
      ahead.Step(i);
      if (ResIsRes(n)) ResRegister(reinterpret_cast<Res*>(n), 1);
    }
  }
  HashTable* names = NameTable(res->lnk.sub);
  if (!names) return RES_ERR_NOT_FOUND;
  char low[16];
  LowerName(res->name, low);
  if (IsImage(res) && res->data) {
    int id = ImageIdOf(res);
    Res* other = static_cast<Res*>(HashGetInt(gRes.imageIds, uint32_t(id), nullptr));
    if (other && other != res) {
      // Two images may not share an id: the newcomer goes.
      ResMarkUnload(res);
      return RES_ERR_NAME_TAKEN;
    }
    // Registering the same record again rewrites its entry, which must not be counted a second
    // time; hence the test of other.
    if (HashSetInt(gRes.imageIds, uint32_t(id), res, 0) == 0 && !other) Entered(gRes.imageIds);
  }
  if (const char* prog = ProgramName(res)) {
    int r = HashAddName(gRes.programs, prog, res, 0);
    if (r == 1) return RES_ERR_NAME_TAKEN;
    if (r == 0) Entered(gRes.programs);
  }
  int r = HashAddName(names, low, res, 0);
  if (r == 1) {
    // The record stays in the tree without a name entry, so a look-up by name gives the earlier
    // holder. An image keeps the id entry made above.
    gRes.namesTaken[res->lnk.sub]++;
    return RES_ERR_NAME_TAKEN;
  }
  if (r == 0) Entered(names);
  return r;
}

int ResUnregister(Res* res) {
  if (!res) return RES_ERR_NOT_FOUND;
  if (const char* prog = ProgramName(res)) {
    N2* entry = static_cast<N2*>(HashGetName(gRes.programs, prog, nullptr));
    // Only an entry that points at this very record is removed. Another record holding the same
    // program name keeps its entry.
    if (entry == &res->lnk) Left(gRes.programs, HashRemoveName(gRes.programs, prog));
    else if (entry && entry->type != N2_RES) SysLockup(RES_ERR_BAD_PROGRAM_ENTRY);
  }
  HashTable* names = NameTable(res->lnk.sub);
  if (!names) return RES_ERR_NOT_FOUND;
  char low[16];
  LowerName(res->name, low);
  // The id entry goes even when the name entry is another record's: an image whose name was
  // taken still holds its id, and the table must not keep it once the record is freed.
  if (IsImage(res) && res->data) {
    int id = ImageIdOf(res);
    if (HashGetInt(gRes.imageIds, uint32_t(id), nullptr) == res)
      Left(gRes.imageIds, HashRemoveInt(gRes.imageIds, uint32_t(id)));
  }
  Res* entry = static_cast<Res*>(HashGetName(names, low, nullptr));
  if (entry && entry != res) return RES_ERR_NAME_TAKEN;
  int removed = HashRemoveName(names, low);
  Left(names, removed);
  return removed;
}

// ---- Records -------------------------------------------------------------------------------------

int ResAlloc(Res** out, int type, size_t size, int flags, const char* name) {
  if (size < sizeof(Res)) size = sizeof(Res);
  // With RESA_KIDS the block is laid out as list head, record, data; without it the record comes
  // first. Block relies on this when the memory is freed.
  size_t front = (flags & RESA_KIDS) ? sizeof(N2) : 0;
  uint8_t* block = static_cast<uint8_t*>(ResArenaAlloc(size + front));
  if (!block) {
    SysLockup(RES_LOCKUP_NO_MEMORY);
    return Q7_ERR_NO_MEMORY;
  }
  // With RESA_ZERO_HEADER the bytes after the record are left as the arena gave them, so the
  // caller has to fill them before they are read.
  memset(block, 0, (flags & RESA_ZERO_HEADER) ? front + sizeof(Res) : front + size);
  Res* r = reinterpret_cast<Res*>(block + front);
  if (front) {
    NodeListInit(ResKids(r));
    r->lnk.flags |= RESF_KIDS;
  }
  r->lnk.type = N2_RES;
  r->lnk.sub = uint8_t(type);
  r->lnk.flags |= ObjGetNewFlags();
  if (name) StrCopy(r->name, name, sizeof(r->name));
  memcpy(r->tag, gRes.tag, 2);
  if (type == RES_D2 || type == RES_D3 || type == RES_SKELETON || type == RES_SKW) gRes.changes++;
  if (!(flags & RESA_NO_LINK)) {
    // A null next means the list was never set up, so records can be made before ResInit or
    // ResTreeInit has run.
    if (!gRes.root.next) NodeListInit(&gRes.root);
    NodeListAppend(&gRes.root, &r->lnk);
  }
  // The result is ignored: a record whose name is taken is still returned with 0. Its data pointer
  // is null at this point, so this call enters neither an image id nor a program name.
  if (!(flags & RESA_NO_REGISTER)) ResRegister(r, 0);
  *out = r;
  return 0;
}

void ResSetReleaseHook(int type, ResReleaseFn fn) {
  if (type >= 0 && type < RES_TYPE_COUNT) gRelease[type] = fn;
}

ResReleaseFn ResGetReleaseHook(int type) {
  return (type >= 0 && type < RES_TYPE_COUNT) ? gRelease[type] : nullptr;
}

// Does not unlink the record from its list, so the caller must have taken it off first, as
// ResFreeList does. Children go first because their list head lies in this record's block.
void ResFree(Res* res) {
  if (!res) return;
  gRes.changes++;
  if (ResHasKids(res)) ResFreeList(ResKids(res));
  // Out of the tables first: the program table's key lives in the data the release frees.
  ResUnregister(res);
  if (gRelease[res->lnk.sub]) gRelease[res->lnk.sub](res);
  if (res->dataFlags & RESD_OWN_DATA) {
    ResArenaFree(res->data);
    res->data = nullptr;
  }
  // A record lying inside a larger block has no allocation of its own, so its memory is left
  // alone.
  if (!(res->dataFlags & RESD_IN_BLOCK)) ResArenaFree(Block(res));
}

// ---- Searches ------------------------------------------------------------------------------------

int ResLookup(const char* name, int type, Res** out) {
  if (!name || !out) return RES_ERR_NOT_FOUND;
  // A program is sought first by the name in its data, passed on without lowering, and only then
  // by its record name. On failure the caller's pointer is left unchanged.
  if (type == RES_PROGRAM && gRes.programs) {
    N2* e = static_cast<N2*>(HashGetName(gRes.programs, name, nullptr));
    if (e && e->type == N2_RES) {
      *out = reinterpret_cast<Res*>(e);
      return 0;
    }
    if (e) SysLockup(RES_ERR_BAD_PROGRAM_ENTRY);
  }
  HashTable* names = NameTable(type);
  if (!names || !names->buckets) return RES_ERR_NOT_FOUND;
  char low[16];
  LowerName(name, low);
  Res* r = static_cast<Res*>(HashGetName(names, low, nullptr));
  if (!r) return RES_ERR_NOT_FOUND;
  *out = r;
  return 0;
}

N2* ResGetRoot() {
  if (!gRes.root.next) NodeListInit(&gRes.root);
  return gRes.root.next;
}

namespace {

// Depth-first pre-order from start over its later siblings and their descendants, at most
// maxDepth levels below the start list; visit returns true to stop there.
template <typename Visit>
Res* ResWalk(N2* start, int maxDepth, Visit visit) {
  // Holds the sibling to resume at for each level entered. Callers pass at most RES_WALK_DEPTH, so
  // the pushes fit; records below maxDepth are skipped without a visit.
  N2* stack[RES_WALK_DEPTH + 1];
  int depth = 0;
  N2* n = start;
  while (true) {
    while (n && n->type != N2_HEAD) {
      if (ResIsRes(n)) {
        Res* r = reinterpret_cast<Res*>(n);
        if (visit(r)) return r;
        if (depth < maxDepth && ResHasKids(r) && !NodeListIsEmpty(ResKids(r))) {
          stack[depth++] = n->next;
          n = ResKids(r)->next;
          continue;
        }
      }
      n = n->next;
    }
    if (depth == 0) return nullptr;
    n = stack[--depth];
  }
}

}  // namespace

Res* ResFind(N2* start, const char* name, int type, int* nth) {
  // This path uses the tables, so the star of ResNameMatch applies only to the walk below. The two
  // can also differ for a record marked for unloading: it has left the tables but stays in the
  // tree until a flush.
  if (name && !start && (!nth || *nth == 0)) {
    Res* r = nullptr;
    return ResLookup(name, type, &r) == 0 ? r : nullptr;
  }
  if (!start) start = ResGetRoot();
  return ResWalk(start, RES_WALK_DEPTH, [&](Res* r) {
    if (r->lnk.sub != type || !ResNameMatch(name, nullptr, r->name)) return false;
    if (!nth) return true;
    // Counts matches down: with *nth at 2 the third match is returned and *nth ends at -1. When
    // too few are found, *nth has dropped by the number seen.
    return (*nth)-- == 0;
  });
}

void ResVisit(N2* start, void (*visit)(Res* r, void* user), void* user) {
  ResWalk(start, RES_WALK_DEPTH, [&](Res* r) {
    visit(r, user);
    return false;
  });
}

// Unlike ResFind it ignores the type and always walks the tree. A negative maxDepth searches only
// the start list.
Res* ResFindByName(N2* start, const char* name, int* nth, int maxDepth) {
  if (!start) start = ResGetRoot();
  if (maxDepth > RES_WALK_DEPTH) maxDepth = RES_WALK_DEPTH;
  return ResWalk(start, maxDepth < 0 ? 0 : maxDepth, [&](Res* r) {
    if (!ResNameMatch(name, nullptr, r->name)) return false;
    if (!nth) return true;
    return (*nth)-- == 0;
  });
}

int ResFindById(int imageId, Res** out, uint32_t* outTexture) {
  if (!out || !gRes.imageIds) return RES_ERR_NOT_FOUND;
  Res* r = static_cast<Res*>(HashGetInt(gRes.imageIds, uint32_t(imageId), nullptr));
  if (!r) return RES_ERR_NOT_FOUND;
  *out = r;
  if (outTexture) *outTexture = r->data ? TextureOf(r) : 0;
  return 0;
}

int ResFindByTexture(uint32_t texture, Res** out) {
  if (!out || !gRes.imageIds || !gRes.imageIds->buckets) return RES_ERR_NOT_FOUND;
  // The table is keyed by id, so a texture is found by scanning every bucket, at a cost that grows
  // with the images loaded. Only images that hold an id entry can be found.
  for (int b = 0; b < gRes.imageIds->bucketCount; b++)
    for (HashEntry* e = gRes.imageIds->buckets[b]; e; e = e->next) {
      Res* r = static_cast<Res*>(e->data);
      if (r && IsImage(r) && r->data && TextureOf(r) == texture) {
        *out = r;
        return 0;
      }
    }
  return RES_ERR_NOT_FOUND;
}

int ResGetImageIds(Res* res, int* outId, uint32_t* outTexture) {
  if (!res || !IsImage(res) || !res->data) {
    if (outId) *outId = 0;
    if (outTexture) *outTexture = 0;
    return RES_ERR_NOT_FOUND;
  }
  if (outId) *outId = ImageIdOf(res);
  if (outTexture) *outTexture = TextureOf(res);
  return 0;
}

// ---- Load tag ------------------------------------------------------------------------------------

void ResPushLoadTag(char c0, char c1) {
  // There is room for one saved tag only: after pushing "ab" and then "cd", a pop gives "ab", and
  // the tag from before the first push is lost. Nested users can keep both pairs with
  // ResGetTagState and ResSetTagState.
  memcpy(gRes.savedTag, gRes.tag, 2);
  gRes.tag[0] = c0;
  gRes.tag[1] = c1;
}
void ResPopLoadTag() { memcpy(gRes.tag, gRes.savedTag, 2); }
void ResGetLoadTag(char out[2]) { memcpy(out, gRes.tag, 2); }

void ResGetTagState(ResTagState* out) {
  memcpy(out->tag, gRes.tag, 2);
  memcpy(out->saved, gRes.savedTag, 2);
}
void ResSetTagState(const ResTagState* in) {
  memcpy(gRes.tag, in->tag, 2);
  memcpy(gRes.savedTag, in->saved, 2);
}

// ---- Lifecycle -----------------------------------------------------------------------------------

namespace {

// The point of the unit sphere at latitude `lat` and longitude `lon`.
void SpherePoint(float* v, double lat, double lon) {
  v[0] = float(cos(lat) * cos(lon));
  v[1] = float(sin(lat));
  v[2] = float(cos(lat) * sin(lon));
}

}  // namespace

void GizmoBuildSphere() {
  const double pi = 3.14159265358979323846;
  // Four bands of 45 degrees run from the south pole to the north, each a strip alternating upper
  // and lower points. The ninth step repeats the first longitude to close the ring. For b = 1, k =
  // 2 the points are about (0, 0, 1) and (0, -0.71, 0.71).
  for (int b = 0; b < 4; b++) {
    double lo = -pi / 2 + b * pi / 4;
    double hi = lo + pi / 4;
    for (int k = 0; k <= 8; k++) {
      double t = k * pi / 4;
      SpherePoint(gRes.unitSphere[b][2 * k], hi, t);
      SpherePoint(gRes.unitSphere[b][2 * k + 1], lo, t);
    }
  }
}

namespace {

Res* ResFindInTree(N2* head, RespCell value, int depth) {
  if (!head || !head->next || depth > 16) return nullptr;
  for (N2* n = head->next; n && n != head; n = n->next) {
    if (!ResIsRes(n)) continue;
    Res* r = reinterpret_cast<Res*>(n);
    // The value is only compared with addresses met in the tree and never followed, so it may be
    // any number.
    if (reinterpret_cast<RespCell>(r) == value) return r;
    if (ResHasKids(r))
      if (Res* k = ResFindInTree(ResKids(r), value, depth + 1)) return k;
  }
  return nullptr;
}

}  // namespace

// A live resource of the tree at that address, or null.
Res* ResFindLive(intptr_t value) {
  // The release list is not searched, and nothing is found before ResTreeInit or once ResTreeClose
  // has begun.
  if (!value || !gRes.treeReady) return nullptr;
  return ResFindInTree(&gRes.root, value, 0);
}

int ResInit() {
  for (auto& t : gTables) HashFree(&t);
  // The change count is carried over the clearing so that it keeps rising; restarting at 0 could
  // repeat a number seen earlier.
  uint32_t changes = gRes.changes;
  memset(&gRes, 0, sizeof(gRes));
  gRes.changes = changes + 1;  // nothing indexed before outlives this
  NodeListInit(&gRes.root);
  NodeListInit(&gRes.release);
  gRes.tag[0] = 'd';
  gRes.tag[1] = 'f';
  if (ResAllocLookups() < 0) return RES_ERR_TABLES;
  respSetStrict(1);
  ResInstallHooks();
  GizmoBuildSphere();
  return 0;
}

void ResFreeAll() {
  if (!gRes.root.next) return;
  ResFreeList(&gRes.root);
  ResFreeList(&gRes.release);
}

int ResTreeInit(int) {
  // Records made before the first set-up are freed too, not dropped with the lists.
  ResFreeAll();
  gRes.treeReady = 1;
  NodeListInit(&gRes.root);
  NodeListInit(&gRes.release);
  // Both folders were records of the tree just freed, so the pointers must not outlive it. The
  // tables are rebuilt last because freeing each record still looks itself up in them.
  gRes.smFolder = nullptr;
  gRes.programsFolder = nullptr;
  ResClearLookups();
  return 0;
}

int ResTreeClose() {
  ResGetHooks()->renderRelease();
  if (gRes.treeReady) {
    // Cleared before the records are freed, so that ResFindLive returns null while the tree is
    // being taken apart.
    gRes.treeReady = 0;
    ResFreeAll();
  }
  return 0;
}
