#include "online/client/net_engine_stats.h"

#include "online/client/net_client.h"

namespace {

constexpr int kWordBytes = 4;
constexpr int kTotalBytes = 8;
constexpr int kBitsPerByte = 8;

// Visits every field of the record in file order: fn(word) for 32-bit, fn(total) for 64-bit.
template <class S, class Fn>
void StatsVisit(S* s, Fn&& fn) {
  auto words = [&](auto& a) {
    for (auto& w : a) fn(w);
  };
  fn(s->beginTime);
  words(s->reserved0);
  fn(s->inputItems);
  fn(s->replyItems);
  fn(s->busy);
  fn(s->finished);
  fn(s->noConnection);
  fn(s->ioFailures);
  fn(s->serverErrors);
  fn(s->connectionsMade);
  fn(s->lastConnectTime);
  fn(s->lastNoConnectionTime);
  fn(s->lastSuccessTime);
  fn(s->lastFailTime);
  words(s->idSuccesses);
  fn(s->connectionsOpen);
  fn(s->connectionsMade2);
  fn(s->connectionsLost);
  fn(s->backoff);
  fn(s->cooldownLeft);
  fn(s->cooldownLeft2);
  fn(s->bytesSent);
  fn(s->bytesReceived);
  words(s->idBytesSent);
  words(s->idBytesReceived);
  fn(s->cacheEntries);
  fn(s->cacheBytes);
  fn(s->folderFiles);
  fn(s->folderBytes);
  words(s->reserved1);
  words(s->timingTotalUs);
  words(s->timingAverageUs);
  words(s->idTotalUs);
  words(s->idAverageUs);
  words(s->idDelivered);
  words(s->idLastDelivered);
  words(s->idTotalAge);
  words(s->idAverageAge);
}

template <class T>
void PutLe(uint8_t* out, T v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(v >> (kBitsPerByte * i));
}

template <class T>
T GetLe(const uint8_t* in, int bytes) {
  T v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<T>(in[i]) << (kBitsPerByte * i);
  return v;
}

struct Encoder {
  uint8_t* out;
  void operator()(const NetStatWord& w) {
    PutLe<uint32_t>(out, w.load(std::memory_order_relaxed), kWordBytes);
    out += kWordBytes;
  }
  void operator()(const NetStatTotal& t) {
    PutLe<uint64_t>(out, t.load(std::memory_order_relaxed), kTotalBytes);
    out += kTotalBytes;
  }
};

struct Decoder {
  const uint8_t* in;
  void operator()(NetStatWord& w) {
    w.store(GetLe<uint32_t>(in, kWordBytes), std::memory_order_relaxed);
    in += kWordBytes;
  }
  void operator()(NetStatTotal& t) {
    t.store(GetLe<uint64_t>(in, kTotalBytes), std::memory_order_relaxed);
    in += kTotalBytes;
  }
};

NetQueryStats g_stats;

}  // namespace

NetQueryStats* NetEngineStats() { return &g_stats; }

void NetStatsClear(NetQueryStats* stats) {
  StatsVisit(stats, [](auto& w) { w.store(0, std::memory_order_relaxed); });
}

void NetStatsEncode(const NetQueryStats* stats, uint8_t* out) { StatsVisit(stats, Encoder{out}); }

void NetStatsDecode(NetQueryStats* stats, const uint8_t* in) { StatsVisit(stats, Decoder{in}); }

int NetStatsLoad(NetQueryStats* stats, const char* path, uint32_t now) {
  uint8_t image[NET_STATS_FILE_SIZE];
  int rc = FileReadCrc(image, NET_STATS_FILE_SIZE, path);
  if (rc == 0) {
    NetStatsDecode(stats, image);
    return 0;
  }
  NetStatsClear(stats);
  stats->beginTime.store(now, std::memory_order_relaxed);
  return rc;
}

int NetStatsSave(const NetQueryStats* stats, const char* path) {
  uint8_t image[NET_STATS_FILE_SIZE];
  NetStatsEncode(stats, image);
  return FileWriteCrc(image, NET_STATS_FILE_SIZE, path);
}
