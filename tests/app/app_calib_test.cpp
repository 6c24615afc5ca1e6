// A cabinet that was never calibrated, in the built game over the simulated USB I/O board: the
// attract loop opens the calibration screen by itself (its green head drawn), the board's handle
// is held at six places and each is confirmed with start, the result is left with one more
// press and the attract loop plays again. After SIGTERM the root's calibration block holds the
// six readings.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "audits/aud_counters.h"
#include "audits/audits.h"
#include "boardsim.h"
#include "process_fixture.h"
#include <X11/keysym.h>

namespace {

using namespace apptest;

enum { kSlide = 0, kTurn = 1 };  // the board's analog inputs 19 (position) and 20 (rotation)
constexpr int kSettleFrames = 2;
// Frames drawn with the handle in place before it is confirmed: the board reports every 5 ms.
constexpr int kHoldFrames = 6;
constexpr int kHeadPixels = 30;
// The head's rows (fractions of the height from the top), drawn in green: the small font's
// glyphs are mostly edge, so a pixel counts when green clearly leads.
constexpr float kHeadTop = 1 - 0.95f, kHeadBottom = 1 - 0.88f;
constexpr int kGreenAtLeast = 0x60, kOtherBelow = 0x40;

int GreenPixels(const Game& game) {
  Shot s = game.Read();
  if (s.Empty()) return -1;
  return s.Count([](const Rgb& p) { return p[1] >= kGreenAtLeast && p[0] < kOtherBelow && p[2] < kOtherBelow; },
                 0, int(kHeadTop * float(s.height)), s.width, int(kHeadBottom * float(s.height)));
}

TEST(AppCalib, ARootWithoutCalibrationIsCalibratedFromAttractWhichThenPlays) {
  Game game;
  game.calibrated = false;
  std::filesystem::create_directories(game.root.path() + "/ordwynuser/aud");
  BoardSim board(20, 5);
  ASSERT_EQ(board.Start(), 0);
  board.SetAnalog(kSlide, 2048), board.SetAnalog(kTurn, 2048);
  ASSERT_TRUE(game.Start({"-ws", "-r384x683"}));
  // position left, right, centre; rotation one way, the other, centre
  const int place[6][2] = {{300, 2048}, {3800, 2048}, {2000, 2048}, {2048, 500}, {2048, 3600}, {2048, 2100}};
  bool opened = false, read = false, resumed = false;
  int head = 0, headAfter = -1, steps = 0;
  if (Frames frames; game.WaitForWindow() && frames.Start(game.dpy, game.window)) {
    auto tap = [&] {
      game.Key('s', true, true);
      bool ok = frames.Wait(kSettleFrames, game.pid);
      game.Key('s', false, true);
      return ok && frames.Wait(kSettleFrames, game.pid);
    };
    opened = game.WaitForLog(std::regex("DiagStartFromAttract\\(\\): no calibration is stored")) &&
             game.WaitUntil([&] { return (head = GreenPixels(game)) >= kHeadPixels; });
    read = opened;
    for (int i = 0; read && i < 6; i++) {
      board.SetAnalog(kSlide, place[i][0]);
      board.SetAnalog(kTurn, place[i][1]);
      int value = i < 3 ? place[i][0] : place[i][1];
      std::regex step("DiagCalibrationPoll\\(\\): step " + std::to_string(i) + " reads " + std::to_string(value));
      read = frames.Wait(kHoldFrames, game.pid) && tap() && game.WaitForLog(step);
      steps += read;
    }
    resumed = read && tap() && game.WaitForLog(std::regex("the attract loop goes on")) &&
              game.WaitForLog(std::regex("AtProc: pass 0 plays")) && frames.Wait(kHoldFrames, game.pid);
    if (resumed) headAfter = GreenPixels(game);
  }
  int status = game.Stop();
  board.Stop();
  std::string log = game.Log();
  EXPECT_TRUE(opened) << "head pixels " << head << "\n" << log;
  EXPECT_TRUE(read) << steps << " readings\n" << log;
  EXPECT_TRUE(resumed) << log;
  EXPECT_LT(headAfter, kHeadPixels) << "the calibration screen is gone";
  EXPECT_EQ(status, APP_EXIT_OK);
  RecordProperty("head", head);

  AudResetState();
  ASSERT_EQ(AudInit(), 0);
  AudLoadAllData();
  const float* c = AudCalibration();
  const std::vector<float> stored(c, c + 6), want = {500, 3600, 2100, 300, 3800, 2000};
  AudResetState();
  EXPECT_EQ(stored, want);
}

}  // namespace
