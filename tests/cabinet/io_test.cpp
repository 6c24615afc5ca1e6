// The I/O glue end to end over the simulated board: ticket batches the board's 10-bit count
// holds, each ticket counted as the board's count falls, switch transitions, meters, outputs.
#include <gtest/gtest.h>

#include <filesystem>

#include "audits/adj.h"
#include "audits/audits.h"
#include "audits/aud_counters.h"
#include "audits/aud_hooks.h"
#include "board_fixture.h"
#include "cabinet/inp.h"
#include "cabinet/io.h"
#include "core/clock.h"
#include "support/testroot.h"

namespace {

int g_meterPulses;
int RecordMeter(int meter, int pulses) {
  if (meter == AUD_TICKET_METER) g_meterPulses += pulses;
  return 0;
}

class IoTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  BoardSim board{0, 2};
  void SetUp() override {
    std::filesystem::create_directories(root.path() + "/ordwynuser/aud");
    AudLoadAllData();
    g_meterPulses = 0;
    const AudHooks hooks = {.ioIsConnected = IoIsConnected, .ioAddCoinMeter = RecordMeter};
    AudSetHooks(&hooks);
    ASSERT_EQ(board.Start(), 0);
    ASSERT_EQ(IoConnect(), 0);
    ASSERT_TRUE(qtest::WaitReports(0));
  }
  void TearDown() override {
    IoDisconnect();
    board.Stop();
    AudSetHooks(nullptr);
    IoSetGameFlow(nullptr);
  }
  // The board pays n tickets one at a time, each seen by the glue before the next.
  bool Pay(int n) {
    for (int i = 0; i < n; i++) {
      int before = board.Counts().ticketsLeft[0];
      if (before == 0) return qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] > 0; }) && Pay(n - i);
      board.PayStepAndReport();
      if (!qtest::SampleUntil([&] { return DNIO_GetValue(DNIO_OBJ_DISPENSER1) == before - 1; })) return false;
    }
    return true;
  }
};

TEST_F(IoTest, OwedTicketsArePaidInBatchesTheBoardCountHolds) {
  ASSERT_EQ(AdjSet(ADJ_TICKET_MULTIPLIER, 2, 0), 0);
  AudAddTicketsOwed(5000);
  AudSetTicketError(1);
  // 5000 owed at multiple 2 is 2500 tickets: 1023 + 1023 + 454 on the board's counter.
  EXPECT_EQ(IoDispenseTickets(0, 2500), 0);
  EXPECT_EQ(IoTicketsPending(), 1023);
  EXPECT_EQ(IoTicketsCarried(), 1477);
  ASSERT_TRUE(qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] == 1023; }));
  ASSERT_TRUE(Pay(1023));
  ASSERT_TRUE(qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] == 1023; }));
  EXPECT_EQ(IoTicketsCarried(), 454);
  ASSERT_TRUE(Pay(1023));
  ASSERT_TRUE(qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] == 454; }));
  EXPECT_EQ(IoTicketsCarried(), 0);
  ASSERT_TRUE(Pay(454));
  qtest::SampleUntil([] { return IoTicketsPending() == 0; });
  EXPECT_EQ(IoTicketsPending(), 0);
  EXPECT_EQ(board.Counts().ticketsPaid[0], 2500);
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TICKET_ERROR), 0);
  EXPECT_EQ(g_meterPulses, 2500);
}

TEST_F(IoTest, TicketsPaidBetweenTwoReportsAllCountAndNoneIsSentAgain) {
  AudAddTicketsOwed(5);
  IoDispenseTickets(0, 5);
  ASSERT_TRUE(qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] == 5; }));
  ASSERT_TRUE(qtest::SampleUntil([&] { return DNIO_GetValue(DNIO_OBJ_DISPENSER1) == 5; }));
  for (int i = 0; i < 3; i++) board.PayStep();  // three paid, one report
  board.PayStepAndReport();
  ASSERT_TRUE(qtest::SampleUntil([] { return IoTicketsPending() == 1; }));
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 1);
  EXPECT_EQ(g_meterPulses, 4);
  ASSERT_TRUE(Pay(1));
  qtest::SampleUntil([] { return IoTicketsPending() == 0; });
  EXPECT_EQ(board.Counts().ticketsLeft[0], 0);
  EXPECT_EQ(board.Counts().ticketsPaid[0], 5);  // not one more
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  EXPECT_EQ(g_meterPulses, 5);
}

TEST_F(IoTest, AddingDuringABatchRaisesTheBoardCountAndKeepsTheCarry) {
  IoDispenseTickets(0, 1100);  // 1023 now, 77 carried
  ASSERT_TRUE(qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] == 1023; }));
  ASSERT_TRUE(Pay(100));
  EXPECT_EQ(IoAddTickets(0, 50), 0);  // 923 + 50 + 77: a full batch again, 27 carried
  EXPECT_EQ(IoTicketsPending(), 1023);
  EXPECT_EQ(IoTicketsCarried(), 27);
  EXPECT_TRUE(qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] == 1023; }));
  EXPECT_EQ(IoDispenseTickets(2, 1), -1);
  EXPECT_EQ(IoTicketCallback(35, 1, 0), -1);
  EXPECT_EQ(IoSetLamp(16, 1), -1);
}

TEST_F(IoTest, SwitchBurstsPostEveryTransitionInOrder) {
  InpReset(0);
  board.Transitions(0, 3);  // coin 1: press, release, press in one report
  ASSERT_TRUE(qtest::SampleUntil([] { return InpGetState()->sw[INP_SW_COIN1] != 0; }));
  // The first event after connecting posts at most one transition.
  EXPECT_EQ(InpGetState()->sw[INP_SW_COIN1], 1);
  board.Transitions(0, 3);
  ASSERT_TRUE(qtest::SampleUntil([] { return InpGetState()->sw[INP_SW_COIN1] == 4; }));
  EXPECT_EQ(IoSwitchReport(9, 1), -1);  // not a switch object
}

TEST_F(IoTest, MetersOutputsAndAnalogReachTheBoard) {
  EXPECT_EQ(IoAddCoinMeter(0, 20), 0);  // 15 pulses, then 5 after the hold-off
  EXPECT_EQ(IoAddCoinMeter(2, 3), -1);
  EXPECT_EQ(IoSetOutput(7, 1), 0);
  EXPECT_EQ(IoSetOutput(8, 1), -1);
  board.SetAnalog(1, 3000);
  board.SendReports();
  EXPECT_TRUE(qtest::SampleUntil([&] {
    int v20 = 0;
    IoGetAnalog(nullptr, &v20, nullptr, nullptr);
    return board.Counts().meters[0] == 20 && board.Counts().outputs == 0x80 && v20 == 3000;
  }));
}

TEST_F(IoTest, ABoardResetIsCountedOnceAndAcknowledged) {
  int before = AudAuditWord(AUD_WATCHDOGS);
  board.SetResetBit(true);
  board.SendReports();
  // The acknowledge (command bit 7) clears the board's reset bit.
  ASSERT_TRUE(qtest::SampleUntil([&] { return AudAuditWord(AUD_WATCHDOGS) > before; }));
  ASSERT_TRUE(qtest::SampleUntil([&] { return (DNIO_GetBoardStatus() & 1) == 0; }));
  EXPECT_EQ(AudAuditWord(AUD_WATCHDOGS), before + 1);
}

// Recording game flow for the out-of-tickets step.
int g_mode, g_state, g_enter, g_poll;
int Mode() { return g_mode; }
int State() { return g_state; }
void Enter(int) { g_enter++; }
void Poll() { g_poll++; }

TEST_F(IoTest, OutOfTicketsIsPolledWhileTheCabinetIsInItsMode) {
  const IoGameFlow flow = {Mode, State, Enter, Poll};
  IoSetGameFlow(&flow);
  struct Case { int mode, state, owed, empty, enter, poll; } cases[] = {
      {6, 2, 5, 1, 0, 1},  // out of tickets: only the poll runs, the world is not cleared again
      {2, 0, 0, 0, 0, 0},  // attract, nothing owed
      {2, 2, 5, 0, 1, 0},  // owed after a game
      {1, 1, 5, 0, 0, 0},  // owed while a game runs
      {1, 1, 0, 1, 1, 0},  // dispenser 1 empty
  };
  for (const Case& c : cases) {
    g_mode = c.mode, g_state = c.state, g_enter = g_poll = 0;
    AudCoinWords()[AUD_COIN_CURR_TIX_OWED] = c.owed;
    board.SetDispenserStatus(0, c.empty);
    board.SendReports();
    ASSERT_TRUE(qtest::SampleUntil([&] { return IoTicketStatus(0) == c.empty; }, false));
    g_enter = g_poll = 0;
    IoSample();
    EXPECT_EQ(g_enter, c.enter) << c.mode << " " << c.state;
    EXPECT_EQ(g_poll, c.poll) << c.mode << " " << c.state;
  }
  AudCoinWords()[AUD_COIN_CURR_TIX_OWED] = 0;
}

}  // namespace
