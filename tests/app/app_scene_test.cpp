// The attract scene in the built process: the window read back shows the scene's pieces, the
// sign actor appearing when the scene's program fires its trigger, and the scene playing again
// (the frames between two runs are not swapped, so a new run shows as the actor gone again).
#include <algorithm>
#include <string>

#include "process_fixture.h"

namespace {

using namespace apptest;

struct Counts {
  int red = 0;     // the sign actor
  int yellow = 0;  // the stripe placed with the file
  bool ok = false;
};

constexpr int kLeftEdge = 330;

// The pieces' colours, not the pure ones of the axis arrows and the clip's bars: the sign's lit
// red face, and the stripe's own yellow (it is drawn unlit).
bool SignRed(const Rgb& p) {
  auto [r, g, b] = p;
  return r >= 200 && g >= 30 && g <= 130 && b >= 30 && b <= 130 && r - std::max(g, b) >= 110;
}
bool StripeYellow(const Rgb& p) { return p[0] >= 230 && p[1] >= 170 && p[1] <= 210 && p[2] >= 10 && p[2] <= 45; }

Counts Read(const Game& game) {
  Counts c;
  Shot s = game.Read();
  if (s.Empty()) return c;
  // Right of the clip's bars and the sparks, which carry such colours too (the roll turns the
  // pieces' up to the window's right, where the world leaves black).
  c.red = s.Count(SignRed, kLeftEdge, 0, s.width, s.height, 2);
  c.yellow = s.Count(StripeYellow, kLeftEdge, 0, s.width, s.height, 2);
  c.ok = true;
  return c;
}

TEST(AppProcess, TheAttractSceneShowsItsPiecesItsActorAtItsTriggerAndPlaysAgain) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws", kAttractSceneOnly, "-r640x480"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  // Phases: the pieces without the actor, the actor, a new run without it, the actor again.
  enum { BEFORE, WITH_ACTOR, ENDED, AGAIN, DONE };
  int phase = BEFORE;
  Counts before, after;
  game.WaitForSteps([&] {
    Counts c = Read(game);
    if (!c.ok) return phase;
    switch (phase) {
      case BEFORE:
        if (c.yellow > 0 && c.red == 0) before = c, phase = WITH_ACTOR;
        break;
      case WITH_ACTOR:
        if (c.red > 0) after = c, phase = ENDED;
        break;
      case ENDED:
        if (c.red == 0) phase = AGAIN;
        break;
      case AGAIN:
        if (c.red > 0) phase = DONE;
        break;
    }
    return phase;
  }, DONE, kWaitMs, 40);
  game.Stop();
  EXPECT_EQ(phase, DONE) << "phase " << phase << "; log:\n" << game.Log();
  EXPECT_GT(before.yellow, 0);
  EXPECT_EQ(before.red, 0);
  EXPECT_GT(after.red, 0);
  EXPECT_EQ(game.Log().find("GameSceneLoad error"), std::string::npos);
}

}  // namespace
