// Host-name lookups: getaddrinfo (thread-safe) on the caller's thread, or one at a time on a
// detached worker whose late result is dropped.
#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/net.h"
#include "core/base/net_local.h"
#include "core/base/stopwatch.h"
#include "core/base/thread.h"

namespace {

enum { kIdle = 0, kRunning = 1, kDone = 2 };
constexpr int64_t kDeadlineSeconds = 120;

struct LookupSlot {
  int state;
  int64_t deadline;
  int failed;
  char name[256];
  char result[256];
  unsigned generation;  // tells a late worker that its lookup was given up
};

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
LookupSlot g_slot;
std::atomic<NetLookupFn> g_lookup{nullptr};

struct WorkerArg {
  unsigned generation;
  int64_t deadline;
  char name[256];
};

int64_t NowSeconds() { return (int64_t)(ClockMicros() / 1000000); }

void LookupWorker(void* p) {
  WorkerArg* arg = (WorkerArg*)p;
  char result[256] = "";
  NetLookupFn fn = g_lookup.load();
  int rc = (fn ? fn : NetResolveHost)(arg->name, result, sizeof result);
  pthread_mutex_lock(&g_lock);
  bool current = g_slot.state == kRunning && g_slot.generation == arg->generation &&
                 NowSeconds() <= arg->deadline;
  if (current) {
    g_slot.failed = rc != 0;
    memcpy(g_slot.result, rc == 0 ? result : "", rc == 0 ? strlen(result) + 1 : 1);
    g_slot.state = kDone;
  }
  pthread_mutex_unlock(&g_lock);
  free(arg);
}

// Called with the lock held.
int StartLookup(const char* name) {
  WorkerArg* arg = (WorkerArg*)malloc(sizeof *arg);
  if (!arg) return 4;
  g_slot.generation++;
  g_slot.state = kRunning;
  g_slot.failed = 0;
  g_slot.result[0] = '\0';
  g_slot.deadline = NowSeconds() + kDeadlineSeconds;
  memcpy(g_slot.name, name, strlen(name) + 1);
  arg->generation = g_slot.generation;
  arg->deadline = g_slot.deadline;
  memcpy(arg->name, name, strlen(name) + 1);
  pthread_t thread;
  ThreadStart start = {LookupWorker, arg};
  if (ThreadStartDetached(&thread, &start) != 0) {
    free(arg);
    g_slot.state = kIdle;
    return 4;
  }
  return 2;
}

// Called with the lock held.
int CollectOrWait(const char* name, char* dest, int size) {
  if (g_slot.state == kDone && strcmp(g_slot.name, name) == 0) {
    g_slot.state = kIdle;
    snprintf(dest, (size_t)size, "%s", g_slot.result);
    return g_slot.failed ? 3 : 0;
  }
  if (NowSeconds() > g_slot.deadline) g_slot.state = kIdle;
  return 2;
}

}  // namespace

int NetResolveHost(const char* name, char* dest, int size) {
  if (!dest || size < 1) return -1;
  dest[0] = '\0';
  if (!name || !name[0]) return -1;
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return -1;
  char text[INET_ADDRSTRLEN] = "";
  const struct sockaddr_in* in = (const struct sockaddr_in*)list->ai_addr;
  bool ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
  freeaddrinfo(list);
  if (!ok || strlen(text) >= (size_t)size) return -1;
  memcpy(dest, text, strlen(text) + 1);
  return 0;
}

int NetResolveHostAsync(const char* name, char* dest, int size) {
  if (!name || !name[0] || strlen(name) >= sizeof g_slot.name || !dest || size < 1) return 1;
  pthread_mutex_lock(&g_lock);
  int rc = g_slot.state == kIdle ? StartLookup(name) : CollectOrWait(name, dest, size);
  pthread_mutex_unlock(&g_lock);
  return rc;
}

void NetResolveSetLookup(NetLookupFn fn) { g_lookup.store(fn); }

void NetResolveResetSlot() {
  pthread_mutex_lock(&g_lock);
  g_slot.state = kIdle;
  g_slot.generation++;
  pthread_mutex_unlock(&g_lock);
}
