// The payout controller's levels from the game records, the award with its dispense, audits and
// count-up, and the screens' timed and conditional actions.
#include <algorithm>

#include "credits_fixture.h"

namespace credtest {
namespace {

// A game costs 4 x $0.25 = $1 here, so a one-cent ticket is one percent of the price and the 40%
// target means 40 tickets a game. The tests state payouts as ticket counts on that basis, and each
// starts from cleared game records.
class AwardTest : public CreditTest {
 protected:
  void SetUp() override {
    CreditTest::SetUp();
    AdjSet(ADJ_CURRENCY_TYPE, 0, 0);
    AdjApplyCurrencyDefaults(0);  // $0.25 coins, 4 a game, tickets at a cent: 40% target
    AdjSet(ADJ_TICK_VALUE, 10, 0);
    AdjSet(ADJ_MIN_TIX, 0, 0);
    AdjSet(ADJ_TICK_USE, 1, 0);
    AdjSet(ADJ_FIXED_TIX, 0, 0);
    AdjSet(ADJ_TICKET_MULTIPLIER, 1, 0);
    AudClearGameRecords();
  }
  // Games of n tickets each at the current price: n percent each.
  static void Games(int count, int tickets) {
    for (int i = 0; i < count; i++) AudAddGameRecord(tickets);
  }
};

TEST_F(AwardTest, BandsAndTheTopWinInterval) {
  // Pairs of payout minus target, in percentage points, and the expected band. They probe both
  // edges of the inner bands: -10 to -7 gives 1 and -6 already gives 2, while 0 to 4 gives 4 and 5
  // gives 5. The outer bands 0 and 6 are open-ended.
  const int bands[][2] = {{-11, 0}, {-10, 1}, {-7, 1}, {-6, 2}, {-4, 2}, {-3, 3}, {-1, 3},
                          {0, 4},   {4, 4},   {5, 5},  {9, 5},  {10, 6}, {50, 6}};
  for (const auto& b : bands) EXPECT_EQ(GamePayoutBand(b[0]), b[1]) << b[0];
  EXPECT_EQ(GameTopWinInterval(), 100);  // 1000 / (40 - 30)
  AdjSet(ADJ_TARG_PAYOUT_PCT, 30, 0);
  EXPECT_EQ(GameTopWinInterval(), -1);  // the target equals the base
  AdjSet(ADJ_TARG_PAYOUT_PCT, 20, 0);
  EXPECT_EQ(GameTopWinInterval(), -1);  // a negative interval
  AdjSet(ADJ_TICK_VALUE, 0, 0);
  EXPECT_EQ(GameTopWinInterval(), -1);
}

TEST_F(AwardTest, LevelsFromStoredAndRecentPayouts) {
  struct Case {
    const char* what;
    int older, olderTickets, recentTickets;
    int want;
  };
  // The stored figure includes the recent ten games. First case: 80 x 34 + 10 x 36 + 10 x 52 =
  // 3600 over 100 games, so 36, band 2, against band 6 for the recent 52. Second case: 90 x 39 +
  // 10 x 29 = 3800, so 38, band 3, against band 0. In both, the expected level is the higher band.
  const Case cases[] = {
      {"recent 12 above, stored 4 below", 90, 34, 52, 6},  // 80 x 34 + 10 x 36 below
      {"recent 11 below, stored 2 below", 90, 39, 29, 3},
      {"fresh records: raised to 5", 3, 40, 40, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudClearGameRecords();
    // Ninety games at 34 would average 35.8 with the recent ten; two of the older tickets moved
    // onto each of ten games bring it to a whole 36.
    if (c.want == 6) {
      Games(80, 34);
      Games(10, 36);
    } else {
      Games(c.older, c.olderTickets);
    }
    Games(10, c.recentTickets);
    EXPECT_EQ(GamePayoutLevel(), c.want);
  }
  // The records still hold the case that gave 5, so the 2 comes from the adjustment alone.
  AdjSet(ADJ_FIXED_TIX, 1, 0);
  EXPECT_EQ(GamePayoutLevel(), 2);
  AdjSet(ADJ_FIXED_TIX, 0, 0);
  AdjSet(ADJ_TICK_USE, 0, 0);
  EXPECT_EQ(GamePayoutLevel(), 2);
}

TEST_F(AwardTest, FreeRecentGamesLeaveTheStoredLevel) {
  Games(100, 41);  // stored: 1 above -> level 4
  // The price is zero only while these ten games are recorded, and is restored before the level is
  // read.
  AdjSet(ADJ_START_COST, 0, 0);
  Games(10, 5);  // free games: no recent figure, no division by zero
  AdjSet(ADJ_START_COST, 4, 0);
  EXPECT_EQ(GamePayoutLevel(), 4);
}

TEST_F(AwardTest, AwardDispensesCountsUpAndAudits) {
  struct Case {
    uint32_t won;
    int multiple;
    uns32 countMs;
    int dispensed;
  };
  // With multiple 2, 250 tickets won dispense as 125, yet the owed audit below rises by the full
  // 250.
  const Case cases[] = {{250, 2, 1500, 125}, {7, 1, 500, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.won);
    gRec.sounds.clear();
    gRec.tickets.clear();
    AdjSet(ADJ_TICKET_MULTIPLIER, c.multiple, 0);
    GameSetState(GAME_STATE_WON);
    GameAwardSetTicketsWon(c.won);
    // Both cases add to the same audits, so each is checked as a change from its value before the
    // award.
    int owed = AudCoinWord(AUD_COIN_CURR_TIX_OWED);
    int games = AudAuditWord(AUD_GAMES_COMPLETED);
    NewInstruction();
    uns32 ms = 0;
    int rc = SM_WAIT;
    for (; rc == SM_WAIT && ms < 5000; ms += 20) rc = Act(228, ms, 20);
    EXPECT_EQ(rc, SM_NEXT);
    // The loop adds 20 once more after the call that ends the award, hence the subtraction. The
    // 5000 ms bound stops a count-up that never ends, and rc then fails the check above.
    EXPECT_EQ(ms - 20, c.countMs);
    EXPECT_EQ(gRec.tickets, std::vector<int>{c.dispensed});
    EXPECT_EQ(AudCoinWord(AUD_COIN_CURR_TIX_OWED), owed + int(c.won));
    EXPECT_EQ(AudAuditWord(AUD_GAMES_COMPLETED), games + 1);
    EXPECT_EQ(gRec.sounds.back(), "tixoutding2");
    EXPECT_TRUE(Has(gRec.texts, "YOU_WIN"));
  }
}

TEST_F(AwardTest, MinimumTicketsAndNoPayout) {
  AdjSet(ADJ_MIN_TIX, 3, 0);
  GameSetState(GAME_STATE_LOST);
  GameAwardSetTicketsWon(0);
  NewInstruction();
  Act(228, 0);
  // The minimum is written back as the number won, even for a lost game with 0 tickets.
  EXPECT_EQ(GameAwardTicketsWon(), 3u);
  EXPECT_TRUE(Has(gRec.texts, "TICKETS_72"));
  AdjSet(ADJ_TICK_USE, 0, 0);
  // A fresh record makes the empty ticket list below speak for the second run only.
  gRec = Record{};
  NewInstruction();
  EXPECT_EQ(Act(228, 0), SM_WAIT);
  EXPECT_TRUE(Has(gRec.texts, "THANKS"));
  EXPECT_TRUE(gRec.tickets.empty());
  EXPECT_EQ(Act(228, 1499), SM_WAIT);
  EXPECT_EQ(Act(228, 1500), SM_NEXT);
}

TEST_F(AwardTest, ScreensEndAtTheirTimes) {
  GameSetState(GAME_STATE_WON);
  NewInstruction();
  EXPECT_EQ(Act(227, 0), SM_NEXT);  // GAMEPLAY_OVER_TEXT after a win
  EXPECT_TRUE(Has(gRec.sounds, "youWin3"));
  GameSetState(GAME_STATE_LOST);
  NewInstruction();
  EXPECT_EQ(Act(227, 0), SM_WAIT);
  EXPECT_TRUE(Has(gRec.texts, "DROPPED_QUENZ"));
  EXPECT_EQ(Act(227, 3199), SM_WAIT);
  EXPECT_EQ(Act(227, 3200), SM_NEXT);
  EXPECT_TRUE(Has(gRec.kills, "txtBonusWinner"));
  NewInstruction();
  EXPECT_EQ(Act(231, 0), SM_WAIT);  // GAME_OVER_TEXT
  EXPECT_TRUE(Has(gRec.sounds, "gameOver4"));
  EXPECT_EQ(Act(231, 3200), SM_NEXT);
}

TEST_F(AwardTest, JackpotEndsTheSceneWithoutAPrize) {
  NewInstruction();
  EXPECT_EQ(Act(197, 0), SM_NEXT);
  EXPECT_TRUE(Has(gRec.texts, "TICKETS_72"));
  AdjSet(ADJ_TICK_USE, 0, 0);
  EXPECT_EQ(Act(197, 0), SM_END);
  EXPECT_TRUE(Has(gRec.kills, "endSceneNow"));
}

// The instructions' 9 flashes until something takes it away: the jackpot, drawn where it stands,
// removes it first, so that no digit stands inside the jackpot's.
TEST_F(AwardTest, TheInstructionsJackpotTakesTheNinesPlace) {
  // Static, so that the lambdas can use it without captures; cleared because it outlives a single
  // run of the test.
  static std::vector<std::string> events;
  events.clear();
  GameScreenTrace t{};
  t.text = [](const char* key, const GameTextAt& at) {
    events.push_back(std::string(key) + "@" + (at.group ? at.group : ""));
  };
  t.kill = [](const char* g) { events.push_back(std::string("kill ") + g); };
  GameScreenSetTrace(&t);
  NewInstruction();
  EXPECT_EQ(Act(193, 0), SM_NEXT);  // INSTR_9
  NewInstruction();
  EXPECT_EQ(Act(197, 0), SM_NEXT);  // INSTR_JACKPOT
  // Gives the index of the first match, or the list's size when there is none. The assertions must
  // come first: a missing event would otherwise rank as last and could satisfy the order checks.
  auto at = [](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  ASSERT_LT(size_t(at("DIGITS@instr9")), events.size());
  ASSERT_LT(size_t(at("kill instr9")), events.size());
  ASSERT_LT(size_t(at("DIGITS@instrTxt")), events.size());
  EXPECT_LT(at("DIGITS@instr9"), at("kill instr9"));
  EXPECT_LT(at("kill instr9"), at("DIGITS@instrTxt"));
}

TEST_F(AwardTest, BigNumberPitchNarrowsForFourLargeDigitsWithoutTheBonusFaces) {
  // 17 x 1.25 = 21.25 narrows to 18.0625 only when there are four digits and the scale is large;
  // either condition alone leaves the pitch at 17 times the scale.
  EXPECT_FLOAT_EQ(GameBigNumberPitch(4, 1.25f), 17.0f * 1.25f * 0.85f);
  EXPECT_FLOAT_EQ(GameBigNumberPitch(3, 1.25f), 17.0f * 1.25f);
  EXPECT_FLOAT_EQ(GameBigNumberPitch(4, 1.0f), 17.0f);
}

TEST_F(AwardTest, StrikeMarksAndPrompts) {
  GameSetCabMode(CAB_MODE_GAME);
  Act(158, 0);  // GAMEPLAY_START
  for (const char* n : {"strikeX1", "strikeX3", "strikeDrop1", "strikeDrop3"}) EXPECT_TRUE(Has(gRec.objects, n)) << n;
  AudSetCoinsIn(1);
  AdjSet(ADJ_START_COST, 4, 0);
  AdjSet(ADJ_FREEPLAY_DIAG, 0, 0);
  Act(215, 0);  // COININ_TEXT_PROMPT
  EXPECT_TRUE(Has(gRec.texts, "INSERT_BEGIN"));
  NewInstruction();
  EXPECT_EQ(Act(214, 0), SM_WAIT);  // COININ_WAIT_FOR_CRED
  EXPECT_EQ(Act(214, 16), SM_WAIT);
  // Emptied so that START_BEGIN has to come from the call that sees the coins reach the start cost
  // of 4.
  gRec.texts.clear();
  AudSetCoinsIn(4);
  EXPECT_EQ(Act(214, 32), SM_NEXT);
  EXPECT_TRUE(Has(gRec.texts, "START_BEGIN"));
  gRec.texts.clear();
  AudSetCoinsIn(2);
  Act(217, 0);  // PLAYAGAIN_TEXT_PROMPT: 2 coins short
  EXPECT_TRUE(Has(gRec.texts, "INSERT"));
  EXPECT_TRUE(Has(gRec.texts, "MONEY_STR"));
}

}  // namespace
}  // namespace credtest
