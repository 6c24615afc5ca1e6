// The self-playing game of the attract loop in the built process, stepped by a fixed frame time
// and read back from the window: the lit tile wall fills the view, a block comes to rest on the
// handle, and when the tower reaches the next zone the camera draws back, so the wall's tiles
// show smaller.
#include <algorithm>
#include <string>
#include <vector>

#include "process_fixture.h"

namespace {

using namespace apptest;

// The wall's tiles: blue however the light falls on them.
bool Tile(const Rgb& p) { return p[2] > 90 && p[2] > p[0] + 60 && p[2] > p[1] + 40; }
// The blocks' warm colours (orange, red, yellow), lit or in shade.
bool Warm(const Rgb& p) { return p[0] > 120 && p[0] > p[2] + 70; }
// The handle: white, or grey on its shaded side.
bool Pale(const Rgb& p) { return p[0] > 110 && std::abs(p[0] - p[2]) < 40 && std::abs(p[0] - p[1]) < 40; }

struct View {
  int tiles = 0, total = 0;
  bool blockOnHandle = false;  // a warm run that ends against the handle in the same row
  int tileRun = 0;             // the median length of the tile runs along a row clear of the tower
};

// Runs of tile pixels along row y, as long as a tile at least.
std::vector<int> TileRuns(const Shot& s, int y) {
  std::vector<int> runs;
  int run = 0;
  for (int x = 0; x <= s.width; x++) {
    if (x < s.width && Tile(s.At(x, y))) {
      run++;
      continue;
    }
    if (run >= 12) runs.push_back(run);
    run = 0;
  }
  return runs;
}

bool Read(const Game& game, View* v) {
  Shot s = game.Read();
  if (s.Empty()) return false;
  const int width = s.width, height = s.height;
  *v = View{};
  v->total = width * height;
  for (int y = 0; y < height; y++) {
    int warmEnd = -100;  // the last warm pixel of this row
    for (int x = 0; x < width; x++) {
      const Rgb& p = s.At(x, y);
      if (Tile(p)) v->tiles++;
      if (Warm(p)) warmEnd = x;
      else if (Pale(p) && x - warmEnd <= 3) v->blockOnHandle = true;
    }
  }
  // The tower stands in the lower half of the rolled screen: the rows near the top show the wall
  // alone. The first zone's tiles are some 55 pixels across, the next zone's some 40.
  std::vector<int> runs;
  for (int y : {height / 8, height / 6, height / 5}) {
    std::vector<int> r = TileRuns(s, y);
    runs.insert(runs.end(), r.begin(), r.end());
  }
  if (!runs.empty()) {
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    v->tileRun = runs[runs.size() / 2];
  }
  return true;
}

TEST(AppProcess, TheSelfPlayingGameShowsTheWallABlockOnTheHandleAndTheNextZonesView) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws", kSelfPlayOnly, "-r640x480", "-f16"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  const int width = game.width, height = game.height;
  enum { WALL, BLOCK, RAISED, DONE };
  int phase = WALL;
  int firstRun = 0, raisedRun = 0, wallTiles = 0;
  std::string trace;
  // The attract scene first, then a game to its second zone: each view in turn.
  game.WaitForSteps([&] {
    View v;
    if (!Read(game, &v)) return phase;
    bool wall = v.tiles > v.total / 3;
    switch (phase) {
      case WALL:
        if (wall && v.tileRun > 0) firstRun = v.tileRun, wallTiles = v.tiles, phase = BLOCK;
        break;
      case BLOCK:
        if (wall && v.blockOnHandle) phase = RAISED;
        break;
      case RAISED:
        if (v.tileRun > 0 && v.tileRun * 5 < firstRun * 4) raisedRun = v.tileRun, phase = DONE;
        break;
    }
    if (trace.size() < 2000) trace += std::to_string(v.tiles) + "/" + std::to_string(v.tileRun) + " ";
    return phase;
  }, DONE, kWaitMs, 50);
  game.Stop();
  RecordProperty("views", trace);
  ASSERT_EQ(phase, DONE) << "phase " << phase << "; tiles/run " << trace << "\nlog:\n" << game.Log();
  EXPECT_GT(wallTiles, width * height / 3) << "the wall fills most of the view";
  EXPECT_GE(firstRun, 40) << trace;
  EXPECT_LT(raisedRun, firstRun) << trace;
  EXPECT_EQ(IndexOf(game.LogLines(), std::regex("LOCKUP.*")), std::string::npos) << game.Log();
}

}  // namespace
