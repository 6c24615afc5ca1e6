// The client's one allocator pair and its seconds clock. Both are set at start-up, before the
// client's threads run, and read by every thread after.
#include <atomic>
#include <cstdlib>

#include "online/client/net_client.h"
#include "online/online.h"

namespace {
std::atomic<void* (*)(size_t)> gAlloc{nullptr};
std::atomic<void (*)(void*)> gFree{nullptr};
std::atomic<time_t (*)()> gClock{nullptr};
}  // namespace

void* NetPoolAlloc(size_t size) {
  void* (*fn)(size_t) = gAlloc.load(std::memory_order_acquire);
  return fn ? fn(size) : malloc(size);
}

void NetPoolFree(void* block) {
  if (!block) return;
  void (*fn)(void*) = gFree.load(std::memory_order_acquire);
  if (fn) fn(block);
  else free(block);
}

void NetSetAllocator(void* (*alloc)(size_t), void (*release)(void*)) {
  if (alloc) gAlloc.store(alloc, std::memory_order_release);
  if (release) gFree.store(release, std::memory_order_release);
}

void NetSetTimeSource(time_t (*clock)()) { gClock.store(clock, std::memory_order_release); }

time_t NetNow() {
  time_t (*fn)() = gClock.load(std::memory_order_acquire);
  return fn ? fn() : time(nullptr);
}
