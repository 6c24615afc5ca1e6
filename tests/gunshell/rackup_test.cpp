// The results screen: totals and accuracy texts, ratings, winners, and whole runs of its process
// under the scheduler with a recording text layer and command language: the count-up, a coin that
// skips to the final panel, the initials and ranking that follow.
#include <gtest/gtest.h>

#include "gunshell/rackup.h"
#include "gunshell/rackup_local.h"
#include "objects/objects.h"
#include "screen_fixture.h"

namespace shelltest {
namespace {

int gInitialsRuns = 0;
void FakeInitials(Proc* self) {
  gInitialsRuns++;
  ProcControl(self, PROC_OP_SLEEP, 10);
  snprintf(GamePlayerSlot(0)->name1, sizeof GamePlayerSlot(0)->name1, "KAT");
}

class RackUpTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    *RackUp() = RackUpState{};
    RackUpSetHooks(nullptr);
    gInitialsRuns = 0;
    for (int p = 0; p < 2; p++) *HSDoneFlag(p) = 1;
  }
  void TearDown() override {
    RackUpSetHooks(nullptr);
    ScreenTest::TearDown();
  }
  static int CountText(const std::string& t) {
    int n = 0;
    for (const Text& x : gTexts) n += x.text == t;
    return n;
  }
  static int Commands(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : gCalls.commands) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  static std::vector<int> Values(int list) {
    std::vector<int> out;
    for (int i = 0; i < HS_ENTRIES; i++) {
      HSEntry e{};
      HSGetEntry(list, i, &e);
      out.push_back(e.value);
    }
    return out;
  }
  // A playing player's game record.
  static GamePlayerSlotRec& Playing(int p, int score, int kills, uint32_t shots, uint32_t hits, int streak) {
    Join(p);
    GamePlayerSlotRec& s = *GamePlayerSlot(p);
    s.score = score;
    s.kills = kills, s.shotStats[GAME_SHOTS_FIRED] = int(shots), s.hits = int(hits), s.bestStreak = streak;
    return s;
  }
};

int gRackUpResult = -9;
void ScreenProc(Proc* self) { gRackUpResult = RackUpProc(self); }

TEST_F(RackUpTest, TotalsAreWrittenWithThousandsSeparators) {
  const std::pair<int, const char*> cases[] = {{0, "0"},          {999, "999"},         {1000, "1,000"},
                                               {1005, "1,005"},    {999999, "999,999"}, {1000000, "1,000,000"},
                                               {1234567, "1,234,567"}, {-20, "-20"}};
  char out[64];
  for (auto [v, text] : cases)
    EXPECT_EQ(std::string(RackUpTotalText(v, out, sizeof out)), std::string("<f 48grunge><c 0xFFFFFF>") + text) << v;
}

TEST_F(RackUpTest, AccuracyRoundsHalfUpAndABadShotCountIsMarked) {
  const struct {
    uint32_t hits, shots;
    int pct;
  } cases[] = {{1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {1, 200, 1}, {1, 201, 0}, {10, 10, 100}, {0, 0, -1}, {11, 10, -1}, {0, 4, 0}};
  for (const auto& c : cases) EXPECT_EQ(RackUpAccuracyPercent(c.hits, c.shots), c.pct) << c.hits << "/" << c.shots;
}

TEST_F(RackUpTest, RatingsDivideByTheTugRangeOfAtLeast40) {
  const struct {
    int tug, kills;
    uint32_t shots, hits;
    int streak;
    bool two;
    int stars;
  } cases[] = {
      {0, 0, 0, 0, 0, false, 1},       // range 0 reads as 40; nothing: one star
      {0, 20, 10, 5, 8, false, 3},     // 0.5 + 0.5 + 0.8 = 1.8, x 5/3 = 3
      {100, 20, 10, 5, 8, false, 3},   // 0.2 + 0.5 + 0.8 = 1.5, x 5/3 = 2.5: half up
      {40, 20, 10, 5, 8, true, 4},     // kills doubled beside a second player: 2.3 x 5/3 = 3.83
      {40, 200, 10, 10, 30, false, 5}, // limited to 5
      {-7, 40, 0, 0, 0, false, 2},     // no shots: no accuracy term; 1 x 5/3 = 1.67
  };
  for (const auto& c : cases) {
    hud->tugRange = c.tug;
    Playing(0, 0, c.kills, c.shots, c.hits, c.streak);
    if (c.two) Join(1);
    else GamePlayerLeave(1);
    EXPECT_EQ(RackUpRating(0), c.stars) << c.kills << " " << c.tug;
  }
}

int gRatingResult = -9;
void RatingProc(Proc* self) { gRatingResult = RackUpShowRating(self, GamePlayerSlot(0), 0, false); }

TEST_F(RackUpTest, RatingsThreeAndFiveShowTheirStarsAndRankWords) {
  const struct {
    int kills;
    const char* star;
    const char* word;
    int stars;
  } cases[] = {{72, "create(s_star1 .f=d2 .shader=shader1 .s=mrSStarSeq", "create(l_fearless ", 3},
               {200, "create(g_star1 .f=d2 .shader=shader1 .s=mrGStarSeq", "create(l_elite ", 5}};
  for (const auto& c : cases) {
    gCalls = Calls{};
    GamePlayerLeave(1);
    Playing(0, 0, c.kills, 0, 0, 0);  // 72 / 40 x 5/3 = 3
    Run("rating", RatingProc, 78);
    EXPECT_EQ(gRatingResult, 0);
    EXPECT_EQ(Commands(c.star), c.stars) << c.word;
    EXPECT_EQ(Commands(c.word), 1) << c.word;
    EXPECT_EQ(Count(gCalls.sounds, "metalAccent3"), c.stars);
    ASSERT_EQ(int(gCalls.made.size()), c.stars + 1);
    ObjVel* last = VelOf(gCalls.made[size_t(c.stars - 1)]);
    EXPECT_NEAR(last->translation[0], 20 + 8.746f * float(c.stars - 1), 1e-3);
    EXPECT_NEAR(last->translation[1], 24.881f + 0.8355f * float(c.stars - 1), 1e-3);
    EXPECT_FLOAT_EQ(last->translation[2], 13.0f);
  }
}

TEST_F(RackUpTest, TheWinnerMarkGoesToTheHigherTotalAndATieMarksBoth) {
  const struct {
    bool p1, p2;
    int t1, t2;
    uint32_t bits;
  } cases[] = {{true, true, 500, 500, 3}, {true, true, 600, 500, 1}, {true, true, 5, 500, 2},
               {true, false, 0, 900, 1},  {false, true, 900, 0, 2},  {false, false, 0, 0, 0}};
  for (const auto& c : cases) {
    RackUpState* st = RackUp();
    st->plays[0] = c.p1, st->plays[1] = c.p2;
    st->total[0] = c.t1, st->total[1] = c.t2;
    EXPECT_EQ(RackUpMarkWinners(), c.bits) << c.t1 << " " << c.t2;
  }
}

TEST_F(RackUpTest, ACountUpWithNoKillsAndNoShotsAndAJoinPanelForPlayerTwo) {
  Playing(0, 500, 0, 0, 0, 0);
  GamePlayerLeave(1);
  testing::internal::CaptureStdout();
  Run("RackUpProc", ScreenProc, 77);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\nBAD SHOT COUNT:  0 / 0 \n"), std::string::npos);
  EXPECT_GE(gRackUpResult, 0);
  // The kills row shows 0 once, the total ends at 500 with no accuracy bonus.
  // The kills value and its total, the streak value, and the two again in the final and the
  // collapsing panel.
  EXPECT_EQ(CountText("<f 48grunge><c 0xFFFFFF>0"), 3 + 2 + 2);
  EXPECT_GE(CountText("<f 48grunge><c 0xFFFFFF>500"), 1);
  EXPECT_EQ(CountText("<f 48grunge><c 0xFFFFFF>600"), 0);
  EXPECT_GE(CountText("<f 48grunge><c 0xFFFFFF>0.0%"), 1);
  for (const char* t : {"<f 48grunge><c 0x75FF0000>ENEMIES KILLED", "<f 48grunge><c 0xFFFFFF>ENEMIES KILLED",
                        "<f 48grunge><c 0xFFFFFF>MAX STREAK", "<f 48grunge><c 0xFFFFFF>ACCURACY",
                        "<f 48grunge><c 0x75FF0000>JOIN\nTHE\nRESISTANCE", "<f 48grunge><c 0xBBBBBB>JOIN\nTHE\nRESISTANCE"})
    EXPECT_GE(CountText(t), 1) << t;
  const Text* join = nullptr;
  for (const Text& t : gTexts)
    if (t.text == "<f 48grunge><c 0x75FF0000>JOIN\nTHE\nRESISTANCE") join = &t;
  ASSERT_NE(join, nullptr);
  EXPECT_NEAR(join->x, 0.734f, 1e-4);
  EXPECT_NEAR(join->y, 0.643f, 1e-4);
  EXPECT_EQ(Commands("addcurlnk(rackupo)"), 1);
  EXPECT_EQ(Commands("addcurlnk(rackupc)"), 1);  // the doors open at the end
  EXPECT_EQ(Commands("create(p1_totalline .f=d2 .shader=shader1 .s=mrFadeInSeq"), 1);
  EXPECT_EQ(Commands("create(p2_dna .f=d2 .shader=shader1 .s=mrDnaSeq"), 2);  // the join and the final panel
  EXPECT_EQ(Commands("create(s_star1 .f=d2 .shader=shader1 .s=mrSStarSeq"), 1);  // rating 1
  EXPECT_EQ(Commands("create(s_star1 .f=d2 .shader=shader1 .s=mrSSPopSeq"), 1);  // again in the final panel
  EXPECT_EQ(Commands("addcurlnk(rackuppop)"), 1);
  EXPECT_EQ(Commands("create(l_pitiful .f=d2 .shader=shader1 .s=rankFadeInSeq"), 1);
  for (const char* s : {"RackUp_MetalDoorClose", "rackupTune", "KillAmbient", "metalAccent1", "RackUp_MetalDoorOpen"})
    EXPECT_EQ(Count(gCalls.sounds, s), 1) << s;
  EXPECT_EQ(Count(gCalls.sounds, "RackUp_Rating_p0"), 2);
  EXPECT_EQ(GamePlayerSlot(0)->resultShown, 0);  // the hold word asked for no results
  EXPECT_EQ(HUDTotals[0].score, 500);
}

TEST_F(RackUpTest, ACoinDuringTheKillsRowDrawsTheFinalPanelAndTheRankingStillFollows) {
  GamePlayerSlotRec& p = Playing(0, 3000, 30, 8, 1, 5);
  p.streakBonus = 1000;
  p.missionTime = 70000;
  GamePlayerLeave(1);
  HudSetHold(int(RACKUP_HOLD_RESULTS | RACKUP_HOLD_THANKS));
  RackUpHooks h = {FakeInitials, nullptr};
  RackUpSetHooks(&h);
  snprintf(GamePlayerSlot(0)->name2, sizeof GamePlayerSlot(0)->name2, "xONE");
  bool counting = false;
  Run("RackUpProc", ScreenProc, 77, 100000, [&](int) {
    if (!counting && CountText("<f 48grunge><c 0xFFFFFF>5") > 0) {  // the kills row has counted to 5
      counting = true;
      AudCoinWords()[AUD_COIN_COINS_IN] += 1;
    }
  });
  ASSERT_TRUE(counting);
  // The final panel's kills and the collapsing panel's, never counted to.
  EXPECT_EQ(CountText("<f 48grunge><c 0xFFFFFF>30"), 2);
  EXPECT_EQ(CountText("<f 48grunge><c 0xFFFFFF>29"), 0);
  EXPECT_GE(CountText("<f 48grunge><c 0xBBBBBB>STREAK BONUS"), 1);
  EXPECT_GE(CountText("<f 48grunge><c 0xFFFFFF>12.5%"), 1);
  // 3000 + 1000 + 13 x 100.
  EXPECT_GE(CountText("<f 48grunge><c 0xFFFFFF>5,300"), 1);
  EXPECT_EQ(Commands("create(s_star1 .f=d2 .shader=shader1 .s=mrSSPopSeq"), RackUpRating(0));
  EXPECT_EQ(Commands("create(s_star1 .f=d2 .shader=shader1 .s=mrSStarSeq"), 0);
  EXPECT_EQ(Commands("create(thanks .f=d2 .v .lb .shader=shader1)"), 1);
  EXPECT_EQ(ObjFindDispByName("thanks"), nullptr);  // it stood through the ranking, and went with the screen
  EXPECT_EQ(Commands("create(p1 .f=d2 .shader=shader1 .nsr .blend .v .lb)"), 1);  // the collapse
  EXPECT_EQ(gInitialsRuns, 1);
  // The ranking ran on the game totals and the initials' name, and the list was saved.
  HSEntry e{};
  ASSERT_EQ(HSGetEntry(HS_LIST_SCORES, 0, &e), 0);
  EXPECT_EQ(e.value, 3000);
  EXPECT_STREQ(e.name, "KAT");
  EXPECT_STREQ(e.second, "ONE");
  EXPECT_EQ(AudBlockUnsaved(AUD_BLK_HISCORES), 0);
  EXPECT_TRUE(Shown("<f suig36><c 0xffffff>TOTAL SCORE: 1st"));
  EXPECT_EQ(GamePlayerSlot(0)->resultShown, -1);
  EXPECT_EQ(GamePlayerIsPlaying(0), 0);
  EXPECT_EQ(uint32_t(HudGetHold()) & RACKUP_HOLD_RESULTS, 0u);
  EXPECT_TRUE(uint32_t(HudGetHold()) & RACKUP_HOLD_LEVEL2);
}

// The one player record: after an earlier mission's totals, the game's record of the player is
// handed back holding the game's totals (ranked so) and the game's mission time, its join flags
// cleared and its -1 word set; the mission's own figures were counted up first.
TEST_F(RackUpTest, TheGamesRecordIsHandedBackWithTheGameTotals) {
  GamePlayerSlotRec& p = Playing(0, 3000, 30, 8, 1, 5);
  p.missionTime = 70000;
  GamePlayerLeave(1);
  HUDTotals[0] = {1000, 5, 10, 2, 9};
  reinterpret_cast<int32_t*>(hud)[RACKUP_MISSION_TIME_WORD] = 150000;
  HudSetHold(int(RACKUP_HOLD_RESULTS | RACKUP_HOLD_THANKS));
  Run("RackUpProc", ScreenProc, 77, 100000, [](int k) {
    if (k == 5) AudCoinWords()[AUD_COIN_COINS_IN] += 1;  // straight to the final panel
  });
  EXPECT_GE(CountText("<f 48grunge><c 0xFFFFFF>30"), 1);  // the mission's kills on the panel
  const GamePlayerSlotRec& r = *GamePlayerSlot(0);
  EXPECT_EQ(r.score, 4000);
  EXPECT_EQ(r.kills, 35);
  EXPECT_EQ(r.shotStats[GAME_SHOTS_FIRED], 18);
  EXPECT_EQ(r.hits, 3);
  EXPECT_EQ(r.bestStreak, 9);
  EXPECT_EQ(r.missionTime, 150000);
  EXPECT_EQ(r.flags & (GAME_SLOT_JOINED | GAME_SLOT_IN_GAME), 0u);
  EXPECT_EQ(r.resultShown, -1);
  HSEntry e{};
  ASSERT_EQ(HSGetEntry(HS_LIST_SCORES, 0, &e), 0);
  EXPECT_EQ(e.value, 4000);
  EXPECT_EQ(e.second_value, HSAccuracy(3, 18));
  EXPECT_EQ(e.third_value, 35);
}

// A move gives each shutter a root vel of its speeds a 16 ms frame: after 60 such frames the bands
// have sunk 60 steps from the camera, the pop frame dropped as far, the locks come at the camera,
// the top lock raised once; the widening factors are the pieces' scale, never a growth.
TEST_F(RackUpTest, ShuttersMoveTheirSpeedsAFrame) {
  constexpr int kFrames = 60;
  const struct {
    const char* name;
    float y, zSpeed, sx, sy;  // y after the frames
  } cases[] = {{"omrR_Shutter01", 0, -10, 1.05f, 1},     {"omrL_Shutter02", 0, -20, 1.05f, 1},
               {"omrR_Shutter03", 0, -30, 1.05f, 1.05f}, {"omrL_lock", 0, 20, 1, 1},
               {"omrTop_lock", 0.2f, 20, 1, 1},          {"R_Shutter01", -1.92f * kFrames, -10, 1.05f, 1},
               {"L_Shutter03", -1.92f * kFrames, -30, 1.05f, 1.05f}, {"Top_lock", 0.2f, 20, 1, 1}};
  for (const auto& c : cases) MakeDisp(c.name, {0, 0, 0});
  RackUpMoveDoors("omr");
  RackUpMoveDoors("");
  ObjSetFrameClock(16, 16);
  for (int frame = 0; frame < kFrames; frame++) ObjExecAll();
  for (const auto& c : cases) {
    Obj* d = ObjFindDispByName(c.name);
    ASSERT_NE(d, nullptr) << c.name;
    ObjVel* v = nullptr;
    for (N2* n = ObjFirstKid(&d->lnk); n && n->type != N2_HEAD; n = n->next)
      if (n->type == N2_OBJ && n->sub == OBJ_VEL) v = reinterpret_cast<ObjVel*>(n);  // the last: the root vel
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_NEAR(v->translation[1], c.y, 1e-2) << c.name;
    EXPECT_NEAR(v->translation[2], c.zSpeed * kFrames, 1e-2) << c.name;
    EXPECT_NEAR(v->scale[0], c.sx, 1e-4) << c.name;
    EXPECT_NEAR(v->scale[1], c.sy, 1e-4) << c.name;
  }
}

TEST_F(RackUpTest, AFailedInitialsStartStillEndsTheScreen) {
  Playing(0, 700, 7, 10, 7, 2);
  Playing(1, 900, 9, 10, 9, 3);
  HudSetHold(int(RACKUP_HOLD_THANKS));
  int steps = Run("RackUpProc", ScreenProc, 77);
  EXPECT_LT(steps, 100000);
  EXPECT_EQ(gInitialsRuns, 0);
  EXPECT_EQ(*HSDoneFlag(0), 1);
  EXPECT_EQ(*HSDoneFlag(1), 1);
  EXPECT_EQ(Values(HS_LIST_SCORES)[0], 900);
  EXPECT_EQ(Values(HS_LIST_SCORES)[1], 700);
  EXPECT_GE(Commands("create(p2 .f=d2 .shader=shader1 .s=mrPlyr2Seq"), 1);
  EXPECT_EQ(Commands("create(p2 .f=d2 .shader=shader1 .s=mrPlyr2AlphaSeq"), 0);  // player 1 plays too
  EXPECT_EQ(Commands("create(p1 .f=d2 .shader=shader1 .s=mrPlyrAlphaSeq"), 1);
}

}  // namespace
}  // namespace shelltest
