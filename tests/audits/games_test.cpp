// Game records, payout figures, resets, counter reports, and the money value of coin units.
#include <cstring>

#include "aud_fixture.h"

using namespace audtest;

// Every test starts with the data blocks loaded. A test then adds games, tickets, coins or
// settings through the store's calls, or plants values straight in the block words, and checks the
// derived figures. Where saving matters, it calls Restart() and looks again, so the value must
// have come back from the files and not from memory.
class GamesTest : public AudTest {
 protected:
  void SetUp() override {
    AudTest::SetUp();
    AudLoadAllData();
  }
  // Some audit words hold a float's bits in an integer slot. Copying the four bytes keeps the
  // value, whereas a numeric conversion would turn a stored 1.0f into 1065353216.
  static float FloatWord(int w) {
    float f;
    memcpy(&f, &AudAuditWords()[w], 4);
    return f;
  }
};

// The payout is ticket value over price: 50 x 0.01 is 0.50 of a 1.00 game, so 50 percent. With the
// second game the history holds 80 tickets over 2 games, which gives an average of 40, a payout of
// 40 percent and an average pay value of 0.40.
TEST_F(GamesTest, RecordCarriesPriceTicketValueAndPayout) {
  W().difficulty = 3;
  W().topStack = 7;
  W().blocksGiven = 12;
  AudAddGameRecord(50);  // US dollars: a game costs 4 x 0.25, a ticket 0.01
  const AudGameRecord& r = AudGameRecords()[0];
  EXPECT_EQ(r.valid, 1);
  EXPECT_EQ(r.tickets, 50);
  EXPECT_FLOAT_EQ(r.ticketValue, 0.01f);
  EXPECT_FLOAT_EQ(r.gamePrice, 1.0f);
  EXPECT_EQ(r.payoutPercent, 50);
  EXPECT_EQ(r.difficulty, 3);
  AudAddGameRecord(30);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_COMPLETED), 2);
  EXPECT_EQ(AudAuditWord(AUD_TIX_PAID_OVER_HIST), 80);
  EXPECT_EQ(AudAuditWord(AUD_AVE_TIX_PAID), 40);
  EXPECT_EQ(AudAuditWord(AUD_PCT_PAID), 40);
  EXPECT_EQ(AudAuditWord(AUD_AVE_HIGHEST_STACK), 7);
  EXPECT_FLOAT_EQ(FloatWord(AUD_AVG_GAME_PRICE), 1.0f);
  EXPECT_FLOAT_EQ(FloatWord(AUD_AVG_PAY_VALUE), 0.4f);
  // A null argument gives the number of games, a record the ticket sum.
  EXPECT_EQ(AudGameRecordTotal(nullptr), 2);
  EXPECT_EQ(AudGameRecordTotal(&r), 80);
  // The ring is in "gamerec" and comes back with the audit block's count.
  AudSaveAll();
  Restart();
  EXPECT_EQ(AudGameRecords()[1].tickets, 30);
  // The ring is saved at full size whatever its fill: a 32-byte header, 500 records of 32 bytes
  // (16000), then 8 more bytes.
  EXPECT_EQ(Read("gamerec.000").size(), 32u + 16000u + 8u);
  EXPECT_EQ(Le32(Read("gamerec.000"), 4), 2u);
}

// The game count lives in the audit block and the records in their own file, so one can survive
// without the other. A count of 2 over an empty ring would skew every average, so the load has to
// bring the history figures back to zero.
TEST_F(GamesTest, LostRingLeavesNoPhantomGames) {
  AudAddGameRecord(50);
  AudAddGameRecord(30);
  AudSaveAll();
  // All three copies are damaged, since a single good one would be enough to restore the ring.
  for (const char* n : {"gamerec.000", "gamerec.001", "gamerec.002"}) {
    std::string f = Read(n);
    f[32 + 4] ^= 1;  // the first record's tickets no longer match the CRC
    Write(n, f);
  }
  std::string damaged = Read("gamerec.001");
  Restart();
  EXPECT_EQ(Read("gamerec.001"), damaged);  // not overwritten by the load
  EXPECT_EQ(AudGameRecords()[0].valid, 0);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_COMPLETED), 0);
  EXPECT_EQ(AudAuditWord(AUD_TIX_PAID_OVER_HIST), 0);
  EXPECT_EQ(AudAuditWord(AUD_AVE_TIX_PAID), 0);
  EXPECT_EQ(AudGetBlock(AUD_BLK_AUDIT)->dirty, 0);
  // The next game takes slot 0 and the averages cover it alone: 20 tickets, not a share of the
  // lost 80.
  AudAddGameRecord(20);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_COMPLETED), 1);
  EXPECT_EQ(AudAuditWord(AUD_AVE_TIX_PAID), 20);
  EXPECT_EQ(AudAuditWord(AUD_PCT_PAID), 20);
  AudSaveAll();
  Restart();
  EXPECT_EQ(AudAuditWord(AUD_GAMES_COMPLETED), 1);
  EXPECT_EQ(AudGameRecords()[0].tickets, 20);
}

// Game 501 pushes out game 1, so slot 0 holds 2 tickets and slot 499 holds 501. The lifetime total
// is fed by AudAddTicketsWon and still includes the dropped game: 501 x 502 / 2 = 125751.
TEST_F(GamesTest, RingKeepsTheLastFiveHundred) {
  for (int i = 1; i <= 501; i++) {
    AudAddTicketsWon(i);
    AudAddGameRecord(i);
  }
  EXPECT_EQ(AudAuditWord(AUD_GAMES_COMPLETED), 500);
  EXPECT_EQ(AudGameRecords()[0].tickets, 2);
  EXPECT_EQ(AudGameRecords()[499].tickets, 501);
  EXPECT_EQ(AudAuditWord(AUD_LIFETIME_TIX_PAID), 501 * 502 / 2);
}

// The count comes from a file and picks the slot to write, so it has to be brought into range
// first. 100000 is treated as a full ring and stays at 500 after the add; -3 is treated as empty,
// so the game lands in slot 0 and the count becomes 1.
TEST_F(GamesTest, StoredCountOutsideTheRingIsNeverAnIndex) {
  AudAuditWords()[AUD_GAMES_COMPLETED] = 100000;
  AudAddGameRecord(5);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_COMPLETED), 500);
  AudAuditWords()[AUD_GAMES_COMPLETED] = -3;
  AudAddGameRecord(6);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_COMPLETED), 1);
  EXPECT_EQ(AudGameRecords()[0].tickets, 6);
}

// A start cost of 0 makes the price zero, which cannot be divided by. The percentages stay 0 while
// the ticket average, which needs no price, is still worked out.
TEST_F(GamesTest, FreeGamesDoNotBreakTheFigures) {
  AdjSet(ADJ_START_COST, 0, 0);
  AudAddGameRecord(20);
  EXPECT_EQ(AudGameRecords()[0].payoutPercent, 0);
  EXPECT_EQ(AudAuditWord(AUD_PCT_PAID), 0);
  EXPECT_EQ(AudAuditWord(AUD_AVE_TIX_PAID), 20);
}

// With no games played both figures are 0 and nothing is divided. Then 141 tickets over 4 games
// average 35.25, stored as 35. In coins the 4 games cost 1.00 in total, so the same 1.41 paid out
// is 141 percent.
TEST_F(GamesTest, LifetimePayoutPercent) {
  AudUpdatePayoutStats();
  EXPECT_EQ(AudAuditWord(AUD_AVG_TICKETS_PER_GAME), 0);
  EXPECT_EQ(AudAuditWord(AUD_PAYOUT_PERCENT_TOTAL), 0);
  for (int i = 0; i < 4; i++) AudCountGamePlayed();
  AudAddTicketsWon(141);
  AudUpdatePayoutStats();
  EXPECT_EQ(AudAuditWord(AUD_AVG_TICKETS_PER_GAME), 35);
  EXPECT_EQ(AudAuditWord(AUD_PAYOUT_PERCENT_TOTAL), 35);  // 1.41 of 4.00, rounded
  AdjSet(ADJ_CURRENCY_TYPE, 6, 0);  // coins: a quarter of the price
  AudUpdatePayoutStats();
  EXPECT_EQ(AudAuditWord(AUD_PAYOUT_PERCENT_TOTAL), 141);
}

// The first argument is the number of wins asked for, the second how many of the latest games to
// look at. Asking for none holds even on an empty ring. After 1000, 10, 1000 the last three games
// hold two top wins and the last two only one; a window of 0 holds none.
TEST_F(GamesTest, RecentTopWins) {
  EXPECT_EQ(AudRecentTopWins(0, 5), 1);
  EXPECT_EQ(AudRecentTopWins(1, 5), 0);
  AudAddGameRecord(1000);
  AudAddGameRecord(10);
  AudAddGameRecord(1000);
  EXPECT_EQ(AudRecentTopWins(2, 3), 1);
  EXPECT_EQ(AudRecentTopWins(2, 2), 0);
  EXPECT_EQ(AudRecentTopWins(1, 0), 0);
}

TEST_F(GamesTest, UnknownResetKindChangesNothing) {
  AudSetCoinsIn(9);
  // The file is compared as well as the word, so a reset that wrote to disk without changing
  // memory would show up.
  std::string before = Read("coin.000");
  EXPECT_EQ(AudReset(9), 1);
  EXPECT_EQ(AudReset(-1), 1);
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 9);
  EXPECT_EQ(Read("coin.000"), before);
}

TEST_F(GamesTest, CollectionResetsSaveAtOnce) {
  AudCoinWords()[AUD_COIN_TOTAL_COIN_1] = 40;
  AudCoinWords()[AUD_COIN_LIFETIME_COIN_COUNT] = 40;
  AudSetCoinsIn(8);
  // Moving the clock on makes the reset times differ from any stamp taken earlier in the test.
  W().utc += 10;
  AudReset(0);
  AudReset(1);
  Restart();  // no per-frame step ran in between
  EXPECT_EQ(AudCoinWord(AUD_COIN_TOTAL_COIN_1), 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_LIFETIME_COIN_COUNT), 40);
  EXPECT_EQ(AudResetTimes()[AUD_RTIME_CREDITS], (int32_t)W().utc);
  EXPECT_EQ(AudResetTimes()[AUD_RTIME_COIN_COUNTERS], (int32_t)W().utc);
}

// These resets touch one block but stamp their time in another, so both have to reach the disk. A
// clean AUD_BLK_RTIMES right after the call shows that the stamp is not left waiting for a later
// flush.
TEST_F(GamesTest, BlockResetsSaveTheirResetTimeAtOnce) {
  struct Case {
    int kind;
    int word;
  };
  for (Case c : {Case{3, AUD_RTIME_ADJUST}, Case{4, AUD_RTIME_AUDIT}}) {
    W().utc += 100;
    AudReset(c.kind);
    EXPECT_EQ(AudGetBlock(AUD_BLK_RTIMES)->dirty, 0) << c.kind;
    Restart();  // no flush or other save in between
    EXPECT_EQ(AudResetTimes()[c.word], (int32_t)W().utc) << c.kind;
  }
}

TEST_F(GamesTest, TicketResetClearsOwedAndStopsTheDispenser) {
  AudAddTicketsOwed(30);
  AudSetTicketError(1);
  AudAddTicketsWon(30);
  AudAddGameRecord(30);
  // Drops the messages logged during the setup, so the size check below counts only what the reset
  // sends.
  W().jamma.clear();
  AudReset(2);
  EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_TICKET_ERROR), 0);
  EXPECT_EQ(AudAuditWord(AUD_LIFETIME_TIX_PAID), 0);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_COMPLETED), 0);
  ASSERT_EQ(W().jamma.size(), 1u);
  EXPECT_EQ(W().jamma[0], (std::vector<int>{41, 0, 0}));
  Restart();
  EXPECT_EQ(AudGameRecords()[0].valid, 0);
}

// The kept values are planted in the same audit block that the reset clears, so they have to be
// carried across it. The pay trail id must go on from the one taken before the reset, or ids would
// repeat.
TEST_F(GamesTest, AuditResetKeepsWhatSurvivesEveryReset) {
  AudCountGamePlayed();
  AudAuditWords()[AUD_POWER_LOSS_GAME] = 1;
  AudAuditWords()[AUD_FREE_POWERLOSS_GAME] = 4;
  AudCalibration()[0] = 0.3f;
  AudNextPayTrailId();
  AudAddGameRecord(12);
  AudReset(8);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_STARTED), 0);
  EXPECT_EQ(AudAuditWord(AUD_POWER_LOSS_GAME), 1);
  EXPECT_EQ(AudAuditWord(AUD_FREE_POWERLOSS_GAME), 4);
  EXPECT_EQ(AudCalibration()[0], 0.3f);
  EXPECT_EQ(AudNextPayTrailId(), 100002u);
  EXPECT_EQ(AudGameRecords()[0].valid, 0);
  EXPECT_EQ(AudResetTimes()[AUD_RTIME_FULL_RESET], (int32_t)W().utc);
  Restart();
  EXPECT_EQ(AudAuditWord(AUD_FREE_POWERLOSS_GAME), 4);
}

// The prizes are derived from price and target payout, so restoring the settings alone would leave
// the planted 1 in zone one. They have to be worked out again after the defaults are back, and the
// block saved.
TEST_F(GamesTest, PayoutResetRecomputesPrizes) {
  AdjSet(ADJ_MIN_TIX, 9, 0);
  AdjSet(ADJ_TARG_PAYOUT_PCT, 80, 0);
  AdjSet(ADJ_ZONEONE_PRIZE, 1, 0);
  AudReset(7);
  EXPECT_EQ(AdjGet(ADJ_MIN_TIX), 0);
  EXPECT_EQ(AdjGet(ADJ_ZONEONE_PRIZE), 24);
  EXPECT_EQ(AdjGet(ADJ_ZONETWO_PRIZE), 30);
  EXPECT_EQ(AdjGet(ADJ_ZONETHREE_PRIZE), 1000);
  EXPECT_EQ(AudGetBlock(AUD_BLK_ADJUST)->dirty, 0);
}

// The 49 reports are 23 coin words with ids from 1000, then 26 audit words with ids from 2000, so
// report 48 has id 2025. In each, the unit name is at byte 0, the id at 32, the time at 36 and the
// value as text at 68.
TEST_F(GamesTest, CounterReportsCoverTheTable) {
  memcpy(AudUnitRecord(), "17-QUENZ", 9);
  AudCoinWords()[AUD_COIN_COINS_IN] = 12;
  float fee = 1.5f;
  memcpy(&AudCoinWords()[AUD_COIN_FEE_AMOUNTS], &fee, 4);
  AudAuditWords()[325] = -4;
  EXPECT_EQ(AudSubmitCounters(), 7);
  ASSERT_EQ(W().mirror.size(), 49u);
  // The length is capped at 32 bytes, so a field without a terminator cannot run on past its end.
  auto text = [](const std::vector<uint8_t>& r, size_t at) {
    return std::string((const char*)&r[at], strnlen((const char*)&r[at], 32));
  };
  auto id = [](const std::vector<uint8_t>& r) { return (int)Le32(std::string(r.begin(), r.end()), 32); };
  EXPECT_EQ(text(W().mirror[0], 0), "17-QUENZ");
  EXPECT_EQ(id(W().mirror[0]), 1000);
  EXPECT_EQ(text(W().mirror[0], 68), "12");
  EXPECT_EQ(text(W().mirror[16], 68), "1069547520");  // the float's bits
  EXPECT_EQ(id(W().mirror[23]), 2000);
  EXPECT_EQ(id(W().mirror[44]), 2021);
  EXPECT_EQ(id(W().mirror[48]), 2025);
  EXPECT_EQ(text(W().mirror[48], 68), "-4");
  EXPECT_EQ(text(W().mirror[48], 36), "2026-01-01 00:00:00");
}

// ---- money ----

TEST_F(GamesTest, CoinTableLookups) {
  // A coin's id is not its place in the table: id 20 sits at index 3, while index 33 holds id 19.
  EXPECT_FLOAT_EQ(AdjCoinValue(4), 0.25f);
  EXPECT_FLOAT_EQ(AdjCoinValue(99), 0.20f);
  EXPECT_FLOAT_EQ(AdjCoinValue(19), 10000.0f);
  EXPECT_EQ(AdjCoinIndexOf(99), 34);
  EXPECT_EQ(AdjCoinIndexOf(20), 3);
  EXPECT_EQ(AdjCoinIdAt(40), 3);
  EXPECT_EQ(AdjCoinIdAt(33), 19);
  // Six units of 0.25 make 1.50. With the unit value setting at 6 a unit is worth 1.00, so the
  // same count makes 6.00.
  EXPECT_FLOAT_EQ(CoinsToMoney(6), 1.5f);
  AdjSet(ADJ_CURRENCY_UNIT_VALUE, 6, 0);
  EXPECT_FLOAT_EQ(CoinsToMoney(6), 6.0f);
  EXPECT_STREQ(AdjCurrencyTable()[14].symbol, " SWIPE");
  EXPECT_EQ(AdjCurrencyTable()[7].mech[1], 8);
  EXPECT_EQ(AdjCurrencyTableW()[4].symbol[2][2], L'$');
  EXPECT_EQ(AdjCurrencyTableW()[6].symbol[2][1], (wchar_t)0x5e01);
}

// Prizes scale with the game price: doubling the start cost from 4 to 8 turns 24, 30 and 1000 into
// 48, 60 and 2000. Called with zeros the function works from the start cost as set; after the call
// with ones it is the currency's 20, not the 8.
TEST_F(GamesTest, PrizeValuesFollowPriceAndPayout) {
  EXPECT_EQ(AudDefaultRecalcPrizeValues(0, 0, 0), 0);
  EXPECT_EQ(AdjGet(ADJ_ZONEONE_PRIZE), 24);
  AdjSet(ADJ_START_COST, 8, 0);  // g = 2
  AudDefaultRecalcPrizeValues(0, 0, 0);
  EXPECT_EQ(AdjGet(ADJ_ZONETWO_PRIZE), 60);
  EXPECT_EQ(AdjGet(ADJ_ZONEONE_PRIZE), 48);
  EXPECT_EQ(AdjGet(ADJ_ZONETHREE_PRIZE), 2000);
  AdjSet(ADJ_CURRENCY_TYPE, 1, 0);  // AU dollars: start cost 20
  AudDefaultRecalcPrizeValues(1, 1, 1);
  EXPECT_EQ(AdjGet(ADJ_START_COST), 20);
}
