// Counters, credits and tickets.
#include "aud_fixture.h"

using namespace audtest;

class CountersTest : public AudTest {
 protected:
  void SetUp() override {
    AudTest::SetUp();
    AudLoadAllData();
  }
};

TEST_F(CountersTest, CreditsAreClampedUnsigned) {
  AudSetCoinsIn(5000);
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 2000);
  AudSetCoinsIn(0xFFFFFFFFu);
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 2000);
  AudSetCoinsIn(12);
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->dirty, 0);  // saved at once
  Restart();
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 12);
}

TEST_F(CountersTest, TicketsOwedNeverGoBelowZeroAndStandStillInOperatorMenus) {
  AudAddTicketsOwed(3);
  AudAddTicketsOwed(-10);
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  AudAddTicketsOwed(7);
  W().cabMode = 5;
  AudAddTicketsOwed(5);
  AudSetTicketError(1);
  CabTicketMeterAdd(1);
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 7);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TICKET_ERROR), 0);
  EXPECT_TRUE(W().jamma.empty());
  W().cabMode = 1;
  AudSetTicketError(5);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TICKET_ERROR), 1);
  AudClearTicketsOwed();
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TICKET_ERROR), 0);
}

struct PayCase {
  const char* name;
  int32_t owed, multiplier, tickUse, board, result, errorBefore;
  std::vector<int> sent;  // {op, a, b} for JAMMA, {dispenser, n} for the USB board; empty: none
  int32_t errorAfter;
};

class PayTest : public CountersTest, public ::testing::WithParamInterface<PayCase> {};

TEST_P(PayTest, PaysTheOwedTicketsInDispensedUnits) {
  const PayCase& c = GetParam();
  AudCoinWords()[AUD_COIN_CURR_TIX_OWED] = c.owed;
  AudCoinWords()[AUD_COIN_TICKET_ERROR] = c.errorBefore;
  AdjSet(ADJ_TICKET_MULTIPLIER, c.multiplier, 0);
  AdjSet(ADJ_TICK_USE, c.tickUse, 0);
  W().boardConnected = c.board;
  W().dispenseResult = c.result;
  AudPayTicketsOwed();
  std::vector<int> sent;
  if (!W().dispensed.empty()) sent = {W().dispensed[0].first, W().dispensed[0].second};
  if (!W().jamma.empty()) sent = W().jamma[0];
  EXPECT_EQ(sent, c.sent);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TICKET_ERROR), c.errorAfter);
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), c.owed);  // the reports bring it down
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PayTest,
    ::testing::Values(PayCase{"JammaMultiple", 25, 2, 1, 0, 0, 1, {45, 0, 12}, 0},
                      PayCase{"UsbBoard", 25, 1, 1, 1, 0, 0, {0, 25}, 0},
                      PayCase{"TicketsOff", 25, 2, 0, 0, 0, 1, {}, 1},
                      PayCase{"NothingOwedStillSendsZero", 0, 2, 1, 0, 0, 1, {41, 0, 0}, 0},
                      PayCase{"NothingOwedUsb", 0, 2, 0, 1, 0, 1, {0, 0}, 0},
                      PayCase{"DispenserFails", 4, 1, 1, 1, -1, 0, {0, 4}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The board's ticket counter books each ticket it paid once, saved with the owed count, so a
// restart books only what was paid since; another board or a counter set back books nothing.
TEST_F(CountersTest, BoardTicketCounterBooksEachPaidTicketOnce) {
  AdjSet(ADJ_TICKET_MULTIPLIER, 2, 0);
  AudAddTicketsOwed(100);
  struct Step {
    uint32_t board, counter;
    int32_t booked, owed;
  } steps[] = {
      {0xB0A4D, 500, 0, 100},  // first sight: taken as it stands
      {0xB0A4D, 503, 3, 94},
      {0xB0A4D, 503, 0, 94},   // no change
      {0, 900, 0, 94},         // a board without identity books nothing
      {0xB0A4D, 490, 0, 94},   // set back
      {0xB0A4D, 492, 2, 90},
      {0xC0FFE, 10, 0, 90},    // another board
      {0xC0FFE, 0xFFFFFFFF, 0, 90},  // far back (it wrapped the other way)
      {0xC0FFE, 2, 3, 84},     // through the wrap
  };
  for (const Step& s : steps) {
    EXPECT_EQ(AudBookBoardTickets(s.board, s.counter), s.booked) << s.board << " " << s.counter;
    EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), s.owed) << s.board << " " << s.counter;
  }
  Restart();
  AdjSet(ADJ_TICKET_MULTIPLIER, 2, 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 84);
  EXPECT_EQ(AudBookBoardTickets(0xC0FFE, 7), 5) << "counted from the saved counter";
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 74);
  // In the operator menus nothing is booked; the next booking after them books it all.
  W().cabMode = 5;
  EXPECT_EQ(AudBookBoardTickets(0xC0FFE, 9), 0);
  W().cabMode = 1;
  EXPECT_EQ(AudBookBoardTickets(0xC0FFE, 10), 3);
  EXPECT_EQ(AudTicketsToPay(), 34);
  AdjSet(ADJ_TICK_USE, 0, 0);
  EXPECT_EQ(AudTicketsToPay(), AUD_TICKETS_NOT_PAID);
}

TEST_F(CountersTest, TicketMeterGoesToTheConnectedBoard) {
  CabTicketMeterAdd(3);
  CabTicketMeterAdd(-1);
  W().boardConnected = 1;
  CabTicketMeterAdd(2);
  ASSERT_EQ(W().jamma.size(), 2u);
  EXPECT_EQ(W().jamma[0], (std::vector<int>{21, 1, 3}));
  EXPECT_EQ(W().jamma[1], (std::vector<int>{-1, 1, 2}));  // USB meter 1
}

TEST_F(CountersTest, PayTrailNumber) {
  EXPECT_EQ(AudNextPayTrailId(), 100001u);
  EXPECT_EQ(AudNextPayTrailId(), 100002u);
  AudSavePayTrailId();
  Restart();
  EXPECT_EQ(AudNextPayTrailId(), 100003u);
  AudResetState();
  AudSavePayTrailId();  // raised to 100000, but nothing is written before the load
  EXPECT_EQ(AudNextPayTrailId(), 100001u);
  AudLoadAllData();
  EXPECT_EQ(AudNextPayTrailId(), 100003u);  // 100002 was the last number saved
}

TEST_F(CountersTest, NothingIsWrittenBeforeTheStoreIsLoaded) {
  AudSetCoinsIn(12);
  AudResetState();  // a new start: the blocks hold zeros until they are loaded
  AudInit();
  AudSetCoinsIn(0);
  AudCountGamePlayed();
  EXPECT_EQ(AudSaveAll(), -1);
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->saveErrors, 0);
  AudLoadAllData();
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 12);
}

TEST_F(CountersTest, AverageOfPlayerTimes) {
  AudAddTimeStat(0, 10);
  EXPECT_EQ(AudAuditWord(AUD_AVERAGE_GAME_TIME_P), 10);
  AudAddTimeStat(0, 21);
  EXPECT_EQ(AudAuditWord(AUD_AVERAGE_GAME_TIME_P), 16);
  EXPECT_EQ(AudAuditWord(AUD_PLAY_TIME), 31);
  EXPECT_EQ(AudAuditWord(AUD_PLAY_TIME_COUNT), 2);
  AudAddTimeStat(1, 5);
  AudAddTimeStat(9, 5);
  EXPECT_EQ(AudAuditWord(AUD_GAME_TIME), 5);
}

TEST_F(CountersTest, DurationsAreTakenFromTheirStamps) {
  AudCountGamePlayed();
  AudCountPlayerJoin(0);
  W().utc += 42;
  AudAddPlayerTime(0);
  AudCountGameEnd();
  EXPECT_EQ(AudAuditWord(AUD_GAMES_STARTED), 1);
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_STARTS), 1);
  EXPECT_EQ(AudAuditWord(AUD_PLAY_TIME), 42);
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_CONTINUES_OFFERED), 1);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_ENDED_W), 1);
  EXPECT_EQ(AudAuditWord(AUD_GAME_TIME), 42);
  AudMarkTime();
  W().utc += 8;
  AudAddGameTime();
  EXPECT_EQ(AudAuditWord(AUD_GAME_TIME), 92);
  EXPECT_EQ(AudAuditWord(AUD_UP_TIME), 8);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_ENDED_NW), 1);
  W().utc += 3;
  AudAddUpTime();
  EXPECT_EQ(AudAuditWord(AUD_UP_TIME), 11);
}

TEST_F(CountersTest, GamesFromBeforeARestartAddNoDuration) {
  // Nothing was stamped in this run: the whole audit time since 1900 must not be added.
  AudCountGameEnd();
  AudAddGameTime();
  AudAddPlayerTime(1);
  AudAddUpTime();
  EXPECT_EQ(AudAuditWord(AUD_GAMES_ENDED_W), 1);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_ENDED_NW), 1);
  EXPECT_EQ(AudAuditWord(AUD_GAME_TIME), 0);
  EXPECT_EQ(AudAuditWord(AUD_UP_TIME), 0);
  EXPECT_EQ(AudAuditWord(AUD_PLAY_TIME), 0);
  EXPECT_EQ(AudAuditWord(AUD_PLAY_TIME_COUNT), 0);
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_CONTINUES_OFFERED), 1);
}

TEST_F(CountersTest, AuditTimeCountsFromNineteenHundred) {
  // 2026-01-01 00:00:00 UTC (TZ=UTC): 126 years x 31556926, wrapped to 32 bits.
  EXPECT_EQ((uint32_t)AudTimeNow(), (uint32_t)(126u * 31556926u));
  W().utc += 86400 + 61;
  EXPECT_EQ((uint32_t)AudTimeNow(), (uint32_t)(126u * 31556926u + 86400u + 61u));
}

TEST_F(CountersTest, CountsAreSavedAtOnce) {
  AudCountGamePlayed();
  AudCountContinue(1);
  AudRecordCollection(1234);
  Restart();
  EXPECT_EQ(AudAuditWord(AUD_GAMES_STARTED), 1);
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_CONTINUES), 1);
  EXPECT_EQ(AudAuditWord(AUD_LAST_COLLECTION), 1234);
}

TEST_F(CountersTest, SignalCountsOutliveTheProcess) {
  AudCountFatalSignal();
  AudCountTrap();
  EXPECT_EQ(AudGetBlock(AUD_BLK_AUDIT)->dirty, 0);
  AudResetState();  // the process is gone
  AudInit();
  AudCountFatalSignal();  // counted by the safe point before the store is loaded
  EXPECT_EQ(AudAuditWord(AUD_EXCEPTIONS), 0);
  AudLoadAllData();
  EXPECT_EQ(AudAuditWord(AUD_EXCEPTIONS), 2);
  EXPECT_EQ(AudAuditWord(AUD_BAD_TRAPS), 1);
  Restart();
  EXPECT_EQ(AudAuditWord(AUD_EXCEPTIONS), 2);
}

TEST_F(CountersTest, IoResetCountsAndSavesTheDueFrameBlocks) {
  AudSetDirty(AUD_BLK_COIN);
  AudCountIoReset();
  EXPECT_EQ(AudAuditWord(AUD_WATCHDOGS), 1);
  EXPECT_EQ(AudGetBlock(AUD_BLK_COIN)->dirty, 0);
  EXPECT_EQ(AudGetBlock(AUD_BLK_AUDIT)->dirty, 1);
}

TEST_F(CountersTest, CalibrationMissingUntilOneFloatDiffers) {
  EXPECT_EQ(AudCalibrationMissing(), -1);
  AudCalibration()[5] = 0.0f;
  EXPECT_EQ(AudCalibrationMissing(), 0);
}
