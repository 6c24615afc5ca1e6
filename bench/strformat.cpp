// StrFormat against the C library's snprintf on the same formats. Each StrFormat benchmark also
// reports ratio_vs_snprintf: its time per call divided by snprintf's (below 1 is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "core/text.h"

namespace {

// Each table entry pairs two functions that format the same values, one through StrFormat and one
// through snprintf. The benchmarks take a table index as their argument and time one side in the
// framework's loop. BM_StrFormat then runs its own short timing of both sides to obtain the ratio.
struct Case {
  const char* name;
  int (*engine)(char* buf, int size);
  int (*libc)(char* buf, size_t size);
};

const char* kWord = "diabox";

// The lambdas capture nothing, which is what lets them convert to plain function pointers. The
// formats in a pair must stay equivalent, or the ratio would compare different work; the hex pair
// differs only in the case of its conversion letter.
const Case kCases[] = {
    {"text", [](char* b, int n) { return StrFormat(b, n, "LOCKUP: in the frame loop\n"); },
     [](char* b, size_t n) { return snprintf(b, n, "LOCKUP: in the frame loop\n"); }},
    {"int", [](char* b, int n) { return StrFormat(b, n, "LOCKUP: %d\n", -12345); },
     [](char* b, size_t n) { return snprintf(b, n, "LOCKUP: %d\n", -12345); }},
    {"hex", [](char* b, int n) { return StrFormat(b, n, "<c 0x%08x>", 0xFFA0C0u); },
     [](char* b, size_t n) { return snprintf(b, n, "<c 0x%08X>", 0xFFA0C0u); }},
    {"string", [](char* b, int n) { return StrFormat(b, n, "create(%s .f=d2 .v .lb)", kWord); },
     [](char* b, size_t n) { return snprintf(b, n, "create(%s .f=d2 .v .lb)", kWord); }},
    {"real", [](char* b, int n) { return StrFormat(b, n, "x=%.2f y=%.2f", 3.14159, -2.5); },
     [](char* b, size_t n) { return snprintf(b, n, "x=%.2f y=%.2f", 3.14159, -2.5); }},
    {"mixed",
     [](char* b, int n) {
       return StrFormat(b, n, "GameState %d GameRec type %d size %d numpl %d %s\n", 3, 1, 64, 2, kWord);
     },
     [](char* b, size_t n) {
       return snprintf(b, n, "GameState %d GameRec type %d size %d numpl %d %s\n", 3, 1, 64, 2, kWord);
     }},
};
// The count sets the argument range of both benchmarks, so a new table entry is measured without
// further changes.
constexpr int kCaseCount = sizeof kCases / sizeof kCases[0];

// Both sides run through the same loop, branch and barriers, so that overhead is in both times.
// The result is a mean over 200,000 calls: 20 ms in total gives 100 ns.
double SecondsPerCall(const Case& c, bool engine) {
  char buf[256];
  const int n = 200000;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; i++) {
    if (engine) c.engine(buf, sizeof buf);
    else c.libc(buf, sizeof buf);
    benchmark::DoNotOptimize(buf);
    benchmark::ClobberMemory();
  }
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
  return d.count() / n;
}

void BM_StrFormat(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  char buf[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.engine(buf, sizeof buf));
    benchmark::ClobberMemory();
  }
  state.SetLabel(c.name);
  // This runs after the timed loop has ended, so its extra calls don't enter the benchmark's
  // reported time.
  state.counters["ratio_vs_snprintf"] = SecondsPerCall(c, true) / SecondsPerCall(c, false);
}

void BM_Snprintf(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  char buf[256];
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.libc(buf, sizeof buf));
    benchmark::ClobberMemory();
  }
  state.SetLabel(c.name);
}

BENCHMARK(BM_StrFormat)->DenseRange(0, kCaseCount - 1);
BENCHMARK(BM_Snprintf)->DenseRange(0, kCaseCount - 1);

}  // namespace
