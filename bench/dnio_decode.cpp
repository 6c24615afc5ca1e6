// The board library's decode: 10,000 input reports (kinds 1 and 2, switches and analog values
// changing) into the sample and the event queue, drained as the main thread would, against a
// plain decode of the same reports: the fields read into bits, counters and analog words, an event
// per changed value into a queue, drained every 16 reports to the same callback.
// BM_DecodeToPeer times both in turn and reports ratio = library / peer.
#include <benchmark/benchmark.h>

#include <chrono>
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

// The peer: the state of the board's inputs as plain fields, and the changes as events.
struct PeerEvent {
  int object, type, value;
};

struct Peer {
  int switches[19] = {};    // 4-bit counters as they come
  int analog[4] = {};       // 12-bit words
  int nibbles[2] = {};
  int tickets[2] = {}, ticketStatus[2] = {}, board = 0;
  uint32_t values[3] = {};  // the 32, 24 and 32-bit counters
  PeerEvent queue[DNIO_QUEUE];
  int queued = 0;

  void Change(int* field, int value, int object, int type = DNIO_EV_COUNT) {
    if (*field == value) return;
    *field = value;
    if (queued < DNIO_QUEUE) queue[queued++] = {object, type, value};
  }
  static uint32_t Be(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | p[i];
    return v;
  }
  void Decode(const uint8_t* r) {
    const uint8_t* p = r + 3;
    if (r[0] == 1) {
      Change(&tickets[0], ((p[4] >> 2) & 3) << 8 | p[5], DNIO_OBJ_DISPENSER1, DNIO_EV_TICKETS_LEFT);
      Change(&tickets[1], (p[4] & 3) << 8 | p[6], DNIO_OBJ_DISPENSER2, DNIO_EV_TICKETS_LEFT);
      Change(&ticketStatus[0], (p[4] >> 7 & 1) | (p[4] >> 5 & 1) << 1, DNIO_OBJ_DISPENSER1, DNIO_EV_STATUS);
      Change(&ticketStatus[1], (p[4] >> 6 & 1) | (p[4] >> 4 & 1) << 1, DNIO_OBJ_DISPENSER2, DNIO_EV_STATUS);
      Change(&board, (p[7] >> 7 & 1) | (p[7] >> 6 & 1) << 1 | (p[7] >> 3 & 1) << 2, DNIO_OBJ_BOARD_STATUS);
      const uint32_t v[3] = {Be(p + 8, 4), Be(p + 12, 3), Be(p + 16, 4)};
      for (int k = 0; k < 3; k++)
        if (values[k] != v[k]) {
          values[k] = v[k];
          if (queued < DNIO_QUEUE) queue[queued++] = {DNIO_OBJ_VALUE24 + k, DNIO_EV_COUNT, int(v[k])};
        }
      return;
    }
    for (int i = 0; i < 19; i++) {
      int byte = i / 2, high = (i & 1) == 0;
      Change(&switches[i], high ? p[byte] >> 4 : p[byte] & 0xF, i);
    }
    Change(&analog[0], (p[11] >> 4) << 8 | p[13], DNIO_OBJ_ANALOG0);
    Change(&analog[1], (p[11] & 0xF) << 8 | p[14], DNIO_OBJ_ANALOG0 + 1);
    Change(&analog[2], (p[12] >> 4) << 8 | p[15], DNIO_OBJ_ANALOG0 + 2);
    Change(&analog[3], (p[12] & 0xF) << 8 | p[16], DNIO_OBJ_ANALOG0 + 3);
    Change(&nibbles[0], p[17] >> 4, DNIO_OBJ_NIBBLE1);
    Change(&nibbles[1], p[17] & 0xF, DNIO_OBJ_NIBBLE2);
  }
  int Drain(DNIO_Callback cb) {
    int n = queued;
    for (int i = 0; i < n; i++) cb(queue[i].object, queue[i].type, queue[i].value);
    queued = 0;
    return n;
  }
};

void DecodeAll(const std::vector<uint8_t>& r) {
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

void PeerAll(Peer* peer, const std::vector<uint8_t>& r) {
  for (int i = 0; i < kReports; i++) {
    peer->Decode(r.data() + size_t(i) * DNIO_REPORT);
    if ((i & 15) == 15) peer->Drain(Sink);
  }
  benchmark::DoNotOptimize(peer->Drain(Sink));
}

void BM_DnioDecode(benchmark::State& state) {
  const auto& r = Reports();
  DNIO_Init();
  for (int o = 0; o < DNIO_OBJECTS; o++) DNIO_SetCallback(o, Sink);
  for (auto _ : state) DecodeAll(r);
  state.SetItemsProcessed(state.iterations() * kReports);
}

void BM_PeerDecode(benchmark::State& state) {
  const auto& r = Reports();
  Peer peer;
  for (auto _ : state) PeerAll(&peer, r);
  state.SetItemsProcessed(state.iterations() * kReports);
}

void BM_DecodeToPeer(benchmark::State& state) {
  using C = std::chrono::steady_clock;
  const auto& r = Reports();
  DNIO_Init();
  for (int o = 0; o < DNIO_OBJECTS; o++) DNIO_SetCallback(o, Sink);
  Peer peer;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = C::now();
    DecodeAll(r);
    auto t1 = C::now();
    PeerAll(&peer, r);
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(C::now() - t1).count();
  }
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

BENCHMARK(BM_DnioDecode);
BENCHMARK(BM_PeerDecode);
BENCHMARK(BM_DecodeToPeer);

}  // namespace
