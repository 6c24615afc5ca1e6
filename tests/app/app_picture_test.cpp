// The run command's first picture, read back from the window of the built binary: the quad of
// ordwyn.q7 textured with its checker through shader1, and the arrows of the compiled-in "axis"
// routine beside it, seen through the main camera set from the "view" resource, on the cleared
// screen beside the attract scene's flat pieces; over it the white title drawn through the
// overlay camera.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>

#include "app/app.h"
#include "process_fixture.h"
// After the fixture: Xutil's macros need Xlib's types.
#include <X11/Xutil.h>

namespace {

using namespace apptest;

struct Census {
  int red = 0, green = 0, blue = 0, black = 0, other = 0;
  int light = 0, dark = 0;  // the checker's two colours (230 grey, and 40 60 160) and their blends
  int title = 0;            // greys right of the quad: the white title and its smoothed edges
  int Coloured() const { return red + green + blue; }
};

// The window's pixels by colour: exact red, green, blue and black, and anything else.
Census Count(Display* dpy, Window w, int width, int height) {
  Census c;
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return c;
  int quadRight = -1;  // the checker's dark colour never leaves the quad
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      unsigned long p = XGetPixel(img, x, y);
      unsigned long r = (p & img->red_mask) >> 16, g = (p & img->green_mask) >> 8, b = p & img->blue_mask;
      if (b > r + 40 && b > g + 40 && b != 255 && x > quadRight) quadRight = x;
    }
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      unsigned long p = XGetPixel(img, x, y);
      std::array<unsigned long, 3> rgb = {(p & img->red_mask) >> 16, (p & img->green_mask) >> 8,
                                          p & img->blue_mask};
      if (rgb == std::array<unsigned long, 3>{255, 0, 0}) c.red++;
      else if (rgb == std::array<unsigned long, 3>{0, 255, 0}) c.green++;
      else if (rgb == std::array<unsigned long, 3>{0, 0, 255}) c.blue++;
      else if (rgb == std::array<unsigned long, 3>{0, 0, 0}) c.black++;
      else if (x > quadRight && rgb[0] == rgb[1] && rgb[1] == rgb[2]) c.title++;
      else if (rgb[0] > 150 && rgb[1] > 150 && rgb[2] > 150) c.light++;
      else if (rgb[2] > rgb[0] + 40 && rgb[2] > rgb[1] + 40) c.dark++;
      else c.other++;
    }
  }
  XDestroyImage(img);
  return c;
}

TEST(AppProcess, TheFirstPictureShowsTheTexturedQuadBesideTheAxes) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  pid_t pid = Spawn(root.path(), x.display, {"-ws", "-r640x480"});
  int width = 0, height = 0;
  Window w = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &w);
  // The game starts within its first frames: read the window until the arrows are there.
  Census c;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (mapped && std::chrono::steady_clock::now() < until) {
    c = Count(dpy, w, width, height);
    if (c.red > 0 && c.green > 0 && c.blue > 0 && c.light > 0 && c.title > 0) break;
    usleep(100 * 1000);
  }
  // One more frame later: the same picture, complete.
  usleep(200 * 1000);
  if (mapped) c = Count(dpy, w, width, height);
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  int status = WaitExit(pid);
  ASSERT_TRUE(mapped) << root.read(kLog);
  EXPECT_EQ(status, APP_EXIT_OK) << root.read(kLog);
  // Each arrow is a line of some 100 pixels at this distance, with its head.
  EXPECT_GT(c.red, 60) << root.read(kLog);
  EXPECT_GT(c.green, 60);
  EXPECT_GT(c.blue, 20);  // the z arrow points at the viewer: short on the screen
  // The quad: a square of some 200 pixels a side, both checker colours on it.
  EXPECT_GT(c.light, 10000);
  EXPECT_GT(c.dark, 10000);
  // "QUENDLE" in ordwyn24: some 20 pixels high and 100 long.
  EXPECT_GT(c.title, 500);
  auto lines = LogMessages(root.read(kLog));
  EXPECT_EQ(IndexOf(lines, std::regex("Couldn't add.*")), std::string::npos);
  EXPECT_EQ(IndexOf(lines, std::regex("LOCKUP.*")), std::string::npos);
}

}  // namespace
