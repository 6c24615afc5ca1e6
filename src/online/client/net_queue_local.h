// The message queue's state, shared by its files. Only the main thread touches it.
#pragma once
#include "core/n2.h"
#include "online/client/net_engine.h"
#include "online/client/net_queue.h"

enum { NET_VERSION_MAJOR = 1, NET_VERSION_MINOR = 8, NET_VERSION_BUILD = 0 };

struct NetMsgQueueState {
  N2 list;  // N2Item nodes, data: the NetRequest
  NetMsgCounts counted;  // of the last pump
  char folder[NET_MSG_PATH];
  uint32_t nextId;
  uint32_t made;
  int storedFiles;
  int loadFailures;
  int (*availability)();
  BoundedQueue* queryIn;  // null: the engine's and the transfer's own
  BoundedQueue* queryReply;
  BoundedQueue* xferIn;
  BoundedQueue* xferReply;
};

NetMsgQueueState* NetMsgQueue();
int NetMsgAppend(NetRequest* m);
int NetMsgFilePath(uint32_t id, int priority, char* path, int size);
int NetMsgWriteFile(NetRequest* m);
void NetMsgDeleteFile(NetRequest* m);
void NetMsgDeleteFileAt(uint32_t id, int priority);
int NetMsgCreateWith(uint32_t* handle, int kind, int timeout, int priority, int keep,
                     void* payload, void* result, NetReplyFn onReply, NetDoneFn onDone);
// Tests hand the pump queues of their own worker; null restores the workers' queues.
void NetMsgSetWorkerQueues(BoundedQueue* queryIn, BoundedQueue* queryReply, BoundedQueue* xferIn,
                           BoundedQueue* xferReply);
