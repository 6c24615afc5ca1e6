// The controller calibration over the simulated USB I/O board's two analog inputs: six readings
// confirmed with start become the stored calibration (kept across a reload), the test switch at
// the centre steps reads the axis again without storing anything, and the result is left for
// MAIN_MENU; started from the attract loop it needs no menus and hands the loop back.
#include <gtest/gtest.h>

#include "audits/audits.h"
#include "audits/aud_counters.h"
#include "cabinet/board_fixture.h"
#include "cabinet/io.h"
#include "cabinet/joystick.h"
#include "diag_fixture.h"

namespace {

using namespace diagtest;

enum { kSlide = 0, kTurn = 1 };  // the board's analog inputs 19 (position) and 20 (rotation)

class DiagCalibBoard : public DiagTest {
 protected:
  BoardSim board{0, 2};
  void SetUp() override {
    DiagTest::SetUp();
    ASSERT_TRUE(qtest::StartBoardAndConnect(board));
  }
  void TearDown() override {
    DiagKillMenuObjects();
    qtest::DisconnectAndStopBoard(board);
    DiagTest::TearDown();
  }
  // The handle held at (position, rotation) until the board's report shows it.
  void Hold(int position, int rotation) {
    board.SetAnalog(kSlide, position);
    board.SetAnalog(kTurn, rotation);
    ASSERT_TRUE(qtest::SampleUntil([&] {
      int r = 0, p = 0;
      JoystickReadRaw(&r, &p);
      return r == rotation && p == position;
    }));
  }
  // A press of the key, then the screen's frame.
  void Confirm(char key) {
    Key(key);
    DiagCalibrationPoll();
  }
  std::vector<float> Stored() const {
    const float* c = AudCalibration();
    return std::vector<float>(c, c + DIAG_CAL_READINGS);
  }
};

TEST_F(DiagCalibBoard, SixReadingsAreStoredAndTheTestSwitchReadsAnAxisAgain) {
  ASSERT_EQ(DiagMakeMenuObjects(), 0);
  Enter(DIAG_PG_MAIN_MENU);
  ASSERT_GE(Point("CONTROLLER_CALIBRATION"), 0);
  Down('S');
  Poll();
  ASSERT_EQ(DiagUpdateFunction(), DiagCalibrationPoll);
  ASSERT_EQ(DiagDrawFunction(), DiagCalibrationDraw);
  Up('S');
  Poll();
  DiagCalibrationPoll();
  EXPECT_EQ(DiagCalibrationStep(), 0) << "the release of the select is no press";
  const std::vector<float> never = Stored();
  ASSERT_EQ(AudCalibrationMissing(), AUD_CALIBRATION_MISSING);

  Hold(100, 2000);
  Confirm('S');
  Hold(4000, 2000);
  Confirm(':');  // the second start button confirms too
  EXPECT_EQ(DiagCalibrationStep(), 2);
  Confirm('D');  // test at the centre: the slide again, nothing stored
  EXPECT_EQ(DiagCalibrationStep(), 0);
  EXPECT_EQ(Stored(), never);
  const int position[3] = {200, 3900, 2050}, rotation[3] = {300, 3800, 2000};
  for (int p : position) Hold(p, 1000), Confirm('S');
  Confirm('D');  // test at a rotation end changes nothing
  EXPECT_EQ(DiagCalibrationStep(), 3);
  Hold(2050, 100), Confirm('S');
  Hold(2050, 200), Confirm('S');
  Confirm('D');  // test at the rotation's centre step: the turn again
  EXPECT_EQ(DiagCalibrationStep(), 3);
  EXPECT_EQ(Stored(), never);
  for (int r : rotation) Hold(2050, r), Confirm('S');
  ASSERT_EQ(DiagCalibrationStep(), DIAG_CAL_STEP_RESULT);
  const std::vector<float> want = {300, 3800, 2000, 200, 3900, 2050};
  EXPECT_EQ(Stored(), want);

  R().texts.clear();
  DiagCalibrationDraw();
  EXPECT_NE(Drawn("CONTR_CAL7"), nullptr);
  const Text* mid = Drawn("CAL_ROT_MID");
  ASSERT_NE(mid, nullptr);
  EXPECT_EQ(mid->colour, DIAG_WHITE);
  EXPECT_NE(Drawn("CAL_POS_CUR"), nullptr);
  EXPECT_EQ(Drawn("CURR_READING"), nullptr);

  Confirm('S');
  EXPECT_EQ(DiagCalibrationStep(), DIAG_CAL_STEP_DONE);
  EXPECT_EQ(Current(), DiagPage(DIAG_PG_MAIN_MENU));
  EXPECT_EQ(DiagDrawFunction(), DiagDrawPage);
  EXPECT_EQ(DiagUpdateFunction(), DiagInstallInputCallbacks);

  // What was saved is what a fresh load reads.
  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  EXPECT_EQ(Stored(), want);
  EXPECT_EQ(AudCalibrationMissing(), 0);
}

TEST_F(DiagCalibBoard, FromTheAttractLoopItRunsWithoutTheMenusAndHandsBack) {
  ASSERT_EQ(DiagStartFromAttract(), 0);
  EXPECT_EQ(DiagHandOver(), 1);
  EXPECT_EQ(DiagUpdateFunction(), DiagCalibrationPoll);
  EXPECT_EQ(Current(), nullptr) << "no menu page";
  const int readings[6][2] = {{10, 2048}, {4090, 2048}, {2048, 2048}, {2048, 5}, {2048, 4080}, {2048, 2040}};
  for (const auto& r : readings) Hold(r[0], r[1]), Confirm('S');
  ASSERT_EQ(DiagCalibrationStep(), DIAG_CAL_STEP_RESULT);
  EXPECT_EQ(DiagHandOver(), 1) << "the result is shown first";
  Confirm('S');
  EXPECT_EQ(DiagHandOver(), 0);
  EXPECT_EQ(DiagGetState()->drawId, 0u) << "the screen's objects are gone";
  EXPECT_EQ(Current(), nullptr) << "not MAIN_MENU";
  EXPECT_EQ(Stored(), (std::vector<float>{5, 4080, 2040, 10, 4090, 2048}));
}

}  // namespace
