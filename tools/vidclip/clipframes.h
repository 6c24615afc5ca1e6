// The clips' frames. The test clips: eight colour bars over the upper half, a square that moves four pixels
// a frame across the lower half, and the frame number as eight blocks (most significant bit
// first; lit white, unlit dark grey). The alpha clip keeps the bars' upper half, the square and
// the blocks opaque and everything else clear.
#pragma once
#include <cstdint>
#include <functional>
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
// Writes `frames` RGBA frames made by frame(index) through the capture encoder (alpha: stacked
// frames, twice as high): 0, or the encoder's error.
int WriteFrames(const std::string& path, int width, int height, int frames, bool alpha,
                const std::function<std::vector<uint8_t>(int)>& frame);
// Writes a test clip of frames through the capture encoder: 0, or the encoder's error.
int WriteClip(const std::string& path, int width, int height, int frames, bool alpha);

// The title clip: the game's name in large gold letters with a dark outline on a deep blue
// ground, faded in over its first frames, a shine sweeping across it, and a row of blocks
// dropping into place under it one by one; its last frames hold the finished card.
constexpr char kTitle[] = "QUENDLE";
constexpr char kTitleFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
enum { TITLE_FADE_FRAMES = 15, TITLE_BLOCKS = 7 };
constexpr Colour kTitleGround = {10, 20, 70, 255};
constexpr Colour kTitleGold = {255, 200, 40, 255};
constexpr Colour kTitleOutline = {90, 20, 0, 255};
extern const Colour kTitleBlocks[TITLE_BLOCKS];

// The letters' coverage (0-255) of a width x height frame, laid out once per face and size.
struct TitleLayout {
  int width = 0, height = 0;
  std::vector<uint8_t> fill, outline;  // the letters, and the letters grown by the outline
  Rect letters;                        // the box the letters take
};
// False with a message when the face cannot be read or the title does not fit.
bool LayOutTitle(const std::string& face, int width, int height, TitleLayout* out, std::string* error);
// Where block k of the row stands once it has landed.
Rect TitleBlockRect(const TitleLayout& t, int block);
// The title clip's frame `frame` of `frames`, RGBA.
std::vector<uint8_t> TitleFrame(const TitleLayout& t, int frame, int frames);
// Writes the title clip: 0, the encoder's error, or -1 (with a message) for a face that fails.
int WriteTitleClip(const std::string& path, const std::string& face, int width, int height, int frames,
                   std::string* error);

}  // namespace clip
