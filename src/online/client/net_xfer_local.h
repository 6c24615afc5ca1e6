// The transfer thread's own state, shared by its loop and its jobs.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/crypt.h"
#include "online/client/net_http.h"
#include "online/client/net_xfer.h"

enum { NET_XFER_PATH_MAX = 1024 };

struct NetXferState {
  std::mutex serverLock;  // guards host and port against NetXferSetServer
  char host[NET_HOST_MAX + 1];
  int port;
  char caPath[NET_XFER_PATH_MAX];
  char downloads[NET_XFER_PATH_MAX];
  char statsPath[NET_XFER_PATH_MAX];
  ClientIdentity identity;
  bool identityMade;
  int (*availability)();
  uint32_t stats[NET_XSTAT_WORDS];
  HttpExchange* http;   // made at set-up, one exchange for every job
  bool httpOpen;        // the exchange of the running job is created
  std::atomic<int> busy;
};
NetXferState* NetXferStateGet();

int64_t NetXferNowMs();
void NetXferSleep(int ms);
// Waits while the availability callback says online work must hold off.
void NetXferWaitAvailable();
// Adds one to a counter and stamps its time word (no time word: -1).
void NetXferCount(int word, int timeWord);

enum NetXferGetResult { NET_GET_OK = 0, NET_GET_NOT_FOUND = 1, NET_GET_FAILED = 2,
                        NET_GET_RANGE = 3 };  // the range asked lies past the server file's end
// One GET of path from rangeStart into the file target (absolute, under the root) or the buffer.
int NetXferGet(const char* path, int rangeStart, const char* target, char* buffer, int size);
// Ends the running job's connection.
void NetXferEndJob();

// Folders made component by component; a link or a file in the way fails (-1), so nothing is
// written through a link. 0 made or there.
int NetXferMakeFolder(const char* path);
