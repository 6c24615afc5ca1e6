// The tests that take the screen: the colour screens, the grid, the lamp test, the switch test and
// the watchdog screen, each run by the menu's two objects frame after frame and handing them back.
#include "cabinet/lamp.h"
#include "diag_fixture.h"
#include "objects/obj.h"
#include "objects/objects.h"

namespace {

using namespace diagtest;

// The fixture makes the menu's objects before a test and drives them by hand through Frame, so a
// test decides exactly how many frames pass between a key press and a check. Select opens a screen
// the way an operator does, through its menu item. Live and the draw-function checks then tell
// whether the screen is still up or the menu page has taken over again.
class DiagFullScreen : public DiagTest {
 protected:
  void SetUp() override {
    DiagTest::SetUp();
    MakeMenuObjects();
  }
  // The lamp sequence is stopped here as well, so a test that ends inside the lamp test leaves
  // nothing running for the next one.
  void TearDown() override {
    DiagKillMenuObjects();
    LampSeqStop();
    DiagTest::TearDown();
  }
  // A frame: the input poll with the switch callbacks, the objects, the lamps, the sweep.
  void Frame() {
    // Without this, a text from an earlier frame would still be found: the watchdog test's check
    // that "SECONDS" is gone holds only because the list covers a single frame.
    R().texts.clear();
    Poll();
    ObjExecAll();
    LampSeqStep(kFrameMs);
    ObjSweep();
  }
  void Frames(int n) {
    for (int i = 0; i < n; i++) Frame();
  }
  // Objects already flagged as killed stay in the list until the sweep, so they are stepped over
  // but not counted; the search index still has to move past them.
  int Live(const char* name) {
    int n = 0;
    for (int i = 0;; i++) {
      Obj* o = ObjFindByTypeName(nullptr, OBJ_DISP, name, i);
      if (!o) return n;
      n += !(o->lnk.flags & OBJF_KILLED);
    }
  }
  // A failed ASSERT here returns from this helper only, and the test body carries on.
  void Select(int page, const char* item) {
    Enter(page);
    ASSERT_GE(Point(item), 0) << item;
    Key('S');
  }
  static constexpr int kFrameMs = 16;
};

// The select on the menu item shows the first colour, so the presses in the loop are the second to
// the seventh: five change the colour and the last one leaves.
TEST_F(DiagFullScreen, SixSelectsShowTheSixColoursAndTheSeventhReturns) {
  const char* const colours[] = {"color_red", "color_green", "color_blue", "color_white", "color_grey", "color_black"};
  Select(DIAG_PG_SCREEN_TESTS, "COLOR_SCREENS");
  for (int i = 0; i < 6; i++) {
    Frames(3);
    EXPECT_EQ(Live(colours[i]), 1) << i;
    EXPECT_EQ(DiagColourIndex(), i);
    EXPECT_EQ(Current(), DiagPage(DIAG_PG_SCREEN_TESTS)) << "the page stays while its test runs";
    EXPECT_NE(DiagDrawFunction(), DiagDrawPage);
    Key('S');
  }
  Frames(2);
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);
  EXPECT_EQ(DiagUpdateFunction(), DiagInstallInputCallbacks);
  for (const char* c : colours) EXPECT_EQ(Live(c), 0) << c;
  EXPECT_STREQ(Cursor()->label, "EXIT") << "SCREEN_TESTS entered again";
}

TEST_F(DiagFullScreen, TheGridStaysOneObjectUntilStartEndsIt) {
  Select(DIAG_PG_SCREEN_TESTS, "SCREEN_ADJUSTMENT");
  Frames(4);
  EXPECT_EQ(Live("screentest"), 1);
  EXPECT_EQ(DiagScreenTest(), 1);
  Key('v');  // the volume buttons do not end it
  Frames(2);
  EXPECT_EQ(Live("screentest"), 1);
  Key('D');
  Frames(2);
  EXPECT_EQ(Live("screentest"), 0);
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);
}

// The lamp clock is moved by hand: 1001 ms is just past one second, so exactly one step is taken,
// from row 0 to row 1.
TEST_F(DiagFullScreen, TheLampTestStepsEachSecondAndVolumeUpRestartsTheAllOffSequence) {
  Select(DIAG_PG_SYSTEM_TESTS, "CABINET_LAMPS_TEST");
  Frame();
  EXPECT_EQ(DiagDrawFunction(), DiagLampTestDraw);
  EXPECT_EQ(LampStates()[0], 255);
  AdvanceMs(1001);
  Frame();
  EXPECT_EQ(DiagLampRow(), 1);
  for (int i = 0; i < LAMP_STATES; i++) EXPECT_EQ(LampStates()[i], i == 1 ? 255 : 0) << i;
  ASSERT_NE(Drawn("CABLIGHT_TEST2"), nullptr);
  EXPECT_EQ(Drawn("CABLIGHT_TEST2")->colour, 0x0000FFu);
  Key('V');
  Frame();
  EXPECT_EQ(DiagDrawFunction(), DiagLampTestDraw) << "volume up does not leave the test";
  for (int i = 0; i < LAMP_STATES; i++) EXPECT_EQ(LampStates()[i], 0) << i;
  Key('S');
  Frame();
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_SYSTEM_TESTS));
}

TEST_F(DiagFullScreen, StartHeldFromTheSelectDoesNotEndTheSwitchTest) {
  Enter(DIAG_PG_SYSTEM_TESTS);
  ASSERT_GE(Point("SWITCH_TEST"), 0);
  // The key is held down, not tapped, so start is still down when the switch test begins.
  Down('S');
  Poll();
  Down('v');
  Frames(3);
  EXPECT_EQ(DiagDrawFunction(), DiagSwitchTestDraw) << "start still held from the select";
  ASSERT_NE(Drawn("VOLUME DOWN"), nullptr);
  EXPECT_EQ(Drawn("VOLUME DOWN")->colour, DIAG_HIGHLIGHT) << "a held switch is lit";
  EXPECT_EQ(Drawn("COIN 1")->colour, DIAG_WHITE);
  Up('S');
  // This frame lets the poll see the release; without it the next Down would not count as a new
  // press.
  Frame();
  Down('S');  // start again with volume down held: the way out
  Frames(2);
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_SYSTEM_TESTS));
  Up('S');
  Up('v');
  Poll();
}

TEST_F(DiagFullScreen, TheWatchdogCountsDownToSystemResettingAndAPressCancels) {
  Select(DIAG_PG_SYSTEM_TESTS, "WATCHDOG_TEST");
  // The first frame shows the full 12 before any time passes, so the twelve one-second steps below
  // end exactly at 0.
  Frame();
  EXPECT_EQ(DiagWatchdogCountdown(), 12) << "no USB I/O board: the JAMMA board's 12 seconds";
  EXPECT_NE(Drawn("SECONDS"), nullptr);
  for (int s = 0; s < 12; s++) {
    AdvanceMs(1000);
    Frame();
  }
  EXPECT_EQ(DiagWatchdogCountdown(), 0);
  EXPECT_NE(Drawn("SYSTEM_RESETTING"), nullptr);
  EXPECT_EQ(Drawn("SECONDS"), nullptr);
  Key('V');
  Frame();
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_SYSTEM_TESTS));
}

}  // namespace
