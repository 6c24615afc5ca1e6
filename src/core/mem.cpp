// The rounding allocator. No pools, no bookkeeping: the C library's heap does the work.
#include "core/mem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<MemAllocatorSink> g_sink{nullptr};
std::atomic<bool> g_initDone{false};
}  // namespace

size_t MemRoundSize(size_t size) {
  if (size == 0 || size >= 1024) return size;
  // Subtracting one first keeps exact powers unchanged. The shifts then fill every bit below the
  // highest: 100 becomes 99, then 127, and returns 128.
  size_t v = size - 1;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return v + 1;
}

void* MemAlloc(size_t size) { return malloc(MemRoundSize(size)); }

void* MemAllocZero(size_t size) {
  void* block = MemAlloc(size);
  if (block && size) memset(block, 0, size);
  return block;
}

void MemFree(void* block) { free(block); }

void* MemAllocGame(size_t size) { return MemAlloc(size); }
void* MemAllocLamp(size_t size) { return MemAlloc(size); }
void* MemAllocParticle(size_t size) { return MemAlloc(size); }
void* MemAllocPhys(size_t size) { return MemAlloc(size); }
void* MemAllocCapture(size_t size) { return MemAlloc(size); }

int MemInit() {
  // The flag is set before the sink is read, while MemSetAllocatorSink stores the sink before
  // reading the flag. Whichever order two threads take, at least one sees the other's write, so
  // the pair is delivered, possibly twice.
  g_initDone.store(true);
  MemAllocatorSink sink = g_sink.load();
  if (sink) sink(MemAlloc, MemFree);
  return 0;
}

int MemPrintStats() { return 0; }

int MemClose() { return 0; }

void MemSetAllocatorSink(MemAllocatorSink sink) {
  g_sink.store(sink);
  if (sink && g_initDone.load()) sink(MemAlloc, MemFree);
}
