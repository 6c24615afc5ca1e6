// The input-activity monitor: drift between paired inputs and idle minutes.
#include <gtest/gtest.h>

#include "cabinet/activity.h"
#include "cabinet/inp.h"
#include "core/clock.h"

namespace {

// Microseconds. Tests advance time by adding to it, so minutes of idling take no real waiting.
int64_t g_nowUs;
int FakeClock(int64_t* us) {
  *us = g_nowUs;
  return 0;
}

class ActivityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nowUs = 1767225600LL * 1000000;
    SysClockSetSource(FakeClock);
    SysClockInit();
    InpReset(0);
    InputActivityStep();
    InputActivityReset();
  }
  void TearDown() override { SysClockSetSource(nullptr); }
  static const InputActivityResult& R(int i) { return InputActivityResults()[i]; }
};

TEST_F(ActivityTest, FreshMonitorIsNotIdle) {
  InputActivityEvaluate();
  EXPECT_EQ(R(0).code, ACTIVITY_BUTTON_BEHIND);
  EXPECT_FLOAT_EQ(R(0).value, 0.0f);
  EXPECT_EQ(R(1).code, ACTIVITY_BUTTON_BEHIND);
  // Starts at 2 because results 0 and 1 carry a code even on a fresh monitor.
  for (int i = 2; i < ACTIVITY_TIMERS; i++) EXPECT_EQ(R(i).flagged, 0) << i;
}

TEST_F(ActivityTest, CoinCountersApartAndIdleInputs) {
  // Fifty events on each of the two inputs make the 100 expected in result 5.
  for (int i = 0; i < 50; i++) {
    InpPostEvent(48, nullptr);
    InpPostEvent(49, nullptr);
  }
  InputActivityStep();
  InputActivityEvaluate();
  EXPECT_EQ(R(4).code, ACTIVITY_COIN_DRIFT);
  EXPECT_FLOAT_EQ(R(5).value, 100.0f);
  // 1499 s since set-up, one second short of the 25 minutes that flag result 6.
  g_nowUs += (24 * 60 + 59) * 1000000LL;
  InputActivityEvaluate();
  EXPECT_EQ(R(6).flagged, 0);
  // The limit is inclusive: at exactly 1500 s the result is flagged, with its value in minutes.
  g_nowUs += 1000000LL;
  InputActivityEvaluate();
  EXPECT_EQ(R(6).code, ACTIVITY_START_IDLE);
  EXPECT_FLOAT_EQ(R(6).value, 25.0f);
  EXPECT_EQ(R(2).code, ACTIVITY_P2_BUTTON_IDLE);
  // The slot that reads ACTIVITY_BUTTON_BEHIND on a fresh monitor changes its code once idle.
  EXPECT_EQ(R(0).code, ACTIVITY_BUTTON_IDLE);
}

}  // namespace
