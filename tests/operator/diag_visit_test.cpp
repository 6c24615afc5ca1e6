// A visit to the menus from the running game, frames stepped without drawing: the test switch in
// attract opens MAIN_MENU through the game-control loop, once while the visit lives; EXIT leaves
// for the game's start program with the latch set, so that a test switch still held does not
// open the menus again until it is released; the menus add their seconds to the up time.
#include <gtest/gtest.h>

#include "audits/adj.h"
#include "audits/audits.h"
#include "cabinet/cab_game.h"
#include "cabinet/inp.h"
#include "cabinet/lamp.h"
#include "cmdlang/nbload.h"
#include "cmdlang/resp.h"
#include "core/core.h"
#include "core/proc.h"
#include "diag_fixture.h"
#include "game/game_engine.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/gcon.h"
#include "game/scene_player.h"
#include "gunshell/slot_table.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "render/res_fixup.h"
#include "scene/trig.h"

namespace {

using namespace diagtest;

class DiagVisit : public DiagTest {
 protected:
  void SetUp() override {
    DiagTest::SetUp();
    SysState* st = SysGetState();
    // The default start: the permanent set-up, which defines the start program.
    static const char kStart[] = "set(str1 atstart) run(perm)";
    st->startCmd = kStart;
    st->startCmdEnd = kStart + sizeof kStart - 1;
    st->startCmdGiven = 1;
    GameSetHooks(nullptr);
    CabInstallHooks();
    GameHooks g{};
    g.diagStartMenus = DiagStartMenus;
    GameSetHooks(&g);
    SlotOpsInstall();
    ASSERT_TRUE(gametest::StartGameEngine(now_)) << Log();
  }
  void TearDown() override {
    gametest::StopGameEngine();
    SysState* st = SysGetState();
    st->startCmd = st->startCmdEnd = nullptr;
    st->startCmdGiven = 0;
    GameSetHooks(nullptr);
    DiagTest::TearDown();
  }
  std::string Log() const { return root.read("ordwynuser/log/syslog_tz5.txt"); }
  // A frame of the game without its picture, in the display callback's order.
  void Frame() {
    now_ += kFrameMs;
    AdvanceMs(kFrameMs);
    GameTimingStep(now_, false);
    GameTiming* t = GameGetTiming();
    ObjSetFrameClock(t->frameDelta > 0 ? t->frameDelta : 0, t->frameClock);
    Poll();
    TrigFrameUpdate();
    ObjExecAll();
    ProcSchedule();
    GConLoop();
    ObjPreFrame();
    GameLoaderLoop(NBLoadStep, SysTimeMs, t->loaderBudgetMs);
    GameScenePlayerStep(1000, 10);
    LampSeqStep(kFrameMs);
    InpEndFrame();
    ObjSweep();
    ResFlushUnloaded();
  }
  void Frames(int n) {
    for (int i = 0; i < n; i++) Frame();
  }
  bool Open() const { return ProcFindById(DIAG_PROC_ID) != nullptr; }
  static constexpr int kFrameMs = 16;
  uint64_t now_ = 1000;
};

TEST_F(DiagVisit, TheTestSwitchOpensTheMenusOnceAndExitReturnsToTheStartProgram) {
  Frames(20);
  ASSERT_NE(GameGetCabMode(), CAB_MODE_OPERATOR);
  Down('D');  // the test switch, held
  Frames(3);
  ASSERT_TRUE(Open()) << Log();
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_MAIN_MENU));
  EXPECT_EQ(GameGetCabMode(), CAB_MODE_OPERATOR);
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);
  Proc* visit = ProcFindById(DIAG_PROC_ID);
  GameStartDiag();  // no second visit while one lives
  Frames(2);
  EXPECT_EQ(ProcFindById(DIAG_PROC_ID), visit);
  EXPECT_STREQ(Cursor()->label, "EXIT") << "the held test switch selected nothing";

  Key('S');  // EXIT, with the test switch still held
  Frames(3);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(GConLatch(), 1);
  Frames(30);
  EXPECT_FALSE(Open()) << "the held test switch does not open the menus again";
  EXPECT_NE(GameGetCabMode(), CAB_MODE_OPERATOR);
  Up('D');
  Frames(3);
  EXPECT_EQ(GConLatch(), 0);
  Down('D');
  Frames(3);
  EXPECT_TRUE(Open()) << "a new press opens them";
  Up('D');
}

TEST_F(DiagVisit, TheMenusAddTheirSecondsToTheUpTime) {
  Down('D');
  Frames(3);
  Up('D');
  ASSERT_TRUE(Open());
  int32_t before = AudAuditWord(AUD_UP_TIME);
  for (int s = 0; s < 3; s++) {
    R().utc++;
    Frames(5);
  }
  EXPECT_EQ(AudAuditWord(AUD_UP_TIME), before + 3);
  // Saved as it went: a fresh start reads the same.
  int32_t now = AudAuditWord(AUD_UP_TIME);
  AudResetState();
  AudInit();
  AudLoadAllData();
  EXPECT_EQ(AudAuditWord(AUD_UP_TIME), now);
}

// The visit ends under an edit (the game ends it, not the operator): the edited value goes back
// to what it was, in memory and in the store.
TEST_F(DiagVisit, AnEditTheVisitEndsUnderKeepsTheOldValue) {
  Down('D');
  Frames(3);
  Up('D');
  ASSERT_TRUE(Open());
  const int before = AdjGet(ADJ_COIN_1_VAL);
  Enter(DIAG_PG_COIN_SETTINGS);
  ASSERT_GE(Point("COIN_1_VAL"), 0);
  Keys("SV");
  ASSERT_EQ(Cursor()->editing, 1);
  ASSERT_NE(AdjGet(ADJ_COIN_1_VAL), before);
  ProcControl(ProcFindById(DIAG_PROC_ID), PROC_OP_KILL, 0);
  Frames(3);
  ASSERT_FALSE(Open());
  EXPECT_EQ(AdjGet(ADJ_COIN_1_VAL), before);
  AudResetState();
  AudInit();
  AudLoadAllData();
  EXPECT_EQ(AdjGet(ADJ_COIN_1_VAL), before) << "the store kept the old value";
}

}  // namespace
