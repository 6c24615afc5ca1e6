// The load queue as a stand-in, without a loader behind it: a request is queued under its
// lower-cased name with the next id and stays as it was made (status in progress, progress 0),
// since nothing steps it; its status and release are read by name as the queue's own are
// (release of a request that is not complete gives NBLOAD_NOT_COMPLETE). Init and flush free
// every request. Resources are loaded by the blocking paths alone.
#include <cstring>

#include "cmdlang/nbload.h"
#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/mem.h"

struct NBLoadReq {
  N2 link;
  uint32_t id;
  char name[128];
};

namespace {

N2 gQueue;
uint32_t gCounter;

N2* Queue() {
  if (!gQueue.next) NodeListInit(&gQueue);
  return &gQueue;
}

NBLoadReq* FindByName(const char* name) {
  if (!name) return nullptr;
  N2* head = Queue();
  for (N2* n = head->next; n != head; n = n->next)
    if (strcmp(reinterpret_cast<NBLoadReq*>(n)->name, name) == 0) return reinterpret_cast<NBLoadReq*>(n);
  return nullptr;
}

void FreeAll() {
  N2* head = Queue();
  while (!NodeListIsEmpty(head)) MemFree(NodeListUnlink(head->next));
}

}  // namespace

int NBLoadInit() {
  FreeAll();
  gCounter = 0;
  return 0;
}

int NBLoadFlush(int) {
  FreeAll();
  return 0;
}

int NBLoadRequest(const char* name, NBLoadCallback, uint32_t* outId) {
  if (outId) *outId = 0;
  size_t n = name ? strlen(name) : 0;
  if (n == 0 || n >= sizeof(NBLoadReq::name) || !respIsPlainName(name, name + n))
    return NBLOAD_BAD_NAME;
  char group[sizeof(Res::name)] = {};
  strncpy(group, name, sizeof(group) - 1);
  if (ResFind(nullptr, group, RES_GROUP, nullptr)) return NBLOAD_ALREADY_LOADED;
  auto* q = static_cast<NBLoadReq*>(MemAllocZero(sizeof(NBLoadReq)));
  if (!q) return NBLOAD_NO_MEMORY;
  for (size_t i = 0; i < n; i++) q->name[i] = (name[i] >= 'A' && name[i] <= 'Z') ? char(name[i] + 32) : name[i];
  q->link.type = N2_PLAIN;
  q->id = ++gCounter;
  NodeListAppend(Queue(), &q->link);
  if (outId) *outId = q->id;
  return NBLOAD_QUEUED;
}

int NBLoadStatusByName(const char* name, float* outProgress) {
  if (!FindByName(name)) return NBLOAD_NO_REQUEST;
  if (outProgress) *outProgress = 0.f;
  return NBLOAD_LOADING;
}

int NBLoadReleaseByName(const char* name) {
  return FindByName(name) ? NBLOAD_NOT_COMPLETE : NBLOAD_NO_REQUEST;
}
