// The bounded queue: a first-in first-out queue of item pointers over an engine N2 list, guarded
// by a mutex that is only ever try-locked. A busy mutex is reported (7) and nothing changes; the
// caller decides whether to retry. The queue owns its nodes, never the items.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstddef>

#include "core/n2.h"

typedef void* (*QueueAllocFn)(size_t size);
typedef void (*QueueFreeFn)(void* block);

struct BoundedQueue {
  N2 head;
  pthread_mutex_t mutex;
  QueueAllocFn alloc;  // item nodes
  QueueFreeFn free;
  std::atomic<int> count;  // read without the mutex by QueueCount
  int max;                 // 0: unlimited
};

// A queued item: a plain node (type 1) carrying the caller's pointer last.
struct BoundedQueueNode {
  N2 lnk;
  void* item;
};

enum {
  QUEUE_OK = 0,
  QUEUE_NULL = 1,
  QUEUE_NO_ALLOC = 2,
  QUEUE_NO_FREE = 3,   // QueueInit, QueuePop
  QUEUE_NULL_OUT = 4,  // QueuePop
  QUEUE_MUTEX_INIT = 5,
  QUEUE_LOCK_ERROR = 6,
  QUEUE_BUSY = 7,
  QUEUE_EMPTY = 8,
  QUEUE_FULL = 9,
  QUEUE_NO_NODE = 10,
};

// 0; 1 null queue; 2 null alloc; 3 null free; 5 mutex init failed; 7 busy; 6 other lock error.
int QueueInit(BoundedQueue* q, int max, QueueAllocFn alloc, QueueFreeFn free);
// 0 queued; 1 null queue; 2 no alloc; 9 full (reported before locking); 7 busy; 6 lock error;
// 10 no node.
int QueuePush(BoundedQueue* q, void* item);
// 0 the oldest item taken; 8 empty (*item = null); 1 null queue; 4 null out; 3 no free hook;
// 7 busy; 6 lock error.
int QueuePop(BoundedQueue* q, void** item);
// The number of items (an instantaneous value); 1 for a null queue.
int QueueCount(const BoundedQueue* q);
// Destroys the mutex; queued nodes are not released (owners drain first). 0; 1 null queue.
int QueueDestroy(BoundedQueue* q);
