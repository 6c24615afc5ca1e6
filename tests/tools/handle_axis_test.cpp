// The simulated handle's axis on an injected clock: a press moves it gradually (no frame sees a
// jump), a key held through a terminal's repeats moves it smoothly at its rate, a script's hold
// moves it for its time, it turns at once and stops at its ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "handle_axis.h"

namespace {

constexpr int kFrameMs = 16;
// The most a 16 ms frame may see the axis move at the axis's rate (rounding to whole counts).
constexpr int kMostPerFrame = kFrameMs * HANDLE_AXIS_COUNTS_PER_S / 1000 + 1;

// The value at every frame from `from` to `to`, stepping the axis on each.
std::vector<int> Frames(HandleAxis& a, int64_t from, int64_t to) {
  std::vector<int> v;
  for (int64_t t = from; t <= to; t += kFrameMs) {
    a.Step(t);
    v.push_back(a.Value());
  }
  return v;
}

// The value after moving ms from `from` toward one end (the axis keeps thousandths of a count).
int After(int from, int dir, int ms) { return int((int64_t(from) * 1000 + dir * int64_t(ms) * HANDLE_AXIS_COUNTS_PER_S) / 1000); }

int LargestStep(const std::vector<int>& v) {
  int most = 0;
  for (size_t i = 1; i < v.size(); i++) most = std::max(most, std::abs(v[i] - v[i - 1]));
  return most;
}

TEST(HandleAxis, APressMovesOverSeveralFramesNotAtOnce) {
  HandleAxis a(HANDLE_AXIS_CENTRE, 0);
  a.Hold(1, 0);
  std::vector<int> v = Frames(a, 0, 400);
  int moved = After(HANDLE_AXIS_CENTRE, 1, HANDLE_AXIS_TAP_MS) - HANDLE_AXIS_CENTRE;
  EXPECT_EQ(v.back(), HANDLE_AXIS_CENTRE + moved);
  EXPECT_LE(LargestStep(v), kMostPerFrame);
  // The whole press is a small part of the range (a sixteenth was enough to throw a stack off).
  EXPECT_LT(moved, (HANDLE_AXIS_MAX + 1) / 16);
  EXPECT_FALSE(a.Moving());
}

// A terminal sends a held arrow as a first press, a pause, then repeats: the first press is a
// nudge, and from the first repeat on each repeat comes before the last one has run out, so the
// motion does not stop between them and runs at the axis's rate.
TEST(HandleAxis, AKeyHeldThroughItsRepeatsMovesSmoothlyAtItsRate) {
  struct Repeat {
    int delayMs, intervalMs;
  };
  constexpr int kTick = 4, kHeldUntil = 1200;  // short of the end of the range
  for (Repeat r : {Repeat{500, 33}, Repeat{250, 40}, Repeat{600, 50}}) {
    HandleAxis a(0, 0);
    a.Hold(1, 0);
    std::vector<int> v;  // every tick from the first repeat on
    int64_t t = 0;
    for (int64_t key = r.delayMs; key <= kHeldUntil; key += r.intervalMs) {
      for (; t < key; t += kTick) v.push_back((a.Step(t), a.Value()));
      if (key == r.delayMs) {
        EXPECT_EQ(a.Value(), After(0, 1, HANDLE_AXIS_TAP_MS));
        v.clear();
      }
      a.Hold(1, key);
    }
    for (size_t i = 1; i < v.size(); i++)
      ASSERT_GT(v[i], v[i - 1]) << "stopped " << i * kTick << " ms after the first repeat, every " << r.intervalMs;
    int expected = After(0, 1, int(t - kTick - r.delayMs) + HANDLE_AXIS_TAP_MS);
    EXPECT_NEAR(v.back(), expected, 1);
  }
}

TEST(HandleAxis, AScriptHoldMovesForItsTimeAndStopsAtTheEnds) {
  HandleAxis a(HANDLE_AXIS_CENTRE, 0);
  a.Hold(-1, 0, 500);
  a.Step(250);
  EXPECT_EQ(a.Value(), After(HANDLE_AXIS_CENTRE, -1, 250));
  a.Step(2000);
  EXPECT_EQ(a.Value(), After(HANDLE_AXIS_CENTRE, -1, 500));
  a.Hold(-1, 2000, 5000);  // held past the low end
  a.Step(9000);
  EXPECT_EQ(a.Value(), 0);
  a.Hold(1, 9000, 5000);  // and past the high end
  a.Step(20000);
  EXPECT_EQ(a.Value(), HANDLE_AXIS_MAX);
}

TEST(HandleAxis, TheOtherDirectionTurnsAtOnceAndAReleaseStops) {
  HandleAxis a(HANDLE_AXIS_CENTRE, 0);
  a.Hold(1, 0, 1000);
  a.Hold(-1, 100, 50);  // turns now, for its own 50 ms only
  a.Step(1000);
  EXPECT_EQ(a.Value(), HANDLE_AXIS_CENTRE + (100 - 50) * HANDLE_AXIS_COUNTS_PER_S / 1000);
  a.Hold(1, 1000, 1000);
  a.Release(1200);
  int held = a.Value();
  a.Step(3000);
  EXPECT_EQ(a.Value(), held);
  EXPECT_FALSE(a.Moving());
  // A clock that stands still or goes back moves nothing.
  a.Hold(1, 3000, 100);
  EXPECT_FALSE(a.Step(2000));
  EXPECT_EQ(a.Value(), held);
}

}  // namespace
