// The arena: blocks of kBlockSize aligned to their size, so that the block of any pointer in one
// is its address with the low bits cleared; a count of what lives in each. The blocks are known
// by address, so a free needs no mark on what it frees.
#include "cmdlang/res_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/mem.h"

// Under AddressSanitizer what is not handed out is poisoned, and so is each allocation once
// freed: a record used after its free, or written past its end, is caught as on the heap.
#if defined(__SANITIZE_ADDRESS__)
#define RES_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RES_ARENA_POISON 1
#endif
#endif
#ifdef RES_ARENA_POISON
#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstring>
#endif

namespace {

constexpr size_t kBlockSize = size_t(256) << 10;
constexpr size_t kAlign = 16;
constexpr size_t kLargest = size_t(4) << 10;  // larger blocks come from the heap

struct Block {
  uint32_t live;  // allocations not freed yet
};
constexpr size_t kHeader = (sizeof(Block) + kAlign - 1) / kAlign * kAlign;
#ifdef RES_ARENA_POISON
constexpr size_t kPrefix = kAlign;  // before each allocation, poisoned: its rounded size, 0 once freed
#else
constexpr size_t kPrefix = 0;
#endif

void Poison(void* p, size_t n) {
#ifdef RES_ARENA_POISON
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

void Unpoison(void* p, size_t n) {
#ifdef RES_ARENA_POISON
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

// Poisons a freed allocation; under the sanitizer a second free of it stops the process.
void Freed(void* p) {
#ifdef RES_ARENA_POISON
  uint8_t* prefix = static_cast<uint8_t*>(p) - kPrefix;
  size_t n, none = 0;
  Unpoison(prefix, kPrefix);
  memcpy(&n, prefix, sizeof n);
  if (n == 0) {
    fprintf(stderr, "resource arena: %p freed twice\n", p);
    abort();
  }
  memcpy(prefix, &none, sizeof none);
  Poison(prefix, kPrefix + n);
#else
  (void)p;
#endif
}

int gOpen;
Block* gCurrent;  // the block being filled, kept while something lives in it or it is open
uint8_t* gAt;
uint8_t* gEnd;
// The blocks' addresses, sorted.
uintptr_t* gBlocks;
int gCount, gRoom;

bool Enter(uintptr_t base) {
  if (gCount == gRoom) {
    int room = gRoom ? 2 * gRoom : 64;
    auto* grown = static_cast<uintptr_t*>(realloc(gBlocks, sizeof(uintptr_t) * size_t(room)));
    if (!grown) return false;
    gBlocks = grown;
    gRoom = room;
  }
  uintptr_t* at = std::lower_bound(gBlocks, gBlocks + gCount, base);
  std::copy_backward(at, gBlocks + gCount, gBlocks + gCount + 1);
  *at = base;
  gCount++;
  return true;
}

bool Known(uintptr_t base) {
  const uintptr_t* at = std::lower_bound(gBlocks, gBlocks + gCount, base);
  return at != gBlocks + gCount && *at == base;
}

// Emptied blocks kept for the next load: handed back at once, the heap would return their
// pages to the system and the next load would fault every page in again.
constexpr int kSpares = 4;
Block* gSpares[kSpares];
int gSpareCount;

void Release(Block* b) {
  if (gSpareCount < kSpares) {
    gSpares[gSpareCount++] = b;
    return;
  }
  uintptr_t base = reinterpret_cast<uintptr_t>(b);
  uintptr_t* at = std::lower_bound(gBlocks, gBlocks + gCount, base);
  if (at != gBlocks + gCount && *at == base) {
    std::copy(at + 1, gBlocks + gCount, at);
    gCount--;
  }
  Unpoison(b, kBlockSize);
  free(b);
}

// The current block is given up: it goes at once when nothing lives in it.
void Retire() {
  if (gCurrent && gCurrent->live == 0) Release(gCurrent);
  gCurrent = nullptr;
  gAt = gEnd = nullptr;
}

bool NewBlock() {
  Retire();
  void* p;
  if (gSpareCount > 0) {
    p = gSpares[--gSpareCount];  // still entered
  } else {
    p = aligned_alloc(kBlockSize, kBlockSize);
    if (!p) return false;
    if (!Enter(reinterpret_cast<uintptr_t>(p))) {
      free(p);
      return false;
    }
  }
  gCurrent = static_cast<Block*>(p);
  gCurrent->live = 0;
  gAt = static_cast<uint8_t*>(p) + kHeader;
  gEnd = static_cast<uint8_t*>(p) + kBlockSize;
  Poison(gAt, size_t(gEnd - gAt));
  return true;
}

Block* BlockOf(void* p) {
  if (gCount == 0) return nullptr;
  uintptr_t base = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kBlockSize - 1);
  return Known(base) ? reinterpret_cast<Block*>(base) : nullptr;
}

}  // namespace

void ResArenaOpen() { gOpen++; }

void ResArenaClose() {
  if (gOpen > 0 && --gOpen == 0 && gCurrent && gCurrent->live == 0) Retire();
}

void* ResArenaAlloc(size_t size) {
  if (gOpen == 0 || size > kLargest) return MemAlloc(size);
  size_t n = (size ? size + kAlign - 1 : kAlign) / kAlign * kAlign;
  if (size_t(gEnd - gAt) < kPrefix + n && !NewBlock()) return MemAlloc(size);
  uint8_t* p = gAt + kPrefix;
#ifdef RES_ARENA_POISON
  Unpoison(gAt, kPrefix);
  memcpy(gAt, &n, sizeof n);
  Poison(gAt, kPrefix);
#endif
  Unpoison(p, size);
  gAt = p + n;
  gCurrent->live++;
  return p;
}

void ResArenaFree(void* p) {
  if (!p) return;
  Block* b = BlockOf(p);
  if (!b) {
    MemFree(p);
    return;
  }
  Freed(p);
  if (--b->live != 0) return;
  if (b != gCurrent) Release(b);
  else if (gOpen == 0) Retire();
}

int ResArenaBlocks() { return gCount; }
