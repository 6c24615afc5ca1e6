// The test clips' frames: eight colour bars over the upper half, a square that moves four pixels
// a frame across the lower half, and the frame number as eight blocks (most significant bit
// first; lit white, unlit dark grey). The alpha clip keeps the bars' upper half, the square and
// the blocks opaque and everything else clear.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace clip {

struct Colour {
  uint8_t r, g, b, a;
};
enum { BARS = 8, BLOCKS = 8, SQUARE_STEP = 4 };
extern const Colour kBars[BARS];
constexpr Colour kLit = {255, 255, 255, 255};
constexpr Colour kUnlit = {64, 64, 64, 255};
constexpr Colour kSquare = {255, 255, 255, 255};

struct Rect {
  int x0, y0, x1, y1;
};
// Where the pieces lie in a width x height frame.
Rect BarRect(int width, int height, int bar);
Rect SquareRect(int width, int height, int frame);
Rect BlockRect(int width, int height, int block);
// The colour of a pixel of frame `frame` (alpha: the alpha clip's).
Colour Pixel(int width, int height, int frame, int x, int y, bool alpha);
// The frame's RGBA pixels, width x height (alpha: the alpha clip's colours and alpha).
std::vector<uint8_t> Frame(int width, int height, int frame, bool alpha);
// The alpha clip's encoded picture: the colour above, the alpha as grey below (width x 2 height).
std::vector<uint8_t> StackedFrame(int width, int height, int frame);
// Writes a clip of frames through the capture encoder: 0, or the encoder's error.
int WriteClip(const std::string& path, int width, int height, int frames, bool alpha);

}  // namespace clip
