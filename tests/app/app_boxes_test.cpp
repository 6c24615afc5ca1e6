// The attract scene's crates in the built process, stepped by a fixed frame time: the window read
// back shows them high when the scene has placed them, lower as they fall, then still on their
// floor, stacked two rows high; and high again when the scene starts once more (the frames
// between two runs are not swapped).
#include <signal.h>
#include <time.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/obj.h"
#include "process_fixture.h"
#include "render/vid.h"
#include <X11/Xutil.h>

namespace {

using namespace apptest;

// The crates stand in the view of perm.cf's camera ("view" of ordwyn.q7: the eye at y 1.5, z 8,
// its lens 0.7853982 rad). Their front faces lie at z -3.5: on the rolled 640 x 480 window, whose
// picture is a 640 x 360 frame between bars, a height y of those faces shows at window x, the
// world's up running to the window's right, its x down the window.
constexpr float kEyeY = 1.5f, kEyeZ = 8.0f, kLens = 0.7853982f, kFrontZ = -3.5f;
// The columns over the crates (x from -1.6 to 1.6) and inside the floor, clear of other pieces.
constexpr float kLeft = -1.5f, kRight = 1.5f;
constexpr float kFloorTop = 2.4f;
constexpr float kSettledTop = kFloorTop + 2.0f;  // two rows of unit crates
constexpr int kRowPixels = 20;  // pixels of the crates' boards that make a row part of a crate

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The crates' light boards as the scene's lights show them: warm wood, not the stripe's yellow
// (no blue in it) nor the white or grey of the other pieces.
bool Wood(unsigned long p) {
  int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  return r >= 120 && r > g && g > b && r - b > 70 && b >= 40 && g * 100 >= r * 55 && g * 100 <= r * 85;
}

// The tangents of half the picture's height and width seen through the rolled lens.
float TanHigh() { return std::tan(kLens * kObjScreenAspect * 0.5f) / kObjScreenAspect; }
float TanWide() { return std::tan(kLens * kObjScreenAspect * 0.5f); }

// The height of the highest crate row over the floor in world units, or -100 when none shows;
// false when the window could not be read. The rows of the view are columns of the window.
bool TopOfBoxes(Display* dpy, Window w, int width, int height, float* top) {
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return false;
  int frame[4];
  VidFitRect(width, height, 1.0f / kObjScreenAspect, frame);
  float depth = kEyeZ - kFrontZ;
  float upUnit = float(frame[2]) * 0.5f / (TanHigh() * depth);   // pixels a unit of height
  float acrossUnit = float(frame[3]) * 0.5f / (TanWide() * depth);  // and of width
  float cx = float(frame[0]) + float(frame[2]) * 0.5f, cy = float(frame[1]) + float(frame[3]) * 0.5f;
  int y0 = int(cy + kLeft * acrossUnit), y1 = int(cy + kRight * acrossUnit);
  int floorColumn = int(cx + (kFloorTop - kEyeY) * upUnit) + 2;  // just above the floor's top
  *top = -100;
  for (int x = width - 1; x > floorColumn && *top < -99; x--) {
    int n = 0;
    for (int y = y0; y < y1; y++) n += Wood(XGetPixel(img, x, y));
    if (n >= kRowPixels) *top = kEyeY + (float(x) - cx) / upUnit;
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
        if (top > kSettledTop + 1.2f) high = top, phase = LOWER;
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
        if (top > kSettledTop + 1.2f) phase = DONE;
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
