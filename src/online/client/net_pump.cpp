// The per-frame message pump: merges the workers' answers back into the list, steps every
// message (limits, time-outs, hand-over, reply handlers, release), and brings stored kept
// messages back one at a time.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/file.h"
#include "core/fs.h"
#include "online/client/net_engine.h"
#include "online/client/net_engine_stats.h"
#include "online/client/net_queue_local.h"

namespace {

// Moves each listed message through its states once per frame. NetMsgLoop first merges what the
// workers left on the reply queues, then walks the list with StepOne, and last may load one stored
// message. A worker gets a clone, and its answer finds the listed message again by id; only a
// cancelled message is handed over itself. The four queue look-ups prefer the queues held in the
// shared state and fall back to the workers' own.
BoundedQueue* QueryIn() {
  NetMsgQueueState* q = NetMsgQueue();
  return q->queryIn ? q->queryIn : NetEngineInputQueue();
}
BoundedQueue* QueryReply() {
  NetMsgQueueState* q = NetMsgQueue();
  return q->queryReply ? q->queryReply : NetEngineReplyQueue();
}
BoundedQueue* XferIn() {
  NetMsgQueueState* q = NetMsgQueue();
  return q->xferIn ? q->xferIn : NetXferInputQueue();
}
BoundedQueue* XferReply() {
  NetMsgQueueState* q = NetMsgQueue();
  return q->xferReply ? q->xferReply : NetXferReplyQueue();
}

// A text counts with any result, a query only when its result is of the rows class, and a download
// never does.
bool UsableAnswer(const NetRequest* m) {
  if (!m->result) return false;
  if (m->kind == NET_KIND_TEXT) return true;
  return m->kind == NET_KIND_QUERY &&
         static_cast<const NetResult*>(m->result)->resultClass == NET_CLASS_ROWS;
}

// Leaves the caller's pointer dangling, so both callers store a new result straight after. A
// query's result is a NetResult with its own release call; other kinds hold one flat pool block.
void FreeResult(int kind, void* result) {
  if (!result) return;
  if (kind == NET_KIND_QUERY)
    NetResultFree(static_cast<NetResult*>(result), 1, 1);
  else
    NetPoolFree(result);
}

NetRequest* FindById(uint32_t id) {
  NetMsgQueueState* q = NetMsgQueue();
  for (N2* n = q->list.next; n != &q->list; n = n->next)
    if (NetMsgOfNode(n)->id == id) return NetMsgOfNode(n);
  return nullptr;
}

// Takes ownership of reply. When its message has left the list or is already done, the late answer
// is dropped with it.
void Merge(NetRequest* reply) {
  NetRequest* m = FindById(reply->id);
  if (m && m->state != NET_STATE_DONE) {
    if (m->kind == NET_KIND_QUERY && m->priority != reply->priority) {
      // The new file first: a crash between the two leaves the message stored once or twice,
      // never lost (a duplicate of the same id is skipped on reload).
      uint32_t oldPriority = m->priority;
      bool stored = m->keep && m->onDisk;
      // Must change before the write, because NetMsgWriteFile builds the file name from the
      // message's current priority.
      m->priority = reply->priority;
      if (m->keep) {
        m->onDisk = 0;
        if (NetMsgWriteFile(m) == 0 && stored) NetMsgDeleteFileAt(m->id, (int)oldPriority);
        if (!m->onDisk && stored) m->onDisk = 1;  // the old file still holds it
      }
    }
    // A second provisional reply must not replace rows already held with something less useful; a
    // reply in any other state still does.
    bool keepOwn = reply->state == NET_STATE_PROVISIONAL && m->state == NET_STATE_PROVISIONAL &&
                   UsableAnswer(m);
    if (!keepOwn) {
      m->state = reply->state;
      FreeResult(m->kind, m->result);
      m->result = reply->result;
      // The result now belongs to m. Without this, freeing reply below would free it too.
      reply->result = nullptr;
    }
  }
  NetMsgFreeQuery(reply);
}

void TakeReplies(BoundedQueue* queue) {
  if (!queue) return;
  // Caps the merging done in one frame for each queue; the rest stays queued for later frames.
  for (int i = 0; i < NET_MSG_TAKE_PER_PUMP; ++i) {
    void* item = nullptr;
    if (QueuePop(queue, &item) != QUEUE_OK || !item) break;
    Merge(static_cast<NetRequest*>(item));
  }
}

void AddReplyStats(const NetRequest* m, time_t now) {
  const NetResult* r = static_cast<const NetResult*>(m->result);
  int type = NetMsgType(m);
  // r must not be read before the kind test, since a download's result is a bare int. The type
  // indexes the tables, hence the range test.
  if (m->kind != NET_KIND_QUERY || !r || type < 0 || type >= NET_STATS_IDS) return;
  NetQueryStats* s = NetEngineStats();
  uint32_t count = ++s->idDelivered[type];
  s->idLastDelivered[type] = static_cast<uint32_t>(r->time);
  // A result stamped later than now adds no age but still counts as delivered. Ages of 10 and 20
  // seconds give 30 / 2 = 15.
  if (now > r->time) s->idTotalAge[type] += static_cast<uint32_t>(now - r->time);
  s->idAverageAge[type] = s->idTotalAge[type] / count;
}

// The placeholder (or the cache folder's answer) of a non-kept query that outlived its time-out.
void GiveTimeoutAnswer(NetRequest* m, time_t now) {
  const NetRequestData* rd = static_cast<const NetRequestData*>(m->payload);
  // Only a query with a positive lifetime may be answered from the cache; otherwise, or on a miss,
  // it gets an empty result of class NET_CLASS_PENDING.
  NetResult* answer = rd->lifetime > 0 ? NetCacheFind(rd) : nullptr;
  if (!answer && NetResultCreate(&answer, rd, 1, now, NET_CLASS_PENDING, 0, 0, nullptr, 0) != 0)
    answer = nullptr;
  if (!answer) return;  // no memory: the message still ends, without an answer
  FreeResult(m->kind, m->result);
  m->result = answer;
}

NetRequest* CloneForWorker(const NetRequest* m) {
  if (m->kind == NET_KIND_QUERY) return NetMsgCloneQuery(m);
  NetRequest* copy = static_cast<NetRequest*>(NetPoolAlloc(sizeof(NetRequest)));
  if (!copy) return nullptr;
  *copy = *m;
  // The struct copy shares both pointers with m. They are cleared so that freeing a half-built
  // copy cannot free the original's blocks.
  copy->payload = nullptr;
  copy->result = nullptr;
  if (m->payload) {
    copy->payload = NetPoolAlloc(NET_XFER_JOB_SIZE);
    if (!copy->payload) {
      NetPoolFree(copy);
      return nullptr;
    }
    memcpy(copy->payload, m->payload, NET_XFER_JOB_SIZE);
  }
  if (m->result) {
    copy->result = NetPoolAlloc(sizeof(int));
    if (!copy->result) {
      NetMsgFreeQuery(copy);
      return nullptr;
    }
    memcpy(copy->result, m->result, sizeof(int));
  }
  return copy;
}

BoundedQueue* InputOf(const NetRequest* m) {
  return m->kind == NET_KIND_DOWNLOAD ? XferIn() : QueryIn();
}

void CallReplyOnce(NetRequest* m) {
  NetReplyFn fn = m->onReply;
  // Cleared before the call, so the handler runs once even though a done message is stepped again
  // every frame until it is released.
  m->onReply = nullptr;
  if (fn) fn(m);
}

void Finish(NetRequest* m) {
  NetDoneFn fn = m->onDone;
  m->onDone = nullptr;
  if (fn) fn(m);
  m->finished = 1;
}

// Returns the next node.
N2* StepOne(N2* node, time_t now) {
  NetMsgQueueState* q = NetMsgQueue();
  NetRequest* m = NetMsgOfNode(node);
  q->counted.total++;
  if (m->kind == NET_KIND_TEXT) q->counted.text++;
  if (m->kind == NET_KIND_QUERY) q->counted.query++;
  if (m->kind == NET_KIND_DOWNLOAD) q->counted.download++;
  if (m->keep) q->counted.kept++;
  if (!m->finished && m->state != NET_STATE_DONE && m->state != NET_STATE_CANCELLED) q->counted.active++;

  // Release only marks a message, so a handler may release its own during the walk; the node goes
  // on the next pass.
  if (m->finished) {
    if (m->onDisk) NetMsgDeleteFile(m);
    AddReplyStats(m, now);
    return NetMsgDropNode(node);
  }
  if (!m->keep && now - m->queued > NET_MSG_FORGET_SECONDS) {
    if (m->onDone) m->onDone(m);
    return NetMsgDropNode(node);
  }
  // Queued at 100 with a timeout of 30, a message still waits at 130 and times out at 131.
  if (m->state != NET_STATE_DONE && m->state != NET_STATE_CANCELLED &&
      m->queued + m->timeout < now) {
    // A kept message never gives up: its caller is told once, it becomes detached, and its clock
    // restarts while it goes on waiting for the real answer.
    if (m->keep) {
      m->detached = 1;
      CallReplyOnce(m);
      m->onDone = nullptr;
      m->queued = now;
    } else {
      if (m->state != NET_STATE_PROVISIONAL && m->kind == NET_KIND_QUERY && m->payload)
        GiveTimeoutAnswer(m, now);
      // The switch below sees the new state, so the reply handler runs in this same pass. A
      // provisional message keeps the result it has.
      m->state = NET_STATE_DONE;
    }
  }
  // Also retries a write that failed when the message was created.
  if (m->keep && m->state != NET_STATE_DONE && m->state != NET_STATE_CANCELLED && !m->onDisk)
    NetMsgWriteFile(m);

  switch (m->state) {
    case NET_STATE_NEW:
    case NET_STATE_WAITING:
    case NET_STATE_RESEND: {
      if (m->kind == NET_KIND_TEXT) {
        m->state = NET_STATE_SENDING;
        break;
      }
      // The worker owns the copy once it is pushed; the listed message stays here for time-outs
      // and for the merge.
      NetRequest* copy = CloneForWorker(m);
      if (!copy) break;
      // Busy, full or no node: the message keeps its state and goes again next frame.
      if (QueuePush(InputOf(m), copy) == QUEUE_OK)
        m->state = NET_STATE_SENDING;
      else
        NetMsgFreeQuery(copy);
      break;
    }
    case NET_STATE_DONE:
      CallReplyOnce(m);
      if (m->onDisk) NetMsgDeleteFile(m);
      // Nobody is waiting for a detached message any more, so the handler of its type consumes the
      // answer, and the next pass drops it.
      if (m->keep && m->detached) {
        const NetTypeHandler* h = NetTypeHandlerGet(NetMsgType(m));
        if (h && h->handle) h->handle(m);
        m->finished = 1;
      } else if (now - m->queued > NET_MSG_FORGET_SECONDS) {
        Finish(m);
      }
      break;
    case NET_STATE_CANCELLED:
      // The worker drops every copy of this id and frees the message itself.
      if (QueuePush(InputOf(m), m) == QUEUE_OK) return NetMsgUnlinkNode(node);
      break;
    default:
      break;
  }
  return node->next;
}

struct StoredPick {
  uint32_t id;
  int priority;
  char name[NET_MSG_PATH];
  bool found;
};

void PickStored(StoredPick* pick) {
  NetMsgQueueState* q = NetMsgQueue();
  pick->found = false;
  DirHandle d;
  if (DirOpen(&d, q->folder) != 0) return;
  while (const char* name = DirReadName(&d)) {
    if (name[0] == '.' || !isdigit(static_cast<unsigned char>(name[0]))) continue;
    char* end = nullptr;
    uint32_t id = static_cast<uint32_t>(strtoul(name, &end, 10));
    if (FindById(id)) continue;
    // "12.3.msg" gives id 12 and priority 3; a name without a dot after the number gets priority
    // 0.
    int priority = (end && *end == '.') ? static_cast<int>(strtol(end + 1, nullptr, 10)) : 0;
    // The smallest priority number wins, then the smallest id: of "7.2.msg" and "9.1.msg", the
    // second is picked.
    if (pick->found && (priority > pick->priority ||
                        (priority == pick->priority && id >= pick->id)))
      continue;
    if (strlen(name) >= sizeof pick->name) continue;
    pick->found = true;
    pick->id = id;
    pick->priority = priority;
    snprintf(pick->name, sizeof pick->name, "%s", name);
  }
  DirClose(&d);
}

void LoadNextStored(time_t now) {
  NetMsgQueueState* q = NetMsgQueue();
  StoredPick pick;
  PickStored(&pick);
  if (!pick.found) return;
  char path[NET_MSG_PATH * 2];
  snprintf(path, sizeof path, "%s/%s", q->folder, pick.name);
  NetRequest* m = static_cast<NetRequest*>(NetPoolAlloc(sizeof(NetRequest)));
  int rc = NET_FILE_NO_MEMORY;
  if (m) {
    memset(m, 0, sizeof *m);
    rc = NetMsgLoad(path, m);
  }
  if (rc == NET_FILE_OK) {
    m->queued = now;
    m->state = NET_STATE_NEW;
    if (m->id != pick.id || m->priority != pick.priority) {
      // The file's name disagrees with its record: keep the record and rename by rewriting.
      m->onDisk = 0;
      if (NetMsgWriteFile(m) == 0) {
        if (FsRemove(path) == 0 && q->storedFiles > 0) q->storedFiles--;
      }
    }
    // If the append fails, the message is freed but its file stays, so a later frame can try
    // again.
    if (NetMsgAppend(m) == 0) {
      q->loadFailures = 0;
      return;
    }
  }
  if (m) NetMsgFreeQuery(m);
  // Running out of memory is not held against the file. An unreadable one would be picked again
  // each time and block those behind it, so it is removed at the fifth failure.
  if (rc != NET_FILE_OK && rc != NET_FILE_NO_MEMORY && ++q->loadFailures >= NET_MSG_LOAD_TRIES) {
    if (FsRemove(path) == 0 && q->storedFiles > 0) q->storedFiles--;
    q->loadFailures = 0;
  }
}

}  // namespace

int NetMsgLoop() {
  NetMsgQueueState* q = NetMsgQueue();
  if (!q->list.next) NodeListInit(&q->list);
  time_t now = NetNow();
  // Merging comes before stepping, so an answer that has already arrived beats a time-out falling
  // due in the same frame.
  TakeReplies(QueryReply());
  TakeReplies(XferReply());
  q->counted = NetMsgCounts{};
  for (N2* n = q->list.next; n != &q->list;) n = StepOne(n, now);
  NetQueryStats* s = NetEngineStats();
  s->inputItems = static_cast<uint32_t>(QueueCount(QueryIn()));
  s->replyItems = static_cast<uint32_t>(QueueCount(QueryReply()));
  // Availability holds back only the loading of stored messages; listed ones are still stepped and
  // sent.
  bool mayWork = !q->availability || q->availability() != 0;
  // With no more files than kept messages in the list, there is nothing to bring back and the
  // folder scan is skipped.
  if (mayWork && q->counted.kept < NET_MSG_KEPT_MAX && q->counted.kept < q->storedFiles)
    LoadNextStored(now);
  return 0;
}
