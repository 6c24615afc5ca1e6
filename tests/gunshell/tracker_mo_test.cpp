// The output pattern thread, sending its steps to a simulated camera.
#include <string>

#include "tracker_fixture.h"

namespace {

using trktest::AdvanceMs;
using trktest::WaitFor;

// Plays step patterns through the output thread and compares the bytes that reach one simulated
// camera. SetUp brings up the camera, the manager and the loop in that order and waits for each,
// so a step has somewhere to go. Step times run on the fake clock, and the base TearDown stops the
// loop before the manager.
class MoMode : public trktest::CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    cam_ = Plug(0, GUNCAM_KIND_FAST, "SER0");
    ASSERT_EQ(cmgr_init(0), 0);
    ASSERT_TRUE(Ready(cam_));
    ASSERT_TRUE(WaitFor([] { return CmgrConnectionCount() == 1; }));
    ASSERT_EQ(mo_mode_start(), 0);
    ASSERT_TRUE(WaitFor([] { return MoLoopsRunning() == 1; }));
  }
  static std::string W5(const char* payload) {
    uint8_t b[16];
    int n = CmgrBuildCommand(CMGR_CMD_W5, payload, b);
    return std::string(reinterpret_cast<char*>(b), size_t(n));
  }
  // The commands the camera has received so far.
  std::string Received() { return got_ += GunCamTakeCommands(cam_); }
  GunCamSim* cam_ = nullptr;
  // Keeps growing across calls, so a comparison covers all commands so far and also catches
  // unwanted ones.
  std::string got_;
};

TEST_F(MoMode, AStepIsSentWhenItsTimeHasRunOutAndTheEndFreesThePattern) {
  // Steps are triples of two values and a duration in ms; -1 ends the list. The payload is 31,
  // then half the second value and half the first in hex: 24 gives 0C, 100 gives 32.
  const int steps[] = {100, 24, 50, -1, 0, 0};
  ASSERT_EQ(mo_mode_set_pattern(0, steps), 0);
  EXPECT_EQ(MoHasPattern(0), 1);
  AdvanceMs(49);
  // Real time for the loop to tick while the fake clock stands at 49 of 50 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Received(), "");
  AdvanceMs(1);
  ASSERT_TRUE(WaitFor([this] { return Received().size() >= 11; }));
  EXPECT_EQ(got_, W5("310C32"));
  EXPECT_TRUE(WaitFor([] { return MoHasPattern(0) == 0; }));
}

TEST_F(MoMode, ZeroDurationsGoAtTheNextTickAndANewPatternStartsFromItsFirstStep) {
  // The clock does not move in this test, so the 100000 ms step can never fall due.
  const int slow[] = {2, 2, 100000, 8, 8, 0, -1, 0, 0};
  ASSERT_EQ(mo_mode_set_pattern(0, slow), 0);
  const int now[] = {4, 6, 0, 10, 12, 0, -1, 0, 0};
  ASSERT_EQ(mo_mode_set_pattern(0, now), 0);
  // Two commands of 11 bytes.
  ASSERT_TRUE(WaitFor([this] { return Received().size() >= 22; }));
  EXPECT_EQ(got_, W5("310302") + W5("310605"));
  // Bad calls: another player, no steps, no end within the bound, only the end.
  EXPECT_EQ(mo_mode_set_pattern(2, now), -1);
  EXPECT_EQ(mo_mode_set_pattern(0, nullptr), -1);
  std::vector<int> endless(3 * (MO_MAX_STEPS + 1), 1);
  EXPECT_EQ(mo_mode_set_pattern(1, endless.data()), -1);
  EXPECT_EQ(MoHasPattern(1), 0);
  const int end[] = {-1, 0, 0};
  // Accepted, unlike the calls above, but it leaves no pattern to play.
  EXPECT_EQ(mo_mode_set_pattern(1, end), 0);
  EXPECT_EQ(MoHasPattern(1), 0);
}

TEST_F(MoMode, StopReturnsOnceTheLoopHasEndedSoAStartNeverRunsTwo) {
  EXPECT_EQ(MoLoopsRunning(), 1);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(mo_mode_stop(), 0);
    EXPECT_EQ(MoLoopsRunning(), 0);
    EXPECT_EQ(mo_mode_start(), 0);
    // A start while the loop runs succeeds without adding a second one.
    EXPECT_EQ(mo_mode_start(), 0);
    EXPECT_TRUE(WaitFor([] { return MoLoopsRunning() == 1; }));
    EXPECT_LE(MoLoopsRunning(), 1);
  }
  const int steps[] = {100, 24, 50, -1, 0, 0};
  mo_mode_set_pattern(0, steps);
  mo_mode_stop();
  // The clock has not moved, so the step was still pending: it was the stop that dropped the
  // pattern.
  EXPECT_EQ(MoHasPattern(0), 0);
}

}  // namespace
