// Fault injection for the allocation hooks of the base library's containers: the allocation
// numbered failAt (from 1) fails, and live counts the blocks handed out and not yet freed.
#pragma once
#include <cstdlib>

namespace qtest {

struct FailAlloc {
  static inline int allocNo = 0;
  static inline int failAt = 0;
  static inline int live = 0;
  static void Reset(int failAtN = 0) {
    allocNo = 0;
    failAt = failAtN;
    live = 0;
  }
  static void* Alloc(size_t n) {
    if (++allocNo == failAt) return nullptr;
    live++;
    return malloc(n);
  }
  static void Free(void* p) {
    live--;
    free(p);
  }
};

}  // namespace qtest
