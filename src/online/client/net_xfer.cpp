// The file transfer's thread, queues, statistics and requests.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include <openssl/crypto.h>

#include "core/cryptstream.h"
#include "online/client/net_client.h"
#include "online/client/net_engine.h"
#include "online/client/net_queue.h"
#include "online/client/net_xfer_local.h"

namespace {

const char kIdentityName[] = "Velquar (%s)";
enum { kIdentityNameMax = 128, kMsPerSecond = 1000, kUsPerMs = 1000, kStatusOk = 200,
       kStatusPartial = 206, kStatusNotFound = 404, kStatusRange = 416, kStopPollUs = 1000 };

struct Queues {
  BoundedQueue input, reply;
  bool made;
} gQ;

NetXferState gX;

int64_t RealNowMs(void*) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * kMsPerSecond + ts.tv_nsec / (kUsPerMs * kUsPerMs);
}
void RealSleepMs(void*, int ms) { usleep(useconds_t(ms) * kUsPerMs); }
NetXferClock gClock = {RealNowMs, RealSleepMs, nullptr};

time_t ExchangeSeconds(void*) { return time_t(NetXferNowMs() / kMsPerSecond); }

bool CopyPath(char* dst, size_t size, const char* src) {
  if (!src || strlen(src) >= size) return false;
  memcpy(dst, src, strlen(src) + 1);
  return true;
}

void LoadStats() {
  if (FileReadCrc(gX.stats, sizeof gX.stats, gX.statsPath) != 0) {
    memset(gX.stats, 0, sizeof gX.stats);
    gX.stats[NET_XSTAT_BEGIN] = uint32_t(NetNow());
  }
}

// A reply that the pump cannot take yet is pushed again later; anything else drops it.
void PushReply(NetRequest* m) {
  for (;;) {
    int rc = QueuePush(&gQ.reply, m);
    if (rc == QUEUE_OK) return;
    if (rc != QUEUE_FULL && rc != QUEUE_BUSY && rc != QUEUE_NO_NODE) break;
    NetXferSleep(NET_XFER_IDLE_MS);
  }
  NetMsgFreeQuery(m);
}

std::atomic<bool> gStop{false}, gRunning{false};

// What the thread started by NetXferInit makes its identity from, so that the key search does
// not hold up the caller's start-up (the first job comes long after it is done).
struct Deferred {
  bool pending;
  char name[kIdentityNameMax];
  uint8_t seed[CRYPT_SEED_MAX];
  int seedLen;
};
Deferred gDeferred;

void MakeDeferredIdentity() {
  Deferred& d = gDeferred;
  if (!d.pending) return;
  gX.identityMade = ClientIdentityCreate(&gX.identity, d.seed, d.seedLen, d.name) == 0;
  OPENSSL_cleanse(&d, sizeof d);
}

void* ThreadMain(void*) {
  MakeDeferredIdentity();
  while (!gStop.load())
    if (!NetXferRound()) NetXferSleep(NET_XFER_IDLE_MS);
  gRunning = false;
  return nullptr;
}

}  // namespace

NetXferState* NetXferStateGet() { return &gX; }
int64_t NetXferNowMs() { return gClock.nowMs(gClock.arg); }
void NetXferSleep(int ms) { gClock.sleepMs(gClock.arg, ms); }

void NetXferSetClock(const NetXferClock* clock) {
  gClock = clock ? *clock : NetXferClock{RealNowMs, RealSleepMs, nullptr};
}

void NetXferWaitAvailable() {
  while (gX.availability && gX.availability() == 0) NetXferSleep(NET_XFER_WAIT_MS);
}

// The last request the file server answered, for the connection pages (the thread writes it).
std::atomic<uint32_t> gLastSuccess{0};

void NetXferCount(int word, int timeWord) {
  gX.stats[word]++;
  if (timeWord >= 0) gX.stats[timeWord] = uint32_t(NetNow());
}

namespace {

// inThread: the identity is left to the thread that NetXferInit starts.
int SetUp(const char* host, int port, const char* caPath, const char* downloadFolder, const char* statsFolder,
          const char* title, const void* seed, int seedLen, int (*availability)(), bool inThread) {
  NetXferDiscard();
  const char* downloads = downloadFolder ? downloadFolder : NET_XFER_DEFAULT_FOLDER;
  if (!CopyPath(gX.downloads, sizeof gX.downloads, downloads) ||
      !CopyPath(gX.caPath, sizeof gX.caPath, caPath ? caPath : "") ||
      !CopyPath(gX.host, sizeof gX.host, host ? host : "") || !statsFolder ||
      snprintf(gX.statsPath, sizeof gX.statsPath, NET_XFER_STATS_NAME, statsFolder) >=
          int(sizeof gX.statsPath))
    return NET_XFER_ARGS;
  gX.port = port;
  gX.availability = availability;
  if (QueueInit(&gQ.input, NET_XFER_QUEUE_ITEMS, NetPoolAlloc, NetPoolFree) != QUEUE_OK)
    return NET_XFER_INPUT_QUEUE;
  if (QueueInit(&gQ.reply, NET_XFER_QUEUE_ITEMS, NetPoolAlloc, NetPoolFree) != QUEUE_OK) {
    QueueDestroy(&gQ.input);
    return NET_XFER_REPLY_QUEUE;
  }
  gQ.made = true;
  char name[kIdentityNameMax];
  snprintf(name, sizeof name, kIdentityName, title ? title : "");
  Deferred& d = gDeferred;
  if (inThread && seed && seedLen > 0 && seedLen <= int(sizeof d.seed)) {
    memcpy(d.name, name, sizeof d.name);
    memcpy(d.seed, seed, size_t(seedLen));
    d.seedLen = seedLen;
    d.pending = true;
  } else {
    if (ClientIdentityCreate(&gX.identity, seed, seedLen, name) != 0) return NET_XFER_IDENTITY;
    gX.identityMade = true;
  }
  gX.http = new (std::nothrow) HttpExchange();
  if (!gX.http) return NET_XFER_IDENTITY;
  gX.http->request.fd = -1;
  LoadStats();
  return NET_XFER_OK;
}

}  // namespace

int NetXferSetUp(const char* host, int port, const char* caPath, const char* downloadFolder,
                 const char* statsFolder, const char* title, const void* seed, int seedLen,
                 int (*availability)()) {
  return SetUp(host, port, caPath, downloadFolder, statsFolder, title, seed, seedLen, availability, false);
}

int NetXferInit(const char* host, int port, const char* caPath, const char* downloadFolder,
                const char* statsFolder, const char* title, const void* seed, int seedLen,
                int (*availability)()) {
  int rc = SetUp(host, port, caPath, downloadFolder, statsFolder, title, seed, seedLen, availability, true);
  if (rc != NET_XFER_OK) return rc;
  pthread_t thread;
  gRunning = true;
  if (pthread_create(&thread, nullptr, ThreadMain, nullptr) != 0) {
    gRunning = false;
    return NET_XFER_THREAD;
  }
  pthread_detach(thread);
  return NET_XFER_OK;
}

void NetXferStop() {
  if (!gRunning.load()) return;
  gStop = true;
  while (gRunning.load()) usleep(kStopPollUs);
  gStop = false;
}

void NetXferDiscard() {
  NetXferStop();
  if (gQ.made) {
    BoundedQueue* queues[2] = {&gQ.input, &gQ.reply};
    for (BoundedQueue* q : queues) {
      void* item = nullptr;
      while (QueuePop(q, &item) == QUEUE_OK && item) NetMsgFreeQuery(static_cast<NetRequest*>(item));
      QueueDestroy(q);
    }
    gQ.made = false;
  }
  NetXferEndJob();
  delete gX.http;
  gX.http = nullptr;
  if (gX.identityMade) ClientIdentityFree(&gX.identity);
  gX.identityMade = false;
  OPENSSL_cleanse(&gDeferred, sizeof gDeferred);
}

int NetXferRound() {
  void* item = nullptr;
  if (!gQ.made || QueuePop(&gQ.input, &item) != QUEUE_OK || !item) return 0;
  NetRequest* m = static_cast<NetRequest*>(item);
  NetXferWaitAvailable();
  NetXferCount(NET_XSTAT_JOBS, -1);
  gX.busy = 1;
  NetXferJob job{};
  if (m->payload) memcpy(&job, m->payload, sizeof job);
  job.folder[sizeof job.folder - 1] = 0;
  int rc = m->payload ? NetManifestTransfer(&job) : NET_MANIFEST_BAD_JOB;
  FileWriteCrc(gX.stats, sizeof gX.stats, gX.statsPath);
  gX.busy = 0;
  if (!m->result) m->result = NetPoolAlloc(sizeof(int));
  if (m->result) {
    int status = rc < 0 ? NET_XFER_STATUS_FAILED : NET_XFER_STATUS_DONE;
    memcpy(m->result, &status, sizeof status);
  }
  m->state = NET_STATE_DONE;
  PushReply(m);
  NetXferSleep(NET_XFER_AFTER_JOB_MS);
  return 1;
}

void NetXferSetServer(const char* host, int port) {
  if (!host || port < 0 || strlen(host) > NET_HOST_MAX) return;
  std::lock_guard<std::mutex> lock(gX.serverLock);
  memcpy(gX.host, host, strlen(host) + 1);
  gX.port = port;
}

int NetXferBusy() { return gX.busy.load(); }
void NetXferGetStats(uint32_t out[NET_XSTAT_WORDS]) { memcpy(out, gX.stats, sizeof gX.stats); }
uint32_t NetXferLastSuccessTime() { return gLastSuccess.load(); }

BoundedQueue* NetXferInputQueue() { return &gQ.input; }
BoundedQueue* NetXferReplyQueue() { return &gQ.reply; }

void NetXferEndJob() {
  if (gX.http && gX.httpOpen) HttpClose(gX.http);
  gX.httpOpen = false;
}

int NetXferGet(const char* path, int rangeStart, const char* target, char* buffer, int size) {
  HttpExchange* h = gX.http;
  if (!h) return NET_GET_FAILED;
  char host[NET_HOST_MAX + 1];
  int port;
  {
    std::lock_guard<std::mutex> lock(gX.serverLock);
    memcpy(host, gX.host, sizeof host);
    port = gX.port;
  }
  if (!gX.httpOpen || strcmp(h->exchange.host, host) != 0 || h->exchange.port != port) {
    NetXferEndJob();
    if (HttpExchangeCreate(h, host, port, &gX.identity, nullptr, nullptr, gX.caPath,
                           NET_CIPHER_LIST, path, rangeStart, target, buffer, size, 1, 0,
                           NET_XFER_CONNECT_TIMEOUT, NET_XFER_SEND_TIMEOUT, NET_XFER_RECV_TIMEOUT,
                           NET_XFER_COOLDOWN, NET_XFER_RENEG_BYTES, NET_XFER_RENEG_SECONDS, 0) != 0) {
      NetXferCount(NET_XSTAT_CONNECT_FAILS, NET_XSTAT_CONNECT_FAIL_TIME);
      HttpClose(h);
      return NET_GET_FAILED;
    }
    NetExchangeSetClock(&h->exchange, ExchangeSeconds, nullptr);
    gX.httpOpen = true;
  }
  HttpExchangeReset(h);
  HttpSetPath(h, path, rangeStart);
  HttpSetTarget(h, target, buffer, size);
  h->request.textMode = target ? 0 : 1;
  if (buffer && size > 0) memset(buffer, 0, size_t(size));
  NetXferCount(NET_XSTAT_REQUESTS, -1);
  // A step that moved nothing waits a millisecond; one that moved bytes is followed at once.
  for (;;) {
    const HttpRequest& r = h->request;
    int64_t before = int64_t(r.headerLen) + r.bodyRead + r.received + r.chunkLineLen + h->exchange.sent;
    int state = h->exchange.state;
    if (HttpStep(h) != 0) break;
    int64_t after = int64_t(r.headerLen) + r.bodyRead + r.received + r.chunkLineLen + h->exchange.sent;
    if (after == before && state == h->exchange.state) NetXferSleep(NET_XFER_STEP_MS);
  }
  gX.stats[NET_XSTAT_BYTES_SENT] += uint32_t(h->request.requestLen);
  gX.stats[NET_XSTAT_BYTES_RECEIVED] += uint32_t(h->request.received);
  if (h->exchangeError == NET_EXERR_CONNECT || h->exchangeError == NET_EXERR_CONNECT_TIMEOUT) {
    NetXferCount(NET_XSTAT_CONNECT_FAILS, NET_XSTAT_CONNECT_FAIL_TIME);
    return NET_GET_FAILED;
  }
  if (h->exchangeError == 0 && h->httpError == 0 && h->status == kStatusNotFound) {
    NetXferCount(NET_XSTAT_NOT_FOUND, NET_XSTAT_NOT_FOUND_TIME);
    return NET_GET_NOT_FOUND;
  }
  if (h->exchangeError || h->httpError || (h->status != kStatusOk && h->status != kStatusPartial)) {
    NetXferCount(NET_XSTAT_REQUEST_FAILS, NET_XSTAT_REQUEST_FAIL_TIME);
    return h->status == kStatusRange ? NET_GET_RANGE : NET_GET_FAILED;
  }
  NetXferCount(NET_XSTAT_SUCCEEDED, -1);
  gLastSuccess.store(uint32_t(NetNow()));
  return NET_GET_OK;
}
