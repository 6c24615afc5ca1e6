// The I/O glue end to end over the simulated board: ticket batches the board's 10-bit count
// holds, each ticket counted once from the board's ticket counter (or, on a board without one, as
// its count falls), across a restart of the program and a board lost and back; switch
// transitions, meters, outputs.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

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

// The library's clock, so that a reconnect does not wait 5 s of real time.
std::atomic<int64_t> g_clock;
int64_t Clock() { return g_clock.load(); }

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
    g_clock = 0;
    DNIO_SetClock(Clock);
    ASSERT_TRUE(qtest::StartBoardAndConnect(board));
  }
  void TearDown() override {
    qtest::DisconnectAndStopBoard(board);
    AudSetHooks(nullptr);
    IoSetGameFlow(nullptr);
    DNIO_SetClock(nullptr);
  }
  std::string Log() const { return root.read("ordwynuser/log/syslog_tz5.txt"); }
  // The program ends without a word and starts again: the audits as their files hold them, the
  // glue connected afresh, the board as it was. Start-up then pays what is owed.
  void Restart() {
    IoDisconnect();
    AudResetState();
    AudLoadAllData();
    ASSERT_EQ(IoConnect(), 0);
    // Start-up's payout of the owed tickets comes before the board's first report.
    EXPECT_EQ(IoDispenseTickets(0, AudTicketsToPay()), 0);
    ASSERT_TRUE(qtest::SampleUntil(IoBoardCountsKnown));
  }
  // The board is back after being away: the library tries again once 5 s of its clock passed.
  bool Reconnected() {
    g_clock += DNIO_RECONNECT_MS;
    return qtest::SampleUntil(IoBoardCountsKnown);
  }
  // The board (or another) pays n tickets one at a time, each seen by the glue before the next.
  bool Pay(int n, BoardSim* on = nullptr) {
    BoardSim& b = on ? *on : board;
    for (int i = 0; i < n; i++) {
      int before = b.Counts().ticketsLeft[0];
      if (before == 0) return qtest::SampleUntil([&] { return b.Counts().ticketsLeft[0] > 0; }) && Pay(n - i, on);
      b.PayStepAndReport();
      if (!qtest::SampleUntil([&] { return DNIO_GetValue(DNIO_OBJ_DISPENSER1) == before - 1; })) return false;
    }
    return true;
  }
  // A payout of 25 under way: 12 of them paid and counted.
  bool TwelveOf25Paid() {
    AudAddTicketsOwed(25);
    return IoDispenseTickets(0, 25) == 0 &&
           qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] == 25; }) && Pay(12);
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

// The board's switch objects as the cabinet is wired: each presses its own switch and no other.
TEST_F(IoTest, EachBoardSwitchPressesItsCabinetSwitch) {
  const struct {
    int object, sw;
  } wiring[] = {{0, INP_SW_COIN1}, {1, INP_SW_COIN2},    {2, INP_SW_BILL},
                {3, INP_SW_TEST},  {4, INP_SW_SERVICE},  {5, INP_SW_VOL_UP},
                {6, INP_SW_VOL_DOWN}, {7, INP_SW_START1}, {8, INP_SW_START2}};
  for (const auto& w : wiring) {
    SCOPED_TRACE(w.object);
    InpReset(0);
    board.Transitions(w.object, 1);
    const int sw = w.sw;
    ASSERT_TRUE(qtest::SampleUntil([sw] { return InpGetState()->sw[sw] != 0; }));
    for (const auto& other : wiring)
      EXPECT_EQ(InpGetState()->sw[other.sw], other.sw == sw ? 1 : 0) << other.sw;
  }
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

// The program restarts while the board lives on. The crash windows, each from a payout of 25 with
// 5 paid and counted: the board paid 3 more the program never saw; 10 won and saved as owed had
// not reached the board; the owed tickets were cleared while the board still held its count.
// After the restart each ticket owed is paid exactly once.
TEST_F(IoTest, ARestartTakesOverTheBoardsCountAndBooksWhatItPaidMeanwhile) {
  struct Case {
    const char* name;
    int paidAway, wonUnsent;
    bool cleared;
    int left, owed;  // on the board and in the audits once the restart took over
  } cases[] = {
      {"paid while away", 3, 0, false, 17, 17},
      {"won, not sent", 0, 10, false, 30, 30},
      {"owed cleared", 0, 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int paidBefore = board.Counts().ticketsPaid[0], metered = g_meterPulses;
    AudAddTicketsOwed(25);
    ASSERT_EQ(IoDispenseTickets(0, AudTicketsToPay()), 0);
    ASSERT_TRUE(qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] == 25; }));
    ASSERT_TRUE(Pay(5));
    ASSERT_TRUE(qtest::SampleUntil([] { return AudCoinWord(AUD_COIN_CURR_TIX_OWED) == 20; }));
    for (int i = 0; i < c.paidAway; i++) board.PayStepAndReport();
    AudAddTicketsOwed(c.wonUnsent);
    if (c.cleared) AudClearTicketsOwed();
    Restart();
    ASSERT_TRUE(qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] == c.left; }));
    EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), c.owed);
    EXPECT_EQ(IoTicketsPending(), c.left);
    ASSERT_TRUE(Pay(c.left));
    ASSERT_TRUE(qtest::SampleUntil([] { return IoTicketsPending() == 0; }));
    EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
    int paid = board.Counts().ticketsPaid[0] - paidBefore;
    EXPECT_EQ(paid, 5 + c.paidAway + c.left);
    EXPECT_EQ(g_meterPulses - metered, paid);
  }
  EXPECT_NE(Log().find("paid since the last count"), std::string::npos) << Log();
}

// The board is unplugged mid-payout and goes on paying; plugged in again it has paid all: the
// tickets it paid while away are counted and nothing is sent again. While it is away the ticket
// error shows with the tickets owed, and payouts fail.
TEST_F(IoTest, ABoardPayingOnWhileUnpluggedIsCountedWhenItIsBack) {
  ASSERT_TRUE(TwelveOf25Paid());
  board.Unplug();
  ASSERT_TRUE(qtest::SampleUntil([] { return AudCoinWord(AUD_COIN_TICKET_ERROR) == 1; }));
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 13);
  EXPECT_EQ(IoDispenseTickets(0, 13), -1);
  EXPECT_NE(Log().find("I/O board lost with 13 tickets still to pay, 13 tickets owed"), std::string::npos) << Log();
  for (int i = 0; i < 13; i++) board.PayStep();
  ASSERT_EQ(board.Replug(), 0);
  ASSERT_TRUE(Reconnected());
  ASSERT_TRUE(qtest::SampleUntil([] { return AudCoinWord(AUD_COIN_CURR_TIX_OWED) == 0; }));
  for (int i = 0; i < 20; i++) IoSample();
  EXPECT_EQ(board.Counts().ticketsPaid[0], 25);
  EXPECT_EQ(board.Counts().ticketsLeft[0], 0);
  EXPECT_EQ(g_meterPulses, 25);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TICKET_ERROR), 0);
  EXPECT_NE(Log().find("connected again: 13 tickets paid since the last count, 0 left on it, 0 to pay"),
            std::string::npos) << Log();
}

// The board is lost mid-payout and another one takes its place: it gets the tickets still owed.
TEST_F(IoTest, ANewBoardGetsTheTicketsStillOwed) {
  ASSERT_TRUE(TwelveOf25Paid());
  board.Stop();
  ASSERT_TRUE(qtest::SampleUntil([] { return AudCoinWord(AUD_COIN_TICKET_ERROR) == 1; }));
  BoardSim other{0, 2};
  ASSERT_EQ(other.Start(), 0);
  ASSERT_TRUE(Reconnected());
  ASSERT_TRUE(qtest::SampleUntil([&] { return other.Counts().ticketsLeft[0] == 13; }));
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 13);
  ASSERT_TRUE(Pay(13, &other));
  ASSERT_TRUE(qtest::SampleUntil([] { return AudCoinWord(AUD_COIN_CURR_TIX_OWED) == 0; }));
  EXPECT_EQ(board.Counts().ticketsPaid[0] + other.Counts().ticketsPaid[0], 25);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TICKET_ERROR), 0);
  IoDisconnect();
}

// A board without identity has no ticket counter: its tickets are counted as its count falls.
TEST_F(IoTest, ABoardWithoutCounterIsCountedByItsFallingCount) {
  board.SetIdentity(0);
  Restart();
  AudAddTicketsOwed(30);
  ASSERT_EQ(IoDispenseTickets(0, 30), 0);
  ASSERT_TRUE(qtest::SampleUntil([&] { return board.Counts().ticketsLeft[0] == 30; }));
  ASSERT_TRUE(Pay(30));
  ASSERT_TRUE(qtest::SampleUntil([] { return IoTicketsPending() == 0; }));
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  EXPECT_EQ(board.Counts().ticketsPaid[0], 30);
  EXPECT_EQ(g_meterPulses, 30);
}

}  // namespace
