// The board library's decode: 10,000 input reports (kinds 1 and 2, switches and analog values
// changing) into the sample and the event queue, drained as the main thread would, against
// copying the same reports' bytes. The figure is the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "cabinet/dnio.h"

namespace {

const int kReports = 10000;

const std::vector<uint8_t>& Reports() {
  static std::vector<uint8_t> r = [] {
    std::vector<uint8_t> v(size_t(kReports) * DNIO_REPORT, 0);
    for (int i = 0; i < kReports; i++) {
      uint8_t* p = v.data() + size_t(i) * DNIO_REPORT;
      p[0] = uint8_t(i % 2 ? 1 : 2);
      for (int k = 3; k < 3 + 18; k++) p[k] = uint8_t((i * 7 + k) & 0xFF);
    }
    return v;
  }();
  return r;
}

int Sink(int, int, int value) { return value; }

void BM_DnioDecode(benchmark::State& state) {
  const auto& r = Reports();
  DNIO_Init();
  for (int o = 0; o < DNIO_OBJECTS; o++) DNIO_SetCallback(o, Sink);
  for (auto _ : state) {
    for (int i = 0; i < kReports; i++) {
      DNIO_DecodeReport(r.data() + size_t(i) * DNIO_REPORT, DNIO_REPORT, i);
      if ((i & 15) == 15) {
        DNIO_SampleInput();
        DNIO_DispatchEvents();
      }
    }
    DNIO_SampleInput();
    benchmark::DoNotOptimize(DNIO_DispatchEvents());
  }
  state.SetItemsProcessed(state.iterations() * kReports);
}

void BM_CopyReports(benchmark::State& state) {
  const auto& r = Reports();
  std::vector<uint8_t> out(DNIO_REPORT * 16);
  for (auto _ : state) {
    for (int i = 0; i < kReports; i++) {
      memcpy(out.data() + (i & 15) * DNIO_REPORT, r.data() + size_t(i) * DNIO_REPORT, DNIO_REPORT);
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kReports);
}

BENCHMARK(BM_DnioDecode);
BENCHMARK(BM_CopyReports);

}  // namespace
