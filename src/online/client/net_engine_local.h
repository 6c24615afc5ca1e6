// The query engine's state, shared by its files. Only the engine thread touches it, except the
// pending server change (guarded by its own mutex).
#pragma once
#include <pthread.h>

#include <cstdint>
#include <ctime>

#include "core/crypt.h"
#include "core/n2.h"
#include "online/client/net_channel.h"
#include "online/client/net_client.h"
#include "online/client/net_engine.h"

enum { NET_ENGINE_PATH = 1024 };

struct NetEngineState {
  char cacheFolder[NET_ENGINE_PATH];
  char statsPath[NET_ENGINE_PATH];
  char caPath[NET_ENGINE_PATH];
  char host[NET_HOST_MAX + 1];
  int port;
  int (*availability)();
  int backoff;
  BoundedQueue input, reply;
  int queuesMade;
  N2 list;                     // N2Item nodes, data: the engine's NetRequest copies
  NetExchange exchange;
  int exchangeMade;
  char* sendBuf;
  int sendSize;                 // NET_ENGINE_BUFFER_START, doubled up to NET_ENGINE_BUFFER
  int replyDirty;               // leading reply bytes that may be non-zero
  // The reply buffer is the exchange's (exchange.replyBuf): it grows it as a reply needs.
  NetRequestData current;      // the request being sent
  int currentValid;
  uint32_t currentId;
  time_t keepOpenUntil;
  uint32_t alternation;
  ClientIdentity identity;
  int identityMade;
  char description[NET_ENGINE_DESCRIPTION];
  pthread_mutex_t serverLock;
  char pendingHost[NET_HOST_MAX + 1];
  int pendingPort;
  int serverPending;
};

NetEngineState* NetEngineGet();

// Messages (net_engine_msgs.cpp).
void NetEngineTakeInput();
void NetEngineStepMessages(time_t now);
void NetEngineStartNext(time_t now);
void NetEngineFreeList();
// Gives a result of the exchange to every message waiting for it, then caches it (takes it).
void NetEngineDeliver(NetResult* result, time_t now);
int NetEngineCooldownAt(time_t now);
// Frees the slot's copy of the request being sent.
void NetEngineClearCurrent();

// The exchange (net_engine.cpp).
void NetEnginePoll(time_t now);
