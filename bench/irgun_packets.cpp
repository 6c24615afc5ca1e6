// The camera reader's framing and decoding of 1 MiB of camera traffic (frames of 'X' reports of
// 20 spots with 'G' reports between), against a bare hex decode of the same bytes: every hex
// digit turned into its value and summed, nothing framed or checked.
// BM_FrameAndDecodeToHex times both in turn and reports ratio = reader / bare decode.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gunshell/tracker/tracker.h"

namespace {

const size_t kTraffic = 1 << 20;

std::string Packet(char letter, const std::string& body) {
  std::string p = std::string(1, letter) + body + "z";
  unsigned sum = 0;
  for (unsigned char c : p) sum += c;
  char cc[3];
  snprintf(cc, sizeof(cc), "%02X", sum & 0xFF);
  return p + cc;
}

const std::string& Traffic() {
  static std::string t = [] {
    std::string s;
    for (int frame = 0; s.size() < kTraffic; frame++) {
      std::string body = "14";
      for (int i = 0; i < 20; i++) {
        char rec[17];
        snprintf(rec, sizeof(rec), "%05X%05X%02X0000", (frame * 31 + i * 97) % 0xFFFFF,
                 (frame * 17 + i * 53) % 0xFFFFF, 1 + (i + frame) % 200);
        body += rec;
      }
      s += Packet('X', body);
      if (frame % 4 == 0) s += Packet('G', "3A1");
    }
    s.resize(kTraffic);
    return s;
  }();
  return t;
}

int64_t ReaderPass(CmgrFramer* f, CmgrReport* r) {
  const std::string& t = Traffic();
  int64_t spots = 0;
  CmgrFramerReset(f);
  for (unsigned char c : t) {
    if (CmgrFramerPush(f, c) != CMGR_FRAME_PACKET) continue;
    if (cmgr_decode_report(f->buf, f->len, 0, r) == 0) spots += r->spotCount;
    CmgrFramerReset(f);
  }
  return spots;
}

int64_t BarePass() {
  const std::string& t = Traffic();
  int64_t sum = 0;
  for (unsigned char c : t) {
    int v = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0);
    sum += v;
  }
  return sum;
}

void BM_FrameAndDecode(benchmark::State& state) {
  std::unique_ptr<CmgrFramer> f(new CmgrFramer);
  std::unique_ptr<CmgrReport> r(new CmgrReport);
  for (auto _ : state) benchmark::DoNotOptimize(ReaderPass(f.get(), r.get()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTraffic));
}

void BM_BareHexDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BarePass());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTraffic));
}

void BM_FrameAndDecodeToHex(benchmark::State& state) {
  using C = std::chrono::steady_clock;
  std::unique_ptr<CmgrFramer> f(new CmgrFramer);
  std::unique_ptr<CmgrReport> r(new CmgrReport);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = C::now();
    benchmark::DoNotOptimize(ReaderPass(f.get(), r.get()));
    auto t1 = C::now();
    benchmark::DoNotOptimize(BarePass());
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(C::now() - t1).count();
  }
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

}  // namespace

BENCHMARK(BM_FrameAndDecode);
BENCHMARK(BM_BareHexDecode);
BENCHMARK(BM_FrameAndDecodeToHex);
