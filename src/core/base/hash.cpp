#include "core/base/hash.h"

#include <cstdio>
#include <cstring>

#include "core/base/dlist.h"
#include "core/root.h"

namespace {

constexpr uint32_t OatByte(uint32_t h, unsigned char c) {
  h += c;
  h += h << 10;
  h ^= h >> 6;
  return h;
}

constexpr HashOatTable MakeOatTable() {
  HashOatTable t{};
  for (unsigned i = 0; i < 256; i++) t.afterFirst[i] = OatByte(0, static_cast<unsigned char>(i));
  return t;
}

// An integer key is hashed for its bucket; a name's key is its hash already.
inline uint32_t BucketIndex(const HashTable* t, uint32_t key) {
  return HashBucketIndex(t, HashKeyHash(key));
}

inline uint32_t BucketOf(const HashTable* t, const HashEntry* e) {
  return e->name ? HashBucketIndex(t, e->key) : BucketIndex(t, e->key);
}

uint64_t BucketMagic(int count) {
  return count >= 2 ? UINT64_MAX / static_cast<uint32_t>(count) + 1 : 0;
}

uint32_t BucketMask(int count) {
  return count >= 2 && (count & (count - 1)) == 0 ? static_cast<uint32_t>(count - 1) : 0;
}

// One walk of a bucket's chain: the entry that match() accepts, or null with *tail set to the
// chain's end, where a new entry goes.
template <typename Match>
HashEntry* FindOrTail(HashTable* t, uint32_t bucket, HashEntry*** tail, Match match) {
  HashEntry** slot = &t->buckets[bucket];
  for (; *slot; slot = &(*slot)->next)
    if (match(*slot)) return *slot;
  *tail = slot;
  return nullptr;
}

HashEntry* NewEntry(HashTable* t, HashEntry** tail, uint32_t key, const char* name) {
  size_t nameLen = name ? strlen(name) + 1 : 0;
  HashEntry* e = static_cast<HashEntry*>(AllocHooksAlloc(&t->hooks, sizeof(HashEntry) + nameLen));
  if (!e) return nullptr;
  memset(e, 0, sizeof(HashEntry));
  e->key = key;
  if (name) {
    e->name = reinterpret_cast<char*>(e + 1);  // the name lives right behind the entry
    memcpy(e->name, name, nameLen);
  }
  *tail = e;
  return e;
}

void ReleaseData(const HashTable* t, HashEntry* e) {
  if (e->data && e->size != 0) AllocHooksFree(&t->hooks, e->data);
  e->data = nullptr;
  e->size = 0;
}

// The new copy is made before the old one goes, so a caller may store a value read from the
// same entry.
int StoreData(HashTable* t, HashEntry* e, const void* data, int size) {
  if (size <= 0) {
    ReleaseData(t, e);
    e->data = const_cast<void*>(data);
    return 0;
  }
  void* copy = AllocHooksAlloc(&t->hooks, static_cast<size_t>(size));
  if (!copy) {
    ReleaseData(t, e);
    return -3;
  }
  if (data)
    memcpy(copy, data, static_cast<size_t>(size));
  else
    memset(copy, 0, static_cast<size_t>(size));
  ReleaseData(t, e);
  e->data = copy;
  e->size = size;
  return 0;
}

bool IsName(const HashEntry* e, uint32_t key, const char* name) {
  return e->key == key && e->name && strcmp(e->name, name) == 0;
}

// Unlinks the first entry that matches and releases it. 1 removed, 0 absent.
template <typename Match>
int RemoveWhere(HashTable* t, uint32_t bucket, Match match) {
  if (!t->buckets) return 0;
  for (HashEntry** slot = &t->buckets[bucket]; *slot; slot = &(*slot)->next) {
    HashEntry* e = *slot;
    if (!match(e)) continue;
    *slot = e->next;
    ReleaseData(t, e);
    AllocHooksFree(&t->hooks, e);
    return 1;
  }
  return 0;
}

template <typename Fn>
void Walk(const HashTable* t, Fn fn) {
  if (!t->buckets) return;
  for (int b = 0; b < t->bucketCount; b++)
    for (HashEntry* e = t->buckets[b]; e;) {
      HashEntry* next = e->next;
      if (!fn(e)) return;
      e = next;
    }
}

// Shared by HashGetKeys and HashGetNames: n = 0 means every entry, and an array made here has
// room for every one of them.
template <typename T, typename Get>
int CollectInto(const HashTable* t, T** array, int n, Get get) {
  if (!t || !array || n < 0) return -1;
  int total = HashCount(t);
  if (total <= 0) return 0;
  int want = (n == 0 || n > total) ? total : n;
  int room = n == 0 ? total : n;
  if (!*array) {
    *array = static_cast<T*>(AllocHooksAlloc(&t->hooks, sizeof(T) * static_cast<size_t>(room)));
    if (!*array) return -1;
  }
  int k = 0;
  Walk(t, [&](HashEntry* e) {
    (*array)[k++] = get(e);
    return k < want;
  });
  return k;
}

}  // namespace

constinit const HashOatTable gHashOat = MakeOatTable();

uint32_t HashBytes(const void* data, size_t length) {
  return HashOatBytes(static_cast<const unsigned char*>(data), length);
}

uint32_t TextHash(const char* text) { return text ? HashBytes(text, strlen(text)) : 0; }

uint32_t HashBucket(const HashTable* table, uint32_t key) { return BucketIndex(table, key); }

int HashInit(HashTable* table, int bucketCount, AllocFn alloc, FreeFn free) {
  if (!table || bucketCount < 0) return -1;
  memset(table, 0, sizeof *table);
  table->bucketCount = bucketCount == 0 ? 256 : bucketCount;
  table->bucketMagic = BucketMagic(table->bucketCount);
  table->bucketMask = BucketMask(table->bucketCount);
  AllocHooksSet(&table->hooks, alloc, free);
  size_t bytes = sizeof(HashEntry*) * static_cast<size_t>(table->bucketCount);
  table->buckets = static_cast<HashEntry**>(AllocHooksAlloc(&table->hooks, bytes));
  if (!table->buckets) return -2;
  memset(table->buckets, 0, bytes);
  return 0;
}

// The entries are relinked, not copied: pointers to their data stay valid. Each chain keeps its
// order, since the entries of one key all come from one old chain, walked from its head.
int HashResize(HashTable* table, int bucketCount) {
  if (!table || bucketCount <= 0 || !table->buckets) return -1;
  size_t bytes = sizeof(HashEntry*) * static_cast<size_t>(bucketCount);
  auto* buckets = static_cast<HashEntry**>(AllocHooksAlloc(&table->hooks, bytes));
  if (!buckets) return -2;
  memset(buckets, 0, bytes);
  HashTable grown = *table;
  grown.buckets = buckets;
  grown.bucketCount = bucketCount;
  grown.bucketMagic = BucketMagic(bucketCount);
  grown.bucketMask = BucketMask(bucketCount);
  // The tail of each new chain, so that appending stays one step.
  auto** tails = static_cast<HashEntry***>(AllocHooksAlloc(&table->hooks, sizeof(HashEntry**) * size_t(bucketCount)));
  if (!tails) {
    AllocHooksFree(&table->hooks, buckets);
    return -2;
  }
  for (int b = 0; b < bucketCount; b++) tails[b] = &buckets[b];
  for (int b = 0; b < table->bucketCount; b++)
    for (HashEntry* e = table->buckets[b]; e;) {
      HashEntry* next = e->next;
      uint32_t to = BucketOf(&grown, e);
      e->next = nullptr;
      *tails[to] = e;
      tails[to] = &e->next;
      e = next;
    }
  AllocHooksFree(&table->hooks, tails);
  AllocHooksFree(&table->hooks, table->buckets);
  *table = grown;
  return 0;
}

int HashSetFlags(HashTable* table, uint32_t flags) {
  if (!table) return -1;
  table->flags = flags;
  return 0;
}

int HashSetAllocator(HashTable* table, AllocFn alloc, FreeFn free) {
  if (!table) return -1;
  return AllocHooksSet(&table->hooks, alloc, free);
}

int HashSetInt(HashTable* table, uint32_t key, const void* data, int size) {
  if (!table || !table->buckets) return -1;
  HashEntry** tail = nullptr;
  HashEntry* e = FindOrTail(table, BucketIndex(table, key), &tail,
                            [&](HashEntry* x) { return x->key == key; });
  if (!e) e = NewEntry(table, tail, key, nullptr);
  if (!e) return -2;
  return StoreData(table, e, data, size);
}

int HashRemoveInt(HashTable* table, uint32_t key) {
  if (!table) return -1;
  return RemoveWhere(table, BucketIndex(table, key),
                     [&](HashEntry* e) { return e->key == key; });
}

int HashSetName(HashTable* table, const char* name, const void* data, int size) {
  if (!table || !name || !table->buckets) return -1;
  uint32_t key = TextHash(name);
  bool dup = (table->flags & HASH_DUPLICATES) != 0;
  HashEntry** tail = nullptr;
  HashEntry* e =
      FindOrTail(table, HashBucketIndex(table, key), &tail,
                 [&](HashEntry* x) { return !dup && IsName(x, key, name); });
  if (!e) e = NewEntry(table, tail, key, name);
  if (!e) return -2;
  return StoreData(table, e, data, size);
}

int HashAddName(HashTable* table, const char* name, const void* data, int size) {
  if (!table || !name || !table->buckets) return -1;
  uint32_t key = TextHash(name);
  bool dup = (table->flags & HASH_DUPLICATES) != 0;
  HashEntry** tail = nullptr;
  if (FindOrTail(table, HashBucketIndex(table, key), &tail,
                 [&](HashEntry* x) { return !dup && IsName(x, key, name); }))
    return 1;
  HashEntry* e = NewEntry(table, tail, key, name);
  if (!e) return -2;
  return StoreData(table, e, data, size);
}

int HashRemoveName(HashTable* table, const char* name) {
  if (!table || !name) return -1;
  uint32_t key = TextHash(name);
  return RemoveWhere(table, HashBucketIndex(table, key),
                     [&](HashEntry* e) { return IsName(e, key, name); });
}

int HashSetString(HashTable* table, const char* name, const char* text) {
  if (!text) return -1;
  size_t n = strlen(text) + 1;
  if (n > 0x7fffffff) return -3;
  return HashSetName(table, name, text, static_cast<int>(n));
}

const char* HashGetString(const HashTable* table, const char* name) {
  return static_cast<const char*>(HashGetName(table, name, nullptr));
}

int HashCount(const HashTable* table) {
  if (!table) return -1;
  int n = 0;
  Walk(table, [&](HashEntry*) { n++; return true; });
  return n;
}

int HashFree(HashTable* table) {
  if (!table) return -1;
  if (table->buckets) {
    for (int b = 0; b < table->bucketCount; b++) {
      HashEntry* e = table->buckets[b];
      while (e) {
        HashEntry* next = e->next;
        ReleaseData(table, e);
        AllocHooksFree(&table->hooks, e);
        e = next;
      }
    }
    AllocHooksFree(&table->hooks, table->buckets);
  }
  table->buckets = nullptr;
  table->bucketCount = 0;
  table->bucketMagic = 0;
  table->bucketMask = 0;
  table->hooks.alloc = nullptr;
  table->hooks.free = nullptr;
  return 0;
}

int HashForEach(HashTable* table, HashEntryFn fn, void* user) {
  if (!table || !fn) return -1;
  int calls = 0;
  Walk(table, [&](HashEntry* e) {
    if (fn(e, user) < 0) return false;
    calls++;
    return true;
  });
  return calls;
}

int HashGetKeys(const HashTable* table, uint32_t** keys, int n) {
  return CollectInto(table, keys, n, [](HashEntry* e) { return e->key; });
}

int HashGetNames(const HashTable* table, char*** names, int n) {
  return CollectInto(table, names, n, [](HashEntry* e) { return e->name; });
}

int HashToList(const HashTable* table, DList* list, int copy) {
  if (!table || !list) return -1;
  int added = 0;
  Walk(table, [&](HashEntry* e) {
    DListNode* node = copy ? DListPushBack(list, &e->key, 4) : DListPushBack(list, e, 0);
    if (node) added++;
    return node != nullptr;
  });
  return added;
}

int HashNamesToList(const HashTable* table, DList* list, int copy) {
  if (!table || !list) return -1;
  int added = 0;
  Walk(table, [&](HashEntry* e) {
    bool ok = copy ? (e->name && DListAddString(list, e->name) == 0)
                   : DListPushBack(list, e->name, 0) != nullptr;
    if (ok) added++;
    return ok || (copy && !e->name);
  });
  return added;
}

namespace {

struct HashStats {
  unsigned nodes = 0;
  unsigned collisions = 0;
  unsigned index[10] = {};
  unsigned hits[10] = {};
};

// Keeps the ten fullest buckets in descending order; a bucket enters in front of the buckets
// with the same count, so among equals the later index is listed first.
void NoteBucket(HashStats* s, unsigned b, unsigned k) {
  int pos = 0;
  while (pos < 10 && s->hits[pos] > k) pos++;
  if (pos >= 10) return;
  for (int i = 9; i > pos; i--) {
    s->hits[i] = s->hits[i - 1];
    s->index[i] = s->index[i - 1];
  }
  s->hits[pos] = k;
  s->index[pos] = b;
}

}  // namespace

int HashDumpStats(const HashTable* table, const char* path) {
  if (!table) return -1;
  HashStats s;
  for (int b = 0; table->buckets && b < table->bucketCount; b++) {
    unsigned k = 0;
    for (HashEntry* e = table->buckets[b]; e; e = e->next) k++;
    s.nodes += k;
    if (k > 1) s.collisions += k - 1;
    if (k > 0) NoteBucket(&s, static_cast<unsigned>(b), k);
  }
  FILE* f = stdout;
  if (path) {
    char full[4096];
    if (SysRootPath(path, full, sizeof full) < 0) return -2;
    f = fopen(full, "w");
    if (!f) return -2;
  }
  fprintf(f, "\n%u buckets in table.\n", static_cast<unsigned>(table->bucketCount));
  fprintf(f, "%u nodes found.\n", s.nodes);
  fprintf(f, "%u collisions found.\n", s.collisions);
  fprintf(f, "%i most-hit buckets:\n", 10);
  fprintf(f, "Index -- # of entries\n");
  for (int i = 0; i < 10; i++) fprintf(f, "%u -- %u\n", s.index[i], s.hits[i]);
  if (f == stdout)
    fflush(f);
  else
    fclose(f);
  return 0;
}
