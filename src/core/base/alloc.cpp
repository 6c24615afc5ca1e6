#include "core/base/alloc.h"

#include <cstdlib>

int AllocHooksSet(AllocHooks* hooks, AllocFn alloc, FreeFn free) {
  if (!hooks) return -1;
  if (alloc) hooks->alloc = alloc;
  if (free) hooks->free = free;
  return 0;
}

void* AllocHooksAlloc(const AllocHooks* hooks, size_t size) {
  if (hooks && hooks->alloc) return hooks->alloc(size);
  return malloc(size);
}

void AllocHooksFree(const AllocHooks* hooks, void* block) {
  AllocFreeWith(hooks ? hooks->free : nullptr, block);
}

void AllocFreeWith(FreeFn fn, void* block) {
  if (!block) return;
  if (fn)
    fn(block);
  else
    free(block);
}
