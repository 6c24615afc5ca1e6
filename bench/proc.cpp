// One process switch (a scheduler pass that resumes a sleeping process and takes it back at its
// next sleep) against a bare swapcontext round trip on the same kind of stack.
#include <benchmark/benchmark.h>
#include <ucontext.h>

#include <chrono>
#include <vector>

#include "core/proc.h"

namespace {

void Spinner(Proc* p) {
  for (;;) ProcControl(p, PROC_OP_SLEEP_PASSES, 0);
}

ucontext_t gMain, gPeer;
void PeerLoop() {
  for (;;) swapcontext(&gPeer, &gMain);
}

struct BareFiber {
  std::vector<char> stack = std::vector<char>(PROC_REAL_STACK_MIN);
  BareFiber() {
    getcontext(&gPeer);
    gPeer.uc_stack.ss_sp = stack.data();
    gPeer.uc_stack.ss_size = stack.size();
    gPeer.uc_link = nullptr;
    makecontext(&gPeer, PeerLoop, 0);
  }
};

void BM_ProcSchedulePass(benchmark::State& state) {
  ProcInit();
  ProcCreate(nullptr, "spinner", 4096, 0, 0, Spinner);
  for (auto _ : state) ProcSchedule();
  ProcInit();
}
BENCHMARK(BM_ProcSchedulePass);

void BM_BareSwapcontextRoundTrip(benchmark::State& state) {
  BareFiber fiber;
  for (auto _ : state) swapcontext(&gMain, &gPeer);
}
BENCHMARK(BM_BareSwapcontextRoundTrip);

// Both in one run, so the ratio compares like with like.
void BM_SwitchRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int n = 20000;
  BareFiber fiber;
  ProcInit();
  ProcCreate(nullptr, "spinner", 4096, 0, 0, Spinner);
  double procNs = 0, bareNs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; i++) ProcSchedule();
    auto t1 = Clock::now();
    for (int i = 0; i < n; i++) swapcontext(&gMain, &gPeer);
    auto t2 = Clock::now();
    procNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    bareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  ProcInit();
  state.counters["proc_ns"] = procNs / (double(n) * double(state.iterations()));
  state.counters["bare_ns"] = bareNs / (double(n) * double(state.iterations()));
  state.counters["ratio"] = bareNs > 0 ? procNs / bareNs : 0;
}
BENCHMARK(BM_SwitchRatio)->Unit(benchmark::kMillisecond);

}  // namespace
