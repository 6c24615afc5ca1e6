// Player stations: edge events from the switch words, repeat and auto-fire, manual aim, credits.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "audits/audits.h"
#include "audits/aud_counters.h"
#include "cabinet/cab.h"
#include "support/testroot.h"

namespace {

std::vector<int> g_codes;
std::vector<float> g_aimX;
int Record(int code, CabPlayer* p, intptr_t, intptr_t) {
  g_codes.push_back(code);
  g_aimX.push_back(p->aim[0][0]);
  return 0;
}

class CabTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  void SetUp() override {
    InpReset(0);
    CabInit();
    g_codes.clear();
    g_aimX.clear();
    GunOp(GUN_OP_CALLBACK, 0, reinterpret_cast<intptr_t>(&Record), 0);
  }
  static std::vector<int> Frame() {
    g_codes.clear();
    CabLoop();
    return g_codes;
  }
};

TEST_F(CabTest, EdgesFromTheFinalWordOfAFrame) {
  EXPECT_EQ(Frame(), std::vector<int>{});  // not enabled yet
  GunOp(GUN_OP_ENABLE, 0, 0, 0);
  InpPostEvent(16, nullptr);  // player 0 button 1 press and release in one frame
  InpPostEvent(17, nullptr);
  EXPECT_EQ(Frame(), std::vector<int>{1});
  InpPostEvent(18, nullptr);  // button 2 press
  EXPECT_EQ(Frame(), std::vector<int>{258});
  EXPECT_EQ(Frame(), std::vector<int>{});
  GunOp(GUN_OP_AUTOFIRE_ON, 0, 0, 0);
  EXPECT_EQ(Frame(), std::vector<int>{1});
  EXPECT_EQ(Frame(), std::vector<int>{1});
  GunOp(GUN_OP_DISABLE_BOTH, 0, 0, 0);
  EXPECT_EQ(Frame(), std::vector<int>{});
}

TEST_F(CabTest, RepeatReportsButtonsOneAndThreeEveryFrame) {
  CabGetPlayer(0)->flags = CAB_PLAYER_REPEAT;
  InpPostEvent(20, nullptr);  // button 3 press
  EXPECT_EQ(Frame(), (std::vector<int>{1, 259}));
  EXPECT_EQ(Frame(), (std::vector<int>{1, 259}));
  InpPostEvent(18, nullptr);
  EXPECT_EQ(Frame(), (std::vector<int>{1, 258, 259}));
}

TEST_F(CabTest, ManualAimHoldsForOneEvent) {
  GunOp(GUN_OP_ENABLE, 0, 0, 0);
  int xy[2] = {200, 100};
  InpPostEvent(INP_EV_POINTER, xy);
  GunSetAimPosition(0, 7, 9);
  InpPostEvent(16, nullptr);
  Frame();
  InpPostEvent(17, nullptr);
  Frame();
  // Button 1 of player 0 is mirrored from pointer switch 9, but these presses came straight in:
  // the aim slot in the input state is the empty (-1) one.
  EXPECT_EQ(g_aimX, (std::vector<float>{7.0f, -1.0f}));
}

TEST_F(CabTest, BadIndexesFallBackToPlayerZero) {
  EXPECT_EQ(CabGetPlayer(5), CabGetPlayer(0));
  EXPECT_EQ(CabGetStation(-1), CabGetStation(0));
  EXPECT_EQ(CabIsPlaying(3), -1);
  CabGetStation(0)->state = CAB_SLOT_PLAYING;
  EXPECT_EQ(CabIsPlaying(0), 1);
  EXPECT_EQ(CabIsPlaying(1), 0);
  EXPECT_EQ(GunOp(0, 0, 0, 0), -1);
  EXPECT_EQ(GunOp(14, 0, 0, 0), -1);
  int rec = 3;
  CabSetStationRecord(1, &rec);
  EXPECT_EQ(CabTakeStationRecord(1), &rec);
  EXPECT_EQ(CabTakeStationRecord(1), nullptr);
}

TEST_F(CabTest, SpendingCreditsStopsAtZero) {
  std::filesystem::create_directories(root.path() + "/ordwynuser/aud");
  AudLoadAllData();
  AudSetCoinsIn(5);
  CabSpendCredits(4);
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 1);
  CabSpendCredits(4);
  EXPECT_EQ(AudCoinWord(AUD_COIN_COINS_IN), 0);
}

}  // namespace
