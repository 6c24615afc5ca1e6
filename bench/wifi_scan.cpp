// The scan walk over a driver's stream of 64 cells (each kept whole, named, its channel found in
// the range and its quality and signal formed), against iwlib's bare read of the same stream:
// every event extracted and counted, nothing kept.
// BM_WalkToBareRead times both in turn and reports ratio = walk / bare read.
#include <benchmark/benchmark.h>
#include <iwlib.h>

#include <chrono>
#include <vector>

#include "online/links/wifi.h"
#include "online/links/wifi_local.h"
#include "wifisim_adapter.h"

namespace {

enum { kWe = 22 };

const std::vector<uint8_t>& Stream() {
  static const std::vector<uint8_t> s = WifiSimEncodeCells(WifiSimManyCells(WIFI_SCAN_MAX));
  return s;
}

const iw_range& Range() {
  static const iw_range r = [] {
    iw_range g;
    WifiSimRange(100, 0, kWe, &g);
    return g;
  }();
  return r;
}

int Walk(WifiInfo* table) {
  const std::vector<uint8_t>& s = Stream();
  return WifiScanWalk(s.data(), int(s.size()), kWe, &Range(), 1, table);
}

int BareRead() {
  std::vector<uint8_t>& s = const_cast<std::vector<uint8_t>&>(Stream());
  stream_descr stream;
  iw_event iwe;
  iw_init_event_stream(&stream, reinterpret_cast<char*>(s.data()), int(s.size()));
  int events = 0;
  while (iw_extract_event_stream(&stream, &iwe, kWe) > 0) events++;
  return events;
}

void BM_ScanWalk64(benchmark::State& state) {
  static WifiInfo table[WIFI_SCAN_MAX];
  for (auto _ : state) benchmark::DoNotOptimize(Walk(table));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Stream().size()));
}

void BM_IwlibBareRead64(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BareRead());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Stream().size()));
}

void BM_WalkToBareRead(benchmark::State& state) {
  using C = std::chrono::steady_clock;
  static WifiInfo table[WIFI_SCAN_MAX];
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = C::now();
    benchmark::DoNotOptimize(Walk(table));
    auto t1 = C::now();
    benchmark::DoNotOptimize(BareRead());
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(C::now() - t1).count();
  }
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

}  // namespace

BENCHMARK(BM_ScanWalk64);
BENCHMARK(BM_IwlibBareRead64);
BENCHMARK(BM_WalkToBareRead);
