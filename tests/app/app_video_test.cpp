// The attract scene's alpha clip over its world, read back from the window of the built binary
// running with a fixed frame step: the clip's colour bars where its upper part is opaque, and
// its frame counter (eight blocks) read at two moments, each a frame of the clip, the later one
// further on.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/app.h"
#include "process_fixture.h"

namespace {

using namespace apptest;

// Magenta and cyan come only from the clip's bars (bars 4 and 2 of eight): their boxes give the
// picture's place, size and turn on the window.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool Empty() const { return x1 < 0; }
  double Cx() const { return (x0 + x1) / 2.0; }
  double Cy() const { return (y0 + y1) / 2.0; }
};
bool Magenta(const Rgb& p) { return p[0] > 200 && p[1] < 70 && p[2] > 200; }
bool Cyan(const Rgb& p) { return p[0] < 70 && p[1] > 200 && p[2] > 200; }

Box BoxOf(const Shot& s, bool (*colour)(const Rgb&)) {
  Box b;
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++)
      if (colour(s.At(x, y)))
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
  return b;
}

// The clip's picture on the window, however the display's roll turns or mirrors it: the
// window point of the picture point (u across, v down, 0 to 1) is origin + u * across + v * down.
struct Picture {
  double ox = 0, oy = 0, ax = 0, ay = 0, dx = 0, dy = 0;
  bool Valid() const { return std::hypot(ax, ay) > 20 && std::hypot(dx, dy) > 20; }
  std::array<int, 2> At(double u, double v) const {
    return {int(std::lround(ox + u * ax + v * dx)), int(std::lround(oy + u * ay + v * dy))};
  }
};

// The two pictures the bars allow: across runs from the cyan bar to the magenta one (two bars
// apart), the bars' band is the upper quarter of the rows, and its top is one of its two long
// edges.
std::array<Picture, 2> Locate(const Box& cyan, const Box& magenta) {
  std::array<Picture, 2> p{};
  if (cyan.Empty() || magenta.Empty()) return p;
  double ex = magenta.Cx() - cyan.Cx(), ey = magenta.Cy() - cyan.Cy();
  bool acrossX = std::abs(ex) > std::abs(ey);
  double ax = acrossX ? ex * 4 : 0, ay = acrossX ? 0 : ey * 4;  // eight bars
  // The band's edges across the rows.
  double lo = acrossX ? std::min(cyan.y0, magenta.y0) : std::min(cyan.x0, magenta.x0);
  double hi = (acrossX ? std::max(cyan.y1, magenta.y1) : std::max(cyan.x1, magenta.x1)) + 1;
  double rows = (hi - lo) * 4;
  for (int side = 0; side < 2; side++) {
    Picture& q = p[size_t(side)];
    double top = side ? hi : lo, down = side ? -rows : rows;
    q.ax = ax, q.ay = ay;
    q.dx = acrossX ? 0 : down, q.dy = acrossX ? down : 0;
    // Origin: the cyan bar's middle lies at u 2.5 / 8 of the way across.
    double cu = acrossX ? cyan.Cx() : cyan.Cy();
    double ou = cu - 2.5 / 8 * (acrossX ? ax : ay);
    q.ox = acrossX ? ou : top, q.oy = acrossX ? top : ou;
  }
  return p;
}

// The frame number the eight blocks show (most significant first), or -1 when a block is
// neither lit nor unlit within the codec's tolerance.
int Counter(const Shot& s, const Picture& p) {
  int n = 0;
  for (int k = 0; k < 8; k++) {
    auto [x, y] = p.At((16.0 + 32.0 * k) / 256.0, 14.0 / 16.0);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return -1;
    const Rgb& c = s.At(x, y);
    bool lit = c[0] > 200 && c[1] > 200 && c[2] > 200;
    bool unlit = abs(c[0] - 55) < 25 && abs(c[1] - 55) < 25 && abs(c[2] - 55) < 25;
    if (!lit && !unlit) return -1;
    n = n * 2 + (lit ? 1 : 0);
  }
  return n;
}

TEST(AppVideo, TheAttractClipPlaysOverTheWorld) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws", kAttractSceneOnly, "-f"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  const int width = game.width, height = game.height;
  Shot first, second;
  Picture pic{};
  int f1 = -1, f2 = -1;
  game.WaitUntil([&] {
    first = game.Read();
    // The picture whose counter reads: on the other side of the band it would lie off the
    // clip, where no eight blocks are lit or unlit alike.
    for (const Picture& p : Locate(BoxOf(first, Cyan), BoxOf(first, Magenta)))
      if (f1 < 0 && p.Valid() && (f1 = Counter(first, p)) >= 0) pic = p;
    return f1 >= 0;
  }, kWaitMs, 100);
  // Later frames: the counter has moved on (the clip loops after 90 frames and the scene may
  // start it again, so a smaller number is a later frame too; only a different one is asked).
  if (f1 >= 0)
    game.WaitUntil([&] {
      second = game.Read();
      f2 = Counter(second, pic);
      return f2 >= 0 && f2 != f1;
    }, kWaitMs, 300);
  int status = game.Stop();
  EXPECT_EQ(status, APP_EXIT_OK) << game.Log();
  ASSERT_TRUE(pic.Valid()) << "no clip on the screen";
  EXPECT_GE(f1, 0);
  EXPECT_LT(f1, 90);
  EXPECT_GE(f2, 0);
  EXPECT_LT(f2, 90);
  EXPECT_NE(f1, f2);
  // The bars of the first picture: white, yellow, cyan, green, magenta, red, blue, black.
  const Rgb bars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                       {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  for (int b = 0; b < 8; b++) {
    auto [bx, by] = pic.At((b + 0.5) / 8, 0.125);
    ASSERT_TRUE(bx >= 0 && by >= 0 && bx < width && by < height) << b;
    const Rgb& c = first.At(bx, by);
    for (int ch = 0; ch < 3; ch++) EXPECT_NEAR(c[size_t(ch)], bars[b][size_t(ch)], 40) << "bar " << b << " channel " << ch;
  }
  // Between the bars and the square the clip is clear: the world's checker shows through.
  auto [cx, cy] = pic.At(0.45, 0.4);
  const Rgb& clear = first.At(cx, cy);
  EXPECT_TRUE(clear[2] > 100) << clear[0] << " " << clear[1] << " " << clear[2];
}

}  // namespace
