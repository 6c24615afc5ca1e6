// Coins, bonus, the credit clamp, the start button in attract and in the play-again offer, a
// failed start, the volume buttons and the player slots.
#include "credits_fixture.h"

namespace credtest {
namespace {

// The common ground for the sums below: four units make 1.0 of money, a start costs 4 units, and
// bonus and free play are off. Tests override single settings.
class CoinTest : public CreditTest {
 protected:
  void SetUp() override {
    CreditTest::SetUp();
    AdjSet(ADJ_CURRENCY_TYPE, 0, 0);
    AdjSet(ADJ_CURRENCY_UNIT_VALUE, 4, 0);
    AdjSet(ADJ_START_COST, 4, 0);
    AdjSet(ADJ_UNITS_FOR_BONUS, 0, 0);
    AdjSet(ADJ_MAXIMUM_CREDITS, 100, 0);
    AdjSet(ADJ_FREEPLAY_DIAG, 0, 0);
    AudSetCoinsIn(0);
    GameSetCabMode(CAB_MODE_ATTRACT);
  }
};

// Two pulses of a coin worth 2 give 4 credits; the queue entry and the coin's audit hold those 4
// units, not the 2 pulses.
TEST_F(CoinTest, PulsesAddCreditsAndOneQueueEntry) {
  AdjSet(ADJ_COIN_1_VAL, 2, 0);
  EXPECT_EQ(GameCoinDrop(INP_SW_COIN1, 2), 0);
  EXPECT_EQ(Credits(), 4u);
  EXPECT_EQ(gRec.queue, std::vector<int>{4});
  EXPECT_EQ(AudCoinWord(AUD_COIN_TOTAL_COIN_1), 4);
  EXPECT_TRUE(Has(gRec.sounds, "CoinDrop"));
  EXPECT_EQ(gRec.restarts, 1);  // attract shows its coin page
  // No pulses is accepted and changes nothing, while a switch that is no coin input, or operator
  // mode, is refused with 1.
  EXPECT_EQ(GameCoinDrop(INP_SW_COIN1, 0), 0);
  EXPECT_EQ(Credits(), 4u);
  EXPECT_EQ(GameCoinDrop(INP_SW_START1, 1), 1);
  GameSetCabMode(CAB_MODE_OPERATOR);
  EXPECT_EQ(GameCoinDrop(INP_SW_COIN1, 1), 1);
  EXPECT_EQ(GameServiceCredit(INP_SW_SERVICE, 1), 1);
  EXPECT_EQ(Credits(), 4u);
}

// Three coins of 1 only build up progress. The fourth reaches 4, so the credits go from 3 to 4 + 1
// = 5, the progress returns to 0, and the bonus credit is reported as 1 / 4 = 0.25 money.
TEST_F(CoinTest, BonusEverySoManyUnits) {
  AdjSet(ADJ_UNITS_FOR_BONUS, 4, 0);
  AdjSet(ADJ_BONUS_AWARD, 1, 0);
  AdjSet(ADJ_COIN_1_VAL, 1, 0);
  AdjSet(ADJ_COIN_2_VAL, 5, 0);
  for (int i = 0; i < 3; i++) GameCoinDrop(INP_SW_COIN1, 1);
  EXPECT_EQ(Credits(), 3u);
  EXPECT_TRUE(gRec.pays.empty());
  GameCoinDrop(INP_SW_COIN1, 1);
  EXPECT_EQ(Credits(), 5u);
  EXPECT_EQ(AudCoinWord(AUD_COIN_BONUS_PROGRESS), 0);
  ASSERT_EQ(gRec.pays.size(), 1u);
  EXPECT_EQ(gRec.pays[0].kind, GAME_PAY_BONUS);
  EXPECT_FLOAT_EQ(gRec.pays[0].money, 0.25f);
  // Credits go 5 + 5 + 1 = 11; the unit beyond the threshold of 4 is dropped, as the progress
  // reads 0 and not 1.
  GameCoinDrop(INP_SW_COIN2, 1);  // one coin of 5 crosses once
  EXPECT_EQ(Credits(), 11u);
  EXPECT_EQ(AudCoinWord(AUD_COIN_BONUS_PROGRESS), 0);
  EXPECT_EQ(AudCoinWord(AUD_COIN_BONUS_COINS), 2);
}

// 4 + 4 = 8 is cut to 6. Service credits are still audited, all 3 of them, and reported when the
// clamp lets none in.
TEST_F(CoinTest, CreditsStayAtTheMaximum) {
  AdjSet(ADJ_MAXIMUM_CREDITS, 6, 0);
  AdjSet(ADJ_COIN_1_VAL, 4, 0);
  GameCoinDrop(INP_SW_COIN1, 1);
  GameCoinDrop(INP_SW_COIN1, 1);
  EXPECT_EQ(Credits(), 6u);
  GameServiceCredit(INP_SW_SERVICE, 3);
  EXPECT_EQ(Credits(), 6u);
  EXPECT_EQ(AudCoinWord(AUD_COIN_SERVICE_CREDITS), 3);
  ASSERT_FALSE(gRec.pays.empty());
  EXPECT_EQ(gRec.pays.back().kind, GAME_PAY_SERVICE);
  EXPECT_EQ(Act(223, 0), SM_NEXT);  // MONEYIN_MONEY_IN
  EXPECT_TRUE(Has(gRec.texts, "MONEY_MAX"));
}

// 5 credits less the cost of 4 leave 1, reported as 4 / 4 = 1.0 money. The flow hook only counts,
// so nothing ends the start and the busy flag stays 1 for the second press.
TEST_F(CoinTest, StartFromAttractSpendsAndReports) {
  AudSetCoinsIn(5);
  EXPECT_EQ(GameStartButton(INP_SW_START1, 1), 0);
  EXPECT_EQ(Credits(), 1u);
  EXPECT_EQ(gRec.flowStarts, 1);
  ASSERT_EQ(gRec.pays.size(), 1u);
  EXPECT_EQ(gRec.pays[0].kind, GAME_PAY_START);
  EXPECT_FLOAT_EQ(gRec.pays[0].money, 1.0f);
  EXPECT_TRUE(Has(gRec.sounds, "StartButton"));
  EXPECT_EQ(GamePlayerIsPlaying(0), 1);
  EXPECT_EQ(GameGameStartBusy(), 1);
  AudSetCoinsIn(8);
  GameStartButton(INP_SW_START1, 1);  // busy: ignored
  EXPECT_EQ(Credits(), 8u);
  EXPECT_EQ(gRec.flowStarts, 1);
  // The start joined player 0, and the fixture has no step for the slots, so the test has to leave
  // by itself.
  GamePlayerLeave(0);
}

// 3 credits are one short of the cost, so no flow starts. With free play they stay at 3, yet the
// start is still reported at its full price.
TEST_F(CoinTest, FreePlayAndTooFewCredits) {
  AudSetCoinsIn(3);
  GameStartButton(INP_SW_START1, 1);
  EXPECT_EQ(gRec.flowStarts, 0);
  AdjSet(ADJ_FREEPLAY_DIAG, 1, 0);
  GameStartButton(INP_SW_START1, 1);
  EXPECT_EQ(Credits(), 3u);
  EXPECT_EQ(gRec.flowStarts, 1);
  ASSERT_EQ(gRec.pays.size(), 1u);
  EXPECT_EQ(gRec.pays[0].kind, GAME_PAY_START);
  EXPECT_FLOAT_EQ(gRec.pays[0].money, 1.0f);
  GamePlayerLeave(0);
}

// When the flow answers -1, the credits, the busy flag and the player slot go back, no payment is
// reported and attract is sent to its coin page.
TEST_F(CoinTest, AFailedStartGivesTheCreditsBack) {
  AudSetCoinsIn(4);
  gRec.flowResult = -1;
  GameStartButton(INP_SW_START1, 1);
  EXPECT_EQ(gRec.flowStarts, 1);
  EXPECT_EQ(Credits(), 4u);
  EXPECT_TRUE(gRec.pays.empty());
  EXPECT_EQ(GameGameStartBusy(), 0);
  EXPECT_EQ(GamePlayerIsPlaying(0), 0);
  EXPECT_EQ(gRec.restarts, 1);
}

// In the offer the button spends 4 credits, returns to the running state and counts a game, all
// without a new game flow, so flowStarts stays 0.
TEST_F(CoinTest, PlayAgainStartsTheNextGame) {
  GameSetCabMode(CAB_MODE_GAME);
  GameSetState(GAME_STATE_RUNNING);
  AudSetCoinsIn(4);
  GameStartButton(INP_SW_START1, 1);  // not in the offer: nothing
  EXPECT_EQ(Credits(), 4u);
  GameSetState(GAME_STATE_PLAY_AGAIN);
  int started = AudAuditWord(AUD_GAMES_STARTED);
  GameStartButton(INP_SW_START1, 1);
  EXPECT_EQ(Credits(), 0u);
  EXPECT_EQ(GameGetState(), GAME_STATE_RUNNING);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_STARTED), started + 1);
  ASSERT_EQ(gRec.pays.size(), 1u);
  EXPECT_EQ(gRec.pays[0].kind, GAME_PAY_PLAY_AGAIN);
  EXPECT_EQ(gRec.flowStarts, 0);
  GameCoinDrop(INP_SW_COIN1, 1);
  EXPECT_EQ(GamePlayAgainCount(), 15);
}

// Three games, the first from attract and two taken in the play-again offer, count three: the
// game time, the tickets per game and the payout percent divide by this count. A start whose
// game flow does not run counts nothing.
TEST_F(CoinTest, EveryStartedGameCountsOnce) {
  // 16 pays for four starts of 4; the failed one is refunded, so three games leave 4.
  AudSetCoinsIn(16);
  gRec.flowResult = -1;
  GameStartButton(INP_SW_START1, 1);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_STARTED), 0);
  gRec.flowResult = 0;
  GameStartButton(INP_SW_START1, 1);
  EXPECT_EQ(AudAuditWord(AUD_GAMES_STARTED), 1);
  GameSetGameStartBusy(0);  // the game flow's clock restart ends the start
  GameSetCabMode(CAB_MODE_GAME);
  for (int game = 2; game <= 3; game++) {
    GameSetState(GAME_STATE_PLAY_AGAIN);
    GameStartButton(INP_SW_START1, 1);
    EXPECT_EQ(AudAuditWord(AUD_GAMES_STARTED), game);
  }
  EXPECT_EQ(Credits(), 4u);
  EXPECT_EQ(AudAuditWord(AUD_PLAYER_CONTINUES), 2);
  GamePlayerLeave(0);
}

// 51 polls 100 ms apart give only three steps of 8, from 100 to 124, so the pace follows the clock
// and not the number of calls.
TEST_F(CoinTest, VolumeHeldFiveSecondsStepsThreeTimes) {
  GameSetCabMode(CAB_MODE_GAME);
  gRec.words[INP_SW_VOL_UP] = 1;
  for (uint64_t ms = 10000; ms <= 15000; ms += 100) {
    GameGetTiming()->lastWallMs2 = ms;
    GameVolumeButtons();
  }
  EXPECT_EQ(gRec.volumes, (std::vector<int>{108, 116, 124}));
  EXPECT_EQ(AdjGet(ADJ_GAME_VOLUME), 124);
  gRec.words[INP_SW_VOL_UP] = 2;  // released, then volume down in attract
  GameVolumeButtons();
  GameSetCabMode(CAB_MODE_ATTRACT);
  gRec.words[INP_SW_VOL_DOWN] = 1;
  GameGetTiming()->lastWallMs2 = 15100;
  // One poll of the new press steps at once, 124 - 8 = 116, and attract mode stores the result in
  // its own setting.
  GameVolumeButtons();
  EXPECT_EQ(gRec.volumes.back(), 116);
  EXPECT_EQ(AdjGet(ADJ_ATTRACT_VOLUME), 116);
}

// Joining 1 twice counts once, and leaving it twice does not take the count below 0. Index 2 is
// already past the last slot and is refused like -1.
TEST_F(CoinTest, SlotsCountJoinsAndRefuseBadIndexes) {
  EXPECT_EQ(GamePlayerJoin(0), 0);
  EXPECT_EQ(GamePlayerJoin(1), 0);
  EXPECT_EQ(GamePlayerJoin(1), 0);
  EXPECT_EQ(GamePlayersIn(), 2);
  EXPECT_EQ(GamePlayerSlot(0)->health, GAME_SLOT_HEALTH);
  EXPECT_EQ(GamePlayerIsPlaying(2), -1);
  EXPECT_EQ(GamePlayerJoin(-1), -1);
  EXPECT_EQ(GamePlayerSlot(2), nullptr);
  GamePlayerLeave(0);
  GamePlayerLeave(1);
  GamePlayerLeave(1);
  EXPECT_EQ(GamePlayersIn(), 0);
  EXPECT_EQ(GamePlayerIsPlaying(1), 0);
}

// The shell hears each join and leave with the player (its HUD part reset, its icons cleared);
// this game leaves the HUD-active flag 0.
TEST_F(CoinTest, SlotsHandTheShellTheirJoinsAndLeaves) {
  static std::vector<int> heard;
  heard.clear();
  GameHooks g = {};
  g.gunPlayerJoin = [](int p) { heard.push_back(p); };
  // The offset of 10 tells a leave from a join of the same player: 1, then 11. The refused join of
  // -1 and the leave of 5 add nothing.
  g.gunPlayerLeave = [](int p) { heard.push_back(10 + p); };
  GameSetHooks(&g);
  EXPECT_EQ(GameHudActive(), 0);
  EXPECT_EQ(GamePlayerJoin(1), 0);
  EXPECT_EQ(GamePlayerJoin(-1), -1);
  GamePlayerLeave(1);
  GamePlayerLeave(5);
  GameSetHooks(nullptr);
  EXPECT_EQ(heard, (std::vector<int>{1, 11}));
}

}  // namespace
}  // namespace credtest
