#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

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

namespace {

// The resident kB of the map that starts at `start`, from the process's own smaps.
long ResidentKb(uintptr_t start) {
  FILE* f = fopen("/proc/self/smaps", "r");
  if (!f) return -1;
  char line[512];
  bool in = false;
  long kb = -1;
  while (fgets(line, sizeof line, f)) {
    uintptr_t a = 0, b = 0;
    if (sscanf(line, "%lx-%lx ", &a, &b) == 2) in = a == start;
    else if (in && sscanf(line, "Rss: %ld kB", &kb) == 1) break;
  }
  fclose(f);
  return kb;
}

}  // namespace

TEST(MemLibraryText, ReleasedCodeIsNoLongerResidentAndStillRuns) {
  std::string warm = std::to_string(12345);  // runs the C++ library's code
  MemRange ranges[4];
  int n = MemFindLibraryText("libstdc++", ranges, 4);
  ASSERT_GE(n, 1);
  long before = ResidentKb(ranges[0].start);
  ASSERT_GT(before, 0);
  long span = 0;
  for (int i = 0; i < n; i++) span += long(ranges[i].end - ranges[i].start);
  EXPECT_EQ(MemReleaseRanges(ranges, n), span);
  long after = ResidentKb(ranges[0].start);
  EXPECT_LT(after, before);
  // The code runs again from the file, unchanged.
  EXPECT_EQ(std::to_string(678) + warm, "67812345");
}

// The read-only data of a library goes back and reads the same from the file; the part that
// relocation wrote (mapped read-only afterwards, its pages the process's own) is never among it.
TEST(MemLibraryReadOnly, ReleasedDataReadsTheSameAndRelocatedPagesAreLeft) {
  MemRange ranges[8];
  int n = MemFindLibraryReadOnly("libstdc++", ranges, 8);
  ASSERT_GE(n, 1);
  std::string copy(reinterpret_cast<const char*>(ranges[0].start), ranges[0].end - ranges[0].start);
  EXPECT_EQ(MemReleaseRanges(ranges, n) % sysconf(_SC_PAGESIZE), 0);
  EXPECT_EQ(copy, std::string(reinterpret_cast<const char*>(ranges[0].start), copy.size()));
  // Every range lies inside a read-only map that holds no page of the process's own.
  FILE* f = fopen("/proc/self/smaps", "r");
  ASSERT_NE(f, nullptr);
  char line[512], perms[8] = "";
  uintptr_t a = 0, b = 0;
  int covered = 0;
  bool inRange = false;
  while (fgets(line, sizeof line, f)) {
    uintptr_t s = 0, e = 0;
    long kb = 0;
    if (sscanf(line, "%lx-%lx %7s", &s, &e, perms) == 3) {
      a = s, b = e, inRange = false;
      for (int i = 0; i < n; i++)
        if (ranges[i].start >= a && ranges[i].end <= b) inRange = true, covered++;
      if (inRange) EXPECT_STREQ(perms, "r--p");
    } else if (inRange && sscanf(line, "Anonymous: %ld kB", &kb) == 1) {
      EXPECT_EQ(kb, 0) << std::hex << a << "-" << b;
    }
  }
  fclose(f);
  EXPECT_EQ(covered, n);
  // The C++ library still runs: its tables and relocated words are whole.
  EXPECT_EQ(std::to_string(42) + std::string("x"), "42x");

  EXPECT_EQ(MemFindLibraryReadOnly(nullptr, ranges, 2), -1);
  EXPECT_EQ(MemFindLibraryReadOnly("", ranges, 2), -1);
  EXPECT_EQ(MemFindLibraryReadOnly("lib", ranges, 0), -1);
  EXPECT_EQ(MemFindLibraryReadOnly("no-such-library-in-this-process", ranges, 2), 0);
  EXPECT_EQ(MemFindLibraryReadOnly(".so", ranges, 1), 1);  // never more than asked for
}

TEST(MemLibraryText, BadNamesAndLimits) {
  MemRange ranges[2];
  EXPECT_EQ(MemFindLibraryText(nullptr, ranges, 2), -1);
  EXPECT_EQ(MemFindLibraryText("", ranges, 2), -1);
  EXPECT_EQ(MemFindLibraryText("libc", nullptr, 2), -1);
  EXPECT_EQ(MemFindLibraryText("libc", ranges, 0), -1);
  EXPECT_EQ(MemFindLibraryText("no-such-library-in-this-process", ranges, 2), 0);
  EXPECT_EQ(MemFindLibraryText("lib", ranges, 1), 1);  // never more than asked for
  EXPECT_EQ(MemReleaseRanges(ranges, 0), 0);
}
