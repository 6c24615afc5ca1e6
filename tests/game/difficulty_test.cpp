// The difficulty counter and the slots' time-outs on the gun shell's slot tables, read from a
// game configuration table of the test's own; the small services beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/base/settings.h"
#include "core/config.h"
#include "core/cryptstream.h"
#include "core/mem.h"
#include "core/proc.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "game/scene_player.h"
#include "gunshell/slot_table.h"
#include "objects/smact.h"

namespace {

// At file level because the gameConf hook is a plain function with no argument that could carry
// the test in.
HashTable gConf;
const HashTable* Conf() { return &gConf; }

class Difficulty : public ::testing::Test {
 protected:
  void SetUp() override {
    SlotOpsInstall();
    SmActionHooks h = {};
    h.gameConf = Conf;
    SmSetActionHooks(&h);
    GamePlayerCount = 1;
  }
  void TearDown() override {
    // The slots are freed before the state is wiped, since the wipe would lose the table that is
    // to be freed.
    SlotTblFree(&GameGetDifficulty()->slots);
    *GameGetDifficulty() = {};
    HashFree(&gConf);
    gConf = {};
    SmSetActionHooks(nullptr);
    GamePlayerCount = 0;
  }
  // Overwrites gConf without freeing it, so a second Init in one test needs SlotTblFree and
  // HashFree first. The ASSERTs leave only this function, not the test that called it.
  void Init(const std::string& text) {
    gConf = {};
    ASSERT_GE(CfgParseText(&gConf, text.c_str(), nullptr, "#", MemAlloc, MemFree), 0);
    ASSERT_EQ(GameDifficultyCountersInit(), 0);
  }
  GameDifficulty& D() { return *GameGetDifficulty(); }
  SlotRec& Slot(int i) { return D().slots.slots[i]; }
};

TEST_F(Difficulty, WithoutGroupKeysNoSlotIsActiveAndTheTimeoutsFallToTheMinimum) {
  Init("");
  ASSERT_EQ(D().slots.count, GAME_DIFF_SLOTS);
  EXPECT_EQ(D().counterMax, 1000);
  EXPECT_EQ(D().hitGiveback, 1000);
  EXPECT_EQ(D().slots.shuffle, 1);
  EXPECT_EQ(D().slots.keepDuplicates, 0);
  EXPECT_EQ(D().slots.defaultHold, 500);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(Slot(i).flags, uint32_t(GAME_SLOT_GROUP_FLAGS)) << i;
    EXPECT_EQ(Slot(i).minimum, 1000u);
    EXPECT_EQ(Slot(i).middle, 3000u);
    EXPECT_EQ(Slot(i).maximum, 5000u);
  }
  // The steps build on one another: the counter adds each frame's ms within 0 to 1000, so 900 +
  // 400 stops at 1000 and -16 then gives 984. The hold falls from maximum through middle to
  // minimum: 250 gives 5000 - 2000 * 250 / 500 = 4000, and 900 gives 3000 - 2000 * 400 / 500 =
  // 1400. Exact arithmetic gives 1064 for 984; the expected 1063 allows for the float fraction.
  struct Case {
    int frameMs, counter;
    uint32_t hold;
  } cases[] = {{0, 0, 5000}, {250, 250, 4000}, {250, 500, 3000}, {400, 900, 1400},
               {400, 1000, 1000}, {-16, 984, 1063}, {100, 1000, 1000}};
  for (const Case& c : cases) {
    GameSlotStep(c.frameMs);
    EXPECT_EQ(D().counter, c.counter) << c.frameMs;
    EXPECT_FLOAT_EQ(D().fraction, c.counter / 1000.0f);
    for (int i = 0; i < 4; i++) EXPECT_EQ(Slot(i).holdTime, c.hold) << c.counter << " slot " << i;
  }
}

// Group n sets bit n - 1, so 1,3 becomes 0x5, while all and any set every bit. The prefix is the
// player count, with 0 read as 1, and a key missing under one prefix falls back to the default,
// not to the other prefix.
TEST_F(Difficulty, GroupKeysEnableSlotsByThePlayerCountsPrefix) {
  const std::string conf =
      "NUM_REDBULLET_SLOTS = 3\n"
      "1P_SLOT1_GROUPS = 1,3\n1P_SLOT2_GROUPS = all\n1P_TIMEOUT_MIN = 200\n"
      "2P_SLOT3_GROUPS = any\n2P_TIMEOUT_MAX = 9000\n2P_DIFFICULTY_COUNTER_MAX = 40\n";
  struct Case {
    int players;
    uint32_t groups[3];
    uint32_t minimum, maximum;
    int counterMax;
  } cases[] = {{1, {0x5, 0xFFFFFFFF, 0}, 200, 5000, 1000},
               {0, {0x5, 0xFFFFFFFF, 0}, 200, 5000, 1000},
               {2, {0, 0, 0xFFFFFFFF}, 1000, 9000, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.players);
    // Set before Init, which picks the keys by this count.
    GamePlayerCount = c.players;
    Init(conf);
    ASSERT_EQ(D().slots.count, 3);
    EXPECT_EQ(D().counterMax, c.counterMax);
    for (int i = 0; i < 3; i++) {
      uint32_t enabled = c.groups[i] ? uint32_t(SLOT_ENABLED) : 0u;
      EXPECT_EQ(Slot(i).flags, GAME_SLOT_GROUP_FLAGS | enabled) << i;
      EXPECT_EQ(Slot(i).groups, c.groups[i]) << i;
      EXPECT_EQ(Slot(i).minimum, c.minimum);
      EXPECT_EQ(Slot(i).maximum, c.maximum);
    }
    SlotTblFree(&D().slots);
    HashFree(&gConf);
  }
}

TEST_F(Difficulty, TheStepFollowsTheKeysAndStopsRampingWhileASlotIsActiveOrPaused) {
  Init("NUM_REDBULLET_SLOTS = 2\n1P_SLOT1_GROUPS = 2\n");
  GameSlotStep(100);
  EXPECT_EQ(D().counter, 100);
  EXPECT_EQ(Slot(1).flags & SLOT_ENABLED, 0u);
  // A key that appears enables the free slot and loads its countdown; one that goes disables it.
  CfgSetInt(&gConf, "1P_SLOT2_GROUPS", 3);
  // A step of 0 ms reads the keys again without moving the counter off 100.
  GameSlotStep(0);
  EXPECT_EQ(Slot(1).flags & SLOT_ENABLED, uint32_t(SLOT_ENABLED));
  EXPECT_EQ(Slot(1).groups, 0x4u);
  EXPECT_GT(Slot(1).timer, 0u);
  HashRemoveName(&gConf, "1P_SLOT2_GROUPS");
  GameSlotStep(0);
  EXPECT_EQ(Slot(1).flags & SLOT_ENABLED, 0u);
  // An active slot (enabled, occupied, claimed) holds the counter.
  Slot(0).flags |= SLOT_OCCUPIED | SLOT_CLAIMED;
  GameSlotStep(300);
  EXPECT_EQ(D().counter, 100);
  Slot(0).flags &= ~uint32_t(SLOT_OCCUPIED | SLOT_CLAIMED);
  // One raised pause flag is enough to hold the counter.
  D().pause[1].flag = 1;
  GameSlotStep(300);
  EXPECT_EQ(D().counter, 100);
  D().pause[1].flag = 0;
  // The two held steps are not made up later: 100 + 300 = 400.
  GameSlotStep(300);
  EXPECT_EQ(D().counter, 400);
}

TEST_F(Difficulty, OddKeysAndTimerSettings) {
  // No counter maximum: the fraction stays 0, the time-outs full. A negative time-out reads 0.
  Init("1P_DIFFICULTY_COUNTER_MAX = 0\n1P_TIMEOUT_MIN = -5\n");
  GameSlotStep(500);
  EXPECT_EQ(D().fraction, 0.0f);
  EXPECT_EQ(Slot(0).holdTime, 5000u);
  EXPECT_EQ(Slot(0).minimum, 0u);
  SlotTblFree(&D().slots);
  HashFree(&gConf);

  Init("");
  // The setting is a fraction of the counter maximum of 1000, held within 0 to 1; NaN, which no
  // range comparison catches as too high or too low, ends at 0.
  struct Case {
    float x;
    int counter;
    float fraction;
  } cases[] = {{1.5f, 1000, 1.0f}, {-1.0f, 0, 0.0f}, {0.25f, 250, 0.25f}, {NAN, 0, 0.0f}};
  for (const Case& c : cases) {
    GameSlotTimerSet(c.x);
    EXPECT_EQ(D().counter, c.counter) << c.x;
    EXPECT_EQ(D().fraction, c.fraction) << c.x;
  }
  SlotTblFree(&D().slots);
  HashFree(&gConf);
  gConf = {};
  // Parsed here and not through Init, which asserts that the counters start; with no slots they
  // must refuse.
  CfgParseText(&gConf, "NUM_REDBULLET_SLOTS = 0\n", nullptr, "#", MemAlloc, MemFree);
  EXPECT_LT(GameDifficultyCountersInit(), 0);
}

// The shipped configuration: four slots, none serving a group, the default time-outs.
TEST_F(Difficulty, TheDataTreesConfigurationGivesTheDefaults) {
  // Copied into a string, because the pointer from getenv need not survive the setenv below.
  std::string old = getenv("QUENDLE_ROOT") ? getenv("QUENDLE_ROOT") : "";
  setenv("QUENDLE_ROOT", QUENDLE_TEST_DATA_ROOT, 1);
  CryptKeysReset();
  ASSERT_EQ(EconfRead("gameconf.txt", &gConf), 0);
  setenv("QUENDLE_ROOT", old.c_str(), 1);
  CryptKeysReset();
  ASSERT_EQ(GameDifficultyCountersInit(), 0);
  EXPECT_EQ(D().slots.count, 4);
  EXPECT_EQ(D().counterMax, 1000);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(Slot(i).flags & SLOT_ENABLED, 0u);
    EXPECT_EQ(Slot(i).minimum, 1000u);
    EXPECT_EQ(Slot(i).middle, 3000u);
    EXPECT_EQ(Slot(i).maximum, 5000u);
  }
}

// The range is lopsided: above pi one turn comes off, 4 becoming 4 - 6.2832 = -2.2832, but a
// negative angle stays until it reaches -2 pi, so -4 is unchanged and -7 becomes -0.7168.
TEST(GameWrapAngle, Cases) {
  constexpr float kPi = 3.14159265f;
  struct Case {
    float in, out;
  } cases[] = {{7.0f, 0.7168147f}, {4.0f, -2.2831853f}, {-4.0f, -4.0f}, {-7.0f, -0.7168147f},
               {0.0f, 0.0f},       {kPi, kPi},          {2 * kPi, 0.0f}, {-2 * kPi, 0.0f},
               {1.0f, 1.0f},       {-1.0f, -1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(GameWrapAngle(c.in), c.out, 1e-5f) << c.in;
  // A huge angle comes back in range instead of looping for ever.
  for (float big : {1e30f, -1e30f}) {
    float w = GameWrapAngle(big);
    EXPECT_GT(w, -2 * kPi);
    EXPECT_LE(w, kPi);
  }
  EXPECT_TRUE(std::isnan(GameWrapAngle(NAN)));
}

// ---- The timer process and the game-flow start ----------------------------------------------

void Forever(Proc* self) {
  // Sleeps one pass per turn, handing control back to the scheduler; as the loop has no exit, the
  // process lives until it is killed.
  for (;;) ProcControl(self, PROC_OP_SLEEP_PASSES, 1);
}
void Brief(Proc*) {}

TEST(GameServices, TheTimerProcessIsKilledOnlyWhileItLives) {
  ASSERT_EQ(ProcInit(), 0);
  GameKillTimerProc();  // none held
  Proc* p = nullptr;
  ASSERT_EQ(ProcCreate(&p, "timer", 2048, 0, 40, Forever), 0);
  GameSetTimerProc(p);
  ProcSchedule();
  GameKillTimerProc();
  ProcSchedule();
  EXPECT_EQ(ProcFindById(40), nullptr);
  // One that ended by itself is let be: its record may be another process's by now.
  ASSERT_EQ(ProcCreate(&p, "brief", 2048, 0, 41, Brief), 0);
  GameSetTimerProc(p);
  ProcSchedule();
  ProcFreeDead();
  Proc* other = nullptr;
  // Created after the dead record was freed, so it may get that same record; a kill through the
  // old pointer would then take process 42.
  ASSERT_EQ(ProcCreate(&other, "other", 2048, 0, 42, Forever), 0);
  GameKillTimerProc();
  ProcSchedule();
  EXPECT_NE(ProcFindById(42), nullptr);
  ProcInit();
}

TEST(GameServices, TheFlowStartSetsModeThreeAndClearsTheSelectionCountdown) {
  ASSERT_EQ(SelInit(), 0);
  // The 9 and the mode 2 are planted so that the change to 0 and 3 can be seen.
  GameGetSelState()->countdown = 9;
  GameSetCabMode(2);
  EXPECT_EQ(GameFlowStart(), 0);
  EXPECT_EQ(GameGetCabMode(), 3);
  EXPECT_EQ(GameGetSelState()->countdown, 0);
}

}  // namespace
