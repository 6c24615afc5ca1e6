// The base library's hash table: integer or name keys, Jenkins one-at-a-time hashing, the number
// of buckets its owner chooses (256 when 0 is asked for; changed only by HashResize), chains in
// insertion order. Each entry holds a borrowed pointer (size 0) or an owned copy (size > 0).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/alloc.h"

struct DList;

enum : uint32_t {
  HASH_DUPLICATES = 0x1,  // storing under a name always adds a new entry
};

// What a chain walk reads (the link and the full hash) comes first, so each step touches one
// cache line: entries are 16-byte aligned blocks and these fields take the first 16 bytes.
struct HashEntry {
  HashEntry* next;
  uint32_t key;  // the integer key, or the full 32-bit hash of the name
  int size;      // 0 borrowed; > 0 owned block of size bytes
  char* name;    // null for integer keys; else a copy stored right behind the entry
  void* data;
};

struct HashTable {
  uint32_t flags;
  HashEntry** buckets;
  int bucketCount;
  AllocHooks hooks;
  // Set by HashInit, so a hash is reduced modulo bucketCount without a division.
  uint64_t bucketMagic;
  uint32_t bucketMask;  // bucketCount - 1 when it is a power of two (from 2), else 0
};

// The one-at-a-time state after the first byte, by the byte's value: the first round of an
// integer key's bucket hash is then one load. Constant, filled at compile time.
struct HashOatTable {
  uint32_t afterFirst[256];
};
extern const HashOatTable gHashOat;

typedef int (*HashEntryFn)(HashEntry* entry, void* user);

uint32_t HashBytes(const void* data, size_t length);  // one-at-a-time
uint32_t TextHash(const char* text);                  // over the characters, no NUL
uint32_t HashBucket(const HashTable* table, uint32_t key);  // an integer key's (names: HashNameChain)

// Clears the table (flags 0) and allocates the buckets. 0; -1 null table or negative count;
// -2 no memory. Null hooks mean malloc/free.
int HashInit(HashTable* table, int bucketCount, AllocFn alloc, FreeFn free);
// Spreads the entries over bucketCount buckets (> 0), for an owner whose count outgrew the
// table. Entries and their data stay where they are. 0; -1 null or unset table or a count below
// 1; -2 no memory (the table is unchanged).
int HashResize(HashTable* table, int bucketCount);
int HashSetFlags(HashTable* table, uint32_t flags);
int HashSetAllocator(HashTable* table, AllocFn alloc, FreeFn free);

// 0 stored; -1 null table (or name); -2 no memory for an entry; -3 no memory for the data copy
// (the entry then stays with null data and size 0). Size > 0 with null data stores zero bytes.
int HashSetInt(HashTable* table, uint32_t key, const void* data, int size);
inline void* HashGetInt(const HashTable* table, uint32_t key, int* size);  // below
inline HashEntry* HashFindInt(const HashTable* table, uint32_t key);       // below
int HashRemoveInt(HashTable* table, uint32_t key);  // 1 removed; 0 absent; -1 null table

int HashSetName(HashTable* table, const char* name, const void* data, int size);
// Stores under a name only where the name is not there yet, in one walk of its chain: 0 stored;
// 1 the name is there (nothing changed; with HASH_DUPLICATES it is stored anyway); else as
// HashSetName.
int HashAddName(HashTable* table, const char* name, const void* data, int size);
inline void* HashGetName(const HashTable* table, const char* name, int* size);  // below
// Case-sensitive, oldest first; inline, below.
inline HashEntry* HashFindName(const HashTable* table, const char* name);
int HashRemoveName(HashTable* table, const char* name);
int HashSetString(HashTable* table, const char* name, const char* text);  // owned copy
const char* HashGetString(const HashTable* table, const char* name);

int HashCount(const HashTable* table);  // walks every chain; -1 null table
// Releases every entry, owned data and the buckets; clears buckets, count and hooks (flags stay).
int HashFree(HashTable* table);
// fn on each entry in bucket then chain order; stops at a negative result. The number of calls
// returning >= 0; -1 null table or fn.
int HashForEach(HashTable* table, HashEntryFn fn, void* user);
// Up to n keys (n = 0: all) in walk order into *keys or, when *keys is null, into a new array
// from the table's allocate hook (freed by the caller through the same hooks). The number
// written; 0 for an empty table; -1 bad argument or no memory.
int HashGetKeys(const HashTable* table, uint32_t** keys, int n);
int HashGetNames(const HashTable* table, char*** names, int n);  // the entries' name pointers
// Appends each entry (borrowed) or, with copy set, an owned 4-byte copy of its key.
int HashToList(const HashTable* table, DList* list, int copy);
// Appends each name, borrowed or, with copy set, as an owned string.
int HashNamesToList(const HashTable* table, DList* list, int copy);
// Writes the bucket statistics to path (created or emptied) or to standard output for null.
// 0; -1 null table; -2 the file cannot be created.
int HashDumpStats(const HashTable* table, const char* path);

// Finds by integer or name key are inline: a look-up is the bucket hash, two loads and a compare, with no
// call. Its length in instructions matters more than its latency: while look-ups wait for their
// entries, the processor overlaps as many of them as its window holds.

// x * M in one instruction; GCC spends a copy, a shift and an add on each of these constants.
template <uint32_t M>
inline uint32_t HashMulConst(uint32_t x) {
#if defined(__GNUC__) && defined(__x86_64__)
  uint32_t r;
  asm("imull %2, %1, %0" : "=r"(r) : "r"(x), "i"(M));
  return r;
#else
  return x * M;
#endif
}

// One round of the one-at-a-time hash: h += c; h += h << 10; h ^= h >> 6.
inline uint32_t HashOatRound(uint32_t h, uint32_t c) {
  h = HashMulConst<1025>(h + c);
  return h ^ (h >> 6);
}

// The closing steps: h += h << 3; h ^= h >> 11; h += h << 15.
inline uint32_t HashOatFinish(uint32_t h) {
  h *= 9;
  h ^= h >> 11;
  return HashMulConst<32769>(h);
}

// The one-at-a-time hash of a key's four bytes, least significant first.
inline uint32_t HashKeyHash(uint32_t key) {
  uint32_t h = gHashOat.afterFirst[key & 0xFF];
  h = HashOatRound(h, (key >> 8) & 0xFF);
  h = HashOatRound(h, (key >> 16) & 0xFF);
  return HashOatFinish(HashOatRound(h, key >> 24));
}

// That hash modulo bucketCount: by the mask for a power of two, else by Lemire's multiply-based
// remainder, which equals % for every 32-bit value (a count of 1 has magic 0, giving 0).
inline uint32_t HashBucketIndex(const HashTable* table, uint32_t hash) {
  if (__builtin_expect(table->bucketMask != 0, 1)) return hash & table->bucketMask;
  unsigned __int128 low = table->bucketMagic * hash;
  return static_cast<uint32_t>((low * static_cast<uint32_t>(table->bucketCount)) >> 64);
}

// e itself when it holds key, else e->next, chosen without a branch (the compiler turns the plain
// expression back into the loop's branch).
inline HashEntry* HashStepUnless(HashEntry* e, uint32_t key) {
  HashEntry* next = e->next;
#if defined(__GNUC__) && defined(__x86_64__)
  asm("cmpl %2, %3\n\tcmovne %1, %0" : "+r"(e) : "r"(next), "r"(key), "m"(e->key) : "cc");
  return e;
#else
  return e->key == key ? e : next;
#endif
}

// The first step leaves a head of another key by a select rather than a branch: the head holds
// the key in two look-ups of three at the load factors owners choose, so a branch there would be
// mispredicted often, and each time the look-ups started behind it would be thrown away.
inline HashEntry* HashFindInt(const HashTable* table, uint32_t key) {
  if (!table || !table->buckets) return nullptr;
  HashEntry* e = table->buckets[HashBucketIndex(table, HashKeyHash(key))];
  if (!e) return nullptr;
  e = HashStepUnless(e, key);
  while (e && e->key != key) e = e->next;
  return e;
}

inline void* HashGetInt(const HashTable* table, uint32_t key, int* size) {
  HashEntry* e = HashFindInt(table, key);
  if (size) *size = e ? e->size : 0;
  return e ? e->data : nullptr;
}

// The one-at-a-time hash of length bytes (HashBytes). The length is known before the rounds
// start, so the loop tests no byte for the end and counts once per four rounds: a round is then
// six instructions, and a name look-up's length in instructions is what bounds how many of them
// overlap while their entries load.
inline uint32_t HashOatBytes(const unsigned char* p, size_t length) {
  if (length == 0) return 0;
  uint32_t h = gHashOat.afterFirst[p[0]];
  size_t i = 1;
  for (; i + 4 <= length; i += 4) {
    h = HashOatRound(h, p[i]);
    h = HashOatRound(h, p[i + 1]);
    h = HashOatRound(h, p[i + 2]);
    h = HashOatRound(h, p[i + 3]);
  }
  for (; i < length; i++) h = HashOatRound(h, p[i]);
  return HashOatFinish(h);
}

// The bucket chain a name lies in. The one-at-a-time hash of a name is spread well enough to pick
// its bucket as it is (an integer key is hashed first).
inline HashEntry** HashNameChain(const HashTable* table, uint32_t nameHash) {
  return &table->buckets[HashBucketIndex(table, nameHash)];
}

// The head is left by a select, as in HashFindInt: a head of another hash cannot hold the name.
inline HashEntry* HashFindName(const HashTable* table, const char* name) {
  if (!table || !name || !table->buckets) return nullptr;
  uint32_t key = HashOatBytes(reinterpret_cast<const unsigned char*>(name), strlen(name));
  HashEntry* e = *HashNameChain(table, key);
  if (!e) return nullptr;
  for (e = HashStepUnless(e, key); e; e = e->next)
    if (e->key == key && e->name && strcmp(e->name, name) == 0) return e;
  return nullptr;
}

inline void* HashGetName(const HashTable* table, const char* name, int* size) {
  HashEntry* e = HashFindName(table, name);
  if (size) *size = e ? e->size : 0;
  return e ? e->data : nullptr;
}
