// The lamp sequencer: repeats, the background loop, frames longer than a step, the default chase.
#include <gtest/gtest.h>

#include <vector>

#include "board_fixture.h"
#include "cabinet/io.h"
#include "cabinet/lamp.h"
#include "support/testroot.h"

namespace {

// A table of n steps of ms each; step k lights lamp k of bank 0 (and output 1 on the last).
std::vector<LampStep> Table(int n, int ms, int lampBase) {
  std::vector<LampStep> t(size_t(n) + 1);
  for (int k = 0; k < n; k++) {
    t[size_t(k)].bank0[(lampBase + k) % 8] = 1;
    t[size_t(k)].durationMs = ms;
  }
  return t;
}

int LitLamp() {
  const uint8_t* st = LampStates();
  for (int i = 0; i < 8; i++)
    if (st[i]) return i;
  return -1;
}

class LampTest : public ::testing::Test {
 protected:
  qtest::TempRoot root;
  BoardSim board{0, 2};
  void SetUp() override {
    ASSERT_EQ(board.Start(), 0);
    ASSERT_EQ(IoConnect(), 0);
    LampSeqStop();
    LampSeqStart(nullptr, 0);
    LampAllOff();
  }
  void TearDown() override {
    LampSeqStop();
    IoDisconnect();
    board.Stop();
  }
  // The lit lamp of each frame, frames of ms.
  static std::vector<int> Frames(int count, int ms) {
    std::vector<int> lit;
    for (int i = 0; i < count; i++) {
      LampSeqStep(ms);
      lit.push_back(LitLamp());
    }
    return lit;
  }
};

TEST_F(LampTest, RepeatCountsPlayTheTableThatManyTimes) {
  auto t = Table(2, 10, 0);
  LampSeqStart(t.data(), 0);
  EXPECT_EQ(Frames(3, 10), (std::vector<int>{0, 1, 1}));  // once, then the lamps keep the last
  EXPECT_FALSE(LampSeqRunning());
  LampSeqStart(t.data(), 3);
  EXPECT_EQ(Frames(7, 10), (std::vector<int>{0, 1, 0, 1, 0, 1, 1}));
  EXPECT_FALSE(LampSeqRunning());
}

TEST_F(LampTest, ALoopWaitsBehindAFiniteSequenceAndComesBack) {
  auto loop = Table(2, 10, 4);
  auto once = Table(2, 10, 0);
  LampSeqStart(once.data(), 0);
  LampSeqStart(loop.data(), -1);  // waits
  EXPECT_EQ(Frames(4, 10), (std::vector<int>{0, 1, 4, 5}));
  // A finite one replaces the loop at once; the loop returns from its first step.
  LampSeqStart(once.data(), 0);
  EXPECT_EQ(Frames(4, 10), (std::vector<int>{0, 1, 4, 5}));
  EXPECT_TRUE(LampSeqRunning());
}

TEST_F(LampTest, ALongFrameSkipsNoStep) {
  auto t = Table(3, 10, 0);
  LampSeqStart(t.data(), -1);
  EXPECT_EQ(Frames(4, 35), (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(LampTest, DefaultChaseDrivesBothBanksAndOutputs) {
  const LampStep* d = LampDefaultSequence();
  int n = 0;
  while (d[n].durationMs) n++;
  EXPECT_EQ(n, LAMP_DEFAULT_STEPS);
  EXPECT_EQ(d[9].output0, 0xFF);      // the light reached position 8
  EXPECT_EQ(d[45].bank1[7], 0xFF);    // all lit
  EXPECT_EQ(d[58].bank0[0] | d[58].output1, 0);
  LampSeqStart(d, -1);
  for (int i = 0; i < 46; i++) LampSeqStep(LAMP_DEFAULT_STEP_MS);
  EXPECT_TRUE(qtest::SampleUntil([&] {
    BoardSimCounts c = board.Counts();
    return c.lamps[7] == 4095 && c.lamps[15] == 4095 && (c.outputs & 0x2);
  }));
  LampAllOff();
  EXPECT_TRUE(qtest::SampleUntil([&] { return board.Counts().lamps[7] == 0; }));
}

}  // namespace
