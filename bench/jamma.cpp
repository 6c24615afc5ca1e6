// The JAMMA board's receive path over 1 MiB of recorded traffic (switch lines as keys go down
// and up, status replies, ticket reports, configuration and version echoes): the driver's parser
// with every handler, against a bare hex decode of the same lines (the peer). The figure is the
// ratio of the two times.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/jamma.h"
#include "cabinet/jamma_local.h"

namespace {

const size_t kSize = 1u << 20;

std::string Line(char letter, std::vector<uint8_t> bytes) {
  char text[64];
  int n = JammaFormatLine(text, letter, bytes.data(), int(bytes.size()), "\r");
  return std::string(text, size_t(n));
}

// A cabinet's traffic: a coin and a start going down and up, a status reply every few switch
// lines, a payout counting down.
const std::string& Traffic() {
  static std::string t = [] {
    std::string out;
    uint8_t coin = 0, start = 0;
    int tickets = 1000;
    for (int i = 0; out.size() < kSize; i++) {
      if (i % 3 == 0) coin++;
      if (i % 7 == 0) start++;
      out += Line('S', {0x80, 0, 0, uint8_t(start << 4), uint8_t(coin << 4), 0, 0, 0});
      if (i % 5 == 0) out += Line('s', {0xFF, 0xFF, 0xA5, 0, 0});
      if (i % 4 == 0 && tickets > 0) {
        tickets--;
        out += Line('t', {uint8_t((tickets >> 8) & 3), uint8_t(tickets)});
      }
      if (i % 50 == 0) out += Line('c', {0x00, 0x80}) + Line('v', {0x01, 0x63});
    }
    out.resize(kSize);
    return out;
  }();
  return t;
}

int NoCallback(int, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

void BM_JammaParse(benchmark::State& state) {
  static char dir[] = "/tmp/quendle-bench-jamma-XXXXXX";
  static bool once = mkdtemp(dir) && setenv("QUENDLE_ROOT", dir, 1) == 0;
  (void)once;
  const std::string& t = Traffic();
  JammaBoard* b = JammaBoardTestOpen(NoCallback);
  b->disp[0].board = 1000;
  for (auto _ : state) {
    b->txFill = 0;
    benchmark::DoNotOptimize(JammaParseBytes(b, reinterpret_cast<const uint8_t*>(t.data()), t.size()));
  }
  JammaBoardTestClose();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// The peer: finds each line and decodes its hex pairs, nothing else.
void BM_BareHexDecode(benchmark::State& state) {
  const std::string& t = Traffic();
  uint8_t m[256];
  for (auto _ : state) {
    int lines = 0;
    size_t start = std::string::npos;
    for (size_t i = 0; i < t.size(); i++) {
      if (t[i] == '\n') start = i + 2;
      else if (t[i] == '\r' && start != std::string::npos && i >= start) {
        lines += JammaDecodeHex(t.data() + start, int(i - start), m, sizeof m) >= 0;
        start = std::string::npos;
      }
    }
    benchmark::DoNotOptimize(lines);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

BENCHMARK(BM_JammaParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareHexDecode)->Unit(benchmark::kMicrosecond);

}  // namespace
