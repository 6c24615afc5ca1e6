// The input wake callback of the game's processes over a recording switch double: the values a
// sleep stores, which presses wake, and the player limits of the op.
#include <gtest/gtest.h>

#include "core/proc.h"
#include "game/game.h"

namespace {

uint32_t gWords[40];
uint32_t Word(int sw) { return sw >= 0 && sw < 40 ? gWords[sw] : 0; }
void Body(Proc* self) {
  for (;;) ProcControl(self, PROC_OP_SLEEP_PASSES, 1);
}

TEST(GameWake, APressSinceTheSleepBeganWakesWithinThePlayerLimit) {
  ProcInit();
  const GameHooks h = {.switchWord = Word};
  GameSetHooks(&h);
  Proc* p = nullptr;
  ASSERT_EQ(ProcCreate(&p, "watcher", 2048, 32, 38, Body), 0);
  struct Case {
    int sw;
    uint32_t press;  // how far its word moves
    int wakes, wakesP1, wakesP2;
  };
  const Case cases[] = {
      {8, 1, -1, 0, -1},   // player 2's start pressed
      {7, 1, -1, -1, 0},   // player 1's start
      {23, 2, -1, -1, 0},  // pressed and released
      {19, 0, 0, 0, 0},    // untouched
      {17, 1, 0, 0, 0},    // not watched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sw);
    for (uint32_t& w : gWords) w = 4;  // all up
    gWords[21] = 5;                    // one held down from before the sleep
    EXPECT_EQ(GameInputWakeCallback(p, 1), 0);
    gWords[c.sw] += c.press;
    EXPECT_EQ(GameInputWakeCallback(p, 2), c.wakes);
    EXPECT_EQ(GameInputWakeCallback(p, 0x102), c.wakesP1);
    EXPECT_EQ(GameInputWakeCallback(p, 0x202), c.wakesP2);
    EXPECT_EQ(GameInputWakeCallback(p, 3), 0);
  }
  GameSetHooks(nullptr);
  ProcCloseList();
  ProcInit();
}

}  // namespace
