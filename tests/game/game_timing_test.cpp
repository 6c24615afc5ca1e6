// The frame timing under an injected clock (the scale, the pause and its single steps, a wall
// clock that wraps), the loader's share of the frame, and the command language's clock hook.
#include <gtest/gtest.h>

#include "cmdlang/resp.h"
#include "game/game.h"
#include "game/game_local.h"

namespace {

struct StepCase {
  const char* what;
  uint32_t flags;
  float scale;
  uint64_t from, to;   // wall clock of the last frame and of this one
  int32_t delta;       // the frame's step
  uint32_t flagsAfter;
};

const StepCase kSteps[] = {
    {"running", 0, 1.0f, 1000, 1033, 33, 0},
    {"scaled, truncated toward zero", 0, 0.5f, 1000, 1033, 16, 0},
    {"the wall clock's low word wraps", 0, 1.0f, 0xFFFFFFF0ull, 0x100000010ull, 32, 0},
    {"paused", GAME_STEP_PAUSE, 1.0f, 1000, 1033, 0, GAME_STEP_PAUSE},
    {"paused, one step forward", GAME_STEP_PAUSE | GAME_STEP_FORWARD, 1.0f, 1000, 1033, 16, GAME_STEP_PAUSE},
    {"paused, one step back", GAME_STEP_PAUSE | GAME_STEP_BACK, 1.0f, 1000, 1033, -16, GAME_STEP_PAUSE},
    {"paused, both steps cancel", GAME_STEP_PAUSE | GAME_STEP_FORWARD | GAME_STEP_BACK, 1.0f, 1000, 1033, 0,
     GAME_STEP_PAUSE},
    {"steps without the pause are left alone", GAME_STEP_FORWARD | GAME_STEP_BACK, 1.0f, 1000, 1033, 33,
     GAME_STEP_FORWARD | GAME_STEP_BACK},
    {"a half-speed step", GAME_STEP_PAUSE | GAME_STEP_FORWARD, 0.5f, 1000, 1033, 8, GAME_STEP_PAUSE},
};

TEST(GameTiming, EachFrameStepsTheClockByTheScaledPausedOrSteppedDelta) {
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(c.what);
    GameTimingReset();
    GameTiming* t = GameGetTiming();
    t->lastWallMs = c.from;
    t->frameClock = 5000;
    t->frameDelta = 7;
    t->timeScale = c.scale;
    t->stepFlags = c.flags;
    GameTimingStep(c.to, false);
    EXPECT_EQ(t->frameDelta, c.delta);
    EXPECT_EQ(t->prevDelta, 7);
    EXPECT_EQ(GameFrameStepMs(), 7);  // the post effects' step is the frame before's
    EXPECT_EQ(t->frameClock, uint32_t(5000 + c.delta));
    EXPECT_FLOAT_EQ(t->frameClockF, float(5000 + c.delta));
    EXPECT_EQ(t->stepFlags, c.flagsAfter);
    EXPECT_EQ(t->lastWallMs, c.to);
  }
}

TEST(GameTiming, APausedClockStandsAndStepsOnceAtATime) {
  GameTimingReset();
  GameTimingStep(100, true);
  EXPECT_EQ(GameFrameClock(), 0u) << "the first frame restarts the clock";
  GameSetFrameFlags(GAME_STEP_PAUSE);
  for (uint64_t now = 200; now < 1000; now += 100) GameTimingStep(now, false);
  EXPECT_EQ(GameFrameClock(), 0u);
  GameSetFrameFlags(GameFrameFlags() | GAME_STEP_FORWARD);
  GameTimingStep(1100, false);
  GameTimingStep(1200, false);
  EXPECT_EQ(GameFrameClock(), 16u);
  GameSetFrameFlags(GameFrameFlags() | GAME_STEP_BACK);
  GameTimingStep(1300, false);
  EXPECT_EQ(GameFrameClock(), 0u);
  GameSetFrameFlags(0);
  GameTimingStep(1350, false);
  EXPECT_EQ(GameFrameClock(), 50u);
}

// The loader: a fake step and clock.
int gSteps, gIdleAfter;
uint64_t gNow, gTick;
int Step() { return ++gSteps > gIdleAfter ? 0 : 1; }
uint64_t Clock() { return gNow += gTick; }

TEST(GameTiming, TheLoaderStopsWhenIdleAfter102StepsOrAtItsBudget) {
  struct Case {
    const char* what;
    int idleAfter;
    uint64_t tick;
    int32_t budget;
    int steps;
  };
  const Case cases[] = {
      {"idle at once", 0, 0, 1000, 1},
      {"idle after four", 4, 0, 1000, 5},
      {"never idle, no time passes", 1000, 0, 1000, 102},
      {"400 ms a step", 1000, 400, 1000, 3},
      {"a budget of 0 allows one step", 1000, 1, 0, 1},
      {"a negative budget allows one step", 1000, 0, -5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSteps = 0;
    gIdleAfter = c.idleAfter;
    gNow = 0;
    gTick = c.tick;
    EXPECT_EQ(GameLoaderLoop(Step, Clock, c.budget), c.steps);
    EXPECT_EQ(gSteps, c.steps);
  }
}

TEST(GameTiming, TheClockHookSetsAndReadsThroughItsPointer) {
  GameTimingReset();
  EXPECT_EQ(GameClockOp(RESP_CLOCK_SET, 1234), 0);
  EXPECT_EQ(GameFrameClock(), 1234u);
  EXPECT_FLOAT_EQ(GameGetTiming()->frameClockF, 1234.0f);
  uint32_t read = 0;
  EXPECT_EQ(GameClockOp(0x100 | RESP_CLOCK_GET, intptr_t(&read)), 0) << "the low byte selects";
  EXPECT_EQ(read, 1234u);
  EXPECT_EQ(GameClockOp(7, 99), 0);
  EXPECT_EQ(GameFrameClock(), 1234u);
  EXPECT_EQ(GameClockOp(RESP_CLOCK_GET, 0), 0) << "no pointer, no write";
}

}  // namespace
