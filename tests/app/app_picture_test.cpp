// The run command's first picture, read back from the window of the built binary: the quad of
// ordwyn.q7 textured with its checker through shader1, and the arrows of the compiled-in "axis"
// routine beside it, seen through the main camera set from the "view" resource, on the cleared
// screen; below the quad the white block lit by perm.cf's lights through shader3, its lit top
// face glowing past its edge, and the attract scene's pieces; over it the white title drawn
// through the overlay camera.
#include <algorithm>
#include <string>

#include "app/app.h"
#include "objects/obj.h"
#include "process_fixture.h"
#include "render/vid.h"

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

// The window's pixels by colour: red, green, blue, exact black, and anything else.
Census Count(const Shot& s) {
  Census c;
  const int width = s.width, height = s.height;
  int quadRight = -1;  // the checker's dark colour never leaves the quad
  int barX0 = width, barY0 = height, barX1 = -1, barY1 = -1;  // the magenta bar's box
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      auto [r, g, b] = s.At(x, y);
      if (b > r + 40 && b > g + 40 && b != 255 && x > quadRight) quadRight = x;
      if (r > 200 && g < 70 && b > 200) {
        c.magenta++;
        barX0 = std::min(barX0, x), barY0 = std::min(barY0, y);
        barX1 = std::max(barX1, x), barY1 = std::max(barY1, y);
      }
    }
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const Rgb& rgb = s.At(x, y);
      bool onBar = x >= barX0 && x <= barX1 && y >= barY0 && y <= barY1;
      if (onBar && rgb[0] >= 200 && rgb[1] >= 200 && rgb[2] >= 200) c.titleOnBar++;
      // The arrows, also where the glow of the checker's light squares lies over them.
      if (rgb[0] >= 200 && rgb[1] < 90 && rgb[2] < 90) c.red++;
      else if (rgb[1] >= 200 && rgb[0] < 90 && rgb[2] < 90) c.green++;
      else if (rgb[2] >= 220 && rgb[0] < 30 && rgb[1] < 30) c.blue++;
      else if (rgb == Rgb{0, 0, 0}) c.black++;
      else if (x > quadRight && rgb[0] == rgb[1] && rgb[1] == rgb[2]) c.title++;
      else if (rgb[0] > 150 && rgb[1] > 150 && rgb[2] > 150) c.light++;
      else if (rgb[2] > rgb[0] + 40 && rgb[2] > rgb[1] + 40) c.dark++;
      else if (rgb[0] >= 230 && rgb[1] >= 170 && rgb[1] <= 210 && rgb[2] >= 10 && rgb[2] <= 45) c.stripe++;
      else c.other++;
    }
  }
  return c;
}

TEST(AppProcess, TheFirstPictureShowsTheTexturedQuadBesideTheAxes) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws", kAttractSceneOnly, "-r640x480"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  // The game starts within its first frames: read the window until the arrows are there, and the
  // attract scene, which takes every light away at its start, and its clip are playing.
  Census c;
  game.WaitUntil([&] {
    c = Count(game.Read());
    return c.red > 0 && c.green > 0 && c.blue > 0 && c.light > 0 && c.title > 0 && c.stripe > 0 && c.magenta > 0;
  }, kWaitMs, 100);
  // One more frame later: the same picture, complete.
  Frames frames;
  if (frames.Start(game.dpy, game.window)) frames.Wait(1, game.pid);
  c = Count(game.Read());
  // Seven eighths down the picture, which the window shows between bars.
  int frame[4];
  VidFitRect(game.width, game.height, 1.0f / kObjScreenAspect, frame);
  Shot blockRow = game.Read(0, frame[1] + frame[3] * 7 / 8, game.width, 1);
  int width = game.width;
  int status = game.Stop();
  EXPECT_EQ(status, APP_EXIT_OK) << game.Log();
  // Each arrow is a line of some 100 pixels at this distance, with its head.
  EXPECT_GT(c.red, 60) << game.Log();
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
  ASSERT_EQ(blockRow.width, width);
  auto at = [&](int x) { return blockRow.At(x, 0); };
  int lit = -1;
  for (int x = width / 2; x >= 0 && lit < 0; x--)
    if (at(x)[0] >= 220 && at(x)[1] >= 220 && at(x)[2] >= 220) lit = x;
  ASSERT_GT(lit, 40) << "no lit face";
  const Rgb& unlit = at(lit - 40);
  EXPECT_GT(unlit[0], 30);
  EXPECT_LT(unlit[0], 150);
  const Rgb& glow = at(lit + 4);
  EXPECT_GT(glow[0], 2);
  EXPECT_LT(glow[0], unlit[0]);
  EXPECT_EQ(at(lit + 40), (Rgb{0, 0, 0}));
  // "QUENDLE" in ordwyn24: some 20 pixels high and 100 long, a part of it over the magenta bar
  // (the bar alone has no white).
  EXPECT_GT(c.title, 500);
  EXPECT_GT(c.titleOnBar, 100) << "the title is hidden";
  auto lines = game.LogLines();
  EXPECT_EQ(IndexOf(lines, std::regex("Couldn't add.*")), std::string::npos);
  EXPECT_EQ(IndexOf(lines, std::regex("LOCKUP.*")), std::string::npos);
}

}  // namespace
