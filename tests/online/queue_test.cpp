// The message list and its pump against a test worker on the pump's own queues, on an injected
// clock under a temporary root.
#include <string>
#include <vector>

#include "core/base/file.h"
#include "core/fs.h"
#include "core/root.h"
#include "net_test_support.h"
#include "online/client/net_engine.h"
#include "online/client/net_engine_stats.h"
#include "online/client/net_queue_local.h"

namespace {

using nettest::gNow;

const char kFolder[] = "/ordwynuser/messages";
const char kSeed[] = "test seed material";
// The 18 characters of kSeed without its terminator, the same text and length ClientTest::SetUp
// derives the record keys from.
constexpr int kSeedLen = 18;
constexpr int kType = 3;

// Kept at file scope because the callbacks receive only the message. QueueTest::SetUp sets both
// counts back to zero, so each test counts from there.
struct Calls {
  int replies = 0;
  int done = 0;
} gCalls;
int CountReply(NetRequest*) { return ++gCalls.replies; }
void CountDone(NetRequest*) { ++gCalls.done; }

// Plays the worker's side by hand. A test queues a message, NetMsgLoop puts a copy on in_,
// DrainWorker moves that copy to held_, and Answer sends it back on reply_ for a later NetMsgLoop
// to take in. Nothing runs in between, so each step can be checked alone.
class QueueTest : public nettest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    gCalls = Calls{};
    for (BoundedQueue* q : queues()) ASSERT_EQ(QueueInit(q, NET_ENGINE_QUEUE_ITEMS, NetPoolAlloc, NetPoolFree), 0);
    NetMsgSetWorkerQueues(&in_, &reply_, &xin_, &xreply_);
    ASSERT_EQ(NetMsgQueueInit(kFolder, nullptr, kSeed, kSeedLen), 0);
  }
  // The order matters: the list is discarded first, then copies still on in_ are collected, and
  // each queue is emptied before it is destroyed. The pump's queue pointers are cleared last,
  // before the fixture's members go away.
  void TearDown() override {
    NetMsgQueueDiscard();
    DrainWorker();
    for (NetRequest* m : held_) NetMsgFreeQuery(m);
    for (BoundedQueue* q : queues()) {
      void* item;
      while (QueuePop(q, &item) == QUEUE_OK) NetMsgFreeQuery(static_cast<NetRequest*>(item));
      QueueDestroy(q);
    }
    NetMsgSetWorkerQueues(nullptr, nullptr, nullptr, nullptr);
    ClientTest::TearDown();
  }
  std::vector<BoundedQueue*> queues() { return {&in_, &reply_, &xin_, &xreply_}; }

  // The worker: takes every copy handed over; cancelled messages are dropped.
  void DrainWorker() {
    void* item;
    while (QueuePop(&in_, &item) == QUEUE_OK) {
      auto* m = static_cast<NetRequest*>(item);
      // The id is noted before the next line frees the message.
      if (m->state == NET_STATE_CANCELLED) cancelled_.push_back(m->id);
      if (m->state == NET_STATE_CANCELLED) NetMsgFreeQuery(m); else held_.push_back(m);
    }
  }
  // Answers every held copy with rows of class 0 (or the given state and class).
  void Answer(int state = NET_STATE_DONE, int resultClass = NET_CLASS_ROWS, int rows = 2) {
    DrainWorker();
    for (NetRequest* m : held_) {
      std::vector<int32_t> data((size_t)rows, 7);
      NetResult* r = nullptr;
      ASSERT_EQ(NetResultCreate(&r, static_cast<NetRequestData*>(m->payload), 1, gNow, resultClass, 4,
                                rows, data.data(), 1), 0);
      // A copy may still carry an earlier result, which is freed before the pointer is
      // overwritten.
      if (m->result) NetResultFree(static_cast<NetResult*>(m->result), 1, 1);
      m->result = r;
      m->state = state;
      ASSERT_EQ(QueuePush(&reply_, m), 0);
    }
    // Once pushed, the copies belong to the reply queue. Leaving them here would make TearDown
    // free them a second time.
    held_.clear();
  }
  // Queues a message with both counting callbacks and returns its handle. A smaller priority
  // number is more urgent, and the time-out is in seconds of the fake clock.
  uint32_t Queue(int keep, int priority = 5, int timeout = 60, int lifetime = 0,
                 const std::string& payload = "abcd") {
    uint32_t h = 0;
    EXPECT_EQ(NetQueueRequest(&h, kType, lifetime, 0, (int)payload.size(), payload.data(), timeout,
                              priority, keep, CountReply, CountDone), 0);
    return h;
  }
  // Names starting with a dot are skipped and the rest sorted, so comparisons do not depend on
  // directory order. A folder that cannot be opened gives an empty list.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    DirHandle d;
    if (DirOpen(&d, kFolder) != 0) return names;
    while (const char* n = DirReadName(&d))
      if (n[0] != '.') names.push_back(n);
    DirClose(&d);
    std::sort(names.begin(), names.end());
    return names;
  }
  NetMsgCounts Counts() {
    NetMsgCounts c;
    NetMsgGetCounts(&c);
    return c;
  }

  BoundedQueue in_{}, reply_{}, xin_{}, xreply_{};
  // Owns the copies taken from in_ until Answer pushes them back or TearDown frees them.
  std::vector<NetRequest*> held_;
  std::vector<uint32_t> cancelled_;
};

// An unknown handle reads as done, not as an error, so a caller polling for the end stops. The
// type is 0, the reply text null, and the other look-ups give -1.
TEST_F(QueueTest, UnknownHandleAndNullMessageAnswers) {
  char buf[8];
  EXPECT_EQ(NetMsgStateByHandle(999), NET_STATE_DONE);
  EXPECT_EQ(NetMsgReleaseByHandle(999), -1);
  EXPECT_EQ(NetMsgErrorByHandle(999), -1);
  EXPECT_EQ(NetMsgRowCountByHandle(999), -1);
  EXPECT_EQ(NetMsgCopyRowsByHandle(999, buf, sizeof buf), -1);
  EXPECT_EQ(NetMsgReplyTextByHandle(999), nullptr);
  EXPECT_EQ(NetMsgTypeByHandle(999), 0);
  EXPECT_EQ(NetMsgResultTimeByHandle(999), -1);
  EXPECT_EQ(NetMsgDownloadStatusByHandle(999), -1);
  char version[16];
  NetGetVersion(version, sizeof version);
  EXPECT_STREQ(version, " 1.08.00");
}

TEST_F(QueueTest, QueryRoundTripRunsReplyOnceAndCountsDelivery) {
  // The statistics outlive a single message, so the test compares against the count taken here.
  uint32_t before = NetEngineStats()->idDelivered[kType];
  uint32_t h = Queue(0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(NetMsgStateByHandle(h), NET_STATE_NEW);
  NetMsgLoop();
  EXPECT_EQ(NetMsgStateByHandle(h), NET_STATE_SENDING);
  EXPECT_EQ(Counts().active, 1);
  Answer();
  for (int i = 0; i < 3; ++i) NetMsgLoop();
  EXPECT_EQ(gCalls.replies, 1);
  EXPECT_EQ(Counts().active, 0) << "an answered message is no longer active";
  EXPECT_EQ(Counts().total, 1);
  EXPECT_EQ(NetMsgStateByHandle(h), NET_STATE_DONE);
  EXPECT_EQ(NetMsgErrorByHandle(h), NET_CLASS_ROWS);
  EXPECT_EQ(NetMsgTypeByHandle(h), kType);
  // Room for three rows where the answer has two: the call returns 2 and zeroes the third, which
  // started as 1.
  int32_t rows[3] = {1, 1, 1};
  EXPECT_EQ(NetMsgCopyRowsByHandle(h, rows, sizeof rows), 2);
  EXPECT_EQ(rows[0], 7);
  EXPECT_EQ(rows[2], 0);  // cleared beyond the rows
  // Release alone does not remove the message; the next pump does, and the delivery is counted by
  // then.
  EXPECT_EQ(NetMsgReleaseByHandle(h), 0);
  NetMsgLoop();
  EXPECT_EQ(NetMsgFind(h), nullptr);
  EXPECT_EQ(NetEngineStats()->idDelivered[kType], before + 1);
  EXPECT_EQ(Counts().total, 1);  // counted before it went
}

TEST_F(QueueTest, ProvisionalAnswerIsNotReplacedByAnotherProvisional) {
  uint32_t h = Queue(0);
  NetMsgLoop();
  Answer(NET_STATE_PROVISIONAL, NET_CLASS_ROWS, 2);
  NetMsgLoop();
  EXPECT_EQ(NetMsgRowCountByHandle(h), 2);
  // A second provisional reply of the same id keeps the usable answer already held.
  NetRequest* copy = NetMsgCloneQuery(NetMsgFind(h));
  NetResultFree(static_cast<NetResult*>(copy->result), 1, 1);
  copy->result = nullptr;
  held_.push_back(copy);
  Answer(NET_STATE_PROVISIONAL, NET_CLASS_IO, 0);
  NetMsgLoop();
  EXPECT_EQ(NetMsgErrorByHandle(h), NET_CLASS_ROWS);
  EXPECT_EQ(NetMsgRowCountByHandle(h), 2);
}

// A cached answer is used only when the request has a lifetime: 300 with a file gives its 3 rows,
// while 0 with a file still gives the pending placeholder.
TEST_F(QueueTest, NonKeptTimeOutGetsPlaceholderOrCachedAnswer) {
  struct Case {
    int lifetime;
    bool cached;
    int wantClass;
    int wantRows;
  } cases[] = {{0, false, NET_CLASS_PENDING, 0}, {300, false, NET_CLASS_PENDING, 0},
               {300, true, NET_CLASS_ROWS, 3}, {0, true, NET_CLASS_PENDING, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lifetime * 10 + c.cached);
    // Each case gets its own payload, such as p300c or p0n, so one case's cache file cannot answer
    // another.
    std::string payload = "p" + std::to_string(c.lifetime) + (c.cached ? "c" : "n");
    if (c.cached) {
      NetRequestData* rd = nullptr;
      ASSERT_EQ(NetRequestDataCreate(&rd, kType, c.lifetime, 0, (int)payload.size(), payload.data(), 1), 0);
      int32_t rows[3] = {4, 5, 6};
      NetResult* r = nullptr;
      // Stamped 5 seconds back, the result is 16 seconds old when the time-out comes, well within
      // 300.
      ASSERT_EQ(NetResultCreate(&r, rd, 1, gNow - 5, NET_CLASS_ROWS, 4, 3, rows, 1), 0);
      ASSERT_EQ(NetCacheWriteFile(r), NET_FILE_OK);
      NetResultFree(r, 1, 1);
      NetRequestDataFree(rd, 1);
    }
    gCalls = Calls{};
    uint32_t h = Queue(0, 5, 10, c.lifetime, payload);
    NetMsgLoop();
    // One second past the 10-second time-out.
    gNow += 11;
    for (int i = 0; i < 3; ++i) NetMsgLoop();
    EXPECT_EQ(NetMsgStateByHandle(h), NET_STATE_DONE);
    EXPECT_EQ(NetMsgErrorByHandle(h), c.wantClass);
    EXPECT_EQ(NetMsgRowCountByHandle(h), c.wantRows);
    EXPECT_EQ(gCalls.replies, 1);
    // The worker's late answer no longer changes a finished message.
    Answer();
    NetMsgLoop();
    EXPECT_EQ(NetMsgErrorByHandle(h), c.wantClass);
    NetMsgReleaseByHandle(h);
    NetMsgLoop();
  }
}

TEST_F(QueueTest, KeptTimeOutDetachesAndIgnoresRelease) {
  uint32_t h = Queue(1, 5, 10);
  NetMsgLoop();
  ASSERT_EQ(Files().size(), 1u);
  gNow += 11;
  NetMsgLoop();
  EXPECT_EQ(gCalls.replies, 1);  // once, at the time-out
  EXPECT_EQ(NetMsgStateByHandle(h), NET_STATE_DONE);  // detached
  NetMsgReleaseByHandle(h);
  // Time alone must not remove a kept message, though a plain one is dropped after
  // NET_MSG_FORGET_SECONDS.
  gNow += 20000;
  NetMsgLoop();
  ASSERT_NE(NetMsgFind(h), nullptr);  // neither released nor forgotten
  Answer();
  NetMsgLoop();
  NetMsgLoop();
  EXPECT_EQ(NetMsgFind(h), nullptr);  // done and detached: finished by the pump
  EXPECT_EQ(gCalls.replies, 1);
  EXPECT_EQ(gCalls.done, 0);
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(Counts().storedFiles, 0);
}

TEST_F(QueueTest, ForgottenAfterFourHoursUnlessKept) {
  // The long time-out keeps both messages from timing out before the forget limit is reached.
  uint32_t plain = Queue(0, 5, 100000);
  uint32_t kept = Queue(1, 5, 100000);
  NetMsgLoop();
  gNow += NET_MSG_FORGET_SECONDS;
  NetMsgLoop();
  EXPECT_NE(NetMsgFind(plain), nullptr);  // not more than the limit yet
  gNow += 1;
  NetMsgLoop();
  EXPECT_EQ(NetMsgFind(plain), nullptr);
  EXPECT_EQ(gCalls.done, 1);
  EXPECT_NE(NetMsgFind(kept), nullptr);
}

// Works at once, with no pump. The kept message stays listed but loses its callback, and its
// handle then reads as done.
TEST_F(QueueTest, DetachAllDropsPlainKeepsKept) {
  uint32_t plain = Queue(0);
  uint32_t kept = Queue(1);
  NetMsgDetachAll();
  EXPECT_EQ(NetMsgFind(plain), nullptr);
  ASSERT_NE(NetMsgFind(kept), nullptr);
  EXPECT_EQ(NetMsgFind(kept)->onReply, nullptr);
  EXPECT_EQ(NetMsgStateByHandle(kept), NET_STATE_DONE);
}

TEST_F(QueueTest, FullInputQueueRetriesNextFrame) {
  // The pump holds the address of in_, so the queue can be rebuilt in place with room for one item
  // and needs no new registration.
  QueueDestroy(&in_);
  ASSERT_EQ(QueueInit(&in_, 1, NetPoolAlloc, NetPoolFree), 0);
  uint32_t a = Queue(0), b = Queue(0);
  NetMsgLoop();
  EXPECT_EQ(NetMsgStateByHandle(a), NET_STATE_SENDING);
  EXPECT_EQ(NetMsgStateByHandle(b), NET_STATE_NEW);
  DrainWorker();
  NetMsgLoop();
  EXPECT_EQ(NetMsgStateByHandle(b), NET_STATE_SENDING);
}

TEST_F(QueueTest, ListLimitRefusesPlainMessageWithOwnCode) {
  for (int i = 0; i < NET_MSG_LIST_MAX; ++i) Queue(0, 5, 100000);
  NetMsgLoop();
  // Starts non-zero to show that a refusal writes 0 to the handle.
  uint32_t h = 77;
  EXPECT_EQ(NetQueueRequest(&h, kType, 0, 0, 4, "abcd", 60, 1, 0, nullptr, nullptr),
            NET_MSG_LIST_FULL);
  EXPECT_EQ(h, 0u);
}

TEST_F(QueueTest, KeptLimitCancelsLeastUrgentOrStoresForLater) {
  // Priorities 2..4 among 256 kept; the least urgent is the largest number, then the largest id.
  std::vector<uint32_t> ids;
  // Priorities run 2, 3, 4 in turn. With 256 messages the last of priority 4 is at index 254, so
  // that one has the largest id among the least urgent.
  for (int i = 0; i < NET_MSG_KEPT_MAX; ++i) ids.push_back(Queue(1, 2 + i % 3, 100000));
  NetMsgLoop();
  DrainWorker();
  uint32_t leastUrgent = 0;
  for (int i = 0; i < NET_MSG_KEPT_MAX; ++i)
    if (2 + i % 3 == 4) leastUrgent = ids[(size_t)i];
  uint32_t urgent = Queue(1, 1, 100000);
  EXPECT_NE(NetMsgFind(urgent), nullptr);
  NetMsgLoop();
  DrainWorker();
  EXPECT_EQ(cancelled_, std::vector<uint32_t>{leastUrgent});
  EXPECT_EQ(NetMsgFind(leastUrgent), nullptr);

  // Not more urgent than the least urgent: not in the list, but its file waits.
  uint32_t later = Queue(1, 4, 100000);
  EXPECT_NE(later, 0u);
  EXPECT_EQ(NetMsgFind(later), nullptr);
  std::string name = std::to_string(later) + ".4.msg";
  auto files = Files();
  EXPECT_NE(std::find(files.begin(), files.end(), name), files.end());
  // As others finish, the stored ones come back, the cancelled one first: deferred, not lost.
  for (uint32_t done : {urgent, ids[0]}) {
    // Setting the state directly stands in for a worker's answer; the release then lets the pump
    // free a place.
    NetMsgFind(done)->state = NET_STATE_DONE;
    NetMsgReleaseByHandle(done);
    NetMsgLoop();
    NetMsgLoop();
  }
  EXPECT_NE(NetMsgFind(leastUrgent), nullptr);
  EXPECT_NE(NetMsgFind(later), nullptr);
}

// A second init without a discard acts as a restart: the list begins empty and refills from the
// files. Priorities 3, 1, 3, 2 come back as b, d, a, c, with the smaller id first between equals.
TEST_F(QueueTest, ReinitBringsStoredBackMostUrgentFirst) {
  uint32_t a = Queue(1, 3), b = Queue(1, 1), c = Queue(1, 3), d = Queue(1, 2);
  NetMsgLoop();
  NetMsgSetWorkerQueues(&in_, &reply_, &xin_, &xreply_);
  ASSERT_EQ(NetMsgQueueInit(kFolder, nullptr, kSeed, kSeedLen), 0);
  EXPECT_EQ(Counts().storedFiles, 4);
  // Numbering continues after the highest stored id, so a new message cannot take the name of a
  // waiting file.
  EXPECT_EQ(Counts().nextId, d + 1);
  std::vector<uint32_t> order;
  for (int i = 0; i < 6; ++i) {
    NetMsgLoop();  // one stored message per pump
    for (uint32_t id : {a, b, c, d})
      if (NetMsgFind(id) && std::find(order.begin(), order.end(), id) == order.end())
        order.push_back(id);
    EXPECT_EQ(order.size(), std::min<size_t>((size_t)i + 1, 4));
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{b, d, a, c}));
  NetRequest* m = NetMsgFind(b);
  EXPECT_EQ(m->detached, 1);
  EXPECT_EQ(NetMsgTypeByHandle(b), kType);
  EXPECT_EQ(static_cast<NetRequestData*>(m->payload)->len, 4);
}

TEST_F(QueueTest, UnreadableFileRemovedAtFifthFailure) {
  char real[1024];
  // The name has the id.priority.msg form, so the file is counted as stored message 9 and fails
  // only when its content is read.
  ASSERT_GE(SysRootPath("/ordwynuser/messages/9.1.msg", real, sizeof real), 0);
  FILE* f = fopen(real, "wb");
  ASSERT_NE(f, nullptr);
  fputs("not a message file", f);
  fclose(f);
  // Init runs again because the one in SetUp saw the folder before this file existed.
  ASSERT_EQ(NetMsgQueueInit(kFolder, nullptr, kSeed, kSeedLen), 0);
  for (int i = 1; i < NET_MSG_LOAD_TRIES; ++i) {
    NetMsgLoop();
    EXPECT_EQ(Files().size(), 1u) << i;
  }
  NetMsgLoop();
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(Counts().storedFiles, 0);
}

TEST_F(QueueTest, PriorityChangeRewritesFile) {
  uint32_t h = Queue(1, 5);
  NetMsgLoop();
  DrainWorker();
  ASSERT_EQ(held_.size(), 1u);
  // The change is made on the worker's copy and reaches the list through the reply. The file is
  // then named for priority 2, and the one for priority 5 is gone.
  held_[0]->priority = 2;
  Answer(NET_STATE_RESEND, NET_CLASS_IO, 0);
  NetMsgLoop();
  EXPECT_EQ(Files(), std::vector<std::string>{std::to_string(h) + ".2.msg"});
  EXPECT_EQ(Counts().storedFiles, 1);
}

TEST_F(QueueTest, WithRowsCarriesItsAnswer) {
  int32_t rows[2] = {11, 12};
  uint32_t h = 0;
  // The answer is in place without any pump: two rows of 4 bytes, a result time of 0, a lifetime
  // of 1, and no file kept.
  ASSERT_EQ(NetQueueWithRows(&h, kType, 4, "abcd", 4, 2, rows, 60, nullptr, nullptr), 0);
  NetRequest* m = NetMsgFind(h);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(NetMsgRowCount(m), 2);
  EXPECT_EQ(NetMsgResultTime(m), 0);
  EXPECT_EQ(static_cast<NetRequestData*>(m->payload)->lifetime, 1);
  EXPECT_EQ(m->keep, 0);
}

TEST_F(QueueTest, DownloadGoesToTransferQueue) {
  // The call takes no length, so the job is a full-size buffer with the rest zeroed.
  char job[NET_XFER_JOB_SIZE] = "file.bin";
  uint32_t h = 0;
  EXPECT_EQ(NetQueueDownload(&h, nullptr, 60, 1, 0, nullptr, nullptr), NET_MSG_NULL_JOB);
  ASSERT_EQ(NetQueueDownload(&h, job, 60, 1, 0, nullptr, nullptr), 0);
  NetMsgLoop();
  // DrainWorker reads only in_, so this copy stays on xin_ until TearDown frees it. With no reply
  // from the transfer side, the status is still -1.
  EXPECT_EQ(QueueCount(&xin_), 1);
  EXPECT_EQ(Counts().download, 1);
  EXPECT_EQ(NetMsgDownloadStatusByHandle(h), -1);
}

}  // namespace
