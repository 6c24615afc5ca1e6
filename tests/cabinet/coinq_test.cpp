// The coin queue: a batch goes out at 5 start costs' worth or after 300 s, and survives restarts.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "audits/adj.h"
#include "audits/audits.h"
#include "audits/aud_io.h"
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
