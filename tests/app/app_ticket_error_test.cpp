// The red ticket-error line over the attract: with a store seeded with a ticket error, 12 tickets
// owed and the payout switched off (so the start keeps the debt), the built binary shows
// "TIX_ERR_OWE" in opaque red at the top of its window; an unseeded store shows no such line.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "audits/adj.h"
#include "audits/audits.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

// The frames the attract is watched for once its loop plays, a second of a free machine's.
constexpr int kLookFrames = 60;

// The store as the previous run left it: a ticket error with 12 tickets owed, payout off.
bool SeedTicketError(const qtest::TempRoot& root) {
  bool seeded = SeedAudits(root, [] {
    AdjSet(ADJ_TICK_USE, 0, 1);
    AudCoinWords()[AUD_COIN_CURR_TIX_OWED] = 12;
    AudCoinWords()[AUD_COIN_TICKET_ERROR] = 1;
    EXPECT_EQ(AudSaveBlock(AudBlockByName("coin")), 0);
  });
  if (const char* keep = getenv("QUENDLE_TEST_KEEP_SEED")) {
    std::string cmd = std::string("cp -r ") + getenv("QUENDLE_ROOT") + "/ordwynuser " + keep;
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  return seeded;
}

// Pure red pixels: the text's colour and its smoothed edges (the attract's red sign carries some
// green and blue, the red axis arrow is there in both runs).
bool PureRed(const Rgb& p) { return p[0] > 100 && p[1] < 16 && p[2] < 16; }

// Runs the binary on the root until the attract has played a while: the most red pixels a
// readback showed, or -1 when no window came. It stops early once `enough` red pixels were seen.
int RunAndCount(Game& game, int enough = INT32_MAX) {
  if (!game.Start({"-ws", kAttractSceneOnly, "-r640x480"}) || !game.WaitForWindow()) return -1;
  // A while of the attract, from the start of its loop, counted in frames drawn: a slow machine
  // looks as long as a fast one.
  Frames frames;
  if (!frames.Start(game.dpy, game.window) || !game.WaitForAttract()) return -1;
  int red = 0, drawn = 0;
  game.WaitUntil([&] {
    red = std::max(red, game.Read().Count(PureRed));
    drawn += frames.Drawn();
    return drawn >= kLookFrames || red >= enough;
  }, kWaitMs, 200);
  game.Stop();
  return red;
}

TEST(AppTicketLine, ASeededTicketErrorShowsTheRedOwedLineOnTop) {
  Game plain;
  int unseeded = RunAndCount(plain);
  ASSERT_GE(unseeded, 0) << plain.Log();

  Game seeded;
  ASSERT_TRUE(SeedTicketError(seeded.root));
  const int kLineRed = 60;  // more than the smoothed edges of a few letters
  int red = RunAndCount(seeded, unseeded + kLineRed + 1);
  EXPECT_GT(red - unseeded, kLineRed) << unseeded << " before; " << seeded.Log();
}

}  // namespace
