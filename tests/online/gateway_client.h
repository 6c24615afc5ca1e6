// The whole online client (message list, pump, query engine rounds) started against the test
// gateway and MariaDB under a temporary root, for the tests that run requests end to end.
#pragma once
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "online/client/net_client.h"
#include "online/client/net_engine.h"
#include "online/client/net_queue.h"
#include "online/client/net_xfer.h"
#include "online/net_requests.h"
#include "support/dbservers.h"

namespace nettest {

inline const char kGatewaySeed[] = "requests test seed material";
constexpr int kGatewayDeadlineSeconds = 60;

// The client on the gateway's port with the tree's tables; its message list under the root's
// "/ordwynuser/messages", the test running the engine's rounds; port 0 is the gateway's. 0 or the
// start's code.
inline int StartGatewayClient(const qtest::DbServers* servers, int port = 0) {
  NetClientSetup s{};
  s.messageDir = "/ordwynuser/messages";
  s.cacheDir = "/ordwynuser/querycache";
  s.statsDir = "/ordwynuser/aud";
  s.dbHost = "127.0.0.1";
  s.dbPort = port ? port : servers->port();
  s.dbCaPath = "/ordwynuser/ssl/ca.pem";
  s.title = "Test";
  s.seed = kGatewaySeed;
  s.seedLen = sizeof kGatewaySeed;
  s.downloadDir = "/ordwynuser/downloads";
  s.fileHost = "127.0.0.1";
  s.filePort = 1;  // a test that downloads names its file server (NetXferSetServer)
  s.fileCaPath = "/ordwynuser/ssl/files.pem";
  s.queryCount = kNetQueryDefCount;
  s.queries = kNetQueryDefs;
  s.formatCount = kNetRecordFormatCount;
  s.formats = kNetRecordFormats;
  s.handlerCount = kNetRequestHandlerCount;
  s.handlers = kNetRequestHandlers;
  int rc = NetClientStart(&s);
  // As the game's start: a pay record a kill left between its coin line and its queueing.
  if (rc == 0) NetReplayPayInfo();
  return rc;
}

inline void StopGatewayClient() {
  NetMsgQueueDiscard();
  NetXferDiscard();
  NetEngineDiscard();
}

// Engine rounds and pumps, as the frames run them, until pred holds (real-time deadline).
inline bool RunClientUntil(uint64_t* round, const std::function<bool()>& pred) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kGatewayDeadlineSeconds);
  while (std::chrono::steady_clock::now() < end) {
    NetEngineRound((*round)++);
    NetMsgLoop();
    if (pred()) return true;
    usleep(200);
  }
  return false;
}

// Until the message list is empty and no stored message waits to be read back.
inline bool DrainClient(uint64_t* round) {
  return RunClientUntil(round, [] {
    NetMsgCounts c;
    NetMsgGetCounts(&c);
    return c.total == 0 && c.storedFiles == 0;
  });
}

}  // namespace nettest
