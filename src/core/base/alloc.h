// Allocation hooks of the base library: every list, tree and hash table carries a pair by value.
// Contract: the allocate hook takes a size in bytes and returns a block or null; the free hook
// takes a block the same pair allocated (never null when called by the library). A null member
// stands for malloc or free.
#pragma once
#include <cstddef>

typedef void* (*AllocFn)(size_t size);
typedef void (*FreeFn)(void* block);

struct AllocHooks {
  AllocFn alloc;
  FreeFn free;
};

// Stores each non-null function, keeping the current one for a null argument. 0; -1 null pair.
int AllocHooksSet(AllocHooks* hooks, AllocFn alloc, FreeFn free);
// The pair's allocate hook, or malloc when the pair or its hook is null.
void* AllocHooksAlloc(const AllocHooks* hooks, size_t size);
// The pair's free hook, or free when the pair or its hook is null.
void AllocHooksFree(const AllocHooks* hooks, void* block);
// Releases through a free hook, or free when it is null.
void AllocFreeWith(FreeFn fn, void* block);
