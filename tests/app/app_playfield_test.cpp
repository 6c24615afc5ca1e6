// The self-playing game of the attract loop in the built process, stepped by a fixed frame time
// and read back from the window: the lit tile wall fills the view, a block comes to rest on the
// handle, and when the tower reaches the next zone the camera draws back, so the wall's tiles
// show smaller.
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "process_fixture.h"
#include <X11/Xutil.h>

namespace {

using namespace apptest;

constexpr int64_t kGameWaitMs = 240000;  // the attract scene first, then a game to its second zone

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Px {
  int r, g, b;
};

Px At(XImage* img, int x, int y) {
  unsigned long p = XGetPixel(img, x, y);
  return {int((p & img->red_mask) >> 16), int((p & img->green_mask) >> 8), int(p & img->blue_mask)};
}

// The wall's tiles: blue however the light falls on them.
bool Tile(const Px& p) { return p.b > 90 && p.b > p.r + 60 && p.b > p.g + 40; }
// The blocks' warm colours (orange, red, yellow), lit or in shade.
bool Warm(const Px& p) { return p.r > 120 && p.r > p.b + 70; }
// The handle: white, or grey on its shaded side.
bool Pale(const Px& p) { return p.r > 110 && std::abs(p.r - p.b) < 40 && std::abs(p.r - p.g) < 40; }

struct View {
  int tiles = 0, total = 0;
  bool blockOnHandle = false;  // a warm run that ends against the handle in the same row
  int tileRun = 0;             // the median length of the tile runs along a row clear of the tower
};

// Runs of tile pixels along row y, as long as a tile at least.
std::vector<int> TileRuns(XImage* img, int width, int y) {
  std::vector<int> runs;
  int run = 0;
  for (int x = 0; x <= width; x++) {
    if (x < width && Tile(At(img, x, y))) {
      run++;
      continue;
    }
    if (run >= 12) runs.push_back(run);
    run = 0;
  }
  return runs;
}

bool Read(Display* dpy, Window w, int width, int height, View* v) {
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return false;
  *v = View{};
  v->total = width * height;
  for (int y = 0; y < height; y++) {
    int warmEnd = -100;  // the last warm pixel of this row
    for (int x = 0; x < width; x++) {
      Px p = At(img, x, y);
      if (Tile(p)) v->tiles++;
      if (Warm(p)) warmEnd = x;
      else if (Pale(p) && x - warmEnd <= 3) v->blockOnHandle = true;
    }
  }
  // The tower stands in the lower half of the rolled screen: the rows near the top show the wall
  // alone. The first zone's tiles are some 55 pixels across, the next zone's some 40.
  std::vector<int> runs;
  for (int y : {height / 8, height / 6, height / 5}) {
    std::vector<int> r = TileRuns(img, width, y);
    runs.insert(runs.end(), r.begin(), r.end());
  }
  if (!runs.empty()) {
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    v->tileRun = runs[runs.size() / 2];
  }
  XDestroyImage(img);
  return true;
}

TEST(AppProcess, TheSelfPlayingGameShowsTheWallABlockOnTheHandleAndTheNextZonesView) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  pid_t pid = Spawn(root.path(), x.display, {"-ws", kSelfPlayOnly, "-r640x480", "-f16"});
  int width = 0, height = 0;
  Window win = 0;
  ASSERT_TRUE(WaitForMappedWindow(dpy, pid, &width, &height, &win)) << root.read(kLog);
  enum { WALL, BLOCK, RAISED, DONE };
  int phase = WALL;
  int firstRun = 0, raisedRun = 0, wallTiles = 0;
  std::string trace;
  for (int64_t end = NowMs() + kGameWaitMs; phase != DONE && NowMs() < end;) {
    View v;
    if (!Read(dpy, win, width, height, &v)) continue;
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
    struct timespec pause = {0, 50 * 1000000};
    nanosleep(&pause, nullptr);
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  WaitExit(pid);
  RecordProperty("views", trace);
  ASSERT_EQ(phase, DONE) << "phase " << phase << "; tiles/run " << trace << "\nlog:\n" << root.read(kLog);
  EXPECT_GT(wallTiles, width * height / 3) << "the wall fills most of the view";
  EXPECT_GE(firstRun, 40) << trace;
  EXPECT_LT(raisedRun, firstRun) << trace;
  auto lines = LogMessages(root.read(kLog));
  EXPECT_EQ(IndexOf(lines, std::regex("LOCKUP.*")), std::string::npos) << root.read(kLog);
}

}  // namespace
