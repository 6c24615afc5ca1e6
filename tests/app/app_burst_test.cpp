// The attract scene's spark burst, read back from the window of the built binary: the black
// beside the quad where the burst is launched stays black while the scene plays, until the burst
// actor's program launches its effects group, whose additive sparks then colour it warm.
#include <algorithm>

#include "app/app.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

// Where the burst is launched (world -1.45, 0, 0: on the rolled 640 x 480 window, above the
// quad's top edge, the world's left), and a box round it that nothing else colours: the clip's
// counter lies left of it, its bars right of it, the quad below.
constexpr int kBoxLeft = 90, kBoxTop = 0, kBoxWidth = 145, kBoxHeight = 95;

struct BoxCount {
  int warm = 0;    // sparks: bright red over blue (added onto black)
  int stripe = 0;  // the attract scene's yellow stripe anywhere: the scene is playing
  int lit = 0;     // any colour in the box (the clip's white square and grey smoke are not)
};

bool Warm(const Rgb& p) { return p[0] >= 150 && p[0] > p[2] + 60 && p[1] >= 40; }
bool Stripe(const Rgb& p) { return p[0] >= 230 && p[1] >= 170 && p[1] <= 210 && p[2] >= 10 && p[2] <= 45; }
bool Coloured(const Rgb& p) {
  int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
  return hi > 30 && hi - lo > 40;
}

BoxCount Count(const Game& game) {
  BoxCount c;
  Shot s = game.Read();
  const int x1 = kBoxLeft + kBoxWidth, y1 = kBoxTop + kBoxHeight;
  c.stripe = s.Count(Stripe);
  c.warm = s.Count(Warm, kBoxLeft, kBoxTop, x1, y1);
  c.lit = s.Count(Coloured, kBoxLeft, kBoxTop, x1, y1);
  return c;
}

TEST(AppProcess, TheAttractBurstAddsWarmSparksWhereItIsLaunched) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws", kAttractSceneOnly, "-r640x480"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  // Before: the first picture of the playing scene (its stripe is placed at its start, the burst
  // comes with the banner 2.2 s later).
  BoxCount before, after;
  bool playing = game.WaitUntil([&] { return (before = Count(game)).stripe > 0; });
  // After: the box until the sparks are there.
  if (playing) game.WaitUntil([&] { return (after = Count(game)).warm > 40; }, kWaitMs, 100);
  int status = game.Stop();
  EXPECT_EQ(status, APP_EXIT_OK) << game.Log();
  ASSERT_GT(before.stripe, 0) << "the attract scene is not playing";
  EXPECT_EQ(before.warm, 0);
  EXPECT_EQ(before.lit, 0) << "the box has colour before the burst";
  EXPECT_GT(after.warm, 40) << game.Log();
}

}  // namespace
