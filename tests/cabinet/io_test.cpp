// The ticket batches of the I/O glue over the stand-in board: the board's falling count pays a
// ticket per 100 ms of game time, each counted against what is owed.
#include <gtest/gtest.h>

#include <filesystem>

#include "audits/adj.h"
#include "audits/audits.h"
#include "audits/aud_counters.h"
#include "audits/aud_hooks.h"
#include "cabinet/inp.h"
#include "cabinet/io.h"
#include "core/clock.h"
#include "support/testroot.h"

namespace {

int64_t g_nowUs;
int g_meterPulses;
int RecordMeter(int meter, int pulses) {
  if (meter == AUD_TICKET_METER) g_meterPulses += pulses;
  return 0;
}
int FakeClock(int64_t* us) {
  *us = g_nowUs;
  return 0;
}

class IoTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override {
    std::filesystem::create_directories(root.path() + "/ordwynuser/aud");
    g_nowUs = 1700000000LL * 1000000;
    SysClockSetSource(FakeClock);
    SysClockInit();
    AudLoadAllData();
    g_meterPulses = 0;
    const AudHooks hooks = {.ioIsConnected = IoIsConnected, .ioAddCoinMeter = RecordMeter};
    AudSetHooks(&hooks);
    ASSERT_EQ(IoConnect(), 0);
  }
  void TearDown() override {
    IoDisconnect();
    AudSetHooks(nullptr);
    SysClockSetSource(nullptr);
  }
  // Game time passes in frames of 20 ms; the glue samples the board each frame.
  static void Run(int ms) {
    for (int t = 0; t < ms; t += 20) {
      g_nowUs += 20000;
      IoSample();
    }
  }
};

TEST_F(IoTest, OwedTicketsArePaidInBatchesAtTheMultiple) {
  ASSERT_EQ(AdjSet(ADJ_TICKET_MULTIPLIER, 2, 0), 0);
  AudAddTicketsOwed(2500);
  AudSetTicketError(1);
  // 2500 owed at multiple 2 is 1250 tickets: one full batch and 227 carried.
  EXPECT_EQ(IoDispenseTickets(0, 1250), 0);
  EXPECT_EQ(IoTicketsPending(), 1023);
  EXPECT_EQ(IoTicketsCarried(), 227);
  Run(80);
  EXPECT_EQ(IoTicketsPending(), 1023);  // the first ticket needs a whole period
  Run(1023 * 100);
  EXPECT_EQ(IoTicketsCarried(), 0);
  EXPECT_EQ(IoTicketsPending(), 227);
  Run(300 * 100);
  EXPECT_EQ(IoTicketsPending(), 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TICKET_ERROR), 0);
  EXPECT_EQ(g_meterPulses, 1250);
}

TEST_F(IoTest, AddingDuringABatchRaisesTheBoardCount) {
  IoDispenseTickets(0, 100);
  EXPECT_EQ(IoAddTickets(0, 50), 0);
  EXPECT_EQ(IoStandinBoardCount(0), 150);
  EXPECT_EQ(IoTicketsPending(), 150);
  EXPECT_EQ(IoDispenseTickets(2, 1), -1);
  EXPECT_EQ(IoTicketCallback(35, 1, 0), -1);
  EXPECT_EQ(IoSetLamp(16, 1), -1);
}

}  // namespace

namespace {

TEST_F(IoTest, SwitchBurstsPostEveryTransitionInOrder) {
  InpReset(0);
  IoSwitchReport(0, 4);  // the first report after connecting: at most one event
  EXPECT_EQ(InpGetState()->sw[INP_SW_COIN1], 2);  // count 3 was a release
  IoSwitchReport(0, 7);  // 4, 5, 6: press, release, press
  EXPECT_EQ(InpGetState()->sw[INP_SW_COIN1], 5);
  EXPECT_EQ(IoSwitchReport(9, 1), -1);  // not a switch object
}

TEST_F(IoTest, CoinMetersAndOutputs) {
  EXPECT_EQ(IoAddCoinMeter(0, 3), 0);
  EXPECT_EQ(IoAddCoinMeter(2, 3), -1);
  EXPECT_EQ(IoStandinMeter(0), 3);
  EXPECT_EQ(IoSetOutput(7, 1), 0);
  EXPECT_EQ(IoStandinOutput(7), 1);
  EXPECT_EQ(IoSetOutput(8, 1), -1);
}

}  // namespace
