// The frame timing record: the game clock, the frame's step (scaled, paused, single-stepped), the
// loader's budget, and the command language's hooks on the clock and the step flags.
#include <cstring>

#include "cmdlang/resp.h"
#include "game/game.h"
#include "game/game_local.h"

namespace {
// Keeps one record of the game clock and turns wall time into each frame's step. GameTimingStep
// scales or pauses that step and adds it to the clock; the setters write the same record, so a new
// scale or flag counts from the next step. GameLoaderLoop works only from its arguments.
GameTiming gTiming;
}

GameTiming* GameGetTiming() { return &gTiming; }

void GameTimingReset() {
  gTiming = {};
  gTiming.stepMs = GAME_STEP_MS;
  gTiming.timeScale = 1.0f;
  gTiming.loaderBudgetMs = GAME_LOAD_BUDGET_MS;
}

void GameTimingStep(uint64_t nowMs, bool first) {
  GameTiming& t = gTiming;
  if (first) {
    t.frameClock = 0;
  } else {
    t.prevDelta = t.frameDelta;
    // Both times are cut to 32 bits before subtracting, so the difference survives a wrap of the
    // low word.
    uint32_t elapsed = uint32_t(nowMs) - uint32_t(t.lastWallMs);
    t.frameDelta = int32_t(float(elapsed) * t.timeScale);
  }
  t.lastWallMs = t.lastWallMs2 = nowMs;
  if (t.stepFlags & GAME_STEP_PAUSE) {
    t.frameDelta = 0;
    int32_t step = int32_t(float(t.stepMs) * t.timeScale);
    if (t.stepFlags & GAME_STEP_FORWARD) {
      t.stepFlags &= ~uint32_t(GAME_STEP_FORWARD);
      t.frameDelta = step;
    }
    if (t.stepFlags & GAME_STEP_BACK) {
      t.stepFlags &= ~uint32_t(GAME_STEP_BACK);
      // With both flags set the two steps cancel to 0; with this one alone the delta is negative
      // and the unsigned add below turns the clock back.
      t.frameDelta -= step;
    }
  }
  t.frameClock += uint32_t(t.frameDelta);
  t.frameClockF = float(t.frameClock);
}

// The limits are tested after each step, so even a zero budget runs one step and a slow step is
// not cut short.
int GameLoaderLoop(int (*step)(), uint64_t (*clock)(), int32_t budgetMs) {
  uint64_t start = clock();
  int made = 0;
  for (;;) {
    made++;
    if (step() == 0) break;
    if (made > GAME_LOADER_STEPS_MAX) break;
    if (int64_t(clock()) >= int64_t(start) + int64_t(budgetMs)) break;
  }
  return made;
}

uint32_t GameFrameClock() { return gTiming.frameClock; }
int32_t GameFrameStepMs() { return gTiming.prevDelta; }
void GameSetTimeScale(float scale) { gTiming.timeScale = scale; }
void GameSetLoadBudget(int ms) { gTiming.loaderBudgetMs = ms; }

int GameClockOp(int op, intptr_t value) {
  switch (op & 0xFF) {
    case RESP_CLOCK_SET:
      gTiming.frameClock = uint32_t(value);
      gTiming.frameClockF = float(gTiming.frameClock);
      break;
    case RESP_CLOCK_GET:
      if (value) *reinterpret_cast<uint32_t*>(value) = gTiming.frameClock;
      break;
    default: break;
  }
  return 0;
}

uint32_t GameFrameFlags() { return gTiming.stepFlags; }
void GameSetFrameFlags(uint32_t flags) { gTiming.stepFlags = flags; }
