// The non-blocking load queue: requests made, stepped strictly in order, waited for, released
// and flushed. Names become file names, so only plain names are queued.
#include <cstring>
#include <new>

#include "cmdlang/nbload.h"
#include "cmdlang/resp.h"
#include "core/base/thread.h"
#include "core/mem.h"
#include "core/text.h"

namespace {

N2 gQueue;
uint32_t gCounter;

N2* Queue() {
  if (!gQueue.next) NodeListInit(&gQueue);
  return &gQueue;
}

NBLoadReq* ReqOf(N2* n) { return reinterpret_cast<NBLoadReq*>(n); }

bool Settled(const NBLoadReq* q) {
  return q->state == NBLOAD_STATE_COMPLETE || q->state == NBLOAD_STATE_RELEASED;
}

// A worker may still be filling the request's buffers: it must finish before they go. Only a
// request waiting for its file (state 1) has a job in flight.
void WaitForJob(NBLoadReq* q) {
  if (q->mem || q->state != NBLOAD_STATE_WAIT) return;
  FileJobAwait(&q->job);
}

void FreeReq(NBLoadReq* q) {
  WaitForJob(q);
  if (!Settled(q) && q->state != NBLOAD_STATE_START) {
    q->callback = nullptr;
    NBLoadFail(q, RES_LOAD_FAILED);  // frees a chunk in flight and closes the file
  }
  NodeListUnlink(&q->link);
  q->~NBLoadReq();
  MemFree(q);
}

bool LowerName(const char* name, char out[NBLOAD_NAME_SIZE]) {
  if (!name) return false;
  size_t n = strlen(name);
  if (n == 0 || n >= NBLOAD_NAME_SIZE || !respIsPlainName(name, name + n)) return false;
  for (size_t i = 0; i <= n; i++) {
    char c = name[i];
    out[i] = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
  }
  return true;
}

// The group a loaded file leaves bears the request's name, cut to a record name.
bool GroupLoaded(const char* lowered) {
  char name[sizeof(Res::name)];
  StrCopy(name, lowered, sizeof(name));
  return ResFind(nullptr, name, RES_GROUP, nullptr) != nullptr;
}

int MakeRequest(NBLoadReq** out, const char* name, NBLoadCallback callback, uint32_t* outId) {
  if (outId) *outId = 0;
  char lowered[NBLOAD_NAME_SIZE];
  if (!LowerName(name, lowered)) return NBLOAD_BAD_NAME;
  if (GroupLoaded(lowered)) return NBLOAD_ALREADY_LOADED;
  void* mem = MemAllocZero(sizeof(NBLoadReq));
  if (!mem) return NBLOAD_NO_MEMORY;
  NBLoadReq* q = new (mem) NBLoadReq();
  q->job.state.store(FILEJOB_DONE, std::memory_order_relaxed);  // no job yet
  q->link.type = N2_PLAIN;
  q->id = ++gCounter;
  memcpy(q->name, lowered, sizeof(q->name));
  ResGetLoadTag(q->tag);
  q->callback = callback;
  NodeListAppend(Queue(), &q->link);
  if (outId) *outId = q->id;
  *out = q;
  return NBLOAD_QUEUED;
}

// A request finished at once blocks while its file job runs and wakes as the job ends: a job on a
// file in the page cache ends within tens of microseconds, and any sleep of a fixed length made a
// load wait longer than its reads. A request read from memory has no job.
void AwaitDisk(NBLoadReq* q) {
  if (!q->mem) FileJobAwait(&q->job);
}

// Runs a request to its end, blocked while it waits for the disk. It is found again by id after
// every step, as a record's text may have freed it meanwhile.
// Its reads run in place: a worker started for each would cost its start and its wake-up, which
// on a loaded machine wait for a processor, while this thread only waits for it.
void Finish(uint32_t id) {
  for (NBLoadReq* q = NBLoadFindById(id); q && !Settled(q) && !q->busy; q = NBLoadFindById(id)) {
    if (q->state == NBLOAD_STATE_WAIT) AwaitDisk(q);  // a read started by an earlier frame's step
    q->job.inPlace = 1;
    ResLoadStep(q);
    NBLoadReq* still = NBLoadFindById(id);
    if (still == q) q->job.inPlace = 0;
    if (still == q && q->state == NBLOAD_STATE_WAIT) AwaitDisk(q);
  }
}

}  // namespace

int NBLoadInit() {
  N2* head = Queue();
  while (!NodeListIsEmpty(head)) FreeReq(ReqOf(head->next));
  gCounter = 0;
  return 0;
}

int NBLoadRequest(const char* name, NBLoadCallback callback, uint32_t* outId) {
  NBLoadReq* q = nullptr;
  return MakeRequest(&q, name, callback, outId);
}

int NBLoadRequestBytes(const char* name, const void* bytes, size_t size, NBLoadCallback callback,
                       uint32_t* outId) {
  NBLoadReq* q = nullptr;
  int rc = MakeRequest(&q, name, callback, outId);
  if (rc == NBLOAD_QUEUED) {
    q->mem = static_cast<const uint8_t*>(bytes);
    q->memSize = bytes ? size : 0;
  }
  return rc;
}

int NBLoadStep() {
  N2* head = Queue();
  for (N2* n = head->next; n != head;) {
    NBLoadReq* q = ReqOf(n);
    n = n->next;
    if (q->state == NBLOAD_STATE_RELEASED) {
      FreeReq(q);
      continue;
    }
    if (q->state == NBLOAD_STATE_COMPLETE || q->busy) continue;
    ResLoadStep(q);
    return 1;
  }
  return 0;
}

NBLoadReq* NBLoadFindById(uint32_t id) {
  N2* head = Queue();
  for (N2* n = head->next; n != head; n = n->next)
    if (ReqOf(n)->id == id) return ReqOf(n);
  return nullptr;
}

NBLoadReq* NBLoadFindByName(const char* name) {
  if (!name) return nullptr;
  N2* head = Queue();
  for (N2* n = head->next; n != head; n = n->next)
    if (strcmp(ReqOf(n)->name, name) == 0) return ReqOf(n);
  return nullptr;
}

int NBLoadStatusOf(NBLoadReq* q, float* outProgress) {
  if (!q) return NBLOAD_NO_REQUEST;
  if (outProgress) *outProgress = q->progress;
  return q->status;
}
int NBLoadStatus(uint32_t id, float* outProgress) {
  return NBLoadStatusOf(NBLoadFindById(id), outProgress);
}
int NBLoadStatusByName(const char* name, float* outProgress) {
  return NBLoadStatusOf(NBLoadFindByName(name), outProgress);
}

int NBLoadReleaseReq(NBLoadReq* q) {
  if (!q) return NBLOAD_NO_REQUEST;
  if (q->state != NBLOAD_STATE_COMPLETE) return NBLOAD_NOT_COMPLETE;
  q->state = NBLOAD_STATE_RELEASED;
  return 0;
}
int NBLoadRelease(uint32_t id) { return NBLoadReleaseReq(NBLoadFindById(id)); }
int NBLoadReleaseByName(const char* name) { return NBLoadReleaseReq(NBLoadFindByName(name)); }

int NBLoadWaitReq(NBLoadReq* q) {
  if (q) Finish(q->id);
  return 0;
}
int NBLoadWait(uint32_t id) {
  Finish(id);
  return 0;
}
int NBLoadWaitByName(const char* name) { return NBLoadWaitReq(NBLoadFindByName(name)); }

int NBLoadFlush(int dropUnstarted) {
  N2* head = Queue();
  N2* n = head->next;
  while (n != head) {
    NBLoadReq* q = ReqOf(n);
    if (q->busy) {  // the request whose record is running this: it finishes by itself
      n = n->next;
      continue;
    }
    if (dropUnstarted) q->callback = nullptr;
    uint32_t id = q->id;
    if (q->state != NBLOAD_STATE_RELEASED && !(dropUnstarted && q->state == NBLOAD_STATE_START))
      Finish(id);
    if (NBLoadReq* still = NBLoadFindById(id)) FreeReq(still);
    n = head->next;
  }
  return 0;
}

int NBLoadFrame(NBLoadClockFn clock, uint32_t budgetMs) {
  uint64_t start = clock ? clock() : 0;
  int steps = 0;
  while (steps < NBLOAD_FRAME_STEPS) {
    if (!NBLoadStep()) break;
    steps++;
    if (clock && clock() - start >= budgetMs) break;
  }
  return steps;
}
