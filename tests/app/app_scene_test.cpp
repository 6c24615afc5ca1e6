// The attract scene in the built process: the window read back shows the scene's pieces, the
// sign actor appearing when the scene's program fires its trigger, and the scene playing again
// (the frames between two runs are not swapped, so a new run shows as the actor gone again).
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "process_fixture.h"
#include <X11/Xutil.h>

namespace {

using namespace apptest;

struct Counts {
  int red = 0;     // the sign actor
  int yellow = 0;  // the stripe placed with the file
  bool ok = false;
};

constexpr int kLeftEdge = 330;

Counts Read(Display* dpy, Window w, int width, int height) {
  Counts c;
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return c;
  // Right of the clip's bars and the sparks, which carry such colours too (the roll turns the
  // pieces' up to the window's right, where the world leaves black).
  for (int y = 0; y < height; y += 2)
    for (int x = kLeftEdge; x < width; x += 2) {
      unsigned long p = XGetPixel(img, x, y);
      int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      // The pieces' colours, not the pure ones of the axis arrows and the clip's bars: the sign's
      // lit red face, and the stripe's own yellow (it is drawn unlit).
      if (r >= 200 && g >= 30 && g <= 130 && b >= 30 && b <= 130 && r - std::max(g, b) >= 110) c.red++;
      if (r >= 230 && g >= 170 && g <= 210 && b >= 10 && b <= 45) c.yellow++;
    }
  XDestroyImage(img);
  c.ok = true;
  return c;
}

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

TEST(AppProcess, TheAttractSceneShowsItsPiecesItsActorAtItsTriggerAndPlaysAgain) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  pid_t pid = Spawn(root.path(), x.display, {"-ws", kAttractSceneOnly, "-r640x480"});
  int width = 0, height = 0;
  Window win = 0;
  bool mapped = WaitForMappedWindow(dpy, pid, &width, &height, &win);
  ASSERT_TRUE(mapped) << root.read(kLog);
  // Phases: the pieces without the actor, the actor, a new run without it, the actor again.
  enum { BEFORE, WITH_ACTOR, ENDED, AGAIN, DONE };
  int phase = BEFORE;
  Counts before, after;
  for (int64_t end = NowMs() + 40000; phase != DONE && NowMs() < end;) {
    Counts c = Read(dpy, win, width, height);
    if (!c.ok) continue;
    switch (phase) {
      case BEFORE:
        if (c.yellow > 0 && c.red == 0) before = c, phase = WITH_ACTOR;
        break;
      case WITH_ACTOR:
        if (c.red > 0) after = c, phase = ENDED;
        break;
      case ENDED:
        if (c.red == 0) phase = AGAIN;
        break;
      case AGAIN:
        if (c.red > 0) phase = DONE;
        break;
    }
    struct timespec pause = {0, 40 * 1000000};
    nanosleep(&pause, nullptr);
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  WaitExit(pid);
  EXPECT_EQ(phase, DONE) << "phase " << phase << "; log:\n" << root.read(kLog);
  EXPECT_GT(before.yellow, 0);
  EXPECT_EQ(before.red, 0);
  EXPECT_GT(after.red, 0);
  EXPECT_EQ(root.read(kLog).find("GameSceneLoad error"), std::string::npos);
}

}  // namespace
