// CRC-32 throughput on 16 MiB: the base library against zlib's crc32 directly, one shot and
// streamed in 256-byte pieces (the size the whole-file checksum reads).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "core/base/crc32.h"

namespace {

// Must stay a multiple of 256, because the streaming loops take full pieces with no check for a
// short tail: 16,777,216 bytes make 65,536 pieces.
const size_t kSize = 16u << 20;

// Filled on the first call, which each benchmark makes before its timed loop. The fixed seed gives
// the same bytes every run; bits 16 to 23 of each state are kept, so the first byte is 198.
const std::vector<unsigned char>& Data() {
  static std::vector<unsigned char> d = [] {
    std::vector<unsigned char> v(kSize);
    uint32_t x = 1;
    for (auto& b : v) b = (unsigned char)((x = x * 1103515245u + 12345u) >> 16);
    return v;
  }();
  return d;
}

void BM_Crc32(benchmark::State& state) {
  const auto& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(Crc32(d.data(), d.size()));
  state.SetBytesProcessed(state.iterations() * (int64_t)kSize);
}

void BM_ZlibCrc32(benchmark::State& state) {
  const auto& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(crc32_z(0, d.data(), d.size()));
  state.SetBytesProcessed(state.iterations() * (int64_t)kSize);
}

void BM_Crc32Stream256(benchmark::State& state) {
  const auto& d = Data();
  for (auto _ : state) {
    // A fresh state each iteration, so initialising and finalising are part of the measured time.
    Crc32State s;
    Crc32Init(&s);
    for (size_t i = 0; i < d.size(); i += 256) Crc32Update(&s, d.data() + i, 256);
    benchmark::DoNotOptimize(Crc32Final(&s));
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)kSize);
}

void BM_ZlibCrc32Stream256(benchmark::State& state) {
  const auto& d = Data();
  for (auto _ : state) {
    uLong crc = 0;
    // zlib takes the previous result as the starting value, so the pieces chain into the checksum
    // of the whole buffer.
    for (size_t i = 0; i < d.size(); i += 256) crc = crc32_z(crc, d.data() + i, 256);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)kSize);
}

}  // namespace

BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32Stream256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32Stream256)->Unit(benchmark::kMillisecond);
