// The attract scene's spark burst, read back from the window of the built binary: the black
// beside the quad where the burst is launched stays black while the scene plays, until the burst
// actor's program launches its effects group, whose additive sparks then colour it warm.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "app/app.h"
#include "process_fixture.h"
// After the fixture: Xutil's macros need Xlib's types.
#include <X11/Xutil.h>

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

bool Warm(unsigned long r, unsigned long g, unsigned long b) { return r >= 150 && r > b + 60 && g >= 40; }
bool Stripe(unsigned long r, unsigned long g, unsigned long b) {
  return r >= 230 && g >= 170 && g <= 210 && b >= 10 && b <= 45;
}

BoxCount Count(Display* dpy, Window w, int width, int height) {
  BoxCount c;
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return c;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      unsigned long p = XGetPixel(img, x, y);
      unsigned long r = (p & img->red_mask) >> 16, g = (p & img->green_mask) >> 8, b = p & img->blue_mask;
      if (Stripe(r, g, b)) c.stripe++;
      bool inBox = x >= kBoxLeft && x < kBoxLeft + kBoxWidth && y >= kBoxTop && y < kBoxTop + kBoxHeight;
      if (!inBox) continue;
      if (Warm(r, g, b)) c.warm++;
      unsigned long hi = std::max({r, g, b}), lo = std::min({r, g, b});
      if (hi > 30 && hi - lo > 40) c.lit++;
    }
  XDestroyImage(img);
  return c;
}

TEST(AppProcess, TheAttractBurstAddsWarmSparksWhereItIsLaunched) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  pid_t pid = Spawn(root.path(), x.display, {"-ws", kAttractSceneOnly, "-r640x480"});
  int width = 0, height = 0;
  Window w = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &w);
  // Before: the first picture of the playing scene (its stripe is placed at its start, the burst
  // comes with the banner 2.2 s later).
  BoxCount before, after;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (mapped && std::chrono::steady_clock::now() < until) {
    before = Count(dpy, w, width, height);
    if (before.stripe > 0) break;
    usleep(50 * 1000);
  }
  // After: the box until the sparks are there.
  while (mapped && before.stripe > 0 && std::chrono::steady_clock::now() < until) {
    after = Count(dpy, w, width, height);
    if (after.warm > 40) break;
    usleep(100 * 1000);
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  ASSERT_TRUE(mapped) << root.read(kLog);
  EXPECT_EQ(status, APP_EXIT_OK) << root.read(kLog);
  ASSERT_GT(before.stripe, 0) << "the attract scene is not playing";
  EXPECT_EQ(before.warm, 0);
  EXPECT_EQ(before.lit, 0) << "the box has colour before the burst";
  EXPECT_GT(after.warm, 40) << root.read(kLog);
}

}  // namespace
