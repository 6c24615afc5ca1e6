// The coin queue: a batch goes out at 5 start costs' worth or after 300 s, and survives restarts.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "audits/adj.h"
#include "audits/audits.h"
#include "audits/aud_io.h"
#include "audits/aud_store.h"
#include "cabinet/coinq.h"
#include "cabinet/inp.h"
#include "core/clock.h"
#include "support/testroot.h"

namespace {

int64_t g_nowUs;
int FakeClock(int64_t* us) {
  *us = g_nowUs;
  return 0;
}
struct Sent {
  int kind;
  float money;
};
std::vector<Sent> g_sent;
int RecordPay(const char*, int kind, float money, const CurrencyRecord*, int) {
  g_sent.push_back({kind, money});
  return 0;
}

class CoinQueueTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override {
    std::filesystem::create_directories(root.path() + "/ordwynuser/aud");
    g_nowUs = 1767225600LL * 1000000;
    SysClockSetSource(FakeClock);
    SysClockInit();
    AudLoadAllData();
    g_sent.clear();
    const CabHooks hooks = {.netSubmitPayInfo = RecordPay};
    CabSetHooks(&hooks);
    CoinQueueInit();
    Checks(10);  // the deadline set at start finds nothing: idle
  }
  void TearDown() override {
    CabSetHooks(nullptr);
    SysClockSetSource(nullptr);
  }
  static void Checks(int frames) {
    for (int i = 0; i < frames; i++) CoinQueueLoop();
  }
};

TEST_F(CoinQueueTest, OneCoinWaitsForItsDeadline) {
  ASSERT_GT(AdjGet(ADJ_START_COST), 1);
  CoinQueueAdd(1, 1);
  Checks(10);
  EXPECT_TRUE(g_sent.empty());
  g_nowUs += int64_t(COINQ_DEADLINE_S + 1) * 1000000;
  Checks(10);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].kind, 1);
  EXPECT_FLOAT_EQ(g_sent[0].money, CoinsToMoney(1));
  EXPECT_EQ(CoinQueueSlots()[1], 0);
  EXPECT_EQ(CoinQueueDeadline(), 0);
}

TEST_F(CoinQueueTest, FiveStartCostsGoOutAtTheNextCheck) {
  CoinQueueAdd(2, 5 * AdjGet(ADJ_START_COST));
  CoinQueueAdd(64, 100);  // no such input
  Checks(9);
  EXPECT_TRUE(g_sent.empty());
  Checks(1);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].kind, 2);
}

TEST_F(CoinQueueTest, NegativeSlotsStayAndTheQueueSurvivesARestart) {
  CoinQueueAdd(3, -2);
  CoinQueueAdd(1, 1);
  CoinQueueInit();  // a restart: the saved queue comes back, its deadline is now
  EXPECT_EQ(CoinQueueSlots()[1], 1);
  EXPECT_EQ(CoinQueueSlots()[3], -2);
  g_nowUs += 1000000;
  Checks(10);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].kind, 1);
  EXPECT_EQ(CoinQueueSlots()[3], -2);
}

std::vector<uint32_t> g_trails;
int g_refuse;  // sends refused before one is taken
int RecordTrail(uint32_t trail, const char* when, int kind, float money, const CurrencyRecord* c,
                int extra) {
  if (g_refuse > 0) return g_refuse--, -1;
  g_trails.push_back(trail);
  return RecordPay(when, kind, money, c, extra);
}

// The batch is stored with its trails before the send: a refused send stays for the next check,
// and a restart (after a kill at any of its steps) sends the same coins under the same trail,
// once, with the slots not holding them again.
TEST_F(CoinQueueTest, AStoredBatchGoesOutAgainUnderItsTrailOnly) {
  const CabHooks hooks = {.netSubmitPayInfoTrail = RecordTrail};
  CabSetHooks(&hooks);
  g_trails.clear();
  g_refuse = 1;
  CoinQueueAdd(2, 5 * AdjGet(ADJ_START_COST));
  Checks(10);
  ASSERT_TRUE(g_sent.empty());
  const CoinQueueBatch* b = CoinQueuePendingBatch();
  ASSERT_EQ(b->state, (uint32_t)COINQ_BATCH_CLEARED);
  ASSERT_EQ(b->count, 1u);
  uint32_t trail = b->entries[0].trail;
  EXPECT_NE(trail, 0u);
  EXPECT_EQ(CoinQueueSlots()[2], 0);

  // The stored batch as a kill before the slots' clearing leaves it: reserved, slots full.
  CoinQueueBatch reserved = *b;
  reserved.state = COINQ_BATCH_RESERVED;
  ASSERT_EQ(AudSaveNamedFile(COINQ_BATCH_NAME, &reserved, sizeof reserved, nullptr, 0), 0);
  int32_t full[COINQ_SLOTS] = {};
  full[2] = reserved.entries[0].coins;
  full[5] = 1;  // not in the batch: it stays
  ASSERT_EQ(AudSaveNamedFile(COINQ_STORE_NAME, full, sizeof full, nullptr, 0), 0);
  CoinQueueInit();
  EXPECT_EQ(CoinQueueSlots()[2], 0);
  EXPECT_EQ(CoinQueueSlots()[5], 1);
  // The check after the start sends the batch, then the slot left (its deadline is the start).
  Checks(10);
  ASSERT_EQ(g_trails.size(), 2u);
  EXPECT_EQ(g_trails[0], trail);
  EXPECT_FLOAT_EQ(g_sent[0].money, CoinsToMoney(5 * AdjGet(ADJ_START_COST)));
  EXPECT_EQ(g_sent[1].kind, 5);
  EXPECT_GT(g_trails[1], trail);
  EXPECT_EQ(CoinQueuePendingBatch()->state, (uint32_t)COINQ_BATCH_NONE);
  CoinQueueInit();  // nothing stored is left to send again
  Checks(10);
  EXPECT_EQ(g_trails.size(), 2u);
}

long FailingWrite(void*, const void*, size_t) { return -1; }

// The coin's save fails (a full disk): the loop saves again at its next frame, not at the next
// coin, and a restart finds the coin.
TEST_F(CoinQueueTest, AFailedSaveIsRetriedAtTheNextFrame) {
  AudIo failing = *AudPosixIo();
  failing.write = FailingWrite;
  AudSetIo(&failing);
  CoinQueueAdd(1, 1);
  Checks(3);
  AudSetIo(nullptr);
  int32_t saved[COINQ_SLOTS] = {};
  ASSERT_NE(AudLoadNamedFile(COINQ_STORE_NAME, saved, sizeof saved, nullptr, nullptr) & 0xFFFF, 0)
      << "nothing was saved while writes failed";
  Checks(1);
  ASSERT_EQ(AudLoadNamedFile(COINQ_STORE_NAME, saved, sizeof saved, nullptr, nullptr) & 0xFFFF, 0);
  EXPECT_EQ(saved[1], 1);
  CoinQueueInit();
  EXPECT_EQ(CoinQueueSlots()[1], 1);
}

}  // namespace
