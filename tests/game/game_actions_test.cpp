// The game's utility actions on a parameter block of their own, called as the runtime calls
// them: the first call and the time in the instruction come from the instance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/game.h"
#include "game/game_local.h"
#include "game/game_sm_types.h"
#include "objects/obj.h"

namespace {

class GameActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before params_.vel is set, as a later clear would wipe that pointer; the members
    // have no initialisers of their own.
    memset(&vel_, 0, sizeof vel_);
    memset(&params_, 0, sizeof params_);
    memset(&inst_, 0, sizeof inst_);
    params_.vel = &vel_;
    *GameGetPlay() = {};
    GameSetCabMode(CAB_MODE_ATTRACT);
    GameSetState(GAME_STATE_RUNNING);
  }
  void TearDown() override {
    GameSetState(0);
    GameSetHooks(nullptr);
    *GameGetPlay() = {};
  }
  // One call at ms into the instruction; the calls count up as the runtime counts them.
  int Call(SM_Handler h, void* arg, uns32 ms) {
    inst_.instrMs = ms;
    int r = h(&inst_, &params_, arg, nullptr);
    inst_.instrCalls++;
    return r;
  }

  ObjVel vel_;
  SM_Block_Params params_;
  SM_Instance inst_;
};

TEST_F(GameActionTest, TimedMovesReachTheirTargetAndAZeroDurationJumps) {
  vel_.translation[0] = 1;
  // With the third field 0 the vector is a target, with 1 it is an offset: x goes from 1 to 5
  // here, not to 6.
  SM_TimedTransParams jump = {0, {5, 6, 7}, 0, {}};
  EXPECT_EQ(Call(GameActTimedTrans, &jump, 0), SM_NEXT);
  EXPECT_FLOAT_EQ(vel_.translation[0], 5);
  EXPECT_FLOAT_EQ(vel_.translation[2], 7);

  // A count of 0 makes the next call a first call, which takes the current x of 5 as its start: 5
  // + 2 * 50 / 100 = 6, and 150 ms stops at 7 rather than running on to 8.
  inst_.instrCalls = 0;
  SM_TimedTransParams rel = {100, {2, 0, 0}, 1, {}};
  EXPECT_EQ(Call(GameActTimedTrans, &rel, 0), SM_WAIT);
  EXPECT_EQ(Call(GameActTimedTrans, &rel, 50), SM_WAIT);
  EXPECT_FLOAT_EQ(vel_.translation[0], 6) << "half of the offset";
  EXPECT_EQ(Call(GameActTimedTrans, &rel, 150), SM_NEXT);
  EXPECT_FLOAT_EQ(vel_.translation[0], 7);

  inst_.instrCalls = 0;
  vel_.scale[0] = vel_.scale[1] = vel_.scale[2] = 1;
  SM_TimedScaleParams grow = {200, {3, 3, 3}, {}};
  EXPECT_EQ(Call(GameActTimedScale, &grow, 0), SM_WAIT);
  EXPECT_TRUE(vel_.velFlags & VELF_SCALE);
  EXPECT_EQ(Call(GameActTimedScale, &grow, 100), SM_WAIT);
  EXPECT_FLOAT_EQ(vel_.scale[1], 2);
  EXPECT_EQ(Call(GameActTimedScale, &grow, 200), SM_NEXT);
  EXPECT_FLOAT_EQ(vel_.scale[2], 3);

  EXPECT_EQ(Call(GameActTimedTrans, nullptr, 0), SM_ERROR) << "no parameters";
}

TEST_F(GameActionTest, TheHandleFollowsTheJoystickOverTheZoneRange) {
  GamePlay* g = GameGetPlay();
  g->handleLeft = -4;
  g->handleRight = 4;
  struct Case {
    int x, y;
    float handleX, tiltDeg;
  };
  // y slides the handle and x tilts it, each giving 0 at 50: y from 0 to 100 spans handleLeft to
  // handleRight, x from 0 to 100 spans +25 to -25 degrees. The angles are in radians, so the check
  // converts.
  const Case cases[] = {{50, 50, 0, 0}, {100, 50, 0, -25}, {0, 50, 0, 25}, {50, 0, -4, 0}, {50, 100, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    GameHandleFromJoystick(&vel_, c.x, c.y);
    EXPECT_NEAR(vel_.translation[0], c.handleX, 1e-5);
    EXPECT_NEAR(vel_.angles[2] * 180.0 / M_PI, c.tiltDeg, 1e-4);
  }
  // Through the hook table: the least joystick rests at 50, 50.
  vel_.translation[0] = 9;
  EXPECT_EQ(Call(GameActHandlePosition, nullptr, 0), SM_NEXT);
  EXPECT_NEAR(vel_.translation[0], 0, 1e-5);
  GameSetState(GAME_STATE_WON);
  // 9 lies outside the range of -4 to 4, so it shows whether the action wrote the position.
  vel_.translation[0] = 9;
  EXPECT_EQ(Call(GameActHandlePosition, nullptr, 0), SM_NEXT);
  EXPECT_FLOAT_EQ(vel_.translation[0], 9) << "a won game leaves the handle";
}

TEST_F(GameActionTest, WaitsEndOnTheirWordsAndTheCreateWaitNeverPassesSixSeconds) {
  GamePlay* g = GameGetPlay();
  // With dropStop set the wait ends by time alone, at 6000 ms and not at 5999; with it clear the
  // call goes on even at 0 ms.
  g->dropStop = 1;
  EXPECT_EQ(Call(GameActBlockCreateWait, nullptr, 5999), SM_WAIT);
  EXPECT_EQ(Call(GameActBlockCreateWait, nullptr, 6000), SM_NEXT);
  g->dropStop = 0;
  EXPECT_EQ(Call(GameActBlockCreateWait, nullptr, 0), SM_NEXT);

  // The first call takes the height of 3 as its mark and later calls wait for the stack to pass
  // it, so the count has to start from 0 again.
  inst_.instrCalls = 0;
  g->maxHeight = 3;
  EXPECT_EQ(Call(GameActWaitStackGrow, nullptr, 0), SM_WAIT);
  EXPECT_EQ(Call(GameActWaitStackGrow, nullptr, 16), SM_WAIT);
  g->maxHeight = 4;
  EXPECT_EQ(Call(GameActWaitStackGrow, nullptr, 32), SM_NEXT);
  EXPECT_EQ(params_.lastHeight, 4);

  // The running column is what the check leaves in params_.runningGame, as its answer is SM_NEXT
  // in each of these states. In the play-again state the two quit checks differ: the block drop
  // ends, the other goes on. Of the five, only the running state keeps the finish wait waiting.
  struct StateCase {
    int state;
    int running, quit, dropQuit, finish;
  };
  const StateCase states[] = {
      {GAME_STATE_NONE, 0, SM_NEXT, SM_NEXT, SM_NEXT},
      {GAME_STATE_RUNNING, 1, SM_NEXT, SM_NEXT, SM_WAIT},
      {GAME_STATE_OVER, 0, SM_END, SM_END, SM_NEXT},
      {GAME_STATE_LOST, 0, SM_END, SM_END, SM_NEXT},
      {GAME_STATE_PLAY_AGAIN, 2, SM_NEXT, SM_END, SM_NEXT},
  };
  for (const StateCase& c : states) {
    SCOPED_TRACE(c.state);
    GameSetState(c.state);
    EXPECT_EQ(Call(GameActGameRunningCheck, nullptr, 0), SM_NEXT);
    EXPECT_EQ(params_.runningGame, c.running);
    EXPECT_EQ(Call(GameActQuitIfGameOver, nullptr, 0), c.quit);
    EXPECT_EQ(Call(GameActBlockDropQuitCheck, nullptr, 0), c.dropQuit);
    EXPECT_EQ(Call(GameActWaitGameFinish, nullptr, 0), c.finish);
  }
}

}  // namespace
