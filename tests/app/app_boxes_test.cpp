// The attract scene's boxes in the built process, stepped by a fixed frame time: the window read
// back shows them high when the scene has placed them, lower as they fall, then still on their
// floor, stacked two rows high; and high again when the scene starts once more (the frames
// between two runs are not swapped).
#include <signal.h>
#include <time.h>

#include <string>
#include <vector>

#include "process_fixture.h"
#include <X11/Xutil.h>

namespace {

using namespace apptest;

// The flat picture's view: 8 units across the window's height, as many along its width as the
// aspect gives. The display's roll turns it as it turns the cameras: the view's up runs to the
// window's right, its x down the window.
constexpr float kViewHeight = 8.0f;
// The columns over the boxes (x from -1.6 to 1.6) and inside the floor, clear of other pieces.
constexpr float kLeft = -1.5f, kRight = 1.5f;
constexpr float kFloorTop = 0.5f;
constexpr float kSettledTop = kFloorTop + 2.0f;  // two rows of unit boxes
constexpr int kRowPixels = 8;  // pixels of the mesh colour that make a row part of a box

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The flat picture's colour of a d3 mesh (0.85, 0.7, 0.45).
bool MeshColour(unsigned long p) {
  int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return r >= 205 && r <= 229 && g >= 166 && g <= 190 && b >= 103 && b <= 127;
}

// The height of the highest box row over the floor in world units, or -100 when none shows;
// false when the window could not be read. The rows of the view are columns of the window.
bool TopOfBoxes(Display* dpy, Window w, int width, int height, float* top) {
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return false;
  float unit = float(height) / kViewHeight;  // pixels a unit, both ways
  int y0 = int(height / 2 + kLeft * unit), y1 = int(height / 2 + kRight * unit);
  int floorColumn = int(width / 2 + kFloorTop * unit) + 2;  // just above the floor's top
  *top = -100;
  for (int x = width - 1; x > floorColumn && *top < -99; x--) {
    int n = 0;
    for (int y = y0; y < y1; y++) n += MeshColour(XGetPixel(img, x, y));
    if (n >= kRowPixels) *top = (x - width / 2) / unit;
  }
  XDestroyImage(img);
  return true;
}

struct Sample {
  int64_t ms;
  float top;
};

TEST(AppProcess, TheAttractScenesBoxesFallOntoTheirFloorAndSettleEachTimeItStarts) {
  Xvfb x;
  ASSERT_TRUE(x.Start()) << "Xvfb did not start";
  Display* dpy = x.Watch();
  ASSERT_NE(dpy, nullptr);
  qtest::TempRoot root;
  LinkData(root);
  pid_t pid = Spawn(root.path(), x.display, {"-ws", kAttractSceneOnly, "-r640x480", "-f16"});
  int width = 0, height = 0;
  Window win = 0;
  ASSERT_TRUE(WaitForMappedWindow(dpy, pid, &width, &height, &win)) << root.read(kLog);
  // Phases: placed high, falling lower, still on the floor, high again with the next run.
  enum { HIGH, LOWER, STILL, AGAIN, DONE };
  int phase = HIGH;
  float high = 0, still = 0;
  Sample stillFrom = {0, 0};
  std::vector<Sample> seen;
  for (int64_t end = NowMs() + 60000; phase != DONE && NowMs() < end;) {
    float top = 0;
    if (!TopOfBoxes(dpy, win, width, height, &top)) continue;
    int64_t now = NowMs();
    if (seen.empty() || seen.back().top != top) seen.push_back({now, top});
    switch (phase) {
      case HIGH:
        if (top > kSettledTop + 1.5f) high = top, phase = LOWER;
        break;
      case LOWER:
        if (top < high - 0.5f && top > kFloorTop) phase = STILL, stillFrom = {now, top};
        break;
      case STILL:
        // Still: the same top for two seconds of reads.
        if (top != stillFrom.top) stillFrom = {now, top};
        else if (now - stillFrom.ms >= 2000) still = top, phase = AGAIN;
        break;
      case AGAIN:
        if (top > kSettledTop + 1.5f) phase = DONE;
        break;
    }
    struct timespec pause = {0, 20 * 1000000};
    nanosleep(&pause, nullptr);
  }
  XCloseDisplay(dpy);
  kill(pid, SIGTERM);
  WaitExit(pid);
  std::string trace;
  for (const Sample& s : seen) trace += std::to_string(s.ms - seen[0].ms) + ":" + std::to_string(s.top) + " ";
  RecordProperty("tops", trace);
  EXPECT_EQ(phase, DONE) << "phase " << phase << "; tops " << trace << "\nlog:\n" << root.read(kLog);
  EXPECT_NEAR(still, kSettledTop, 0.1f) << trace;
}

}  // namespace
