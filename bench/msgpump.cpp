// One message pump over a full list: 1,024 messages of which 256 are kept (their files written),
// against the 1 ms frame budget. "HandOver" pumps every message to the worker's queue (the
// worker's side drained outside the measurement); "Steady" pumps a list that waits on its worker.
// Runs under a temporary root of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "online/client/net_engine.h"
#include "online/client/net_queue_local.h"

namespace {

constexpr int kMessages = NET_MSG_LIST_MAX;
constexpr int kKept = NET_MSG_KEPT_MAX;
const char kSeed[] = "bench message pump seed";

struct Pump {
  BoundedQueue in{}, reply{}, xin{}, xreply{};
  std::string root;
  Pump() {
    char dir[] = "/tmp/quendle-msgpump-XXXXXX";
    root = mkdtemp(dir) ? dir : "/tmp";
    setenv("QUENDLE_ROOT", root.c_str(), 1);
    for (BoundedQueue* q : {&in, &reply, &xin, &xreply}) QueueInit(q, 0, NetPoolAlloc, NetPoolFree);
    NetMsgSetWorkerQueues(&in, &reply, &xin, &xreply);
    NetMsgQueueInit("/ordwynuser/messages", nullptr, kSeed, sizeof kSeed);
    char payload[32] = "TESTUNIT0001";
    for (int i = 0; i < kMessages; ++i)
      NetQueueRequest(nullptr, 3 + i % 20, 0, 0, sizeof payload, payload, 100000, 1 + i % 5,
                      i < kKept ? 1 : 0, nullptr, nullptr);
  }
  void Drain() {
    void* item;
    while (QueuePop(&in, &item) == QUEUE_OK) NetMsgFreeQuery(static_cast<NetRequest*>(item));
  }
  void Rewind() {
    NetMsgQueueState* q = NetMsgQueue();
    for (N2* n = q->list.next; n != &q->list; n = n->next) NetMsgOfNode(n)->state = NET_STATE_NEW;
  }
  ~Pump() {
    NetMsgQueueDiscard();
    Drain();
    std::string cmd = "rm -rf '" + root + "'";
    if (system(cmd.c_str()) != 0) {}
  }
};

void BM_PumpHandOver(benchmark::State& state) {
  Pump p;
  for (auto _ : state) {
    NetMsgLoop();
    state.PauseTiming();
    p.Drain();
    p.Rewind();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PumpHandOver)->Unit(benchmark::kMicrosecond);

void BM_PumpSteady(benchmark::State& state) {
  Pump p;
  NetMsgLoop();
  p.Drain();
  for (auto _ : state) NetMsgLoop();
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PumpSteady)->Unit(benchmark::kMicrosecond);

}  // namespace
