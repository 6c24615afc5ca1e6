#include "core/base/bqueue.h"

#include "core/base/thread.h"

namespace {

// The queue's lock result: busy becomes 7, any other failure 6.
int Lock(BoundedQueue* q) {
  int rc = MutexTryLock(&q->mutex);
  if (rc == MUTEX_OK) return QUEUE_OK;
  return rc == MUTEX_BUSY ? QUEUE_BUSY : QUEUE_LOCK_ERROR;
}

}  // namespace

int QueueInit(BoundedQueue* q, int max, QueueAllocFn alloc, QueueFreeFn free) {
  if (!q) return QUEUE_NULL;
  if (!alloc) return QUEUE_NO_ALLOC;
  if (!free) return QUEUE_NO_FREE;
  if (MutexInit(&q->mutex) != MUTEX_OK) return QUEUE_MUTEX_INIT;
  int rc = Lock(q);
  if (rc != QUEUE_OK) return rc;
  NodeListInit(&q->head);
  q->alloc = alloc;
  q->free = free;
  q->max = max;
  q->count.store(0);
  MutexUnlock(&q->mutex);
  return QUEUE_OK;
}

int QueuePush(BoundedQueue* q, void* item) {
  if (!q) return QUEUE_NULL;
  if (!q->alloc) return QUEUE_NO_ALLOC;
  // A full queue is refused before the mutex, so producers never contend for it.
  if (q->max != 0 && q->count.load() >= q->max) return QUEUE_FULL;
  int rc = Lock(q);
  if (rc != QUEUE_OK) return rc;
  // Another producer may have filled the last place between the check above and the lock.
  if (q->max != 0 && q->count.load() >= q->max) {
    MutexUnlock(&q->mutex);
    return QUEUE_FULL;
  }
  BoundedQueueNode* node = static_cast<BoundedQueueNode*>(q->alloc(sizeof(BoundedQueueNode)));
  if (node) {
    node->lnk.type = N2_PLAIN;
    node->lnk.sub = 0;
    node->lnk.flags = 0;
    node->item = item;
    NodeListAppend(&q->head, &node->lnk);
    q->count.fetch_add(1);
    rc = QUEUE_OK;
  } else {
    rc = QUEUE_NO_NODE;
  }
  MutexUnlock(&q->mutex);
  return rc;
}

int QueuePop(BoundedQueue* q, void** item) {
  if (!q) return QUEUE_NULL;
  if (!item) return QUEUE_NULL_OUT;
  if (!q->free) return QUEUE_NO_FREE;
  int rc = Lock(q);
  if (rc != QUEUE_OK) return rc;
  N2* first = q->head.next;
  if (first->type == N2_HEAD) {
    *item = nullptr;
    rc = QUEUE_EMPTY;
  } else {
    NodeListUnlink(first);
    BoundedQueueNode* node = reinterpret_cast<BoundedQueueNode*>(first);
    *item = node->item;
    q->free(node);
    q->count.fetch_sub(1);
    rc = QUEUE_OK;
  }
  MutexUnlock(&q->mutex);
  return rc;
}

int QueueCount(const BoundedQueue* q) {
  if (!q) return QUEUE_NULL;
  return q->count.load();
}

int QueueDestroy(BoundedQueue* q) {
  if (!q) return QUEUE_NULL;
  MutexDestroy(&q->mutex);
  return QUEUE_OK;
}
