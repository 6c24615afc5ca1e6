// The message list, its creation rules and getters, and the kept messages' files.
#include "online/client/net_queue.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/file.h"
#include "core/fs.h"
#include "core/n2.h"
#include "online/client/net_engine.h"
#include "online/client/net_queue_local.h"

namespace {

// Holds the one message list with its counters and folder name, shared with the pump through
// NetMsgQueue. The queueing calls build a payload and end in NetMsgCreateWith, which writes a kept
// message to disk, applies the limits and appends it; from then on the pump moves it. Callers hold
// an id as their handle and poll it through the getters, which look the message up on each call.
// The list owns its messages, and a message owns its payload and result. Nothing here locks.
NetMsgQueueState gQueue;

// Other kinds store something else in result, so they give null here, which the getters turn into
// -1 or null.
const NetResult* ResultOf(const NetRequest* m) {
  if (!m || m->kind != NET_KIND_QUERY) return nullptr;
  return static_cast<const NetResult*>(m->result);
}

// On failure payload and result are left alone; NetMsgCreateWith frees them. The zero fill starts
// every message as not detached, not finished and not on disk.
NetRequest* NewMessage(int kind, int timeout, int priority, int keep, void* payload, void* result,
                       NetReplyFn onReply, NetDoneFn onDone) {
  NetRequest* m = static_cast<NetRequest*>(NetPoolAlloc(sizeof(NetRequest)));
  if (!m) return nullptr;
  memset(m, 0, sizeof *m);
  m->id = gQueue.nextId++;
  gQueue.made++;
  m->kind = kind;
  m->queued = NetNow();
  m->timeout = timeout;
  m->priority = priority;
  m->keep = keep ? 1 : 0;
  m->state = NET_STATE_NEW;
  m->payload = payload;
  m->result = result;
  m->onReply = onReply;
  m->onDone = onDone;
  return m;
}

// The least urgent kept message still running: the largest priority number, then the largest id.
NetRequest* LeastUrgentKept() {
  NetRequest* pick = nullptr;
  for (N2* n = gQueue.list.next; n != &gQueue.list; n = n->next) {
    NetRequest* m = NetMsgOfNode(n);
    if (!m->keep || m->state == NET_STATE_DONE || m->state == NET_STATE_CANCELLED) continue;
    // Among priority 2 id 5, priority 2 id 9 and priority 1 id 12, the pick is id 9.
    if (!pick || m->priority > pick->priority ||
        (m->priority == pick->priority && m->id > pick->id))
      pick = m;
  }
  return pick;
}

// The leading decimal number of a folder entry's name; false when it has none.
bool LeadingNumber(const char* name, uint32_t* out) {
  // The cast matters: isdigit is undefined for a negative char, which a non-ASCII name can hold.
  if (!isdigit(static_cast<unsigned char>(name[0]))) return false;
  *out = static_cast<uint32_t>(strtoul(name, nullptr, 10));
  return true;
}

// Removes the folder entry whose leading number is id; true when one went.
bool RemoveById(uint32_t id) {
  DirHandle d;
  if (DirOpen(&d, gQueue.folder) != 0) return false;
  bool removed = false;
  while (const char* name = DirReadName(&d)) {
    uint32_t n;
    if (name[0] == '.' || !LeadingNumber(name, &n) || n != id) continue;
    char path[NET_MSG_PATH];
    // A cut-off path could name a different entry, so it is skipped rather than removed.
    if (snprintf(path, sizeof path, "%s/%s", gQueue.folder, name) >= (int)sizeof path) continue;
    if (FsRemove(path) == 0) {
      removed = true;
      break;
    }
  }
  DirClose(&d);
  return removed;
}

}  // namespace

NetMsgQueueState* NetMsgQueue() { return &gQueue; }

// Works only while lnk is the first member of N2Item. Never pass the list head, which is a bare N2
// and carries no message.
NetRequest* NetMsgOfNode(N2* node) { return static_cast<NetRequest*>(reinterpret_cast<N2Item*>(node)->data); }

// Frees the node but not its message, for when ownership has moved elsewhere. The successor is
// read first, so a walk can continue from the return value.
N2* NetMsgUnlinkNode(N2* node) {
  N2* next = node->next;
  NodeListUnlink(node);
  NetPoolFree(node);
  return next;
}

N2* NetMsgDropNode(N2* node) {
  NetMsgFreeQuery(NetMsgOfNode(node));
  return NetMsgUnlinkNode(node);
}

// On failure the caller still owns m.
int NetMsgAppend(NetRequest* m) {
  N2Item* node = static_cast<N2Item*>(NetPoolAlloc(sizeof(N2Item)));
  if (!node) return -1;
  memset(node, 0, sizeof *node);
  node->lnk.type = N2_PLAIN;
  node->data = m;
  NodeListAppend(&gQueue.list, &node->lnk);
  return 0;
}

int NetMsgFilePath(uint32_t id, int priority, char* path, int size) {
  // Id 12 with priority 3 gives "12.3.msg" in the folder. RemoveById and the pump's reload both
  // parse this form, so keep them in step.
  int n = snprintf(path, size, "%s/%u.%d.msg", gQueue.folder, id, priority);
  return n > 0 && n < size ? 0 : -1;
}

// Call it only while onDisk is 0, because each successful save raises the file count.
int NetMsgWriteFile(NetRequest* m) {
  if (gQueue.storedFiles <= NET_MSG_STORED_MAX) {
    char path[NET_MSG_PATH];
    if (NetMsgFilePath(m->id, m->priority, path, sizeof path) != 0) return NET_FILE_ARGS;
    int rc = NetMsgSave(path, m);
    if (rc != NET_FILE_OK) return rc;
    gQueue.storedFiles++;
  }
  // Set even when the store is at its limit and nothing was written, so the pump does not try
  // again every frame.
  m->onDisk = 1;
  return 0;
}

void NetMsgDeleteFileAt(uint32_t id, int priority) {
  char path[NET_MSG_PATH];
  // If the expected name cannot be removed, for instance because the file carries another
  // priority, the entry is looked for by id alone.
  if (NetMsgFilePath(id, priority, path, sizeof path) != 0 || FsRemove(path) != 0) RemoveById(id);
  if (gQueue.storedFiles > 0) gQueue.storedFiles--;
}

void NetMsgDeleteFile(NetRequest* m) {
  NetMsgDeleteFileAt(m->id, m->priority);
  // The pump deletes the file when a message is done and tests this flag again when dropping it,
  // so the second delete is skipped.
  m->onDisk = 0;
}

int NetMsgQueueInit(const char* folder, int (*availability)(), const void* seed, int seedLen) {
  NetMsgQueueDiscard();
  NodeListInit(&gQueue.list);
  gQueue.availability = availability;
  if (!folder) folder = "/ordwynuser/messages";
  if (strlen(folder) >= sizeof gQueue.folder) return NET_MSG_NAME;
  snprintf(gQueue.folder, sizeof gQueue.folder, "%s", folder);
  if (FsMakePath(gQueue.folder) != 0) return NET_MSG_FOLDER;
  uint32_t largest = 0;
  DirHandle d;
  if (DirOpen(&d, gQueue.folder) == 0) {
    while (const char* name = DirReadName(&d)) {
      if (name[0] == '.') continue;
      gQueue.storedFiles++;
      uint32_t n;
      if (LeadingNumber(name, &n) && n > largest) largest = n;
    }
    DirClose(&d);
  }
  // New ids start above every stored one, so a new message cannot share an id with a file waiting
  // to load. Files 4.1.msg and 9.2.msg give 10.
  gQueue.nextId = largest + 1;
  if (NetRecordKeysDerive(seed, seedLen) == NET_KEYS_KEY_FAILED) return NET_MSG_KEY;
  return 0;
}

void NetMsgQueueDiscard() {
  if (gQueue.list.next)
    for (N2* n = gQueue.list.next; n != &gQueue.list;) n = NetMsgDropNode(n);
  // The worker queues survive the reset; everything else returns to its initial value.
  BoundedQueue* queues[4] = {gQueue.queryIn, gQueue.queryReply, gQueue.xferIn, gQueue.xferReply};
  NetMsgQueueState fresh{};
  // Relies on queryIn, queryReply, xferIn and xferReply lying side by side in the struct in
  // exactly this order.
  for (int i = 0; i < 4; ++i) (&fresh.queryIn)[i] = queues[i];
  gQueue = fresh;
  // A circular list's head points at itself, so it has to be set up in place after the assignment.
  NodeListInit(&gQueue.list);
  // Ids start at 1 because handle 0 means no message.
  gQueue.nextId = 1;
}

void NetMsgSetWorkerQueues(BoundedQueue* queryIn, BoundedQueue* queryReply, BoundedQueue* xferIn,
                           BoundedQueue* xferReply) {
  gQueue.queryIn = queryIn;
  gQueue.queryReply = queryReply;
  gQueue.xferIn = xferIn;
  gQueue.xferReply = xferReply;
}

// Owns payload and result from the call on, whatever it returns, so callers must not free them
// after a failure.
int NetMsgCreateWith(uint32_t* handle, int kind, int timeout, int priority, int keep,
                     void* payload, void* result, NetReplyFn onReply, NetDoneFn onDone) {
  uint32_t ignored;
  if (!handle) handle = &ignored;
  *handle = 0;
  if (!gQueue.list.next) NodeListInit(&gQueue.list);
  NetRequest* m = NewMessage(kind, timeout, priority, keep, payload, result, onReply, onDone);
  if (!m) {
    if (kind == NET_KIND_QUERY) {
      if (payload) NetRequestDataFree(static_cast<NetRequestData*>(payload), 1);
      if (result) NetResultFree(static_cast<NetResult*>(result), 1, 1);
    } else {
      NetPoolFree(payload);
      NetPoolFree(result);
    }
    return NET_MSG_NO_RECORD;
  }
  // Comes before the limit test because a kept message that finds no room can live on as a file
  // alone.
  if (m->keep) NetMsgWriteFile(m);  // a failed write is tried again by the pump
  // These counts date from the last pump, not from this moment.
  bool atLimit = gQueue.counted.total >= NET_MSG_LIST_MAX ||
                 (m->keep && gQueue.counted.kept >= NET_MSG_KEPT_MAX);
  if (atLimit) {
    NetRequest* least = m->keep ? LeastUrgentKept() : nullptr;
    // Only a strictly more urgent message displaces another: priority 1 cancels a 3, but a 3 does
    // not cancel a 3. The cancelled one leaves the list at a later pump.
    if (least && m->priority < least->priority) {
      least->state = NET_STATE_CANCELLED;
    } else {
      // A kept message's file stays: the pump loads it once there is room.
      bool kept = m->keep && m->onDisk;
      // The handle is valid, but NetMsgFind finds nothing for it until the pump has loaded the
      // file.
      if (kept) *handle = m->id;
      NetMsgFreeQuery(m);
      return kept ? NET_MSG_OK : NET_MSG_LIST_FULL;
    }
  }
  if (NetMsgAppend(m) != 0) {
    // The caller is told of a failure, so the file must go too, or the message would be loaded and
    // sent later.
    if (m->onDisk) NetMsgDeleteFile(m);
    NetMsgFreeQuery(m);
    return NET_MSG_NO_MEMORY;
  }
  *handle = m->id;
  return NET_MSG_OK;
}

int NetMsgCreate(uint32_t* handle, int kind, int timeout, int priority, int keep, void* payload,
                 NetReplyFn onReply, NetDoneFn onDone) {
  return NetMsgCreateWith(handle, kind, timeout, priority, keep, payload, nullptr, onReply, onDone);
}

int NetQueueRequest(uint32_t* handle, int type, int lifetime, int maxRows, int len,
                    const void* payload, int timeout, int priority, int keep, NetReplyFn onReply,
                    NetDoneFn onDone) {
  if (handle) *handle = 0;
  NetRequestData* rd = nullptr;
  if (NetRequestDataCreate(&rd, type, lifetime, maxRows, len, payload, 1) != 0)
    return NET_MSG_NO_MEMORY;
  return NetMsgCreate(handle, NET_KIND_QUERY, timeout, priority, keep, rd, onReply, onDone);
}

int NetQueueWithRows(uint32_t* handle, int type, int len, const void* payload, int rowSize,
                     int rowCount, const void* rows, int timeout, NetReplyFn onReply,
                     NetDoneFn onDone) {
  if (handle) *handle = 0;
  NetRequestData* rd = nullptr;
  if (NetRequestDataCreate(&rd, type, 1, rowCount, len, payload, 1) != 0) return NET_MSG_NO_MEMORY;
  NetResult* res = nullptr;
  // The message carries rows from the start, so its getters work before any worker answers. It is
  // not kept and has priority 1.
  if (NetResultCreate(&res, rd, 1, 0, NET_CLASS_ROWS, rowSize, rowCount, rows, 1) != 0) {
    NetRequestDataFree(rd, 1);
    return NET_MSG_NO_MEMORY;
  }
  return NetMsgCreateWith(handle, NET_KIND_QUERY, timeout, 1, 0, rd, res, onReply, onDone);
}

int NetQueueDownload(uint32_t* handle, const void* job, int timeout, int priority, int keep,
                     NetReplyFn onReply, NetDoneFn onDone) {
  if (handle) *handle = 0;
  if (!job) return NET_MSG_NULL_JOB;
  void* copy = NetPoolAlloc(NET_XFER_JOB_SIZE);
  if (!copy) return NET_MSG_NO_MEMORY;
  // Copies a fixed NET_XFER_JOB_SIZE bytes, so job must point to at least that many.
  memcpy(copy, job, NET_XFER_JOB_SIZE);
  return NetMsgCreate(handle, NET_KIND_DOWNLOAD, timeout, priority, keep, copy, onReply, onDone);
}

// ---- getters ----
int NetMsgState(const NetRequest* m) {
  // A missing message, or a detached one whose answer now goes to its type handler, reads as done,
  // so a polling caller stops waiting.
  if (!m || (m->keep && m->detached)) return NET_STATE_DONE;
  return m->state;
}

int NetMsgRelease(NetRequest* m) {
  if (!m) return -1;
  // Releasing a detached message that is still running has no effect, yet returns 0; the pump
  // finishes it after the hand-over.
  if (!(m->keep && m->detached && m->state != NET_STATE_DONE)) m->finished = 1;
  return 0;
}

int NetMsgError(const NetRequest* m) {
  const NetResult* r = ResultOf(m);
  return r ? r->resultClass : -1;
}

int NetMsgRowCount(const NetRequest* m) {
  const NetResult* r = ResultOf(m);
  return r ? r->rowCount : -1;
}

// The pointer belongs to the message and dies when a pump replaces the result or drops the
// message.
const void* NetMsgRows(const NetRequest* m) {
  if (m && m->kind == NET_KIND_TEXT) return m->result;
  const NetResult* r = ResultOf(m);
  return r ? r->rows : nullptr;
}

int NetMsgCopyRows(const NetRequest* m, void* buffer, int size) {
  const NetResult* r = ResultOf(m);
  if (!r || !buffer || size < 0) return -1;
  memset(buffer, 0, (size_t)size);
  if (!r->rows || r->rowCount <= 0 || r->rowSize <= 0) return 0;
  // Widened before multiplying, since 70000 rows of 70000 bytes would overflow an int.
  int64_t bytes = (int64_t)r->rowSize * r->rowCount;
  if (bytes > size) bytes = size;
  memcpy(buffer, r->rows, (size_t)bytes);
  // Gives the result's full row count, not how many fitted: ten 8-byte rows into 20 bytes copy two
  // and a half rows and return 10.
  return r->rowCount;
}

int NetMsgType(const NetRequest* m) {
  // 0 stands for a message that is no query or has no payload.
  if (!m || m->kind != NET_KIND_QUERY || !m->payload) return 0;
  return static_cast<const NetRequestData*>(m->payload)->type;
}

time_t NetMsgResultTime(const NetRequest* m) {
  const NetResult* r = ResultOf(m);
  return r ? r->time : -1;
}

int NetMsgDownloadStatus(const NetRequest* m) {
  // Also -1 while no status has been stored yet.
  if (!m || m->kind != NET_KIND_DOWNLOAD || !m->result) return -1;
  int status;
  memcpy(&status, m->result, sizeof status);
  return status;
}

NetRequest* NetMsgFind(uint32_t handle) {
  if (handle == 0 || !gQueue.list.next) return nullptr;
  for (N2* n = gQueue.list.next; n != &gQueue.list; n = n->next)
    if (NetMsgOfNode(n)->id == handle) return NetMsgOfNode(n);
  return nullptr;
}

// For an unknown or dropped handle the look-up gives null, so the state reads as done and the
// other numeric getters return -1, except the type, which is 0.
int NetMsgStateByHandle(uint32_t h) { return NetMsgState(NetMsgFind(h)); }
int NetMsgReleaseByHandle(uint32_t h) { return NetMsgRelease(NetMsgFind(h)); }
int NetMsgErrorByHandle(uint32_t h) { return NetMsgError(NetMsgFind(h)); }
int NetMsgRowCountByHandle(uint32_t h) { return NetMsgRowCount(NetMsgFind(h)); }
int NetMsgCopyRowsByHandle(uint32_t h, void* buffer, int size) {
  return NetMsgCopyRows(NetMsgFind(h), buffer, size);
}
const char* NetMsgReplyTextByHandle(uint32_t h) {
  return static_cast<const char*>(NetMsgRows(NetMsgFind(h)));
}
int NetMsgTypeByHandle(uint32_t h) { return NetMsgType(NetMsgFind(h)); }
time_t NetMsgResultTimeByHandle(uint32_t h) { return NetMsgResultTime(NetMsgFind(h)); }
int NetMsgDownloadStatusByHandle(uint32_t h) { return NetMsgDownloadStatus(NetMsgFind(h)); }

// For when the code behind the callbacks goes away. Kept messages run on towards their type
// handlers; the rest are freed at once, and answers still on their way are dropped by id in the
// merge. Do not call it from a pump callback, as it frees nodes the walk is using.
void NetMsgDetachAll() {
  if (!gQueue.list.next) return;
  for (N2* n = gQueue.list.next; n != &gQueue.list;) {
    NetRequest* m = NetMsgOfNode(n);
    m->onReply = nullptr;
    m->onDone = nullptr;
    if (m->keep) {
      m->detached = 1;
      n = n->next;
    } else {
      n = NetMsgDropNode(n);
    }
  }
}

void NetGetVersion(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  // The build is in hexadecimal: 1, 2 and 26 print as " 1.02.1a".
  snprintf(buffer, (size_t)size, "%2d.%02d.%02x", NET_VERSION_MAJOR, NET_VERSION_MINOR,
           NET_VERSION_BUILD);
}

void NetMsgGetCounts(NetMsgCounts* out) {
  if (!out) return;
  *out = gQueue.counted;
  // The pump resets its counts each frame and never fills these three, so they come from the
  // running values.
  out->storedFiles = gQueue.storedFiles;
  out->nextId = gQueue.nextId;
  out->made = gQueue.made;
}
