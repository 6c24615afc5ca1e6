// The attract scene's crates in the built process, stepped by a fixed frame time: the window read
// back shows them high when the scene has placed them, lower as they fall, then still on their
// floor, stacked two rows high; and high again when the scene starts once more (the frames
// between two runs are not swapped).
#include <cmath>
#include <string>
#include <vector>

#include "objects/obj.h"
#include "process_fixture.h"
#include "render/vid.h"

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
constexpr int kStillFrames = 120;  // two seconds of the fixed 16 ms frame step
// A loaded machine may draw fewer than kStillFrames before the next run places the crates high
// again: a top held this many frames up to then counts as still too.
constexpr int kStillFramesBeforeAgain = 30;

// The crates' light boards as the scene's lights show them: warm wood, not the stripe's yellow
// (no blue in it) nor the white or grey of the other pieces.
bool Wood(const Rgb& p) {
  auto [r, g, b] = p;
  return r >= 120 && r > g && g > b && r - b > 70 && b >= 40 && g * 100 >= r * 55 && g * 100 <= r * 85;
}

// The tangents of half the picture's height and width seen through the rolled lens.
float TanHigh() { return std::tan(kLens * kObjScreenAspect * 0.5f) / kObjScreenAspect; }
float TanWide() { return std::tan(kLens * kObjScreenAspect * 0.5f); }

// The height of the highest crate row over the floor in world units, or -100 when none shows;
// false when the window could not be read. The rows of the view are columns of the window.
bool TopOfBoxes(const Game& game, float* top) {
  Shot shot = game.Read();
  if (shot.Empty()) return false;
  int width = shot.width, height = shot.height;
  int frame[4];
  VidFitRect(width, height, 1.0f / kObjScreenAspect, frame);
  float depth = kEyeZ - kFrontZ;
  float upUnit = float(frame[2]) * 0.5f / (TanHigh() * depth);   // pixels a unit of height
  float acrossUnit = float(frame[3]) * 0.5f / (TanWide() * depth);  // and of width
  float cx = float(frame[0]) + float(frame[2]) * 0.5f, cy = float(frame[1]) + float(frame[3]) * 0.5f;
  int y0 = int(cy + kLeft * acrossUnit), y1 = int(cy + kRight * acrossUnit);
  int floorColumn = int(cx + (kFloorTop - kEyeY) * upUnit) + 2;  // just above the floor's top
  *top = -100;
  for (int x = width - 1; x > floorColumn && *top < -99; x--)
    if (shot.Count(Wood, x, y0, x + 1, y1) >= kRowPixels) *top = kEyeY + (float(x) - cx) / upUnit;
  return true;
}

struct Sample {
  int64_t ms;
  float top;
};

TEST(AppProcess, TheAttractScenesBoxesFallOntoTheirFloorAndSettleEachTimeItStarts) {
  Game game;
  ASSERT_TRUE(game.Start({"-ws", kAttractSceneOnly, "-r640x480", "-f16"}));
  ASSERT_TRUE(game.WaitForWindow()) << game.Log();
  Frames frames;
  ASSERT_TRUE(frames.Start(game.dpy, game.window));
  // Phases: placed high, falling lower, still on the floor, high again with the next run.
  enum { HIGH, LOWER, STILL, AGAIN, DONE };
  int phase = HIGH;
  float high = 0, still = 0;
  float stillTop = 0;
  int stillFrames = 0;  // frames drawn since the top was last seen to change
  std::vector<Sample> seen;
  int64_t t0 = NowMs();
  game.WaitForSteps([&] {
    float top = 0;
    if (!TopOfBoxes(game, &top)) return phase;
    int drawn = frames.Drawn();
    if (seen.empty() || seen.back().top != top) seen.push_back({NowMs() - t0, top});
    switch (phase) {
      case HIGH:
        if (top > kSettledTop + 1.2f) high = top, phase = LOWER;
        break;
      case LOWER:
        if (top < high - 0.5f && top > kFloorTop) phase = STILL, stillTop = top, stillFrames = 0;
        break;
      case STILL:
        // Still: the same top over two seconds of the game's frames, or until the next run.
        if (top > kSettledTop + 1.2f && stillFrames >= kStillFramesBeforeAgain) still = stillTop, phase = DONE;
        else if (top != stillTop) stillTop = top, stillFrames = 0;
        else if ((stillFrames += drawn) >= kStillFrames) still = top, phase = AGAIN;
        break;
      case AGAIN:
        if (top > kSettledTop + 1.2f) phase = DONE;
        break;
    }
    return phase;
  }, DONE);
  game.Stop();
  std::string trace;
  for (const Sample& s : seen) trace += std::to_string(s.ms) + ":" + std::to_string(s.top) + " ";
  RecordProperty("tops", trace);
  EXPECT_EQ(phase, DONE) << "phase " << phase << "; tops " << trace << "\nlog:\n" << game.Log();
  EXPECT_NEAR(still, kSettledTop, 0.1f) << trace;
}

}  // namespace
