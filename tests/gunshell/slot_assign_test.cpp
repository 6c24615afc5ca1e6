// Slot tables at work: queueing, the per-frame hand-over with start events that may refuse,
// expiry, dead objects, immediate requests with pre-emption, claims, releases and cancels.
#include "slot_fixture.h"

using slottest::gHeard;
using slottest::Heard;
using slottest::SlotTest;

namespace {
constexpr uint32_t kFrame = 16;
}

TEST_F(SlotTest, QueueingReplacesOrAppends) {
  Table(1);
  Obj* a = Object();
  Obj* b = Object();
  EXPECT_EQ(SlotQueueRequest(nullptr, a, 1, 0, nullptr, 0, nullptr), -1);
  EXPECT_EQ(SlotQueueRequest(&tbl, nullptr, 1, 0, nullptr, 0, nullptr), -1);
  // Without keep duplicates a second request of an object replaces its first.
  ASSERT_EQ(SlotQueueRequest(&tbl, a, 0x1, 0, nullptr, 4, nullptr), 0);
  ASSERT_EQ(Queue(b), 0);
  const char* longName = "0123456789012345678901234567890123456789";
  ASSERT_EQ(SlotQueueRequest(&tbl, a, 0x3, 0, longName, 6, nullptr), 0);
  ASSERT_EQ(Queued(), (std::vector<uint32_t>{b->oid, a->oid}));
  const SlotReq* r = static_cast<const SlotReq*>(tbl.queue.last->data);
  EXPECT_EQ(r->groups, 0x3u);
  EXPECT_EQ(r->priority, 6);
  EXPECT_STREQ(r->startEvent, "0123456789012345678901234567890");  // 31 characters
  EXPECT_STREQ(r->loseEvent, "");
  // With keep duplicates requests are only appended.
  tbl.keepDuplicates = 1;
  ASSERT_EQ(Queue(a), 0);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{b->oid, a->oid, a->oid}));
  // An occupant's new request goes into its slot; flags and timer stay.
  tbl.keepDuplicates = 0;
  SlotTblClearQueue(&tbl);
  ASSERT_EQ(Queue(b), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  ASSERT_EQ(Slot(0).req.oid, b->oid);
  SlotClaim(&tbl, b);
  tbl.slots[0].timer = 77;
  ASSERT_EQ(SlotQueueRequest(&tbl, b, 0x1, REQ_REQUEUE, "other", 9, nullptr), 0);
  EXPECT_TRUE(Queued().empty());
  EXPECT_STREQ(Slot(0).req.startEvent, "other");
  EXPECT_EQ(Slot(0).req.priority, 9);
  EXPECT_EQ(Slot(0).flags, uint32_t(SLOT_ENABLED | SLOT_OCCUPIED | SLOT_CLAIMED));
  EXPECT_EQ(Slot(0).timer, 77u);
}

TEST_F(SlotTest, StatusFollowsQueueHandOverAndClaim) {
  Table(1, SLOT_HOLD_ON_CLAIM);
  SlotSetHoldTime(&tbl, 0, 900);
  Obj* a = Object("taker");
  EXPECT_EQ(SlotGetStatus(&tbl, a), SLOT_STATUS_NONE);
  ASSERT_EQ(Queue(a), 0);
  EXPECT_EQ(SlotGetStatus(&tbl, a), SLOT_STATUS_QUEUED);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  EXPECT_EQ(SlotGetStatus(&tbl, a), SLOT_STATUS_HELD);
  EXPECT_TRUE(Queued().empty());  // the accepted request left the queue
  EXPECT_EQ(gHeard, (std::vector<Heard>{{a->oid, 0}}));  // its integer started at 0
  EXPECT_EQ(Slot(0).timer, 0u);
  EXPECT_EQ(SlotClaim(&tbl, a), 0);
  EXPECT_EQ(SlotGetStatus(&tbl, a), SLOT_STATUS_CLAIMED);
  EXPECT_EQ(Slot(0).timer, 900u);
  Obj* other = Object();
  EXPECT_EQ(SlotClaim(&tbl, other), 0);  // holds nothing: no change
  EXPECT_EQ(SlotGetStatus(nullptr, a), -1);
  EXPECT_EQ(SlotGetStatus(&tbl, nullptr), -1);
  EXPECT_EQ(SlotClaim(nullptr, a), -1);
  EXPECT_EQ(SlotTblUpdate(nullptr, kFrame), -1);
}

TEST_F(SlotTest, ExpiryIsActedOnInTheNextFrame) {
  Table(1);
  tbl.slots[0].timer = 300;
  Obj* a = Object();
  ASSERT_EQ(Queue(a), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, 500), 0);
  EXPECT_EQ(Slot(0).timer, 0u);
  EXPECT_FALSE(Slot(0).flags & SLOT_OCCUPIED);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  EXPECT_EQ(Slot(0).req.oid, a->oid);
  EXPECT_TRUE(Slot(0).flags & SLOT_OCCUPIED);
}

TEST_F(SlotTest, DisabledSlotIsTakenOnlyByRequestNow) {
  Table(1, SLOT_HOLD_ON_ASSIGN);
  SlotSetHoldTime(&tbl, 0, 400);
  SlotSetEnabled(&tbl, 0, 0);
  tbl.slots[0].timer = 200;
  Obj* a = Object();
  ASSERT_EQ(Queue(a), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  EXPECT_EQ(Slot(0).timer, 200u);  // not counted down
  tbl.slots[0].timer = 0;
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  EXPECT_FALSE(Slot(0).flags & SLOT_OCCUPIED);
  EXPECT_EQ(SlotRequestNow(&tbl, a, 3), 0);
  EXPECT_EQ(Slot(0).flags, uint32_t(SLOT_HOLD_ON_ASSIGN | SLOT_OCCUPIED | SLOT_CLAIMED));
  EXPECT_EQ(Slot(0).req.oid, a->oid);
  EXPECT_EQ(Slot(0).req.priority, 3);
  EXPECT_STREQ(Slot(0).req.startEvent, "slotStart");  // the queued request, taken off the queue
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(Slot(0).timer, 400u);
  EXPECT_TRUE(gHeard.empty());  // an immediate request sends no start event
}

// Queued 5, 2, 2 (in that order); each start event refuses in turn unless the last accepts.
TEST_F(SlotTest, RefusedOffersGoToTheNextCandidate) {
  const struct {
    const char* name;
    uint32_t flags;
    bool lastAccepts;
    std::vector<int> offered;  // indexes into the three objects
  } cases[] = {
      {"by priority", SLOT_BY_PRIORITY, true, {1, 2, 0}},
      {"by priority, all refuse", SLOT_BY_PRIORITY, false, {1, 2, 0}},
      {"queue order", 0, true, {0, 1, 2}},
      {"queue order, all refuse", 0, false, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table(1, c.flags | SLOT_HOLD_ON_ASSIGN);
    SlotSetHoldTime(&tbl, 0, 1000);
    const uint8_t priorities[3] = {5, 2, 2};
    Obj* objs[3];
    for (int k = 0; k < 3; k++) {
      bool accepts = c.lastAccepts && k == c.offered.back();
      objs[k] = Object(accepts ? "taker" : "refuser");
      ASSERT_EQ(Queue(objs[k], priorities[k]), 0);
    }
    gHeard.clear();
    ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
    std::vector<Heard> want;
    for (int k : c.offered) want.push_back({objs[k]->oid, 0});
    EXPECT_EQ(gHeard, want);
    std::vector<uint32_t> queued;
    for (int k = 0; k < 3; k++)
      if (!(c.lastAccepts && k == c.offered.back())) queued.push_back(objs[k]->oid);
    EXPECT_EQ(Queued(), queued);
    if (c.lastAccepts) {
      EXPECT_EQ(Slot(0).req.oid, objs[c.offered.back()]->oid);
      EXPECT_EQ(Slot(0).timer, 1000u);
    } else {
      SlotReq zero{};
      EXPECT_EQ(memcmp(&Slot(0).req, &zero, sizeof zero), 0);
      EXPECT_EQ(Slot(0).timer, 0u);
      EXPECT_EQ(Slot(0).flags & (SLOT_OCCUPIED | SLOT_CLAIMED), 0u);
    }
  }
}

// The start event's handler may call the table: here it replaces the very request being offered
// (freeing its queue node) and claims the slot.
TEST_F(SlotTest, StartEventMayCallTheTableAgain) {
  Table(1);
  Obj* a = Object("reentrant");
  Obj* b = Object("taker");
  ASSERT_EQ(Queue(a), 0);
  ASSERT_EQ(Queue(b), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  EXPECT_EQ(gHeard, (std::vector<Heard>{{a->oid, 0}}));
  EXPECT_EQ(Slot(0).req.oid, a->oid);
  EXPECT_STREQ(Slot(0).req.startEvent, "again");
  EXPECT_EQ(SlotGetStatus(&tbl, a), SLOT_STATUS_CLAIMED);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{b->oid}));
}

TEST_F(SlotTest, ByPriorityStopsAtTheLastLevel) {
  Table(1, SLOT_BY_PRIORITY);
  Obj* a = Object("refuser");
  Obj* b = Object("refuser");
  ASSERT_EQ(Queue(a, 255), 0);
  ASSERT_EQ(Queue(b, 254), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  EXPECT_EQ(gHeard, (std::vector<Heard>{{b->oid, 0}, {a->oid, 0}}));
  // A request whose groups do not fit is never offered.
  SlotTblClearQueue(&tbl);
  gHeard.clear();
  ASSERT_EQ(Queue(a, 0, 0, 0x2), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  EXPECT_TRUE(gHeard.empty());
}

// After the timer runs out: whether a living occupant keeps the slot, and where it goes if not.
TEST_F(SlotTest, ExpiryKeepsOrHandsOver) {
  const struct {
    const char* name;
    uint32_t flags;
    bool claimed;
    uint32_t assignTimer;  // the timer the hand-over gave
    bool keeps;
  } cases[] = {
      {"plain", 0, true, 0, false},
      {"keep", SLOT_KEEP_OCCUPANT, false, 0, true},
      {"keep, hold on assign", SLOT_KEEP_OCCUPANT | SLOT_HOLD_ON_ASSIGN, false, 800, true},
      {"keep, deadline, claimed", SLOT_KEEP_OCCUPANT | SLOT_CLAIM_DEADLINE, true, 500, true},
      {"keep, deadline, unclaimed", SLOT_KEEP_OCCUPANT | SLOT_CLAIM_DEADLINE, false, 500, false},
      {"the game's flags, unclaimed", 0x278, false, 800, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table(1, c.flags);
    tbl.defaultHold = 500;
    SlotSetHoldTime(&tbl, 0, 800);
    Obj* a = Object();
    Obj* b = Object();
    ASSERT_EQ(Queue(a, 0, REQ_REQUEUE), 0);
    ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
    ASSERT_EQ(Slot(0).req.oid, a->oid);
    EXPECT_EQ(Slot(0).timer, c.assignTimer);
    if (c.claimed) SlotClaim(&tbl, a);
    ASSERT_EQ(Queue(b), 0);
    if (c.assignTimer) {
      ASSERT_EQ(SlotTblUpdate(&tbl, c.assignTimer), 0);  // runs the timer out
    }
    ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
    if (c.keeps) {
      EXPECT_EQ(Slot(0).req.oid, a->oid);
      EXPECT_EQ(Queued(), (std::vector<uint32_t>{b->oid}));
    } else {
      EXPECT_EQ(Slot(0).req.oid, b->oid);
      EXPECT_EQ(Queued(), (std::vector<uint32_t>{a->oid}));  // REQ_REQUEUE put it back
    }
  }
}

TEST_F(SlotTest, DeadObjectsLoseRequestsAndSlots) {
  Table(2, SLOT_HOLD_ON_RELEASE);
  SlotSetHoldTime(&tbl, 0, 1000);
  SlotSetEnabled(&tbl, 1, 0);
  Obj* a = Object();
  Obj* b = Object();
  Obj* c = Object();
  ASSERT_EQ(Queue(a), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  ASSERT_EQ(Slot(0).req.oid, a->oid);
  ASSERT_EQ(Queue(b), 0);
  ASSERT_EQ(Queue(c), 0);
  uint32_t cId = c->oid;
  ObjKill(a);
  ObjKill(b);
  ObjSweep();
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  EXPECT_EQ(Slot(0).req.oid, 0u);
  EXPECT_EQ(Slot(0).flags & (SLOT_OCCUPIED | SLOT_CLAIMED), 0u);
  EXPECT_EQ(Slot(0).timer, 1000u - kFrame);  // the hold restarts and counts down this frame
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{cId}));
}

TEST_F(SlotTest, ShuffleAtMostOnceBetweenHandOvers) {
  Table(2);
  tbl.shuffle = 1;
  Obj* a = Object("refuser");
  ASSERT_EQ(Queue(a), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  EXPECT_EQ(tbl.shuffled, 1);  // both slots looked; no hand-over cleared it
  EXPECT_EQ(gHeard.size(), 2u);
  Obj* b = Object("taker");
  ASSERT_EQ(Queue(b), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  // Slot 0 did not shuffle again (a refused, b took it), which cleared the mark; slot 1,
  // visited after the hand-over, shuffled once more.
  EXPECT_EQ(Slot(0).req.oid, b->oid);
  EXPECT_EQ(gHeard.size(), 5u);
  EXPECT_EQ(tbl.shuffled, 1);
}

TEST_F(SlotTest, RequestNowPreemptsOnlyALessUrgentOccupant) {
  Table(2, SLOT_HOLD_ON_ASSIGN);
  SlotSetHoldTime(&tbl, 0, 600);
  SlotSetHoldTime(&tbl, 1, 600);
  SlotOrFlags(&tbl, 1, SLOT_NO_PREEMPT);
  Obj* a = Object("taker");
  Obj* b = Object("taker");
  Obj* c = Object("taker");
  Obj* d = Object("taker");
  ASSERT_EQ(Queue(a, 5, REQ_REQUEUE), 0);
  ASSERT_EQ(Queue(d, 1), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);  // a takes slot 0, d the guarded slot 1
  ASSERT_EQ(Slot(0).req.oid, a->oid);
  ASSERT_EQ(Slot(1).req.oid, d->oid);
  SlotClaim(&tbl, a);
  gHeard.clear();
  EXPECT_EQ(SlotRequestNow(&tbl, b, 2), SLOT_NOW_PREEMPTED);
  EXPECT_EQ(Slot(0).req.oid, b->oid);
  EXPECT_EQ(Slot(0).req.groups, UINT32_MAX);  // a made-up request: every group, no events
  EXPECT_EQ(Slot(0).flags & (SLOT_OCCUPIED | SLOT_CLAIMED), SLOT_OCCUPIED | SLOT_CLAIMED);
  EXPECT_EQ(Slot(0).timer, 600u);
  EXPECT_EQ(gHeard, (std::vector<Heard>{{a->oid, -1}}));  // lose event, no data
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{a->oid}));   // REQ_REQUEUE
  // Equal urgency is no reason; a queued request keeps its new priority.
  ASSERT_EQ(Queue(c, 9), 0);
  EXPECT_EQ(SlotRequestNow(&tbl, c, 2), -1);
  EXPECT_EQ(static_cast<const SlotReq*>(tbl.queue.last->data)->priority, 2);
  EXPECT_EQ(Slot(1).req.oid, d->oid);  // never pushed out
  // An occupant only changes its priority.
  EXPECT_EQ(SlotRequestNow(&tbl, b, 0), 0);
  EXPECT_EQ(Slot(0).req.priority, 0);
  EXPECT_EQ(SlotRequestNow(nullptr, b, 0), -1);
  EXPECT_EQ(SlotRequestNow(&tbl, nullptr, 0), -1);
}

TEST_F(SlotTest, RequestNowTakesAnExpiredUnclaimedSlot) {
  Table(1, SLOT_CLAIM_DEADLINE);
  tbl.defaultHold = 300;
  Obj* a = Object("taker");
  Obj* b = Object("taker");
  ASSERT_EQ(Queue(a, 0, REQ_REQUEUE), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  ASSERT_EQ(Slot(0).timer, 300u);
  EXPECT_EQ(SlotRequestNow(&tbl, b, 9), -1);  // deadline still running, a is more urgent
  ASSERT_EQ(SlotTblUpdate(&tbl, 300), 0);
  gHeard.clear();
  EXPECT_EQ(SlotRequestNow(&tbl, b, 9), 0);
  EXPECT_EQ(Slot(0).req.oid, b->oid);
  EXPECT_TRUE(gHeard.empty());
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{a->oid}));  // it lost the slot: REQ_REQUEUE
}

TEST_F(SlotTest, ReleaseAndCancel) {
  Table(1, SLOT_HOLD_ON_RELEASE);
  SlotSetHoldTime(&tbl, 0, 250);
  Obj* a = Object();
  Obj* b = Object();
  ASSERT_EQ(SlotQueueRequest(&tbl, a, 0x1, REQ_REQUEUE, "slotStart", 4, "slotLost"), 0);
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);
  SlotClaim(&tbl, a);
  EXPECT_EQ(SlotRelease(&tbl, a), 0);
  EXPECT_EQ(Slot(0).flags & (SLOT_OCCUPIED | SLOT_CLAIMED), 0u);
  EXPECT_EQ(Slot(0).timer, 250u);
  EXPECT_EQ(Slot(0).req.oid, a->oid);  // the record keeps the request
  ASSERT_EQ(Queued(), (std::vector<uint32_t>{a->oid}));
  const SlotReq* again = static_cast<const SlotReq*>(tbl.queue.first->data);
  EXPECT_EQ(memcmp(again, &Slot(0).req, sizeof(SlotReq)), 0);
  EXPECT_EQ(SlotGetStatus(&tbl, a), SLOT_STATUS_QUEUED);
  EXPECT_EQ(SlotRelease(&tbl, b), 0);  // holds nothing
  EXPECT_EQ(SlotRelease(nullptr, a), -1);

  // Cancel: the first queued request only, then the slot, without re-queue.
  tbl.keepDuplicates = 1;
  ASSERT_EQ(Queue(a), 0);
  ASSERT_EQ(Queue(b, 0, REQ_REQUEUE), 0);
  ASSERT_EQ(Queue(b), 0);
  tbl.slots[0].timer = 0;
  ASSERT_EQ(SlotTblUpdate(&tbl, kFrame), 0);  // a's first request takes the slot
  ASSERT_EQ(Slot(0).req.oid, a->oid);
  EXPECT_EQ(SlotCancel(&tbl, b), 0);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{a->oid, b->oid}));
  EXPECT_EQ(SlotCancel(&tbl, a), 0);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{b->oid}));
  EXPECT_EQ(Slot(0).flags & SLOT_OCCUPIED, 0u);
  EXPECT_EQ(Slot(0).timer, 250u);
  EXPECT_EQ(SlotCancel(nullptr, a), -1);
}
