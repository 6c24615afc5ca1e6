// The picture in the built binary's window, by screen mode: upright in the portrait modes, turned
// with the cabinet's standing panel in the landscape ones, and in proportion in all of them. The
// coin page's prompt is read as a box of lit pixels in its band of the screen; the renderer's
// checker quad (a square facing the main camera) as the box of its dark squares' colour.
#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

// The renderer's test pieces over the normal attract loop, which starts with the coin page: the
// main camera still stands where perm.cf put it.
const char* const kTestPieces = "-sset(str1 atstart) run(perm) run(demo)";
// The prompt stands at 0.356 of the screen's height; its band keeps clear of the money in (0.447)
// and the price line at the bottom.
constexpr float kPromptLow = 0.30f, kPromptHigh = 0.40f;
// Reads of the window after the prompt first shows, and frames drawn once it has grown, at
// least: the flash's lit half among them. Frames, not time alone: a loaded machine may draw only
// a few in the time the prompt takes to grow.
constexpr int kPromptReads = 10;
constexpr int kPromptFrames = 10;
constexpr std::chrono::milliseconds kPromptGrows(1500);

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
  void Add(int x, int y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    count++;
  }
  int Width() const { return x1 < 0 ? 0 : x1 - x0 + 1; }
  int Height() const { return y1 < 0 ? 0 : y1 - y0 + 1; }
};

bool Lit(const Rgb& p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; }
// The checker's dark colour (40, 60, 160) and its blends, not the pure blue of the z arrow.
bool CheckerDark(const Rgb& p) {
  auto [r, g, b] = p;
  return b > r + 40 && b > g + 40 && !(b >= 220 && r < 30 && g < 30);
}

// The lit pixels of the prompt's band. Upright the screen's height runs up the window; turned it
// runs along the window's x, its bottom at x 0.
Box PromptBox(const Shot& s, bool turned) {
  Box b;
  int along = turned ? s.width : s.height;
  int lo = int(kPromptLow * float(along)), hi = int(kPromptHigh * float(along));
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++) {
      int h = turned ? x : s.height - 1 - y;
      if (h >= lo && h < hi && Lit(s.At(x, y))) b.Add(x, y);
    }
  return b;
}

Box CheckerBox(const Shot& s) {
  Box b;
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++)
      if (CheckerDark(s.At(x, y))) b.Add(x, y);
  return b;
}

// Runs the program in a mode and reads its window until `done`, given each read and the frames
// drawn since the last, says the reading is complete. False when no window came.
template <typename Done>
bool Watch(Game& game, const std::vector<std::string>& args, Done done) {
  if (!game.Start(args) || !game.WaitForWindow()) return false;
  Frames frames;
  EXPECT_TRUE(frames.Start(game.dpy, game.window)) << "no damage reports";
  game.WaitUntil([&] {
    int drawn = frames.Drawn();
    Shot s = game.Read();
    return !s.Empty() && done(s, drawn);
  }, kWaitMs, 100);
  game.Stop();
  return true;
}

struct PromptCase {
  const char* mode;
  int width, height;
  bool turned;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.mode; }

class PromptView : public ::testing::TestWithParam<PromptCase> {};

// The prompt grows in and flashes: the widest box of the reads after it first shows in attract,
// over the frames drawn once a second and a half has passed (the game's clock is the wall clock
// here), is the whole line.
TEST_P(PromptView, TheCoinPagesPromptReadsAlongItsRow) {
  const PromptCase& c = GetParam();
  Game game;
  Box best;
  auto firstSeen = std::chrono::steady_clock::time_point::max();
  int readsSince = 0, grownFrames = 0;
  bool attract = false;
  bool mapped = Watch(game, {"-ws", std::string("-r") + c.mode}, [&](const Shot& s, int drawn) {
    // The start-up's update check shows its notice, its status line within the prompt's band,
    // before the attract loop's first pass.
    if (!attract && !(attract = std::regex_search(game.Log(), kAttractPlays))) return false;
    Box b = PromptBox(s, c.turned);
    if (b.count > 50 && firstSeen == std::chrono::steady_clock::time_point::max())
      firstSeen = std::chrono::steady_clock::now();
    // The widest read: a frame caught while the prompt still grows may hold more lit pixels (its
    // flash's bright half) over a shorter line.
    auto along = [&](const Box& x) { return c.turned ? x.Height() : x.Width(); };
    if (b.count > 50 && along(b) > along(best)) best = b;
    if (firstSeen == std::chrono::steady_clock::time_point::max()) return false;
    readsSince++;
    if (std::chrono::steady_clock::now() - firstSeen > kPromptGrows) grownFrames += drawn;
    return grownFrames >= kPromptFrames && readsSince >= kPromptReads;
  });
  ASSERT_TRUE(mapped) << game.Log();
  const int width = game.width, height = game.height;
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
  ASSERT_GT(best.count, 50) << "no prompt; log:\n" << game.Log();
  // "INSERT MONEY TO BEGIN" is some fifteen times as long as it is high.
  int along = c.turned ? best.Height() : best.Width(), across = c.turned ? best.Width() : best.Height();
  EXPECT_GT(along, 5 * across) << best.Width() << " x " << best.Height();
  EXPECT_GT(along, (c.turned ? height : width) / 4) << best.Width() << " x " << best.Height();
}

INSTANTIATE_TEST_SUITE_P(AppProcess, PromptView,
                         ::testing::Values(PromptCase{"384x683", 384, 683, false},
                                           PromptCase{"768x1366", 768, 1366, false},
                                           PromptCase{"1366x768", 1366, 768, true}),
                         [](const auto& info) { return std::string("Mode") + info.param.mode; });

class SquareView : public ::testing::TestWithParam<const char*> {};

// The checker quad: read once its box is the same on two reads in a row.
TEST_P(SquareView, ASquareStaysSquare) {
  Game game;
  Box last, box;
  bool mapped = Watch(game, {"-ws", kTestPieces, std::string("-r") + GetParam()}, [&](const Shot& s, int) {
                        Box b = CheckerBox(s);
                        bool same = b.count > 1000 && b.Width() == last.Width() && b.Height() == last.Height();
                        last = b;
                        if (same) box = b;
                        return same;
                      });
  ASSERT_TRUE(mapped) << game.Log();
  const int width = game.width, height = game.height;
  ASSERT_GT(box.count, 1000) << "no checker quad; log:\n" << game.Log();
  double ratio = double(box.Width()) / double(box.Height());
  EXPECT_NEAR(ratio, 1.0, 0.03) << box.Width() << " x " << box.Height() << " in " << width << " x " << height;
  // It stands in the middle of the window, whatever bars the mode has.
  EXPECT_NEAR((box.x0 + box.x1) / 2.0, width / 2.0, width / 4.0);
  EXPECT_NEAR((box.y0 + box.y1) / 2.0, height / 2.0, height / 4.0);
}

INSTANTIATE_TEST_SUITE_P(AppProcess, SquareView, ::testing::Values("640x480", "1366x768", "384x683"),
                         [](const auto& info) { return std::string("Mode") + info.param; });

}  // namespace
