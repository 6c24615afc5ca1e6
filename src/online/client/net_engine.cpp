// The query engine: set-up, the round its thread loops over, and the exchange's polling and
// classification.
#include "online/client/net_engine.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <openssl/crypto.h>

#include "core/base/file.h"
#include "core/base/thread.h"
#include "core/cryptstream.h"
#include "online/client/net_clock.h"
#include "online/client/net_engine_local.h"
#include "online/client/net_engine_stats.h"

namespace {

// Must stay the length of kServerErrorText: IsServerErrorLine skips this many characters to reach
// the digits.
constexpr int kServerErrorPrefixLen = 6;  // "ERROR "
const char kStatsName[] = "%s/dbquerystats.000.aud";
const char kIdentityName[] = "Velquar (%s)";
const char kNoDescription[] = "N/A";
const char kEngineCiphers[] = NET_CIPHER_LIST;
const char kErrorCodeText[] = "Error Code :";
const char kDownText[] = "ERROR 2003: Can't connect to MySQL server";
const char kServerErrorText[] = "ERROR ";

NetEngineState g_engine;
// Lives outside the state so that the memset in NetEngineDiscard does not clear it: the mutex is
// initialised once and carried over to later set-ups.
bool g_lockMade = false;

// Given to the exchange as its clock, so that its times and the engine's come from the same
// NetNow, injected or real.
time_t EngineSeconds(void*) { return NetNow(); }

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// "ERROR ", digits, then the text's first ":" right after them.
bool IsServerErrorLine(const char* text) {
  // "ERROR 1064: x" passes; "ERROR : x" has no digits and "ERROR 1064 (42000): x" has a space
  // after them, so both fail.
  if (!StartsWith(text, kServerErrorText)) return false;
  const char* p = text + kServerErrorPrefixLen;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  return p > digits && *p == ':';
}

// The exchange's own error code outranks the text, which may then be only part of a reply. With no
// such code, "ERROR 2003: Can't connect to MySQL server" means the database behind the service is
// down, and "ERROR 1064: x" is an ordinary server error.
int Classify(const NetExchange* ex, const char* text) {
  bool down = StartsWith(text, kDownText);
  bool failed = ex->errorCode != NET_EXERR_NONE || StartsWith(text, kErrorCodeText) || down ||
                IsServerErrorLine(text);
  if (!failed) return NET_CLASS_ROWS;
  if (ex->errorCode == NET_EXERR_NONE) return down ? NET_CLASS_NO_DATABASE : NET_CLASS_SERVER;
  if (ex->errorCode == NET_EXERR_CONNECT || ex->errorCode == NET_EXERR_CONNECT_TIMEOUT)
    return NET_CLASS_NO_CONNECTION;
  return NET_CLASS_IO;
}

uint32_t Word(time_t t) { return static_cast<uint32_t>(t); }

void AddTimings(NetQueryStats* s, const NetExchange* ex) {
  // Without a measured whole, the parts stand in for it, shutdown left out: connect 2000, send 300
  // and receive 700 give 3000.
  int64_t whole = ex->exchangeUs > 0 ? ex->exchangeUs : ex->connectUs + ex->sendUs + ex->recvUs;
  const int64_t parts[NET_STATS_TIMINGS] = {ex->connectUs, ex->sendUs, ex->recvUs, ex->shutdownUs, whole};
  uint32_t made = s->connectionsMade.load();
  for (int i = 0; i < NET_STATS_TIMINGS; ++i) {
    // fetch_add returns the value before the addition, so the part is added once more to get the
    // new total.
    uint64_t total = s->timingTotalUs[i].fetch_add(static_cast<uint64_t>(parts[i])) + static_cast<uint64_t>(parts[i]);
    // With no connection counted yet the averages keep their values, which also avoids a division
    // by zero.
    if (made > 0) s->timingAverageUs[i].store(total / made);
  }
}

void AddExchangeStats(int cls, const NetExchange* ex, int id, time_t now) {
  NetQueryStats* s = NetEngineStats();
  s->finished.fetch_add(1);
  // A type outside the per-id tables still counts in the overall figures; this check keeps it from
  // indexing past the arrays.
  bool idOk = id >= 0 && id < NET_STATS_IDS;
  switch (cls) {
    case NET_CLASS_ROWS: {
      s->lastSuccessTime.store(Word(now));
      AddTimings(s, ex);
      if (!idOk) break;
      int64_t whole = ex->exchangeUs > 0 ? ex->exchangeUs : ex->connectUs + ex->sendUs + ex->recvUs;
      // The average is over this id's successes: a first of 3000 us and a second of 5000 us give a
      // total of 8000, a count of 2 and an average of 4000.
      uint32_t count = s->idSuccesses[id].fetch_add(1) + 1;
      uint64_t total = s->idTotalUs[id].fetch_add(static_cast<uint64_t>(whole)) + static_cast<uint64_t>(whole);
      s->idAverageUs[id].store(total / count);
      break;
    }
    case NET_CLASS_NO_CONNECTION:
      s->lastNoConnectionTime.store(Word(now));
      s->noConnection.fetch_add(1);
      break;
    case NET_CLASS_IO:
      s->lastFailTime.store(Word(now));
      s->ioFailures.fetch_add(1);
      break;
    // In these three cases the service did answer, so the timings are real and are added although
    // the query failed.
    case NET_CLASS_SERVER:
    case NET_CLASS_NO_DATABASE:
    case NET_CLASS_BAD_ROWS:
      s->lastFailTime.store(Word(now));
      s->serverErrors.fetch_add(1);
      AddTimings(s, ex);
      break;
    default:
      break;
  }
}

void AddBytes(const NetExchange* ex, int id) {
  NetQueryStats* s = NetEngineStats();
  s->bytesSent.fetch_add(static_cast<uint32_t>(ex->sent));
  s->bytesReceived.fetch_add(static_cast<uint32_t>(ex->received));
  if (id < 0 || id >= NET_STATS_IDS) return;
  s->idBytesSent[id].fetch_add(static_cast<uint32_t>(ex->sent));
  s->idBytesReceived[id].fetch_add(static_cast<uint32_t>(ex->received));
}

// The result of a finished exchange, shared and cached; then the exchange's next state.
void FinishExchange(NetEngineState* e, time_t now) {
  NetExchange* ex = &e->exchange;
  const char* text = ex->replyBuf;
  // The reply and the byte after it, capped at the buffer's size: 300 bytes received give 301.
  e->replyDirty = ex->received + 1 < ex->replySize ? ex->received + 1 : ex->replySize;
  int cls = Classify(ex, text);
  // Read now, because NetEngineClearCurrent frees the slot before this function ends.
  int type = e->current.type;
  void* rows = nullptr;
  int rowCount = 0, rowSize = 0;
  // Types above NET_REQ_RAW are parsed into records by their query's reply format; the others hand
  // on the reply text itself.
  if (cls == NET_CLASS_ROWS && type > NET_REQ_RAW) {
    const NetQueryDef* def = NetQueryDefGet(type);
    const NetRecordFormat* fmt = def ? NetRecordFormatGet(def->replyFormat) : nullptr;
    // A missing definition or format gives -1 too, so it ends as NET_CLASS_BAD_ROWS just like a
    // reply that does not parse.
    int n = fmt ? NetParseRows(def->replyFormat, e->current.maxRows, &rows, ex->replyBuf, ex->received) : -1;
    if (n < 0) {
      cls = NET_CLASS_BAD_ROWS;
      rows = nullptr;
    } else {
      rowCount = n;
      rowSize = fmt->size;
    }
  } else if (cls == NET_CLASS_ROWS) {
    // Raw rows point straight into the exchange's buffer, as one row that includes the byte after
    // the text: a reply of 300 bytes makes a row of 301.
    rows = ex->replyBuf;
    rowCount = 1;
    rowSize = ex->received + 1;
  }
  NetResult* result = nullptr;
  int made = NetResultCreate(&result, &e->current, 1, now, cls, rowSize, rowCount, rows, 1);
  // Parsed rows belong to this function and go back to the pool; raw ones are the exchange's
  // buffer, which must stay.
  if (rows && rows != ex->replyBuf) NetPoolFree(rows);
  AddExchangeStats(cls, ex, type, now);
  // NetEngineDeliver takes the result over, so it is not freed here. If none could be made, the
  // exchange is still counted and the slot still cleared.
  if (made == 0) NetEngineDeliver(result, now);
  if (ex->errorCode != NET_EXERR_CONNECT && ex->errorCode != NET_EXERR_CONNECT_TIMEOUT) AddBytes(ex, type);
  NetEngineClearCurrent();
  // Only a broken exchange or an unreachable database starts a cool-down. An ordinary server error
  // or unreadable rows show that the service is up, so they reset the back-off like a success.
  if (ex->errorCode != NET_EXERR_NONE || cls == NET_CLASS_NO_DATABASE) {
    ex->state = NET_EX_COOLDOWN;
    ex->stateTime = now;
    // Doubles up to the bound: from 5 the failures in a row give 10, 20, 40, 80, 160, 320 and then
    // 600, since 640 would be over it.
    e->backoff = e->backoff * 2 > NET_ENGINE_BACKOFF_MAX ? NET_ENGINE_BACKOFF_MAX : e->backoff * 2;
  } else {
    ex->state = NET_EX_IDLE;
    e->backoff = NET_ENGINE_BACKOFF_START;
    e->keepOpenUntil = now + NET_ENGINE_KEEP_OPEN;
  }
}

void ShutDownIdle(NetExchange* ex) {
  NetExchangeShutdown(ex);
  // Set after the shutdown, so that the exchange ends idle whatever state the shutdown left.
  ex->state = NET_EX_IDLE;
}

// An idle kept connection: closed when its time is up or the server has closed it.
void WatchIdle(NetEngineState* e, time_t now) {
  NetExchange* ex = &e->exchange;
  if (now > e->keepOpenUntil) {
    ShutDownIdle(ex);
  } else if (ex->channel.handshakeDone) {
    // No reply is due on an idle connection, so this one-byte read is there to learn whether the
    // channel reports it closed or failed. Other return codes leave the connection open.
    char byte;
    int len = 1;
    int rc = NetChannelRead(&ex->channel, &byte, &len);
    if (rc == NET_IO_CLOSED || rc == NET_IO_FAILED) ShutDownIdle(ex);
  }
  NetExchangeStep(ex);
}

// A new server takes effect between exchanges; a connection kept open to the old one is shut.
void ApplyPendingServer(NetEngineState* e) {
  NetExchange* ex = &e->exchange;
  // An exchange under way finishes with the server it started on; the pending change waits for a
  // later round.
  if (!g_lockMade || (ex->state != NET_EX_IDLE && ex->state != NET_EX_COOLDOWN)) return;
  // The engine does not wait for the lock: serverPending stays set and the next round tries again.
  if (MutexTryLock(&e->serverLock) != MUTEX_OK) return;
  if (e->serverPending) {
    if (ex->connected) {
      // State and its time are put back after the shutdown, so a cool-down that is running keeps
      // its start and is not cut short by the change of server.
      int state = ex->state;
      time_t since = ex->stateTime;
      NetExchangeShutdown(ex);
      ex->state = state;
      ex->stateTime = since;
    }
    if (e->exchangeMade && NetExchangeSetServer(ex, e->pendingHost, e->pendingPort) == 0) {
      snprintf(e->host, sizeof e->host, "%s", e->pendingHost);
      e->port = e->pendingPort;
    }
    // Cleared even when the exchange refused the server: the old one then stays in use and the
    // change is not tried again.
    e->serverPending = 0;
  }
  MutexUnlock(&e->serverLock);
}

// Paths stay as the system names them; the file layer resolves them under the root.
int CopyPath(char* out, const char* path) {
  if (!path) return -1;
  // snprintf returns the length it needed, so a path of 1023 characters fits with its terminator
  // and one of 1024 is refused.
  return snprintf(out, NET_ENGINE_PATH, "%s", path) < NET_ENGINE_PATH ? 0 : -1;
}

int MakeIdentity(NetEngineState* e, const char* title, const void* seed, int seedLen);
int MakeExchange(NetEngineState* e);

// What the thread started by NetEngineInit makes its identity from: the key search takes tens of
// ms, which the caller's start-up does not wait for. The round does nothing until the exchange is
// made.
struct Deferred {
  bool pending;
  char title[NET_PROC_MAX];
  uint8_t seed[CRYPT_SEED_MAX];
  int seedLen;
};
Deferred g_deferred;
// Set once the identity's description is written (the thread writes it, the menus read it).
std::atomic<bool> g_described{false};
// Held while the thread makes the deferred identity and exchange, so that a discard of the
// engine's state waits for them instead of freeing what they are still filling in.
std::mutex g_makeLock;

void MakeDeferred(NetEngineState* e) {
  std::lock_guard<std::mutex> hold(g_makeLock);
  Deferred& d = g_deferred;
  // Nothing is pending when NetEngineInit made the identity itself or when a discard wiped the
  // request first.
  if (!d.pending) return;
  if (MakeIdentity(e, d.title, d.seed, d.seedLen) == NET_ENGINE_OK) MakeExchange(e);
  // Wipes the copied seed whether or not the making worked, and clears pending with it. After a
  // failure exchangeMade stays 0, so the rounds do nothing.
  OPENSSL_cleanse(&d, sizeof d);
}

void EngineThread(void*) {
  MakeDeferred(&g_engine);
  for (uint64_t round = 0;; ++round) {
    NetEngineRound(round);
    SleepMs(NET_ENGINE_ROUND_SLEEP_MS);
  }
}

int MakeIdentity(NetEngineState* e, const char* title, const void* seed, int seedLen) {
  char name[NET_PROC_MAX];
  snprintf(name, sizeof name, kIdentityName, title ? title : "");
  if (ClientIdentityCreate(&e->identity, seed, seedLen, name) != 0) return NET_ENGINE_IDENTITY;
  e->identityMade = 1;
  if (ClientIdentityDescribe(&e->identity, e->description, sizeof e->description) != 0)
    snprintf(e->description, sizeof e->description, "%s", kNoDescription);
  // Stored after the text is complete, so a reader that sees true in NetEngineDescription does not
  // meet a half-written description.
  g_described.store(true);
  return NET_ENGINE_OK;
}

int MakeExchange(NetEngineState* e) {
  // Both buffers start small: most calls and replies are a few hundred bytes.
  e->sendBuf = static_cast<char*>(NetPoolAlloc(NET_ENGINE_BUFFER_START));
  char* reply = static_cast<char*>(NetPoolAlloc(NET_ENGINE_BUFFER_START));
  if (!e->sendBuf || !reply) {
    // The reply buffer has no owner yet and must be freed here; sendBuf is already in the state,
    // where NetEngineDiscard frees it.
    NetPoolFree(reply);
    return NET_ENGINE_EXCHANGE;
  }
  e->sendSize = NET_ENGINE_BUFFER_START;
  e->replyDirty = 0;  // the exchange clears the buffer it is given
  int rc = NetExchangeCreate(&e->exchange, e->host, e->port, &e->identity, nullptr, nullptr, e->caPath,
                             kEngineCiphers, e->sendBuf, 0, reply, NET_ENGINE_BUFFER_START, 1,
                             NetReplyComplete, 0, NET_ENGINE_CONNECT_TIMEOUT, NET_ENGINE_SEND_TIMEOUT,
                             NET_ENGINE_RECV_TIMEOUT, e->backoff, NET_ENGINE_RENEG_BYTES,
                             NET_ENGINE_RENEG_SECONDS, 0);
  if (e->exchange.replyBuf != reply) {  // refused before it took the buffer
    NetPoolFree(reply);
    return NET_ENGINE_EXCHANGE;
  }
  NetExchangeSetReplyGrowth(&e->exchange, NET_ENGINE_BUFFER);
  // Without its CA certificates the engine still runs: every exchange fails to connect.
  if (rc != NET_EXCREATE_OK && rc != NET_EXCREATE_CA) return NET_ENGINE_EXCHANGE;
  // Opens the gate in NetEngineRound, which returns at once while this is 0.
  e->exchangeMade = 1;
  NetExchangeSetClock(&e->exchange, EngineSeconds, nullptr);
  e->exchange.state = NET_EX_IDLE;
  return NET_ENGINE_OK;
}

}  // namespace

NetEngineState* NetEngineGet() { return &g_engine; }

int NetReplyComplete(NetExchange* exchange) {
  int n = exchange->received;
  const char* b = exchange->replyBuf;
  // The length test comes first so that short replies do not read before the buffer: "a\n\n" is
  // complete and gives 0, "a\n" gives 1.
  return n >= 2 && b[n - 1] == '\n' && b[n - 2] == '\n' ? 0 : 1;
}

namespace {

// Everything of the set-up but the identity and the exchange made with it.
int SetUpState(const char* cacheFolder, const char* statsFolder, const char* host, int port,
               const char* caPath, int (*availability)(), const void* seed, int seedLen) {
  // Stops at the first step that fails and leaves what is already made in the state.
  NetEngineState* e = &g_engine;
  if (!g_lockMade) {
    MutexInit(&e->serverLock);
    g_lockMade = true;
  }
  if (!cacheFolder || !statsFolder || !host || strlen(host) > NET_HOST_MAX) return NET_ENGINE_ARGS;
  if (CopyPath(e->cacheFolder, cacheFolder) != 0 || DirMakePath(e->cacheFolder, 1) != 0 ||
      NetCacheSetFolder(cacheFolder) != 0)
    return NET_ENGINE_FOLDER;
  char statsDir[NET_ENGINE_PATH];
  if (CopyPath(statsDir, statsFolder) != 0 ||
      snprintf(e->statsPath, sizeof e->statsPath, kStatsName, statsDir) >= static_cast<int>(sizeof e->statsPath))
    return NET_ENGINE_ARGS;
  // A folder that cannot be made only costs the statistics file.
  DirMakePath(statsDir, 1);
  snprintf(e->host, sizeof e->host, "%s", host);
  snprintf(e->caPath, sizeof e->caPath, "%s", caPath ? caPath : "");
  e->port = port;
  e->availability = availability;
  NetCacheSetAvailability(availability);
  // Must be set before MakeExchange, which passes this value on to the exchange.
  e->backoff = NET_ENGINE_BACKOFF_START;
  if (QueueInit(&e->input, NET_ENGINE_QUEUE_ITEMS, NetPoolAlloc, NetPoolFree) != QUEUE_OK)
    return NET_ENGINE_INPUT_QUEUE;
  if (QueueInit(&e->reply, NET_ENGINE_QUEUE_ITEMS, NetPoolAlloc, NetPoolFree) != QUEUE_OK)
    return NET_ENGINE_REPLY_QUEUE;
  // Tells NetEngineDiscard that both queues exist and may be drained and destroyed.
  e->queuesMade = 1;
  NodeListInit(&e->list);
  NetCacheClearMemory();
  NetStatsLoad(NetEngineStats(), e->statsPath, Word(NetNow()));
  int rc = NetRecordKeysDerive(seed, seedLen);
  if (rc != 0) return rc == NET_KEYS_MIX_FAILED ? NET_ENGINE_MIX : NET_ENGINE_KEY;
  return NET_ENGINE_OK;
}

}  // namespace

int NetEngineSetUp(const char* cacheFolder, const char* statsFolder, const char* host, int port,
                   const char* caPath, int (*availability)(), const char* title, const void* seed,
                   int seedLen) {
  // Identity and exchange are made on the caller's thread here, so their errors are returned.
  // After NetEngineInit a failure in the deferred making shows only in rounds that do nothing.
  int rc = SetUpState(cacheFolder, statsFolder, host, port, caPath, availability, seed, seedLen);
  if (rc != NET_ENGINE_OK) return rc;
  if ((rc = MakeIdentity(&g_engine, title, seed, seedLen)) != NET_ENGINE_OK) return rc;
  return MakeExchange(&g_engine);
}

int NetEngineInit(const char* cacheFolder, const char* statsFolder, const char* host, int port,
                  const char* caPath, int (*availability)(), const char* title, const void* seed,
                  int seedLen) {
  int rc = SetUpState(cacheFolder, statsFolder, host, port, caPath, availability, seed, seedLen);
  if (rc != NET_ENGINE_OK) return rc;
  // The identity's own checks, here, so that a seed it could not take still fails the start; a
  // seed longer than the copy kept for the thread makes the identity at once.
  if (!seed || seedLen <= 0) return NET_ENGINE_IDENTITY;
  Deferred& d = g_deferred;
  if (seedLen > int(sizeof d.seed)) {
    if ((rc = MakeIdentity(&g_engine, title, seed, seedLen)) != NET_ENGINE_OK) return rc;
    if ((rc = MakeExchange(&g_engine)) != NET_ENGINE_OK) return rc;
  } else {
    snprintf(d.title, sizeof d.title, "%s", title ? title : "");
    // A copy, because the thread uses the seed after this call has returned, when the caller's
    // buffer may be gone. The length was checked against the array above.
    memcpy(d.seed, seed, size_t(seedLen));
    d.seedLen = seedLen;
    // Set with the other fields filled in and before the thread starts, so MakeDeferred finds the
    // request whole.
    d.pending = true;
  }
  pthread_t thread;
  ThreadStart start = {EngineThread, nullptr};
  return ThreadStartDetached(&thread, &start) == 0 ? NET_ENGINE_OK : NET_ENGINE_THREAD;
}

void NetEnginePoll(time_t now) {
  NetEngineState* e = &g_engine;
  NetExchange* ex = &e->exchange;
  NetQueryStats* s = NetEngineStats();
  // Kept to compare with the state after the step: connections made and lost are counted from the
  // change between the two.
  int wasOpen = ex->connected;
  NetExchangeStep(ex);
  // A finished exchange without a valid current request has nobody to deliver to and just goes
  // back to idle.
  if (ex->state == NET_EX_FINISHED && e->currentValid)
    FinishExchange(e, now);
  else if (ex->state == NET_EX_FINISHED)
    ex->state = NET_EX_IDLE;
  else if (ex->state == NET_EX_IDLE && ex->connected)
    WatchIdle(e, now);
  int open = ex->connected;
  if (!wasOpen && open) {
    s->connectionsMade.fetch_add(1);
    s->connectionsMade2.fetch_add(1);
    s->lastConnectTime.store(Word(now));
  } else if (wasOpen && !open) {
    s->connectionsLost.fetch_add(1);
  }
  s->connectionsOpen.store(static_cast<uint32_t>(open));
}

void NetEngineRound(uint64_t round) {
  NetEngineState* e = &g_engine;
  if (!e->exchangeMade) return;
  NetQueryStats* s = NetEngineStats();
  // Comes before NetEngineStartNext, so that a request started in this round already goes to the
  // new server.
  ApplyPendingServer(e);
  NetEngineTakeInput();
  time_t now = NetNow();
  NetEngineStepMessages(now);
  // Runs before NetEnginePoll, so that a request started here gets its first step in the same
  // round.
  NetEngineStartNext(now);
  NetEnginePoll(now);
  int st = e->exchange.state;
  // A cool-down counts as not busy, since nothing is being sent or received.
  s->busy.store(st != NET_EX_IDLE && st != NET_EX_COOLDOWN ? 1u : 0u);
  // The periods count rounds, not time. With the thread's 2 ms sleep, 3000 rounds take at least 6
  // seconds, 5000 take 10, 30000 a minute and 150000 five minutes. Round 0 is a multiple of each,
  // so it does all of these jobs.
  if (round % NET_ENGINE_FLUSH_ROUNDS == 0) NetCacheFlush();
  if (round % NET_ENGINE_TRIM_ROUNDS == 0) NetCacheTrimMemory();
  int left = NetEngineCooldownAt(NetNow());
  s->backoff.store(static_cast<uint32_t>(e->backoff));
  s->cooldownLeft.store(static_cast<uint32_t>(left));
  s->cooldownLeft2.store(static_cast<uint32_t>(left));
  s->cacheEntries.store(static_cast<uint32_t>(NetCacheMemoryCount()));
  s->cacheBytes.store(static_cast<uint32_t>(NetCacheMemoryBytes()));
  if (round % NET_ENGINE_FOLDER_ROUNDS == 0) {
    int files = 0;
    int64_t bytes = 0;
    // Measured before the trim, so the stored figures show the folder as the trim found it.
    NetCacheFolderUsage(&files, &bytes);
    s->folderFiles.store(static_cast<uint32_t>(files));
    s->folderBytes.store(static_cast<uint32_t>(bytes));
    NetCacheTrimFolder();
  }
  if (round % NET_ENGINE_STATS_ROUNDS == 0) NetStatsSave(s, e->statsPath);
}

void NetEngineSetServer(const char* host, int port) {
  NetEngineState* e = &g_engine;
  // Port 0 is let through. Before the first set-up there is no mutex to take, so the call changes
  // nothing.
  if (!host || port < 0 || strlen(host) > NET_HOST_MAX || !g_lockMade) return;
  // The caller's thread may meet the engine's round: retry the try-lock briefly.
  while (MutexTryLock(&e->serverLock) != MUTEX_OK) SleepMs(1);
  snprintf(e->pendingHost, sizeof e->pendingHost, "%s", host);
  e->pendingPort = port;
  // Host, port and flag change under one lock, so the engine does not see half a change. A second
  // call before the engine's next round replaces the first.
  e->serverPending = 1;
  MutexUnlock(&e->serverLock);
}

BoundedQueue* NetEngineInputQueue() { return &g_engine.input; }
BoundedQueue* NetEngineReplyQueue() { return &g_engine.reply; }
NetExchange* NetEngineExchange() { return &g_engine.exchange; }
int NetEngineBackoff() { return g_engine.backoff; }
// Until the flag is set the engine's thread may still be writing the buffer, so callers get the
// constant text instead.
const char* NetEngineDescription() { return g_described.load() ? g_engine.description : kNoDescription; }
int NetEngineCooldownLeft() { return NetEngineCooldownAt(NetNow()); }

void NetEngineDiscard() {
  NetEngineState* e = &g_engine;
  std::lock_guard<std::mutex> hold(g_makeLock);
  OPENSSL_cleanse(&g_deferred, sizeof g_deferred);  // a make not yet begun is not made
  NetEngineFreeList();
  NetEngineClearCurrent();
  if (e->queuesMade) {
    // The queues hold bare pointers, so the messages still in them are freed one by one before the
    // queues go.
    void* item = nullptr;
    while (QueuePop(&e->input, &item) == QUEUE_OK && item) NetMsgFreeQuery(static_cast<NetRequest*>(item));
    while (QueuePop(&e->reply, &item) == QUEUE_OK && item) NetMsgFreeQuery(static_cast<NetRequest*>(item));
    QueueDestroy(&e->input);
    QueueDestroy(&e->reply);
  }
  // Closed before the identity is freed, because the exchange was created with a pointer to it.
  if (e->exchangeMade) NetExchangeClose(&e->exchange);
  if (e->identityMade) ClientIdentityFree(&e->identity);
  NetPoolFree(e->sendBuf);
  NetPoolFree(e->exchange.replyBuf);
  e->sendBuf = e->exchange.replyBuf = nullptr;
  NetCacheClearMemory();
  NetRecordKeysClear();
  g_described.store(false);
  bool lock = g_lockMade;
  pthread_mutex_t keep = e->serverLock;
  // Clears the made flags with everything else, so rounds do nothing until a new set-up has made
  // an exchange again.
  memset(static_cast<void*>(e), 0, sizeof *e);
  if (lock) e->serverLock = keep;
}
