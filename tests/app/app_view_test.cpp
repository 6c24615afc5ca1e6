// The picture in the built binary's window, by screen mode: upright in the portrait modes, turned
// with the cabinet's standing panel in the landscape ones, and in proportion in all of them. The
// coin page's prompt is read as a box of lit pixels in its band of the screen; the renderer's
// checker quad (a square facing the main camera) as the box of its dark squares' colour.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "process_fixture.h"
// After the fixture: Xutil's macros need Xlib's types.
#include <X11/Xutil.h>

namespace {

using namespace apptest;

// The renderer's test pieces over the normal attract loop, which starts with the coin page: the
// main camera still stands where perm.cf put it.
const char* const kTestPieces = "-sset(str1 atstart) run(perm) run(demo)";
// The prompt stands at 0.356 of the screen's height; its band keeps clear of the money in (0.447)
// and the price line at the bottom.
constexpr float kPromptLow = 0.30f, kPromptHigh = 0.40f;

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
  void Add(int x, int y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    count++;
  }
  int Width() const { return x1 < 0 ? 0 : x1 - x0 + 1; }
  int Height() const { return y1 < 0 ? 0 : y1 - y0 + 1; }
};

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned long> px;
  unsigned long At(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

bool Read(Display* dpy, Window w, int width, int height, Shot* s) {
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return false;
  s->width = width, s->height = height;
  s->px.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) s->px[size_t(y) * size_t(width) + size_t(x)] = XGetPixel(img, x, y);
  XDestroyImage(img);
  return true;
}

int R(unsigned long p) { return int((p >> 16) & 0xFF); }
int G(unsigned long p) { return int((p >> 8) & 0xFF); }
int B(unsigned long p) { return int(p & 0xFF); }
bool Lit(unsigned long p) { return R(p) > 180 && G(p) > 180 && B(p) > 180; }
// The checker's dark colour (40, 60, 160) and its blends, not the pure blue of the z arrow.
bool CheckerDark(unsigned long p) {
  int r = R(p), g = G(p), b = B(p);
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

// Runs the program in a mode and reads its window until `done` says the reading is complete.
// The window's size in *width, *height; false when no window came.
template <typename Done>
bool Watch(const std::vector<std::string>& args, int* width, int* height, qtest::TempRoot* root, Done done) {
  Xvfb x;
  if (!x.Start()) return false;
  Display* dpy = x.Watch();
  if (!dpy) return false;
  LinkData(*root);
  pid_t pid = Spawn(root->path(), x.display, args);
  Window w = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, width, height, &w);
  if (mapped) {
    WaitWhileRunning(pid, kWaitMs, [&] {
      Shot s;
      return Read(dpy, w, *width, *height, &s) && done(s);
    }, 100);
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  WaitExit(pid);
  return mapped;
}

struct PromptCase {
  const char* mode;
  int width, height;
  bool turned;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.mode; }

class PromptView : public ::testing::TestWithParam<PromptCase> {};

// The prompt grows in and flashes: the largest box of a second and a half of reads after it
// first shows is the whole line.
TEST_P(PromptView, TheCoinPagesPromptReadsAlongItsRow) {
  const PromptCase& c = GetParam();
  qtest::TempRoot root;
  int width = 0, height = 0;
  Box best;
  auto firstSeen = std::chrono::steady_clock::time_point::max();
  bool mapped = Watch({"-ws", std::string("-r") + c.mode}, &width, &height, &root, [&](const Shot& s) {
    Box b = PromptBox(s, c.turned);
    if (b.count > 50 && firstSeen == std::chrono::steady_clock::time_point::max())
      firstSeen = std::chrono::steady_clock::now();
    if (b.count > best.count) best = b;
    return std::chrono::steady_clock::now() - firstSeen > std::chrono::milliseconds(1500);
  });
  ASSERT_TRUE(mapped) << root.read(kLog);
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
  ASSERT_GT(best.count, 50) << "no prompt; log:\n" << root.read(kLog);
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
  qtest::TempRoot root;
  int width = 0, height = 0;
  Box last, box;
  bool mapped = Watch({"-ws", kTestPieces, std::string("-r") + GetParam()}, &width, &height, &root,
                      [&](const Shot& s) {
                        Box b = CheckerBox(s);
                        bool same = b.count > 1000 && b.Width() == last.Width() && b.Height() == last.Height();
                        last = b;
                        if (same) box = b;
                        return same;
                      });
  ASSERT_TRUE(mapped) << root.read(kLog);
  ASSERT_GT(box.count, 1000) << "no checker quad; log:\n" << root.read(kLog);
  double ratio = double(box.Width()) / double(box.Height());
  EXPECT_NEAR(ratio, 1.0, 0.03) << box.Width() << " x " << box.Height() << " in " << width << " x " << height;
  // It stands in the middle of the window, whatever bars the mode has.
  EXPECT_NEAR((box.x0 + box.x1) / 2.0, width / 2.0, width / 4.0);
  EXPECT_NEAR((box.y0 + box.y1) / 2.0, height / 2.0, height / 4.0);
}

INSTANTIATE_TEST_SUITE_P(AppProcess, SquareView, ::testing::Values("640x480", "1366x768", "384x683"),
                         [](const auto& info) { return std::string("Mode") + info.param; });

}  // namespace
