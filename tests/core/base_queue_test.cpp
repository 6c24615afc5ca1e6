// Allocation hooks, detached threads, try-lock mutexes and the bounded queue.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <semaphore>
#include <thread>

#include "core/base/alloc.h"
#include "core/base/bqueue.h"
#include "core/base/thread.h"

namespace {

// Net number of live blocks, not a total: CountingAlloc adds one and CountingFree takes one away.
// The queue fixture shares it, so a test compares it with an earlier reading instead of with zero.
std::atomic<int> g_allocs{0};
void* CountingAlloc(size_t n) { g_allocs++; return malloc(n); }
void CountingFree(void* p) { g_allocs--; free(p); }
// Plays the part of exhausted memory: it gives null for any size.
void* NoAlloc(size_t) { return nullptr; }

TEST(BaseAllocHooks, SetKeepsCurrentForNull) {
  AllocHooks h{nullptr, nullptr};
  EXPECT_EQ(AllocHooksSet(nullptr, CountingAlloc, CountingFree), -1);
  EXPECT_EQ(AllocHooksSet(&h, nullptr, nullptr), 0);
  EXPECT_EQ(h.alloc, nullptr);
  // The hooks go in one at a time, so the second call, with a null alloc, has to leave
  // CountingAlloc in place.
  EXPECT_EQ(AllocHooksSet(&h, CountingAlloc, nullptr), 0);
  EXPECT_EQ(AllocHooksSet(&h, nullptr, CountingFree), 0);
  EXPECT_EQ(h.alloc, CountingAlloc);
  EXPECT_EQ(h.free, CountingFree);
  int before = g_allocs;
  void* p = AllocHooksAlloc(&h, 16);
  EXPECT_EQ(g_allocs, before + 1);
  AllocHooksFree(&h, p);
  EXPECT_EQ(g_allocs, before);
  AllocHooksFree(nullptr, AllocHooksAlloc(nullptr, 8));  // malloc and free
}

TEST(BaseMutex, TryLockCodes) {
  pthread_mutex_t m;
  EXPECT_EQ(MutexInit(nullptr), 4);
  EXPECT_EQ(MutexTryLock(nullptr), 4);
  EXPECT_EQ(MutexUnlock(nullptr), 4);
  EXPECT_EQ(MutexDestroy(nullptr), 4);
  ASSERT_EQ(MutexInit(&m), 0);
  EXPECT_EQ(MutexTryLock(&m), 0);
  EXPECT_EQ(MutexTryLock(&m), 6);  // held by the caller itself
  EXPECT_EQ(MutexUnlock(&m), 0);
  EXPECT_EQ(MutexDestroy(&m), 0);
}

// Static so that they outlive the detached thread, which may still be returning from release.
std::counting_semaphore<8> g_threadDone{0};
std::atomic<int> g_threadValue{0};

TEST(BaseThread, DetachedRunsItsBody) {
  // Static because the detached thread gets its address and is not tied to this test's stack
  // frame.
  static int value = 42;
  ThreadStart start{[](void* arg) {
                      g_threadValue = *(int*)arg;
                      // Released only after the store, so the acquire in the test cannot return
                      // before g_threadValue holds 42.
                      g_threadDone.release();
                    },
                    &value};
  pthread_t t = 1;
  EXPECT_EQ(ThreadStartDetached(nullptr, &start), -1);
  EXPECT_EQ(ThreadStartDetached(&t, &start), 0);
  // A detached thread cannot be joined; the semaphore is what tells the test that the body has
  // run.
  g_threadDone.acquire();
  EXPECT_EQ(g_threadValue, 42);
}

class BaseQueue : public ::testing::Test {
 protected:
  // Two slots, so a third push already meets a full queue.
  void SetUp() override { ASSERT_EQ(QueueInit(&q, 2, CountingAlloc, CountingFree), 0); }
  void TearDown() override {
    void* item;
    // Drains until the first code other than 0, which is 8 once the queue is empty. The items
    // point at members of the fixture, so dropping them leaks nothing.
    while (QueuePop(&q, &item) == 0) {}
    QueueDestroy(&q);
  }
  BoundedQueue q;
  int a = 1, b = 2, c = 3;
};

TEST_F(BaseQueue, InitArgumentOrder) {
  BoundedQueue other;
  // Each call repairs one more argument, and the code names the first one that is still null:
  // queue 1, alloc 2, free 3. The capacity of 0 is not what gets refused.
  EXPECT_EQ(QueueInit(nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(QueueInit(&other, 0, nullptr, nullptr), 2);
  EXPECT_EQ(QueueInit(&other, 0, CountingAlloc, nullptr), 3);
}

TEST_F(BaseQueue, FifoFullAndEmpty) {
  // Starts non-null so that the check below proves a pop from an empty queue clears the output.
  void* item = &a;
  EXPECT_EQ(QueuePop(&q, &item), 8);
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(QueueCount(&q), 0);
  EXPECT_EQ(QueuePush(&q, &a), 0);
  EXPECT_EQ(QueuePush(&q, &b), 0);
  EXPECT_EQ(QueuePush(&q, &c), 9);
  EXPECT_EQ(QueueCount(&q), 2);
  EXPECT_EQ(QueuePop(&q, &item), 0);
  EXPECT_EQ(item, &a);
  // Refills the slot that a left; c must still come out after the older b.
  EXPECT_EQ(QueuePush(&q, &c), 0);
  EXPECT_EQ(QueuePop(&q, &item), 0);
  EXPECT_EQ(item, &b);
  EXPECT_EQ(QueuePop(&q, &item), 0);
  EXPECT_EQ(item, &c);
  EXPECT_EQ(QueueCount(&q), 0);
}

TEST_F(BaseQueue, ArgumentCodes) {
  void* item;
  EXPECT_EQ(QueuePush(nullptr, &a), 1);
  EXPECT_EQ(QueuePop(nullptr, &item), 1);
  EXPECT_EQ(QueuePop(&q, nullptr), 4);
  EXPECT_EQ(QueueCount(nullptr), 1);
  EXPECT_EQ(QueueDestroy(nullptr), 1);
}

TEST_F(BaseQueue, NoNodeLeavesQueueUnchanged) {
  // Push takes its node through the hook stored in the queue, so swapping the field after init
  // reaches the failure path without a failing init.
  q.alloc = NoAlloc;
  EXPECT_EQ(QueuePush(&q, &a), 10);
  EXPECT_EQ(QueueCount(&q), 0);
  q.alloc = CountingAlloc;
  EXPECT_EQ(QueuePush(&q, &a), 0);  // the mutex was released on the failure path
}

// Another thread holds the queue's mutex: push and pop report busy and change nothing.
TEST_F(BaseQueue, BusyFromAnotherThread) {
  ASSERT_EQ(QueuePush(&q, &a), 0);
  // Two-way handshake: locked reports that the holder has the mutex, release lets it go. The
  // holder also unlocks, since a pthread mutex must be released by the thread that locked it.
  std::promise<void> locked, release;
  std::thread holder([&] {
    EXPECT_EQ(MutexTryLock(&q.mutex), 0);
    locked.set_value();
    release.get_future().wait();
    EXPECT_EQ(MutexUnlock(&q.mutex), 0);
  });
  locked.get_future().wait();
  void* item = nullptr;
  // Only one of the two slots is taken, so the push gets past the full check and fails on the
  // mutex.
  EXPECT_EQ(QueuePush(&q, &b), 7);
  EXPECT_EQ(QueuePop(&q, &item), 7);
  EXPECT_EQ(item, nullptr);
  // The count is still answered while another thread holds the mutex.
  EXPECT_EQ(QueueCount(&q), 1);
  release.set_value();
  // Joining first guarantees that the mutex is free; otherwise the next pop could still answer 7.
  holder.join();
  EXPECT_EQ(QueuePop(&q, &item), 0);
  EXPECT_EQ(item, &a);
}

// A full queue is refused before the mutex: even while it is held, the answer is 9, not 7.
TEST_F(BaseQueue, FullIsReportedWithoutLocking) {
  ASSERT_EQ(QueuePush(&q, &a), 0);
  ASSERT_EQ(QueuePush(&q, &b), 0);
  ASSERT_EQ(MutexTryLock(&q.mutex), 0);
  EXPECT_EQ(QueuePush(&q, &c), 9);
  // Must be unlocked before TearDown, whose drain loop stops at any failing pop.
  EXPECT_EQ(MutexUnlock(&q.mutex), 0);
}

// Producers and a consumer on real threads; each retries on busy. Every item arrives once and
// each producer's items stay in order.
TEST(BaseQueueThreads, ProducersAndConsumer) {
  BoundedQueue q;
  // The producers retry only on 7, so capacity 0 must not make a push answer 9: that item would be
  // lost and the consumer would wait for it forever.
  ASSERT_EQ(QueueInit(&q, 0, malloc, free), 0);
  const int kPerProducer = 2000, kProducers = 3;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; p++)
    producers.emplace_back([&q, p] {
      for (int i = 0; i < kPerProducer; i++) {
        // Packs producer and index into the pointer itself: producer 2, index 5 becomes 200006,
        // and the consumer's minus 1, division and remainder give back 2 and 5. The plus 1 keeps
        // the very first item from being null.
        void* item = (void*)(intptr_t)(p * 100000 + i + 1);
        while (QueuePush(&q, item) == 7) std::this_thread::yield();
      }
    });
  // Below the first index, so item 0 passes the strict comparison.
  int last[kProducers] = {-1, -1, -1};
  int got = 0;
  while (got < kPerProducer * kProducers) {
    void* item;
    int rc = QueuePop(&q, &item);
    if (rc == 0) {
      intptr_t v = (intptr_t)item - 1;
      int p = (int)(v / 100000), i = (int)(v % 100000);
      // Strictly rising indexes rule out repeats and reordering; with 6000 items received in
      // total, none can be missing either.
      ASSERT_GT(i, last[p]);
      last[p] = i;
      got++;
    } else {
      // Busy and empty are both normal while the producers run; any other code is an error.
      ASSERT_TRUE(rc == 7 || rc == 8) << rc;
      std::this_thread::yield();
    }
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(QueueCount(&q), 0);
  QueueDestroy(&q);
}

}  // namespace
