// Slot tables: group lists, hold times by level, creation and its failure, the per-slot
// settings, and the game's operations table before and after the gun shell installs it.
#include <cmath>
#include <limits>

#include "slot_fixture.h"
#include "support/failalloc.h"

using slottest::SlotTest;

// Element n sets bit n - 1, so "1,3" gives 1 + 4 = 0x5. Numbers below 1 add nothing, those above
// 32 land on bit 31, and a number ends at the first non-digit: "5abc,6" is 0x10 + 0x20 = 0x30.
TEST(SlotGroupList, ElementsToBits) {
  const struct {
    const char* text;
    uint32_t mask;
  } cases[] = {
      {nullptr, 0},         {"", 0},
      {"1,3", 0x5},         {"any", UINT32_MAX},
      {"all", UINT32_MAX},  {"2,any", UINT32_MAX},
      {"1,3,all", UINT32_MAX},
      {"any,2", 0x2},       // "any" counts only as the last element
      {"all,", 0},          // ... and only as exactly the rest of the text
      {"anything", 0},      {"2, any", 0x2},
      {"0,-1,x", 0},        {"32", 0x80000000u},
      {"33", 0x80000000u},  {"1,99999999999999999999999", 0x80000001u},
      {"2,", 0x2},          {" 4", 0x8},
      {"1, 3", 0x5},        {"+2", 0x2},
      {"1,,3", 0x5},        {"5abc,6", 0x30},
      {",", 0},
  };
  // Streaming a null char pointer is not allowed, so the null case gets a printable name.
  for (const auto& c : cases)
    EXPECT_EQ(SlotParseGroupList(c.text), c.mask) << (c.text ? c.text : "(null)");
}

TEST_F(SlotTest, HoldTimeForLevel) {
  Table(2);
  ASSERT_EQ(SlotSetTimeouts(&tbl, 0, 1000, 3000, 5000), 0);
  ASSERT_EQ(SlotSetTimeouts(&tbl, 1, 3000, 1000, 500), 0);  // falling limits
  const struct {
    int slot;
    float level;
    double value;
  } cases[] = {
      {0, -0.2f, 1000}, {0, 0.0f, 1000}, {0, 0.25f, 2000}, {0, 0.5f, 3000},
      {0, 0.75f, 4000}, {0, 1.0f, 5000}, {0, 1.7f, 5000},
      {1, 0.25f, 2000}, {1, 0.75f, 750},  // never a wrapped unsigned difference
      {0, std::numeric_limits<float>::quiet_NaN(), 5000},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(SlotTimeoutForLevel(&tbl, c.slot, c.level), c.value, 1e-3)
        << c.slot << " at " << c.level;
    // The setter returns the time it stored, cut to whole milliseconds.
    EXPECT_EQ(SlotSetTimeoutByLevel(&tbl, c.slot, c.level), int(c.value));
    EXPECT_EQ(Slot(c.slot).holdTime, uint32_t(c.value));
  }
  // 2499.9 ms is stored as 2499.
  SlotSetTimeouts(&tbl, 0, 2000, 3000, 5000);
  // 0.24995 is 0.4999 of the way to 0.5, and 2000 + 0.4999 * 1000 = 2499.9.
  EXPECT_NEAR(SlotTimeoutForLevel(&tbl, 0, 0.24995f), 2499.9, 1e-3);
  EXPECT_EQ(SlotSetTimeoutByLevel(&tbl, 0, 0.24995f), 2499);
  EXPECT_EQ(Slot(0).holdTime, 2499u);
  // The largest limits convert without overflow, and the result never reads as an error.
  SlotSetTimeouts(&tbl, 0, 0, UINT32_MAX, UINT32_MAX);
  // The time exceeds what an int can hold, so only the returned value is capped; the slot keeps
  // all 32 bits.
  EXPECT_EQ(SlotSetTimeoutByLevel(&tbl, 0, 0.9f), INT32_MAX);
  EXPECT_EQ(Slot(0).holdTime, UINT32_MAX);
  // The lookup answers 0 for a bad table or index, where the setter has the separate codes -1 and
  // -2.
  EXPECT_EQ(SlotTimeoutForLevel(nullptr, 0, 0.5f), 0.0);
  EXPECT_EQ(SlotTimeoutForLevel(&tbl, 2, 0.5f), 0.0);
  EXPECT_EQ(SlotSetTimeoutByLevel(nullptr, 0, 0.5f), -1);
  EXPECT_EQ(SlotSetTimeoutByLevel(&tbl, -1, 0.5f), -2);
}

TEST_F(SlotTest, SettersCheckTheTableAndTheIndex) {
  Table(3);
  const struct {
    const char* name;
    // Lambdas without captures convert to plain function pointers, which lets setters with
    // different arguments share one loop.
    int (*call)(SlotTbl*, int);
  } setters[] = {
      {"clearOne", [](SlotTbl* t, int i) { return SlotClearOne(t, i); }},
      {"value", [](SlotTbl* t, int i) { return SlotSetValue(t, i, 0x6); }},
      {"enabled", [](SlotTbl* t, int i) { return SlotSetEnabled(t, i, 1); }},
      {"or", [](SlotTbl* t, int i) { return SlotOrFlags(t, i, SLOT_KEEP_OCCUPANT); }},
      {"clear", [](SlotTbl* t, int i) { return SlotClearFlags(t, i, SLOT_KEEP_OCCUPANT); }},
      {"hold", [](SlotTbl* t, int i) { return SlotSetHoldTime(t, i, 700); }},
      {"timeouts", [](SlotTbl* t, int i) { return SlotSetTimeouts(t, i, 1, 2, 3); }},
  };
  for (const auto& s : setters) {
    EXPECT_EQ(s.call(nullptr, 0), -1) << s.name;
    EXPECT_EQ(s.call(&tbl, -1), -2) << s.name;
    EXPECT_EQ(s.call(&tbl, 3), -2) << s.name;
    // The successful calls add up on slot 2 in table order: clearOne wipes what Table() set,
    // enabled puts that flag back, and "or" and "clear" cancel out. The checks after the loop
    // depend on this order.
    EXPECT_EQ(s.call(&tbl, 2), 0) << s.name;
  }
  // Each setter changed slot 2 alone.
  EXPECT_EQ(Slot(2).groups, 0x6u);
  EXPECT_EQ(Slot(2).flags, uint32_t(SLOT_ENABLED));
  EXPECT_EQ(Slot(2).holdTime, 700u);
  EXPECT_EQ(Slot(2).maximum, 3u);
  EXPECT_EQ(Slot(1).groups, 0x1u);
  EXPECT_EQ(SlotSetEnabled(&tbl, 2, 0), 0);
  EXPECT_EQ(Slot(2).flags, 0u);
}

TEST_F(SlotTest, CreationAndClearing) {
  EXPECT_EQ(SlotTblCreate(nullptr, 4), -1);
  EXPECT_EQ(SlotTblCreate(&tbl, 0), -1);
  // Set beforehand to show which fields creation resets and which it leaves alone.
  tbl.shuffle = 1;
  tbl.keepDuplicates = 7;
  tbl.defaultHold = 500;
  ASSERT_EQ(SlotTblCreate(&tbl, 4), 0);
  EXPECT_EQ(tbl.count, 4);
  EXPECT_EQ(tbl.shuffle, 0);
  EXPECT_EQ(tbl.keepDuplicates, 7);  // the caller's
  EXPECT_EQ(tbl.defaultHold, 500);
  for (int i = 0; i < 4; i++) {
    SlotRec zero{};
    // The comparison is on raw bytes, so any padding in a record has to be zero too.
    EXPECT_EQ(memcmp(&Slot(i), &zero, sizeof zero), 0);
  }
  Obj* a = Object();
  Obj* b = Object();
  ASSERT_EQ(Queue(a), 0);
  ASSERT_EQ(Queue(b), 0);
  SlotSetTimeouts(&tbl, 1, 1, 2, 3);
  SlotSetHoldTime(&tbl, 2, 9);
  SlotOrFlags(&tbl, 3, SLOT_NO_PREEMPT);
  EXPECT_EQ(SlotClearOne(&tbl, 1), 0);
  EXPECT_EQ(Slot(1).maximum, 0u);
  EXPECT_EQ(SlotTblClearQueue(&tbl), 0);
  EXPECT_EQ(tbl.queue.count, 0);
  // Emptying the queue leaves the slot settings alone; SlotTblClear below drops both.
  EXPECT_EQ(Slot(2).holdTime, 9u);
  ASSERT_EQ(Queue(a), 0);
  EXPECT_EQ(SlotTblClear(&tbl), 0);
  EXPECT_EQ(tbl.queue.count, 0);
  EXPECT_EQ(Slot(2).holdTime, 0u);
  EXPECT_EQ(Slot(3).flags, 0u);
  EXPECT_EQ(SlotTblClear(nullptr), -1);
  EXPECT_EQ(SlotTblClearQueue(nullptr), -1);
  // Creating again releases the earlier slots and queue (the leak checker watches).
  ASSERT_EQ(Queue(b), 0);
  ASSERT_EQ(SlotTblCreate(&tbl, 2), 0);
  EXPECT_EQ(tbl.count, 2);
  EXPECT_EQ(tbl.queue.count, 0);
}

TEST_F(SlotTest, FailingAllocationLeavesAnEmptyTable) {
  // Installed before the table owns any memory, so that each block is released by the allocator
  // that made it.
  SlotSetAllocator(qtest::FailAlloc::Alloc, qtest::FailAlloc::Free);
  qtest::FailAlloc::Reset(1);
  tbl.count = 99;  // whatever it held
  EXPECT_EQ(SlotTblCreate(&tbl, 4), -2);
  EXPECT_EQ(tbl.count, 0);
  EXPECT_EQ(tbl.slots, nullptr);
  EXPECT_EQ(tbl.queue.count, 0);
  // An empty table refuses every index and updates without harm.
  EXPECT_EQ(SlotSetValue(&tbl, 0, 1), -2);
  EXPECT_EQ(SlotTblUpdate(&tbl, 16), 0);
  Obj* a = Object();
  EXPECT_EQ(SlotRequestNow(&tbl, a, 0), -1);
  // A queue node that cannot be allocated is reported, not lost in silence.
  qtest::FailAlloc::Reset(2);
  ASSERT_EQ(SlotTblCreate(&tbl, 1), 0);
  // Creation used the first allocation, so the second one, the failing one, falls here. Nothing
  // stays queued, and the same request succeeds on the next try.
  EXPECT_EQ(Queue(a), -2);
  EXPECT_EQ(tbl.queue.count, 0);
  EXPECT_EQ(Queue(a), 0);
  EXPECT_EQ(tbl.queue.count, 1);
  // Freed here because the live count is read before TearDown runs. TearDown then frees the table
  // again, so SlotTblFree must accept one that is already freed.
  SlotTblFree(&tbl);
  EXPECT_EQ(qtest::FailAlloc::live, 0);
}

TEST_F(SlotTest, GameTableAnswersMissingUntilInstalled) {
  GameSetSlotOps(nullptr);
  // Fetched once and used to the end: installing or replacing operations has to change this same
  // table in place.
  const SlotOps* ops = GameGetSlotOps();
  EXPECT_EQ(ops->tblCreate(&tbl, 4), -1);
  EXPECT_EQ(tbl.slots, nullptr);
  EXPECT_EQ(ops->tblFree(&tbl), -1);
  EXPECT_EQ(ops->setTimeoutByLevel(&tbl, 0, 0.5f), -1);
  EXPECT_EQ(ops->timeoutForLevel(&tbl, 0, 0.5f), -1.0);
  // Zero, not -1: as a mask, -1 would have every bit set and read as "any".
  EXPECT_EQ(ops->parseGroupList("1,3"), 0u);
  EXPECT_EQ(ops->queueRequest(&tbl, nullptr, 1, 0, nullptr, 0, nullptr), -1);
  EXPECT_EQ(ops->getStatus(&tbl, nullptr), -1);
  EXPECT_EQ(ops->tblUpdate(&tbl, 16), -1);

  SlotOpsInstall();
  EXPECT_EQ(ops->parseGroupList("1,3"), 0x5u);
  ASSERT_EQ(ops->tblCreate(&tbl, 4), 0);
  EXPECT_EQ(ops->orFlags(&tbl, 0, 0x278), 0);
  EXPECT_EQ(Slot(0).flags, 0x278u);
  EXPECT_EQ(ops->tblUpdate(&tbl, 16), 0);

  // A partial table replaces its own members and keeps the rest.
  SlotOps one = {};
  // The members left null mean "keep the present one", which is why setValue still works below.
  one.parseGroupList = [](const char*) { return 7u; };
  GameSetSlotOps(&one);
  EXPECT_EQ(ops->parseGroupList("1"), 7u);
  EXPECT_EQ(ops->setValue(&tbl, 0, 3), 0);
  // Null brings back the missing answers for every member checked here, even though the table
  // itself still has its slots.
  GameSetSlotOps(nullptr);
  EXPECT_EQ(ops->setValue(&tbl, 0, 3), -1);
}
