// The cabinet in the game's hook tables: key events become switch words, and the game's coin and
// start handlers see the presses since they last ran.
#include <gtest/gtest.h>

#include "audits/audits.h"
#include "cabinet/cab_game.h"
#include "cabinet/cabinet.h"
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_local.h"
#include "support/testroot.h"

namespace {

int gStarts;

class CabGameTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override {
    AudResetState();
    ASSERT_EQ(AudInit(), 0);
    AudLoadAllData();
    InpReset(0);
    CabInstallHooks();
    GameCreditHooks c{};
    c.flowStart = [] { return gStarts++, 0; };
    GameCreditSetHooks(&c);
    GameInstallSwitchCallbacks();
    GameSetCabMode(CAB_MODE_ATTRACT);
    GameSetGameStartBusy(0);
    AdjSet(ADJ_COIN_1_VAL, 1, 0);
    AdjSet(ADJ_START_COST, 4, 0);
    AdjSet(ADJ_FREEPLAY_DIAG, 0, 0);
    AudSetCoinsIn(0);
    gStarts = 0;
  }
  void TearDown() override {
    GameCreditSetHooks(nullptr);
    GameSetHooks(nullptr);
    AudResetState();
  }
  static void Key(const char* text) {
    InpPostEvent(INP_EV_KEY_DOWN, text);
    InpPostEvent(INP_EV_KEY_UP, text);
  }
  static uint32_t Credits() { return uint32_t(AudCoinWord(AUD_COIN_COINS_IN)); }
};

TEST_F(CabGameTest, KeysReachTheCoinAndStartHandlers) {
  Key("1");
  Key("1");
  GameGetHooks()->inpLoop();
  EXPECT_EQ(Credits(), 2u);  // two presses in one frame
  GameGetHooks()->inpLoop();
  EXPECT_EQ(Credits(), 2u);  // nothing new
  Key("S");
  GameGetHooks()->inpLoop();
  EXPECT_EQ(gStarts, 0);  // too few credits
  Key("1");
  Key("1");
  GameGetHooks()->inpLoop();
  EXPECT_EQ(Credits(), 4u);
  Key("S");
  GameGetHooks()->inpLoop();
  EXPECT_EQ(gStarts, 1);
  EXPECT_EQ(Credits(), 0u);
  EXPECT_EQ(CabIsPlaying(0), 1);
  EXPECT_EQ(GameGetHooks()->switchWord(INP_SW_START1), 4u);
}

}  // namespace
