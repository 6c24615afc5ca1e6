// The title clip's frames: the game's name rasterised with FreeType from a free face, outlined,
// gold with a moving shine, over a blue ground, with a row of coloured blocks dropping in below.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "clipframes.h"

namespace clip {

const Colour kTitleBlocks[TITLE_BLOCKS] = {
    {242, 140, 25, 255}, {217, 51, 38, 255},  {255, 200, 40, 255}, {51, 191, 76, 255},
    {38, 166, 217, 255}, {64, 89, 217, 255},  {191, 64, 191, 255},
};

namespace {

constexpr float kTitleWidthShare = 0.8f;   // of the frame's width the letters take at most
constexpr float kTitleHeightShare = 0.4f;  // and of its height
constexpr float kTitleTop = 0.18f;         // the letters' top, a share of the height from the top
constexpr int kProbePixels = 100;          // the size the title is first measured at
constexpr int kOutlineDivisor = 40;        // the outline is the frame's height over this, at least 1
constexpr float kBlockShare = 0.07f;       // a block's side, of the frame's width
constexpr float kGroundDarkening = 0.45f;  // the ground's bottom against its top
// The ground fades to black over these shares of the width and height at the edges, so that the
// card melts into the black around it.
constexpr float kEdgeFadeX = 0.12f, kEdgeFadeY = 0.2f;
// The timeline, in shares of the clip: the fade, the shine's sweep, the blocks' drops.
constexpr float kFadeEnd = 0.12f, kShineStart = 0.15f, kShineEnd = 0.55f;
constexpr float kBlocksStart = 0.12f, kBlockDrop = 0.08f, kBlocksEnd = 0.6f;
constexpr float kShineWidth = 0.08f;  // of the frame's width
constexpr Colour kGoldTop = {255, 236, 140, 255}, kGoldBottom = {235, 140, 20, 255};

struct FreeType {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  ~FreeType() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

// The title's glyphs at a pixel size into cov (width x height), their pen starting at (x, base);
// the box of what was drawn in *box. With cov null only the box is measured.
void Draw(FT_Face face, int pixels, int x, int base, int width, int height, std::vector<uint8_t>* cov,
          Rect* box) {
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
  *box = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  FT_UInt previous = 0;
  for (const char* p = kTitle; *p; p++) {
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(*p));
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector k;
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k) == 0) x += int(k.x >> 6);
    }
    previous = index;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    int left = x + g->bitmap_left, top = base - g->bitmap_top;
    int w = int(g->bitmap.width), h = int(g->bitmap.rows);
    if (w > 0 && h > 0) {
      box->x0 = std::min(box->x0, left), box->y0 = std::min(box->y0, top);
      box->x1 = std::max(box->x1, left + w), box->y1 = std::max(box->y1, top + h);
    }
    for (int r = 0; cov && r < h; r++)
      for (int c = 0; c < w; c++) {
        int px = left + c, py = top + r;
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        uint8_t v = g->bitmap.buffer[r * g->bitmap.pitch + c];
        uint8_t& dst = (*cov)[size_t(py) * size_t(width) + size_t(px)];
        dst = std::max(dst, v);
      }
    x += int(g->advance.x >> 6);
  }
}

// The coverage grown by a disc of radius r: the outline's shape.
std::vector<uint8_t> Grow(const std::vector<uint8_t>& cov, int width, int height, int r) {
  std::vector<uint8_t> out(cov.size(), 0);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint8_t best = 0;
      for (int dy = -r; dy <= r; dy++)
        for (int dx = -r; dx <= r; dx++) {
          int sx = x + dx, sy = y + dy;
          if (dx * dx + dy * dy > r * r || sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
          best = std::max(best, cov[size_t(sy) * size_t(width) + size_t(sx)]);
        }
      out[size_t(y) * size_t(width) + size_t(x)] = best;
    }
  return out;
}

float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

struct Rgb {
  float r, g, b;
};
Rgb Of(const Colour& c) { return {float(c.r), float(c.g), float(c.b)}; }
Rgb Over(const Rgb& under, const Rgb& over, float alpha) {
  return {Mix(under.r, over.r, alpha), Mix(under.g, over.g, alpha), Mix(under.b, over.b, alpha)};
}

bool In(const Rect& r, int x, int y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

// Block k's place at time t (0..1 of the clip), sliding down from the letters onto its row;
// false before it starts.
bool BlockAt(const TitleLayout& l, int k, float t, Rect* out) {
  float start = kBlocksStart + (kBlocksEnd - kBlocksStart - kBlockDrop) * float(k) / float(TITLE_BLOCKS - 1);
  if (t < start) return false;
  Rect landed = TitleBlockRect(l, k);
  float fall = Clamp01((t - start) / kBlockDrop);
  int lift = int(std::lround((1.0f - fall * fall) * float(landed.y0 - l.letters.y1)));
  *out = {landed.x0, landed.y0 - lift, landed.x1, landed.y1 - lift};
  return true;
}

}  // namespace

bool LayOutTitle(const std::string& face, int width, int height, TitleLayout* out, std::string* error) {
  FreeType ft;
  if (FT_Init_FreeType(&ft.lib) != 0 || FT_New_Face(ft.lib, face.c_str(), 0, &ft.face) != 0) {
    *error = "cannot read the face " + face;
    return false;
  }
  Rect probe;
  Draw(ft.face, kProbePixels, 0, 0, 0, 0, nullptr, &probe);
  if (probe.x1 <= probe.x0 || probe.y1 <= probe.y0) {
    *error = "the face has no glyphs for the title";
    return false;
  }
  float scale = std::min(kTitleWidthShare * float(width) / float(probe.x1 - probe.x0),
                         kTitleHeightShare * float(height) / float(probe.y1 - probe.y0));
  int pixels = std::max(1, int(float(kProbePixels) * scale));
  Rect box;
  Draw(ft.face, pixels, 0, 0, 0, 0, nullptr, &box);
  int x = (width - (box.x1 - box.x0)) / 2 - box.x0;
  int base = int(kTitleTop * float(height)) - box.y0;
  out->width = width, out->height = height;
  out->fill.assign(size_t(width) * size_t(height), 0);
  Draw(ft.face, pixels, x, base, width, height, &out->fill, &out->letters);
  if (out->letters.x0 < 0 || out->letters.x1 > width || out->letters.y1 > height) {
    *error = "the title does not fit the frame";
    return false;
  }
  out->outline = Grow(out->fill, width, height, std::max(1, height / kOutlineDivisor));
  return true;
}

Rect TitleBlockRect(const TitleLayout& t, int block) {
  int side = std::max(2, int(kBlockShare * float(t.width)));
  int gap = side / 3;
  int row = TITLE_BLOCKS * side + (TITLE_BLOCKS - 1) * gap;
  int x = (t.width - row) / 2 + block * (side + gap);
  int y = t.letters.y1 + (t.height - t.letters.y1 - side) / 2;
  return {x, y, x + side, y + side};
}

std::vector<uint8_t> TitleFrame(const TitleLayout& l, int frame, int frames) {
  std::vector<uint8_t> out(size_t(l.width) * size_t(l.height) * 4);
  float t = frames > 1 ? float(frame) / float(frames - 1) : 1.0f;
  float shown = Clamp01(t / kFadeEnd);
  float sweep = Clamp01((t - kShineStart) / (kShineEnd - kShineStart));
  float shineX = Mix(-kShineWidth, 1.0f + kShineWidth, sweep) * float(l.width);
  bool shining = t >= kShineStart && t <= kShineEnd;
  Rect blocks[TITLE_BLOCKS];
  bool placed[TITLE_BLOCKS];
  for (int k = 0; k < TITLE_BLOCKS; k++) placed[k] = BlockAt(l, k, t, &blocks[k]);
  float letterH = float(std::max(1, l.letters.y1 - l.letters.y0));
  for (int y = 0; y < l.height; y++)
    for (int x = 0; x < l.width; x++) {
      float down = float(y) / float(std::max(1, l.height - 1));
      float edge = std::min(Clamp01(float(std::min(x, l.width - 1 - x)) / (kEdgeFadeX * float(l.width))),
                            Clamp01(float(std::min(y, l.height - 1 - y)) / (kEdgeFadeY * float(l.height))));
      Rgb c = Over(Of(kTitleGround), {0, 0, 0}, 1.0f - (1.0f - down * (1.0f - kGroundDarkening)) * edge);
      for (int k = 0; k < TITLE_BLOCKS; k++)
        if (placed[k] && In(blocks[k], x, y)) c = Over(c, Of(kTitleBlocks[k]), shown);
      size_t i = size_t(y) * size_t(l.width) + size_t(x);
      c = Over(c, Of(kTitleOutline), shown * float(l.outline[i]) / 255.0f);
      float fill = float(l.fill[i]) / 255.0f;
      if (fill > 0) {
        Rgb gold = Over(Of(kGoldTop), Of(kGoldBottom), Clamp01((float(y - l.letters.y0)) / letterH));
        // The shine: a slanted band of white across the letters.
        float d = std::fabs(float(x) + 0.5f * float(y - l.letters.y0) - shineX) / (kShineWidth * float(l.width));
        if (shining && d < 1.0f) gold = Over(gold, {255, 255, 255}, 0.7f * (1.0f - d));
        c = Over(c, gold, shown * fill);
      }
      uint8_t* p = &out[i * 4];
      p[0] = uint8_t(std::lround(c.r)), p[1] = uint8_t(std::lround(c.g)), p[2] = uint8_t(std::lround(c.b));
      p[3] = 255;
    }
  return out;
}

int WriteTitleClip(const std::string& path, const std::string& face, int width, int height, int frames,
                   std::string* error) {
  TitleLayout layout;
  if (!LayOutTitle(face, width, height, &layout, error)) return -1;
  return WriteFrames(path, width, height, frames, false,
                     [&](int f) { return TitleFrame(layout, f, frames); });
}

}  // namespace clip
