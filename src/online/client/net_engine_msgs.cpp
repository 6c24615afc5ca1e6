// The query engine's messages: taking them in, stepping them, choosing the next to send,
// writing its call, and sharing an answer with every message that waits for it.
#include <cstdlib>
#include <cstring>

#include "online/client/net_engine_local.h"

namespace {

constexpr int kCacheCopyEntries = 2000;    // a disk answer joins memory below this many entries
constexpr int64_t kCacheCopyBytes = 4999999;
const char kCallHead[] = "call ";
const char kCallOpen[] = "(";
const char kCallTail[] = ");\n";

NetRequest* MsgOf(N2* node) { return static_cast<NetRequest*>(reinterpret_cast<N2Item*>(node)->data); }

NetRequestData* PayloadOf(NetRequest* m) { return static_cast<NetRequestData*>(m->payload); }

NetResult* ResultOf(NetRequest* m) { return static_cast<NetResult*>(m->result); }

void SetResult(NetRequest* m, NetResult* result) {
  if (m->result) NetResultFree(ResultOf(m), 1, 1);
  m->result = result;
}


bool IsQuery(const NetRequest* m) { return m->kind == NET_KIND_QUERY && m->payload; }

bool Outlasted(const NetRequest* m, int cooldownLeft) { return !m->keep && m->timeout < cooldownLeft; }

// A new query message: the local types, the cache, or on to the exchange.
void StepNew(NetRequest* m, time_t now, int cooldownLeft) {
  NetEngineState* e = NetEngineGet();
  NetRequestData* rd = PayloadOf(m);
  if (rd->type == NET_REQ_PURGE_CACHE) {
    NetCachePurge();
    m->state = NET_STATE_DONE;
    return;
  }
  if (rd->type == NET_REQ_END_COOLDOWN) {
    if (e->exchange.state == NET_EX_COOLDOWN) {
      e->exchange.cooldown = 0;
      e->exchange.state = NET_EX_IDLE;
    }
    m->state = NET_STATE_DONE;
    return;
  }
  if (rd->lifetime == -1) {
    NetCacheRemove(rd);
    NetCacheDeleteAll(rd);
    m->state = NET_STATE_DONE;
    return;
  }
  if (m->keep || rd->lifetime == 0) {
    m->state = NET_STATE_WAITING;
    return;
  }
  if (m->result) {
    NetResult* copy = nullptr;
    if (NetResultClone(&copy, ResultOf(m), 1) == 0) NetCacheStore(copy);
    m->state = NET_STATE_DONE;
    return;
  }
  NetResult* found = NetCacheLookup(rd);
  if (!found && (found = NetCacheFind(rd)) != nullptr && NetCacheMemoryCount() < kCacheCopyEntries &&
      NetCacheMemoryBytes() <= kCacheCopyBytes) {
    NetResult* copy = nullptr;
    if (NetResultClone(&copy, found, 1) == 0) NetCacheStore(copy);
  }
  if (found) {
    SetResult(m, found);
    if (found->time > now - rd->lifetime) {
      m->state = NET_STATE_DONE;
      return;
    }
  } else {
    NetResult* placeholder = nullptr;
    if (NetResultCreate(&placeholder, rd, 1, now, NET_CLASS_PENDING, 0, 0, nullptr, 0) == 0)
      SetResult(m, placeholder);
  }
  m->state = Outlasted(m, cooldownLeft) ? NET_STATE_DONE : NET_STATE_PROVISIONAL;
}

// One message; returns the next node to visit.
N2* StepOne(N2* node, time_t now, int cooldownLeft) {
  NetEngineState* e = NetEngineGet();
  NetRequest* m = MsgOf(node);
  if (!m->keep && now - m->queued > m->timeout) return NetMsgDropNode(node);
  switch (m->state) {
    case NET_STATE_NEW:
      if (!IsQuery(m)) return NetMsgDropNode(node);
      StepNew(m, now, cooldownLeft);
      break;
    case NET_STATE_WAITING:
    case NET_STATE_RESEND:
      if (Outlasted(m, cooldownLeft)) m->state = NET_STATE_DONE;
      break;
    case NET_STATE_PROVISIONAL: {
      // The owner gets the provisional answer now; a busy or full queue, or no node, keeps the
      // message for the next round.
      NetRequest* copy = NetMsgCloneQuery(m);
      if (!copy) break;
      if (QueuePush(&e->reply, copy) == QUEUE_OK)
        m->state = NET_STATE_WAITING;
      else
        NetMsgFreeQuery(copy);
      break;
    }
    case NET_STATE_DONE:
      if (QueuePush(&e->reply, m) == QUEUE_OK) return NetMsgUnlinkNode(node);
      break;
    case NET_STATE_CANCELLED: {
      uint32_t id = m->id;
      N2* next = node->next;
      for (N2* n = e->list.next; n != &e->list;) {
        if (MsgOf(n)->id == id) {
          if (n == next) next = n->next;
          n = NetMsgDropNode(n);
        } else {
          n = n->next;
        }
      }
      return next;
    }
    default:
      break;
  }
  return node->next;
}

// The more urgent of two messages: the smaller priority number, then the smaller id.
bool Better(const NetRequest* a, const NetRequest* pick) {
  if (!pick) return true;
  if (a->priority != pick->priority) return a->priority < pick->priority;
  return a->id < pick->id;
}

bool CandidateKept(const NetRequest* m, time_t now) {
  return m->keep && m->state != NET_STATE_DONE && m->state != NET_STATE_CANCELLED &&
         m->state != NET_STATE_SENDING && m->timeout <= now;
}

bool CandidateOther(const NetRequest* m) {
  return !m->keep && (m->state == NET_STATE_NEW || m->state == NET_STATE_WAITING ||
                      m->state == NET_STATE_RESEND);
}

enum BuildResult { kBuildOk = 0, kBuildNoCopy = -3, kBuildNoText = -4, kBuildNoRoom = -5 };

int AppendText(char* buf, int* used, int cap, const char* text, int len) {
  if (len < 0 || *used + len > cap) return -1;
  memcpy(buf + *used, text, static_cast<size_t>(len));
  *used += len;
  return 0;
}

// The call line of the current request into the send buffer; its length, or a BuildResult.
// The text into a buffer of cap bytes: its length, or a BuildResult (kBuildNoRoom: a larger one
// may take it).
int BuildTextInto(const NetRequestData* rd, char* buf, int cap) {
  int used = 0;
  if (rd->type == NET_REQ_RAW) {
    int len = rd->len;
    // A raw text payload may carry its terminator; the terminator is not sent.
    if (len > 0 && static_cast<const char*>(rd->data)[len - 1] == '\0') --len;
    if (len <= 0) return kBuildNoText;
    if (AppendText(buf, &used, cap, static_cast<const char*>(rd->data), len) != 0) return kBuildNoRoom;
    return used;
  }
  const NetQueryDef* def = NetQueryDefGet(rd->type);
  if (!def) return kBuildNoText;
  if (AppendText(buf, &used, cap, kCallHead, sizeof kCallHead - 1) != 0 ||
      AppendText(buf, &used, cap, def->procedure, static_cast<int>(strnlen(def->procedure, NET_PROC_MAX))) != 0 ||
      AppendText(buf, &used, cap, kCallOpen, sizeof kCallOpen - 1) != 0)
    return kBuildNoRoom;
  int room = cap - used - static_cast<int>(sizeof kCallTail - 1);
  if (room <= 0) return kBuildNoRoom;
  int values = NetBuildArgText(def->requestFormat, rd->data, rd->len, buf + used, room + 1);
  if (values == NET_FMT_NO_ROOM) return kBuildNoRoom;
  if (values < 0) return kBuildNoText;
  used += static_cast<int>(strnlen(buf + used, static_cast<size_t>(room)));
  if (AppendText(buf, &used, cap, kCallTail, sizeof kCallTail - 1) != 0) return kBuildNoRoom;
  return used;
}

// The call line of the current request into the send buffer, doubled as it needs up to
// NET_ENGINE_BUFFER; its length, or a BuildResult (a call larger than the bound: kBuildNoText).
int BuildText(NetEngineState* e) {
  for (;;) {
    int len = BuildTextInto(&e->current, e->sendBuf, e->sendSize);
    if (len != kBuildNoRoom) return len;
    if (e->sendSize >= NET_ENGINE_BUFFER) return kBuildNoText;
    int size = e->sendSize * 2 < NET_ENGINE_BUFFER ? e->sendSize * 2 : NET_ENGINE_BUFFER;
    char* bigger = static_cast<char*>(NetPoolAlloc(static_cast<size_t>(size)));
    if (!bigger) return kBuildNoText;
    NetPoolFree(e->sendBuf);
    e->sendBuf = bigger;
    e->sendSize = size;
  }
}

// Prepares the exchange for the message; 0, or a BuildResult (nothing started).
int StartExchange(NetEngineState* e, NetRequest* m) {
  if (NetRequestDataCopy(PayloadOf(m), &e->current, 1) != 0) return kBuildNoCopy;
  e->currentValid = 1;
  int len = BuildText(e);
  if (len < 0) {
    NetEngineClearCurrent();
    return len;
  }
  NetExchange* ex = &e->exchange;
  NetExchangeReset(ex);
  // The reply buffer is cleared as far as the last reply wrote; the rest is still zero.
  memset(ex->replyBuf, 0, static_cast<size_t>(e->replyDirty));
  e->replyDirty = 0;
  NetExchangeSetSendText(ex, e->sendBuf, len);
  NetExchangeSetTimeouts(ex, NET_ENGINE_CONNECT_TIMEOUT, NET_ENGINE_SEND_TIMEOUT,
                         NET_ENGINE_RECV_TIMEOUT, rand() % NET_ENGINE_COOLDOWN_SPREAD + e->backoff);
  ex->state = ex->connected ? NET_EX_SEND : NET_EX_CONNECT;
  e->currentId = m->id;
  return kBuildOk;
}

// A request whose call cannot be written never reaches the server: it ends as a server error,
// so that it cannot hold the front of the list.
void RefuseUnwritable(NetRequest* m, time_t now) {
  NetResult* r = nullptr;
  if (NetResultCreate(&r, PayloadOf(m), 1, now, NET_CLASS_SERVER, 0, 0, nullptr, 0) != 0) return;
  SetResult(m, r);
  m->state = NET_STATE_DONE;
}

// Gives the result to one message: a copy replaces its old one.
void GiveResult(NetRequest* m, const NetResult* result, time_t now) {
  NetResult* copy = nullptr;
  if (NetResultClone(&copy, result, 1) != 0) return;
  SetResult(m, copy);
  int c = result->resultClass;
  bool finalForOther = c == NET_CLASS_SERVER || c == NET_CLASS_BAD_ROWS;
  m->state = (c == NET_CLASS_ROWS || (!m->keep && finalForOther)) ? NET_STATE_DONE : NET_STATE_PROVISIONAL;
  if (m->keep && finalForOther) {
    if (m->priority < NET_ENGINE_PRIORITY_MAX) ++m->priority;
    time_t next = now + NET_ENGINE_KEPT_RETRY;
    m->timeout = static_cast<int>(next);
    if (next - m->queued > NET_ENGINE_KEPT_GIVE_UP) m->state = NET_STATE_DONE;
  }
}

}  // namespace

NetRequest* NetMsgCloneQuery(const NetRequest* message) {
  if (!message) return nullptr;
  NetRequest* copy = static_cast<NetRequest*>(NetPoolAlloc(sizeof(NetRequest)));
  if (!copy) return nullptr;
  *copy = *message;
  copy->payload = nullptr;
  copy->result = nullptr;
  bool query = message->kind == NET_KIND_QUERY;
  if (query && message->payload) {
    NetRequestData* p = nullptr;
    if (NetRequestDataClone(&p, static_cast<const NetRequestData*>(message->payload), 1) != 0) {
      NetPoolFree(copy);
      return nullptr;
    }
    copy->payload = p;
  }
  if (query && message->result) {
    NetResult* r = nullptr;
    if (NetResultClone(&r, static_cast<const NetResult*>(message->result), 1) != 0) {
      NetMsgFreeQuery(copy);
      return nullptr;
    }
    copy->result = r;
  }
  return copy;
}

void NetMsgFreeQuery(NetRequest* message) {
  if (!message) return;
  if (message->kind == NET_KIND_QUERY) {
    if (message->payload) NetRequestDataFree(static_cast<NetRequestData*>(message->payload), 1);
    if (message->result) NetResultFree(static_cast<NetResult*>(message->result), 1, 1);
  } else {
    NetPoolFree(message->payload);
    NetPoolFree(message->result);
  }
  NetPoolFree(message);
}

void NetEngineClearCurrent() {
  NetEngineState* e = NetEngineGet();
  if (e->currentValid) NetPoolFree(e->current.data);
  memset(&e->current, 0, sizeof e->current);
  e->currentValid = 0;
}

int NetEngineCooldownAt(time_t now) {
  const NetExchange* ex = &NetEngineGet()->exchange;
  if (ex->state != NET_EX_COOLDOWN) return 0;
  time_t left = ex->cooldown + ex->stateTime - now;
  return left > 0 ? static_cast<int>(left) : 0;
}

void NetEngineTakeInput() {
  NetEngineState* e = NetEngineGet();
  for (int i = 0; i < NET_ENGINE_TAKE_PER_ROUND; ++i) {
    void* item = nullptr;
    if (QueuePop(&e->input, &item) != QUEUE_OK || !item) break;
    N2Item* node = static_cast<N2Item*>(NetPoolAlloc(sizeof(N2Item)));
    if (!node) {
      NetMsgFreeQuery(static_cast<NetRequest*>(item));
      continue;
    }
    memset(node, 0, sizeof *node);
    node->lnk.type = N2_PLAIN;
    node->data = item;
    NodeListAppend(&e->list, &node->lnk);
  }
}

void NetEngineStepMessages(time_t now) {
  NetEngineState* e = NetEngineGet();
  int cooldownLeft = NetEngineCooldownAt(now);
  for (N2* n = e->list.next; n != &e->list;) n = StepOne(n, now, cooldownLeft);
}

void NetEngineStartNext(time_t now) {
  NetEngineState* e = NetEngineGet();
  if (e->exchange.state != NET_EX_IDLE) return;
  NetRequest* kept = nullptr;
  NetRequest* other = nullptr;
  for (N2* n = e->list.next; n != &e->list; n = n->next) {
    NetRequest* m = MsgOf(n);
    if (!IsQuery(m)) continue;
    if (CandidateKept(m, now) && Better(m, kept)) kept = m;
    if (CandidateOther(m) && Better(m, other)) other = m;
  }
  if (!kept && !other) return;
  uint32_t turn = e->alternation++;
  NetRequest* m = (!kept || (turn % 2 == 0 && other)) ? other : kept;
  if (StartExchange(e, m) == kBuildOk)
    m->state = NET_STATE_SENDING;
  else
    RefuseUnwritable(m, now);
}

void NetEngineDeliver(NetResult* result, time_t now) {
  NetEngineState* e = NetEngineGet();
  for (N2* n = e->list.next; n != &e->list; n = n->next) {
    NetRequest* m = MsgOf(n);
    if (!IsQuery(m)) continue;
    bool answered = m->id == e->currentId && m->state == NET_STATE_SENDING;
    bool same = !m->keep && m->state != NET_STATE_DONE && m->state != NET_STATE_CANCELLED &&
                NetRequestEqual(&e->current, PayloadOf(m)) == 0;
    if (answered || same) GiveResult(m, result, now);
  }
  NetCacheStore(result);
}

void NetEngineFreeList() {
  NetEngineState* e = NetEngineGet();
  if (!e->list.next) return;  // never set up
  for (N2* n = e->list.next; n != &e->list;) n = NetMsgDropNode(n);
}
