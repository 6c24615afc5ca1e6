// One game through the flow over the built data tree, frames stepped without drawing: the
// game-flow start makes "GameFlowProc", which plays the scene "game" in cabinet mode 1; its
// program runs to END_SCENE, and the cabinet returns to attract with "AtProc" playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audits/audits.h"
#include "game_engine.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/nbload.h"
#include "cmdlang/resp.h"
#include "core/core.h"
#include "core/proc.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/game_screens.h"
#include "game/game_text.h"
#include "game/play_objects.h"
#include "game/tower.h"
#include "game/scene_player.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "physics/physics.h"
#include "render/res_fixup.h"
#include "scene/trig.h"
#include "support/testroot.h"

namespace {

namespace fs = std::filesystem;

class GameFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path data = fs::path(QUENDLE_TEST_DATA_ROOT) / "q7" / "ordwyndata";
    fs::create_directories(fs::path(root_.path()) / "q7");
    fs::create_symlink(data, fs::path(root_.path()) / "q7" / "ordwyndata");
    SysState* st = SysGetState();
    static const char kNothing[] = "";
    st->startCmd = st->startCmdEnd = kNothing;
    st->startCmdGiven = 1;
    GameSetHooks(nullptr);
    ASSERT_TRUE(gametest::StartGameEngine(now_)) << root_.read("ordwynuser/log/syslog_tz5.txt");
  }
  void TearDown() override {
    gametest::StopGameEngine();
    SysState* st = SysGetState();
    st->startCmd = st->startCmdEnd = nullptr;
    st->startCmdGiven = 0;
  }
  // A frame of the game without its picture.
  void Frame() {
    now_ += 16;
    GameTimingStep(now_, false);
    GameTiming* t = GameGetTiming();
    ObjSetFrameClock(t->frameDelta > 0 ? t->frameDelta : 0, t->frameClock);
    TrigFrameUpdate();
    ObjExecAll();
    PhysXStep();
    ProcSchedule();
    ObjPreFrame();
    GameLoaderLoop(NBLoadStep, SysTimeMs, t->loaderBudgetMs);
    GameScenePlayerStep(1000, 10);
    ObjSweep();
    ResFlushUnloaded();
  }

  qtest::TempRoot root_;
  uint64_t now_ = 1000;
};

TEST_F(GameFlowTest, AGamePlaysItsSceneToTheEndAndTheCabinetReturnsToAttract) {
  ASSERT_EQ(GameFlowStart(), 0);
  EXPECT_EQ(GameGetCabMode(), CAB_MODE_STARTING);
  ASSERT_NE(ProcFindById(GAME_ID_FLOW_PROC), nullptr);
  bool inGame = false, sceneRan = false;
  int frames = 0;
  // Nobody drops a block here: a while into the running game it is lost, as three strikes
  // would lose it, and the scene plays on to its end.
  int runningFrames = 0;
  for (; frames < 6000; frames++) {
    Frame();
    inGame |= GameGetCabMode() == CAB_MODE_GAME;
    sceneRan |= inGame && GameSceneIsRunning();
    if (GameGetState() == GAME_STATE_RUNNING && ++runningFrames == 300) GameSetState(GAME_STATE_LOST);
    if (inGame && GameGetCabMode() == CAB_MODE_ATTRACT) break;
  }
  std::string log = root_.read("ordwynuser/log/syslog_tz5.txt");
  EXPECT_TRUE(inGame) << log;
  EXPECT_TRUE(sceneRan) << log;
  EXPECT_EQ(GameGetCabMode(), CAB_MODE_ATTRACT) << frames << " frames\n" << log;
  for (int i = 0; i < 5; i++) Frame();
  EXPECT_EQ(ProcFindById(GAME_ID_FLOW_PROC), nullptr) << "the flow ended";
  EXPECT_NE(ProcFindById(GAME_ID_AT_PROC), nullptr) << "attract plays";
  EXPECT_EQ(log.find("could not load scene"), std::string::npos) << log;
}

// The screens' pieces and animations are the data's: every program they name loads, and the
// strike marks wait below the playfield, each hidden until its strike sends "show".
TEST_F(GameFlowTest, TheStrikeMarksAnswerShowAndTheScreensProgramsLoad) {
  for (const char* name : {"strikeXProg", "dropTextProg", "winzonecolor", "winzoneframe", "winzonetext",
                           "winnerTxtA", "winnerTxtB", "fastScaleUp", "scaleAndFlash", "scaleAndFlashNoBlowout",
                           "fastScaleDownBlowout", "txtNumTixF", "moneyPromptFlash", "htpArrowProg"})
    EXPECT_NE(SmFindProgram(name), nullptr) << name;
  respExecString("load(ordwyn_ui)");
  GameShowStrikeMarks();
  GameShowZonePrize(1);
  for (int i = 0; i < 3; i++) Frame();
  auto hidden = [](const char* name) {
    auto* d = reinterpret_cast<ObjDisp*>(GameFindTop(name, OBJ_DISP));
    return d ? int((d->dispFlags & DISPF_HIDDEN) != 0) : -1;
  };
  for (const char* n : {"strikeX1", "strikeX2", "strikeX3", "strikeDrop1", "strikeDrop2", "strikeDrop3"})
    EXPECT_EQ(hidden(n), 1) << n;
  for (const char* n : {"winz_color", "winz_frame"}) EXPECT_EQ(hidden(n), 0) << n;
  GameEventToNamed("strikeX2", "show");
  GameEventToNamed("strikeDrop2", "show");
  Frame();
  EXPECT_EQ(hidden("strikeX1"), 1);
  EXPECT_EQ(hidden("strikeX2"), 0);
  EXPECT_EQ(hidden("strikeDrop2"), 0);
}

}  // namespace

namespace {

// Where a text object's glyphs are drawn: the middle of their boxes, with the text's offsets.
struct Middle {
  float x, y;
};
Middle GlyphsMiddle(const ObjStr* s) {
  float x = 0, y = 0;
  for (int i = 0; i < s->used; i++) {
    const ObjGlyph& g = s->glyphs[i];
    x += (g.x0 + g.x1) * 0.5f + g.lineDx;
    y += (g.yTop + g.yBottom) * 0.5f + g.lineDy;
  }
  float n = s->used ? float(s->used) : 1.0f;
  return {s->offsetX + x / n, s->offsetY + y / n};
}

TEST_F(GameFlowTest, TheBigNumbersDigitsStandAtTheirPlacesOnTheScreen) {
  ASSERT_EQ(respExecString("load(fntnumbonus)"), 0);
  GameShowBigNumber(123, 0.45f, 1.25f, "txtNumTickets", nullptr);
  std::vector<Middle> digits;
  for (N2* n = ObjGetWorld(); n && n->type == N2_OBJ; n = n->next)
    if (n->sub == OBJ_STR && strcmp(reinterpret_cast<ObjStr*>(n)->h.name, "txtNumTickets") == 0)
      digits.push_back(GlyphsMiddle(reinterpret_cast<ObjStr*>(n)));
  // Three layers a digit: the shadow half a unit right and down, the face and its fill.
  ASSERT_EQ(digits.size(), 9u);
  const float pitch = GameBigNumberPitch(3, 1.25f), middle = 0.5f * GAME_SCREEN_W;
  for (float want : {middle - pitch, middle, middle + pitch}) {
    int near = 0;
    for (const Middle& d : digits) near += std::fabs(d.x - want) < 1.5f;
    EXPECT_EQ(near, 3) << "digits about x " << want;
  }
  for (const Middle& d : digits) EXPECT_NEAR(d.y, 0.45f * GAME_SCREEN_H, 10.0f);
  // The digits stand as the face sets them in a number: each cell ends where the next begins.
  std::vector<std::pair<float, float>> cells;  // the fill layer's, left to right
  for (N2* n = ObjGetWorld(); n && n->type == N2_OBJ; n = n->next) {
    auto* t = reinterpret_cast<ObjStr*>(n);
    if (n->sub != OBJ_STR || strcmp(t->h.name, "txtNumTickets") != 0 || t->used != 1) continue;
    if (t->glyphs[0].colour[2] < 0.9f || t->glyphs[0].colour[1] < 0.9f) continue;  // white: the fill
    const ObjGlyph& g = t->glyphs[0];
    cells.push_back({t->offsetX + g.x0 + g.lineDx, t->offsetX + g.x1 + g.lineDx});
  }
  ASSERT_EQ(cells.size(), 3u);
  std::sort(cells.begin(), cells.end());
  for (size_t i = 1; i < cells.size(); i++) {
    float width = cells[i].second - cells[i].first, gap = cells[i].first - cells[i - 1].second;
    EXPECT_NEAR(gap, 0, 0.1f * width) << "digit " << i;
  }
}

}  // namespace
