#include "clipframes.h"

#include <algorithm>

#include "media/video.h"

namespace clip {

const Colour kBars[BARS] = {
    {255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {0, 255, 0, 255},
    {255, 0, 255, 255},   {255, 0, 0, 255},   {0, 0, 255, 255},   {0, 0, 0, 255},
};

namespace {

constexpr Colour kClear = {0, 0, 0, 0};
constexpr Colour kBlack = {0, 0, 0, 255};
enum { BIT_RATE = 2000000, QUALITY = 63 };

bool In(const Rect& r, int x, int y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

}  // namespace

Rect BarRect(int width, int height, int bar) {
  return {bar * width / BARS, 0, (bar + 1) * width / BARS, height / 2};
}

Rect SquareRect(int width, int height, int frame) {
  int side = height / 8;
  int x = (frame * SQUARE_STEP) % (width - side);
  return {x, height * 9 / 16, x + side, height * 9 / 16 + side};
}

Rect BlockRect(int width, int height, int block) {
  int w = width / (BLOCKS * 2);
  return {w / 2 + block * 2 * w, height * 13 / 16, w / 2 + block * 2 * w + w, height * 15 / 16};
}

Colour Pixel(int width, int height, int frame, int x, int y, bool alpha) {
  for (int b = 0; b < BARS; b++)
    if (In(BarRect(width, height, b), x, y)) return alpha && y >= height / 4 ? kClear : kBars[b];
  if (In(SquareRect(width, height, frame), x, y)) return kSquare;
  for (int k = 0; k < BLOCKS; k++)
    if (In(BlockRect(width, height, k), x, y)) return (frame >> (BLOCKS - 1 - k)) & 1 ? kLit : kUnlit;
  return alpha ? kClear : kBlack;
}

std::vector<uint8_t> Frame(int width, int height, int frame, bool alpha) {
  std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      Colour c = Pixel(width, height, frame, x, y, alpha);
      uint8_t* p = &out[(size_t(y) * size_t(width) + size_t(x)) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  return out;
}

std::vector<uint8_t> StackedFrame(int width, int height, int frame) {
  // The capture helper stacks a bottom-up image (a screen read back); the frame is top-down, so
  // it is flipped once before and the stack flipped back after.
  std::vector<uint8_t> top = Frame(width, height, frame, true), up(top.size());
  const size_t row = size_t(width) * 4;
  for (int y = 0; y < height; y++) std::copy_n(&top[size_t(height - 1 - y) * row], row, &up[size_t(y) * row]);
  std::vector<uint8_t> out(top.size() * 2);
  VideoCaptureFlip(up.data(), width, height, 1, out.data());
  return out;
}

int WriteFrames(const std::string& path, int width, int height, int frames, bool alpha,
                const std::function<std::vector<uint8_t>(int)>& frame) {
  VideoCapture* c = nullptr;
  int r = VideoCaptureOpen(&c, path.c_str(), width, height, BIT_RATE, QUALITY, alpha);
  if (r != 0) return r;
  for (int f = 0; f < frames && r == 0; f++) {
    std::vector<uint8_t> px = frame(f);
    r = VideoCaptureFrame(c, px.data(), 4, f == frames - 1);
  }
  int closed = VideoCaptureClose(c);
  return r ? r : closed;
}

int WriteClip(const std::string& path, int width, int height, int frames, bool alpha) {
  return WriteFrames(path, width, height, frames, alpha, [&](int f) {
    return alpha ? StackedFrame(width, height, f) : Frame(width, height, f, false);
  });
}

}  // namespace clip
