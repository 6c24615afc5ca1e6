// Clips for the video tests: made through the capture encoder, or straight through libtheora
// when a test needs comments or a picture offset the capture does not write; a clock the test
// moves; readers of the decoded picture.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/video.h"
#include "support/testroot.h"

namespace vidtest {

// Fills the frame's RGBA pixels (width x height, 4 bytes each).
using FrameFn = std::function<void(int frame, int width, int height, uint8_t* rgba)>;

struct Rgba {
  int r, g, b, a;
};
// Every pixel of the frame one colour.
FrameFn Solid(const std::vector<Rgba>& perFrame);
// The upper half colour c, the lower half the alpha image (grey a): an alpha-stacked frame.
FrameFn Stacked(const std::vector<Rgba>& perFrame);

// The file the capture encoder writes (height doubled when alpha stacked: fn then fills both
// halves).
std::vector<uint8_t> CaptureClip(const std::string& path, int width, int height, int frames,
                                 bool alphaStacked, const FrameFn& fn, int bitRate = 2000000,
                                 int quality = 63);

struct RawSpec {
  int width = 32, height = 32;  // the picture
  int picX = 0, picY = 0;       // its offset in the coded frame
  int frames = 1;
  std::vector<std::string> comments;
};
std::vector<uint8_t> RawClip(const RawSpec& spec, const FrameFn& fn);

std::vector<uint8_t> ReadFile(const std::string& path);

// The test clock of the videos (ms).
extern uint64_t gNowMs;
uint64_t TestClock();

// The mean colour of the decoder's picture over a rectangle.
Rgba Mean(const VideoDecoder* v, int x0, int y0, int x1, int y1);
// Within tol on every channel (alpha too when expected.a >= 0).
::testing::AssertionResult Near(const Rgba& got, const Rgba& expected, int tol);

// A decoder opened on the data (kept by the caller) with texture 0: null on failure.
VideoDecoder* Open(const std::vector<uint8_t>& data, uint32_t texture = 0);

}  // namespace vidtest
