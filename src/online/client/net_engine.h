// The query engine: the worker between the message queue and the database service. It answers
// query messages from the result cache while an answer is fresh, else sends one procedure call
// at a time over the secure exchange, classifies the reply, shares it with every waiting message
// that asked the same, caches it, and hands finished messages back through the reply queue.
// Failing servers are kept at a distance by a growing back-off.
//
// The engine's thread loops over NetEngineRound; tests call the round themselves on the
// injected clock (NetSetTimeSource) after NetEngineSetUp, without the thread.
#pragma once
#include <cstdint>

#include "core/base/bqueue.h"

struct NetRequest;
struct NetExchange;

enum {
  NET_ENGINE_QUEUE_ITEMS = 1024,
  NET_ENGINE_BUFFER = 0x100000,    // the bound of the send and reply buffers
  NET_ENGINE_BUFFER_START = 0x4000,  // their size at first: they double up to the bound on demand
  NET_ENGINE_TAKE_PER_ROUND = 20,
  NET_ENGINE_BACKOFF_START = 5,
  NET_ENGINE_BACKOFF_MAX = 600,
  NET_ENGINE_KEEP_OPEN = 900,      // seconds an idle connection stays open
  NET_ENGINE_KEPT_RETRY = 3600,    // a kept message's next attempt after a server error
  NET_ENGINE_KEPT_GIVE_UP = 1209600,  // 14 days after it was queued
  NET_ENGINE_PRIORITY_MAX = 100000,
  NET_ENGINE_CONNECT_TIMEOUT = 10,
  NET_ENGINE_SEND_TIMEOUT = 10,
  NET_ENGINE_RECV_TIMEOUT = 30,
  NET_ENGINE_COOLDOWN_SPREAD = 10,  // rand() % this is added to the back-off
  NET_ENGINE_RENEG_BYTES = 0x500000,
  NET_ENGINE_RENEG_SECONDS = 14400,
  NET_ENGINE_ROUND_SLEEP_MS = 2,
  NET_ENGINE_FLUSH_ROUNDS = 3000,
  NET_ENGINE_TRIM_ROUNDS = 5000,
  NET_ENGINE_FOLDER_ROUNDS = 30000,
  NET_ENGINE_STATS_ROUNDS = 150000,
  NET_ENGINE_DESCRIPTION = 2048,
};

enum NetEngineInitResult {
  NET_ENGINE_OK = 0,
  NET_ENGINE_FOLDER = -1,          // the cache folder cannot be made
  NET_ENGINE_INPUT_QUEUE = -1,     // (the same code) the input queue cannot be made
  NET_ENGINE_REPLY_QUEUE = -2,
  NET_ENGINE_THREAD = -5,
  NET_ENGINE_KEY = -6,
  NET_ENGINE_MIX = -7,
  NET_ENGINE_IDENTITY = -8,
  NET_ENGINE_EXCHANGE = -9,
  NET_ENGINE_ARGS = -10,           // a null or too long folder or path
};

// Sets the engine up (folders, queues, statistics, keys, identity, exchange) and starts its
// thread. availability (may be null) answers whether disk work of the cache may go on now.
int NetEngineInit(const char* cacheFolder, const char* statsFolder, const char* host, int port,
                  const char* caPath, int (*availability)(), const char* title, const void* seed,
                  int seedLen);
// The same without the thread: the caller runs the rounds.
int NetEngineSetUp(const char* cacheFolder, const char* statsFolder, const char* host, int port,
                   const char* caPath, int (*availability)(), const char* title, const void* seed,
                   int seedLen);
// One round of the engine's loop (round counter from 0).
void NetEngineRound(uint64_t round);
// Frees everything NetEngineSetUp made; only while no engine thread runs (tests).
void NetEngineDiscard();

// The new server of the database service; a negative port or no host changes nothing.
// Thread-safe: the engine applies it at its next round.
void NetEngineSetServer(const char* host, int port);

// The two queues the message pump talks to the engine through.
BoundedQueue* NetEngineInputQueue();
BoundedQueue* NetEngineReplyQueue();

// The engine's exchange, back-off and remaining cool-down (for the menus and tests; engine
// thread or a stopped engine only).
NetExchange* NetEngineExchange();
int NetEngineBackoff();
// The client certificate's description (empty before the client is set up, "N/A" without one).
const char* NetEngineDescription();
int NetEngineCooldownLeft();

// A query message's deep copy (payload and result copied) and its release; null when no memory.
NetRequest* NetMsgCloneQuery(const NetRequest* message);
void NetMsgFreeQuery(NetRequest* message);

// Message lists of N2Item nodes (data: the message): the node's message, the node unlinked and
// freed (the message stays with whoever holds it now), or both freed. Each returns the next node.
struct N2;
NetRequest* NetMsgOfNode(N2* node);
N2* NetMsgUnlinkNode(N2* node);
N2* NetMsgDropNode(N2* node);

// Completion test of the service's replies: complete (0) when the last two bytes are newlines.
int NetReplyComplete(NetExchange* exchange);
