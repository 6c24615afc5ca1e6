#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>

#include "core/mem.h"

namespace {

TEST(Mem, RoundsSmallRequestsToPowersOfTwo) {
  struct Case {
    size_t ask, get;
  };
  const Case cases[] = {{0, 0},     {1, 1},       {2, 2},       {3, 4},       {5, 8},
                        {64, 64},   {65, 128},    {513, 1024},  {1000, 1024}, {1023, 1024},
                        {1024, 1024}, {1025, 1025}, {70000, 70000}};
  for (const Case& c : cases) {
    EXPECT_EQ(MemRoundSize(c.ask), c.get) << c.ask;
    if (c.ask == 0) continue;
    void* p = MemAlloc(c.ask);
    ASSERT_NE(p, nullptr);
    // The block really has the rounded size: touching its last byte is in bounds (the address
    // sanitizer would stop here otherwise).
    static_cast<char*>(p)[c.get - 1] = 1;
    EXPECT_GE(malloc_usable_size(p), c.get);
    MemFree(p);
  }
}

// Each use's allocator follows the same rounding rule, and its blocks go back through MemFree.
TEST(Mem, EveryUsesAllocatorRoundsLikeMemAlloc) {
  struct Use {
    const char* name;
    MemAllocFn alloc;
  };
  const Use uses[] = {{"game", MemAllocGame},         {"lamp", MemAllocLamp},
                      {"particle", MemAllocParticle}, {"phys", MemAllocPhys},
                      {"capture", MemAllocCapture}};
  for (const Use& u : uses) {
    for (size_t ask : {size_t(3), size_t(4096)}) {
      void* p = u.alloc(ask);
      ASSERT_NE(p, nullptr) << u.name;
      static_cast<char*>(p)[MemRoundSize(ask) - 1] = 1;
      EXPECT_GE(malloc_usable_size(p), MemRoundSize(ask)) << u.name << " " << ask;
      MemFree(p);
    }
  }
}

TEST(Mem, ZeroFillsWhatWasAsked) {
  unsigned char* p = static_cast<unsigned char*>(MemAllocZero(5));
  ASSERT_NE(p, nullptr);
  EXPECT_GE(malloc_usable_size(p), 8u);
  for (int i = 0; i < 5; i++) EXPECT_EQ(p[i], 0) << i;
  p[7] = 0xAA;  // the lifted bytes belong to the block
  MemFree(p);
  MemFree(nullptr);
  EXPECT_EQ(MemPrintStats(), 0);
  EXPECT_EQ(MemClose(), 0);
}

MemAllocFn g_gotAlloc;
MemFreeFn g_gotFree;
int g_calls;
void Sink(MemAllocFn a, MemFreeFn f) {
  g_gotAlloc = a;
  g_gotFree = f;
  g_calls++;
}

TEST(Mem, HandsTheAllocatorPairToTheOnlineClient) {
  g_calls = 0;
  MemSetAllocatorSink(Sink);  // whether MemInit ran before or not, the pair arrives
  EXPECT_EQ(MemInit(), 0);
  EXPECT_GE(g_calls, 1);
  EXPECT_EQ(g_gotAlloc, &MemAlloc);
  EXPECT_EQ(g_gotFree, &MemFree);
  int before = g_calls;
  MemSetAllocatorSink(Sink);  // after MemInit: handed at once
  EXPECT_EQ(g_calls, before + 1);
  MemSetAllocatorSink(nullptr);
  EXPECT_EQ(MemInit(), 0);
  EXPECT_EQ(g_calls, before + 1);
}

}  // namespace
