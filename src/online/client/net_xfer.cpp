// The file transfer's queues. Downloads are handed to the transfer worker through the input
// queue and come back through the reply queue; until a worker runs, they wait there.
#include <cstring>

#include "online/client/net_engine.h"
#include "online/client/net_queue.h"

namespace {

struct XferState {
  BoundedQueue input, reply;
  bool made;
  int (*availability)();
} gXfer;

}  // namespace

int NetXferInit(const char*, int (*availability)()) {
  NetXferDiscard();
  if (QueueInit(&gXfer.input, NET_XFER_QUEUE_ITEMS, NetPoolAlloc, NetPoolFree) != QUEUE_OK)
    return -1;
  if (QueueInit(&gXfer.reply, NET_XFER_QUEUE_ITEMS, NetPoolAlloc, NetPoolFree) != QUEUE_OK) {
    QueueDestroy(&gXfer.input);
    return -2;
  }
  gXfer.made = true;
  gXfer.availability = availability;
  return 0;
}

void NetXferDiscard() {
  if (!gXfer.made) return;
  BoundedQueue* queues[2] = {&gXfer.input, &gXfer.reply};
  for (BoundedQueue* q : queues) {
    void* item = nullptr;
    while (QueuePop(q, &item) == QUEUE_OK && item) NetMsgFreeQuery(static_cast<NetRequest*>(item));
    QueueDestroy(q);
  }
  gXfer.made = false;
}

BoundedQueue* NetXferInputQueue() { return &gXfer.input; }
BoundedQueue* NetXferReplyQueue() { return &gXfer.reply; }
