// The run command's first picture, read back from the window of the built binary: the quad of
// ordwyn.q7 textured with its checker through shader1, and the arrows of the compiled-in "axis"
// routine beside it, seen through the main camera set from the "view" resource, on the cleared
// screen; below the quad the white block lit by perm.cf's lights through shader3, its lit top
// face glowing past its edge, and the attract scene's pieces; over it the white title drawn
// through the overlay camera.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/app.h"
#include "objects/obj.h"
#include "process_fixture.h"
#include "render/vid.h"
// After the fixture: Xutil's macros need Xlib's types.
#include <X11/Xutil.h>

namespace {

using namespace apptest;

struct Census {
  int red = 0, green = 0, blue = 0, black = 0, other = 0;
  int light = 0, dark = 0;  // the checker's two colours (230 grey, and 40 60 160) and their blends
  int title = 0;            // greys right of the quad: the white title, its smoothed edges, glows
  int titleOnBar = 0;       // white on the clip's magenta bar, where the title lies over the clip
  int magenta = 0;          // the bar itself: the clip is playing
  int stripe = 0;           // the attract scene's yellow stripe: the scene is playing
  int Coloured() const { return red + green + blue; }
};

using Rgb = std::array<int, 3>;

struct Row {
  std::vector<Rgb> px;
  const Rgb& at(int x) const { return px[size_t(x)]; }
};

// One row of the window.
Row ReadRow(Display* dpy, Window w, int width, int y) {
  Row r;
  XImage* img = XGetImage(dpy, w, 0, y, unsigned(width), 1, AllPlanes, ZPixmap);
  if (!img) return r;
  for (int x = 0; x < width; x++) {
    unsigned long p = XGetPixel(img, x, 0);
    r.px.push_back({int((p & img->red_mask) >> 16), int((p & img->green_mask) >> 8), int(p & img->blue_mask)});
  }
  XDestroyImage(img);
  return r;
}

// The window's pixels by colour: red, green, blue, exact black, and anything else.
Census Count(Display* dpy, Window w, int width, int height) {
  Census c;
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return c;
  int quadRight = -1;  // the checker's dark colour never leaves the quad
  int barX0 = width, barY0 = height, barX1 = -1, barY1 = -1;  // the magenta bar's box
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      unsigned long p = XGetPixel(img, x, y);
      unsigned long r = (p & img->red_mask) >> 16, g = (p & img->green_mask) >> 8, b = p & img->blue_mask;
      if (b > r + 40 && b > g + 40 && b != 255 && x > quadRight) quadRight = x;
      if (r > 200 && g < 70 && b > 200) {
        c.magenta++;
        barX0 = std::min(barX0, x), barY0 = std::min(barY0, y);
        barX1 = std::max(barX1, x), barY1 = std::max(barY1, y);
      }
    }
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      unsigned long p = XGetPixel(img, x, y);
      std::array<unsigned long, 3> rgb = {(p & img->red_mask) >> 16, (p & img->green_mask) >> 8,
                                          p & img->blue_mask};
      bool onBar = x >= barX0 && x <= barX1 && y >= barY0 && y <= barY1;
      if (onBar && rgb[0] >= 200 && rgb[1] >= 200 && rgb[2] >= 200) c.titleOnBar++;
      // The arrows, also where the glow of the checker's light squares lies over them.
      if (rgb[0] >= 200 && rgb[1] < 90 && rgb[2] < 90) c.red++;
      else if (rgb[1] >= 200 && rgb[0] < 90 && rgb[2] < 90) c.green++;
      else if (rgb[2] >= 220 && rgb[0] < 30 && rgb[1] < 30) c.blue++;
      else if (rgb == std::array<unsigned long, 3>{0, 0, 0}) c.black++;
      else if (x > quadRight && rgb[0] == rgb[1] && rgb[1] == rgb[2]) c.title++;
      else if (rgb[0] > 150 && rgb[1] > 150 && rgb[2] > 150) c.light++;
      else if (rgb[2] > rgb[0] + 40 && rgb[2] > rgb[1] + 40) c.dark++;
      else if (rgb[0] >= 230 && rgb[1] >= 170 && rgb[1] <= 210 && rgb[2] >= 10 && rgb[2] <= 45) c.stripe++;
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
  pid_t pid = Spawn(root.path(), x.display, {"-ws", kAttractSceneOnly, "-r640x480"});
  int width = 0, height = 0;
  Window w = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &w);
  // The game starts within its first frames: read the window until the arrows are there, and the
  // attract scene, which takes every light away at its start, and its clip are playing.
  Census c;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (mapped && std::chrono::steady_clock::now() < until) {
    c = Count(dpy, w, width, height);
    if (c.red > 0 && c.green > 0 && c.blue > 0 && c.light > 0 && c.title > 0 && c.stripe > 0 && c.magenta > 0) break;
    usleep(100 * 1000);
  }
  // One more frame later: the same picture, complete.
  usleep(200 * 1000);
  Row blockRow;
  if (mapped) {
    c = Count(dpy, w, width, height);
    // Seven eighths down the picture, which the window shows between bars.
    int frame[4];
    VidFitRect(width, height, 1.0f / kObjScreenAspect, frame);
    blockRow = ReadRow(dpy, w, width, frame[1] + frame[3] * 7 / 8);
  }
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
  EXPECT_GT(c.stripe, 0) << "the attract scene is not playing";
  // The block in the left half of a row below the quad, lit while the scene plays. The roll
  // turns world up to the window's right: from the middle leftwards, the black, the glow on it
  // past the lit edge, the lit top face white, then the front face the light misses, grey from
  // the ambient light alone.
  ASSERT_EQ(int(blockRow.px.size()), width);
  int lit = -1;
  for (int x = width / 2; x >= 0 && lit < 0; x--)
    if (blockRow.at(x)[0] >= 220 && blockRow.at(x)[1] >= 220 && blockRow.at(x)[2] >= 220) lit = x;
  ASSERT_GT(lit, 40) << "no lit face";
  const Rgb& unlit = blockRow.at(lit - 40);
  EXPECT_GT(unlit[0], 30);
  EXPECT_LT(unlit[0], 150);
  const Rgb& glow = blockRow.at(lit + 4);
  EXPECT_GT(glow[0], 2);
  EXPECT_LT(glow[0], unlit[0]);
  EXPECT_EQ(blockRow.at(lit + 40), (Rgb{0, 0, 0}));
  // "QUENDLE" in ordwyn24: some 20 pixels high and 100 long, a part of it over the magenta bar
  // (the bar alone has no white).
  EXPECT_GT(c.title, 500);
  EXPECT_GT(c.titleOnBar, 100) << "the title is hidden";
  auto lines = LogMessages(root.read(kLog));
  EXPECT_EQ(IndexOf(lines, std::regex("Couldn't add.*")), std::string::npos);
  EXPECT_EQ(IndexOf(lines, std::regex("LOCKUP.*")), std::string::npos);
}

}  // namespace
