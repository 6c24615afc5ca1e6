// The DNDT registry: the 26 built-in rows, registration, lookup and the optional name index.
#include <cstring>
#include <ctime>

#include "objects/sm/dndt_local.h"

namespace {

// Stores descriptions of C types and their members by name, so that sizes, alignments and layouts
// can be looked up at run time. dndt_init puts the built-in rows through dndt_add_type, which
// copies each record, hashes its names and appends it to a growing pointer array. Lookups scan
// that array, or try the hash index first once dndt_build_index has made one. Records are
// allocated with the registry's own hooks, and dndt_clear gives them back.
DNDataMember g_smallStringMembers[1] = {{"char", 0, "string", 0, 32, 32}};
DNDataMember g_twoStringsMembers[1] = {{"DNDataSmallString", 0, "strings", 0, 2, 64}};
DNDataMember g_longStringMembers[1] = {{"char", 0, "string", 0, 128, 128}};

#define DNDT_BASIC(name, T) {name, 0, sizeof(T), 0, nullptr, alignof(T), 0}

const DNDataType g_builtins[DNDT_BUILTIN_COUNT] = {
    {"NULL", 0, 0, 0, nullptr, 1, 0},
    DNDT_BASIC("char", char),
    DNDT_BASIC("unsigned char", unsigned char),
    DNDT_BASIC("float", float),
    DNDT_BASIC("double", double),
    DNDT_BASIC("int", int),
    DNDT_BASIC("unsigned int", unsigned int),
    DNDT_BASIC("void*", void*),
    DNDT_BASIC("char*", char*),
    DNDT_BASIC("wchar_t*", wchar_t*),
    DNDT_BASIC("short", short),
    DNDT_BASIC("unsigned short", unsigned short),
    DNDT_BASIC("wchar_t", wchar_t),
    DNDT_BASIC("uns8", uns8),
    DNDT_BASIC("uns16", uns16),
    DNDT_BASIC("uns32", uns32),
    DNDT_BASIC("uns64", uns64),
    DNDT_BASIC("int8", int8),
    DNDT_BASIC("int16", int16),
    DNDT_BASIC("int32", int32),
    DNDT_BASIC("int64", int64),
    DNDT_BASIC("time_t", time_t),
    DNDT_BASIC("size_t", size_t),
    {"DNDataSmallString", 0, sizeof(DNDataSmallString), 1, g_smallStringMembers, alignof(DNDataSmallString), 0},
    {"DNDataTwoSmallStrings", 0, sizeof(DNDataTwoSmallStrings), 1, g_twoStringsMembers,
     alignof(DNDataTwoSmallStrings), 0},
    {"DNDataLongString", 0, sizeof(DNDataLongString), 1, g_longStringMembers, alignof(DNDataLongString), 0},
};

#undef DNDT_BASIC

// The member rows above spell these sizes out as numbers, for example 2 strings of 32 bytes making
// 64, so a changed struct must fail here.
static_assert(sizeof(DNDataSmallString) == 32 && sizeof(DNDataTwoSmallStrings) == 64 &&
              sizeof(DNDataLongString) == 128, "built-in string rows");

void* RegAlloc(DNDataRegistry* reg, size_t size) { return AllocHooksAlloc(&reg->hooks, size); }

void RegFree(DNDataRegistry* reg, void* block) {
  if (block) AllocHooksFree(&reg->hooks, block);
}

// Adds 32 slots by copying the pointers to a new block. The records themselves do not move, so
// DNDataType pointers handed out earlier stay valid; on failure the old array is untouched.
int Grow(DNDataRegistry* reg) {
  int capacity = reg->capacity + 32;
  DNDataType** items = static_cast<DNDataType**>(RegAlloc(reg, sizeof(DNDataType*) * capacity));
  if (!items) return DNDT_ENOMEM;
  memset(items, 0, sizeof(DNDataType*) * capacity);
  if (reg->items) memcpy(items, reg->items, sizeof(DNDataType*) * reg->count);
  RegFree(reg, reg->items);
  reg->items = items;
  reg->capacity = capacity;
  return DNDT_OK;
}

// Largest power of two, at most 16, that divides the size.
uns32 AlignOfSize(uns32 size) {
  // Size 12 gives 4, since 8 does not divide it; size 0 fails the loop's last test and gives 1.
  uns32 a = 1;
  while (a < DNDT_ALIGN_NATIVE && size % (a * 2) == 0 && size >= a * 2) a *= 2;
  return a;
}

// A struct takes the largest alignment among its members, so their types must be registered before
// it: an unknown name counts as 1 unless it contains '*', when it counts as a pointer.
uns32 DeriveAlign(const DNDataRegistry* reg, const DNDataType* type) {
  if (type->memberCount <= 0 || !type->members) return AlignOfSize(type->size);
  uns32 a = 1;
  for (int i = 0; i < type->memberCount; i++) {
    const DNDataType* mt = dndt_find_type(reg, type->members[i].typeName);
    uns32 ma = mt ? mt->align : (DndtIsPointerName(type->members[i].typeName) ? alignof(void*) : 1);
    if (ma > a) a = ma;
  }
  return a;
}

}  // namespace

uns32 DndtHash(const char* name) { return TextHash(name); }

bool DndtIsPointerName(const char* name) { return name && strchr(name, '*') != nullptr; }

int dndt_init(DNDataRegistry* reg, uns32 alignment, AllocFn alloc, FreeFn free) {
  if (!reg) return DNDT_EARG;
  memset(reg, 0, sizeof(*reg));
  reg->hooks.alloc = alloc;
  reg->hooks.free = free;
  int rc = Grow(reg);
  for (int i = 0; i < DNDT_BUILTIN_COUNT && rc == DNDT_OK; i++) rc = dndt_add_type(reg, &g_builtins[i]);
  if (rc < 0) {
    dndt_clear(reg);  // a half-built registry is released, not left to leak
    return rc;
  }
  reg->alignment = alignment ? alignment : static_cast<uns32>(DNDT_ALIGN_NATIVE);
  return DNDT_OK;
}

int dndt_add_type(DNDataRegistry* reg, const DNDataType* type) {
  if (!reg || !type) return DNDT_EARG;
  if (type->memberCount < 0 || (type->memberCount > 0 && !type->members)) return DNDT_EARG;
  // Grows one slot early, so at least one null entry follows the last record: with 32 slots,
  // adding the 32nd record triggers it.
  if (reg->count >= reg->capacity - 1) {
    int rc = Grow(reg);
    if (rc < 0) return rc;
  }
  DNDataType* rec = static_cast<DNDataType*>(RegAlloc(reg, sizeof(DNDataType)));
  if (!rec) return DNDT_ENOMEM;
  *rec = *type;
  rec->name[DNDT_NAME_MAX - 1] = 0;
  rec->nameHash = DndtHash(rec->name);
  for (int i = 0; i < rec->memberCount; i++) {
    // The record shares the caller's member array, and terminators and hashes are written into it,
    // so that array must be writable and must outlive the record.
    DNDataMember* m = &rec->members[i];
    m->name[DNDT_NAME_MAX - 1] = 0;
    m->typeName[DNDT_NAME_MAX - 1] = 0;
    m->nameHash = DndtHash(m->name);
    m->typeHash = DndtHash(m->typeName);
  }
  if (rec->align == 0) rec->align = DeriveAlign(reg, rec);
  // Indexed before it is appended, so a failure here leaves the list as it was.
  if (reg->byName.buckets && HashSetName(&reg->byName, rec->name, rec, 0) != 0) {
    RegFree(reg, rec);
    return DNDT_ENOMEM;
  }
  reg->items[reg->count++] = rec;
  return DNDT_OK;
}

DNDataType* dndt_find_type(const DNDataRegistry* reg, const char* name) {
  if (!reg || !name || !reg->items) return nullptr;
  if (reg->byName.buckets) {
    DNDataType* hit = static_cast<DNDataType*>(HashGetName(&reg->byName, name, nullptr));
    if (hit) return hit;
  }
  // An index miss still falls through to this scan, so an absent name costs a full pass. Comparing
  // hashes first spares strcmp on records whose hash differs, and of two records with one name the
  // scan finds the earlier.
  uns32 h = DndtHash(name);
  for (int i = 0; i < reg->count; i++) {
    DNDataType* t = reg->items[i];
    if (t->nameHash == h && strcmp(t->name, name) == 0) return t;
  }
  return nullptr;
}

uns32 dndt_type_size(const DNDataRegistry* reg, const char* name) {
  if (!reg || !name) return 0;
  const DNDataType* t = dndt_find_type(reg, name);
  if (t) return t->size;
  return DndtIsPointerName(name) ? sizeof(void*) : 0;
}

int dndt_build_index(DNDataRegistry* reg, int buckets, AllocFn alloc, FreeFn free) {
  if (!reg || reg->byName.buckets || buckets < 0) return DNDT_EARG;
  if (HashInit(&reg->byName, buckets, alloc, free) != 0) {
    // A non-null buckets field is what marks an index as present, so it is zeroed to send lookups
    // back to the scan.
    memset(&reg->byName, 0, sizeof(reg->byName));
    return DNDT_ENOMEM;
  }
  for (int i = 0; i < reg->count; i++) {
    if (HashSetName(&reg->byName, reg->items[i]->name, reg->items[i], 0) != 0) {
      dndt_drop_index(reg);
      return DNDT_ENOMEM;
    }
  }
  return DNDT_OK;
}

int dndt_drop_index(DNDataRegistry* reg) {
  if (!reg) return DNDT_EARG;
  if (reg->byName.buckets) HashFree(&reg->byName);
  memset(&reg->byName, 0, sizeof(reg->byName));
  return DNDT_OK;
}

int dndt_clear(DNDataRegistry* reg) {
  if (!reg) return DNDT_EARG;
  dndt_drop_index(reg);
  // Position stands for origin here: dndt_init adds the built-ins first, so rows from
  // DNDT_BUILTIN_COUNT up are the caller's.
  for (int i = 0; i < reg->count; i++) {
    DNDataType* t = reg->items[i];
    // Member arrays the caller registered (static tables of the engine) stay the caller's.
    if (i >= DNDT_BUILTIN_COUNT && (t->flags & DNDT_OWNS_MEMBERS)) RegFree(reg, t->members);
    RegFree(reg, t);
  }
  RegFree(reg, reg->items);
  reg->items = nullptr;
  reg->count = 0;
  reg->capacity = 0;
  return DNDT_OK;
}
