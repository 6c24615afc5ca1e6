// The hardware tests of SYSTEM_TESTS over the simulated USB I/O board, with the cabinet in the
// operator mode: the ticket dispenser test pays one ticket and the coin meter test pulses one
// meter, each firing its own output only, and neither changes a ticket audit.
#include <gtest/gtest.h>

#include "audits/audits.h"
#include "audits/aud_counters.h"
#include "audits/aud_hooks.h"
#include "cabinet/board_fixture.h"
#include "cabinet/io.h"
#include "diag_fixture.h"

namespace {

using namespace diagtest;

int OperatorMode() { return AUD_CAB_MODE_OPERATOR; }
int64_t Utc() { return R().utc; }

struct TicketAudits {
  int owed, lifetimePaid, paidOverHistory;
  bool operator==(const TicketAudits&) const = default;
};
TicketAudits ReadTicketAudits() {
  return {AudCoinWord(AUD_COIN_CURR_TIX_OWED), AudAuditWord(AUD_LIFETIME_TIX_PAID),
          AudAuditWord(AUD_TIX_PAID_OVER_HIST)};
}

class DiagBoard : public DiagTest {
 protected:
  BoardSim board{0, 2};
  void SetUp() override {
    DiagTest::SetUp();
    const AudHooks hooks = {.cabMode = OperatorMode, .timeUtc = Utc, .ioIsConnected = IoIsConnected,
                            .ioAddCoinMeter = IoAddCoinMeter};
    AudSetHooks(&hooks);
    ASSERT_TRUE(qtest::StartBoardAndConnect(board));
  }
  void TearDown() override {
    qtest::DisconnectAndStopBoard(board);
    DiagTest::TearDown();
  }
};

TEST_F(DiagBoard, TheTicketAndMeterTestsFireOneOutputAndChangeNoTicketAudit) {
  struct Case {
    const char* item;
    int tickets, meterPulses;
  };
  const Case cases[] = {{"TICKET_DISPENSER_TEST", 1, 0}, {"COIN_METER_TEST", 0, 1}};
  const TicketAudits before = ReadTicketAudits();
  int tickets = 0, pulses = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Enter(DIAG_PG_SYSTEM_TESTS);
    ASSERT_GE(Point(c.item), 0);
    Key('S');
    tickets += c.tickets;
    pulses += c.meterPulses;
    ASSERT_TRUE(qtest::SampleUntil([&] {
      BoardSimCounts n = board.Counts();
      return n.ticketsLeft[0] + n.ticketsPaid[0] == tickets && n.meters[0] == pulses;
    })) << "tickets left " << board.Counts().ticketsLeft[0] << ", meter " << board.Counts().meters[0];
    // The board pays what it was given and reports it; the glue takes the report.
    while (board.Counts().ticketsLeft[0] > 0) board.PayStepAndReport();
    ASSERT_TRUE(qtest::SampleUntil([&] { return DNIO_GetValue(DNIO_OBJ_DISPENSER1) == 0; }));
    BoardSimCounts n = board.Counts();
    EXPECT_EQ(n.ticketsPaid[0], tickets);
    EXPECT_EQ(n.ticketsPaid[1] + n.ticketsLeft[1], 0) << "the second dispenser stays still";
    EXPECT_EQ(n.meters[0], pulses);
    EXPECT_EQ(n.meters[1], 0) << "the second meter stays still";
    EXPECT_TRUE(ReadTicketAudits() == before);
  }
}

}  // namespace
