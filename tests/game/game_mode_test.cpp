// The cabinet mode and game state with a recording board double: the start lamps that follow
// the state in a game, the JAMMA outputs written only where they differ, the USB board's one
// output, and the game-over range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"

namespace {

std::vector<std::string> gWrites;
// Writes do not change this byte, so a read gives what the test set, even after an output was
// switched.
int gOutputs;   // the JAMMA output byte the double reports
int gUsb;

int Jamma(int op, int a, int b) {
  // The read returns before the recording, so the expected lists hold writes alone.
  if (op == 33) return gOutputs;
  gWrites.push_back("jamma " + std::to_string(op) + " " + std::to_string(a) + " " + std::to_string(b));
  return 0;
}
int Usb() { return gUsb; }
int UsbOut(int output, int on) {
  gWrites.push_back("usb " + std::to_string(output) + " " + std::to_string(on));
  return 0;
}

class GameModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const GameHooks h = {.jammaOp = Jamma, .ioIsConnected = Usb, .ioSetOutput = UsbOut};
    GameSetHooks(nullptr);
    GameSetHooks(&h);
    gWrites.clear();
    gOutputs = 0;
    gUsb = 0;
  }
  // Mode and state outlive the fixture, so both go back to 0 for the next test, after the doubles
  // are taken out.
  void TearDown() override {
    GameSetHooks(nullptr);
    GameSetCabMode(0);
    GameSetState(0);
  }
};

TEST_F(GameModeTest, TheStartLampsFollowTheStateOnlyInAGame) {
  struct Case {
    int mode, state;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {CAB_MODE_GAME, GAME_STATE_NONE, {"jamma 17 0 1", "jamma 17 1 1"}},
      {CAB_MODE_GAME, GAME_STATE_PLAY_AGAIN, {}},
      {CAB_MODE_GAME, GAME_STATE_RUNNING, {}},  // already off
      {CAB_MODE_ATTRACT, GAME_STATE_NONE, {}},
      {CAB_MODE_OPERATOR, GAME_STATE_NONE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.state));
    // A game row passes through attract first, so that entering the game below is a real change of
    // mode. The clear drops what this step wrote, but writes from the block below would still
    // count against the row.
    GameSetCabMode(c.mode == CAB_MODE_GAME ? CAB_MODE_ATTRACT : c.mode);
    gWrites.clear();
    if (c.mode == CAB_MODE_GAME) {
      GameSetState(GAME_STATE_PLAY_AGAIN);
      GameSetCabMode(CAB_MODE_GAME);  // 7 keeps the lamps: nothing written
    }
    GameSetState(c.state);
    EXPECT_EQ(gWrites, c.writes);
    EXPECT_EQ(GameGetState(), c.state);
  }
}

TEST_F(GameModeTest, TheJammaOutputsAreWrittenOnlyWhereTheyDiffer) {
  struct Case {
    int byte, mode, on;
    std::vector<std::string> writes;
  };
  // Bit n of the byte is output n; mode 0 lights output 0 alone, mode 1 output 1 alone, mode 2
  // both. With 0x2, mode 0 and on, output 0 must go on and output 1 off, hence two writes.
  const Case cases[] = {
      {0x1, 2, 1, {"jamma 17 1 1"}},           // output 0 already on
      {0x3, 2, 1, {}},
      {0x3, 2, 0, {"jamma 17 0 0", "jamma 17 1 0"}},
      {0x0, 0, 1, {"jamma 17 0 1"}},
      {0x2, 0, 1, {"jamma 17 0 1", "jamma 17 1 0"}},
      {0x1, 1, 1, {"jamma 17 0 0", "jamma 17 1 1"}},
      {0x0, 3, 1, {}},                          // no such mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.byte) + " " + std::to_string(c.mode) + " " + std::to_string(c.on));
    gOutputs = c.byte;
    gWrites.clear();
    GameLampOutput(c.mode, c.on);
    EXPECT_EQ(gWrites, c.writes);
  }
  // Comparing the whole list also shows that no JAMMA write goes out once the USB board is
  // connected.
  gUsb = 1;
  gWrites.clear();
  GameLampOutput(0, 1);
  EXPECT_EQ(gWrites, std::vector<std::string>{"usb 2 1"}) << "the USB board has one lamp output";
}

TEST_F(GameModeTest, TheGameIsOverFromStateTwoToSix) {
  // The loop runs past both ends of the range, so 1 and 7 must give 0.
  for (int s = 0; s <= 8; s++) {
    GameSetState(s);
    EXPECT_EQ(GameIsOver(), s >= 2 && s <= 6) << s;
  }
  for (int m = 0; m <= 6; m++) {
    GameSetCabMode(m);
    GameSetPatchRunning(0);
    EXPECT_EQ(GameOnlineMayWork(), m == 2 || m == 5) << m;
    GameSetPatchRunning(1);
    EXPECT_EQ(GameOnlineMayWork(), 1);
  }
  // TearDown does not reset the patch flag, which the loop leaves at 1.
  GameSetPatchRunning(0);
}

}  // namespace
