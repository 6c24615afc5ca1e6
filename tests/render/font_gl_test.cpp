// Text drawn under Xvfb and Mesa, read back by pixels: a text object's quads with their colours,
// translucency by alpha test or blending, and the bitmap font's palette colours, colour stack,
// line breaks and link records.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "font_fixture.h"
#include "gl_window.h"
#include "render/bitmap_text.h"
#include "render/draw_state.h"
#include "cmdlang/res.h"
#include "cmdlang/nbload.h"

namespace fonttest {
namespace {

constexpr int kW = 320, kH = 240;
constexpr uint32_t kDisplayBlend = 0x40;  // the display flag of blended translucent text

using Rgb = std::array<int, 3>;

bool Near(const Rgb& a, const Rgb& b, int tol = 6) {
  for (int k = 0; k < 3; k++)
    if (std::abs(a[k] - b[k]) > tol) return false;
  return true;
}

Rgb Scaled(float r, float g, float b) { return {int(r * 255 + 0.5f), int(g * 255 + 0.5f), int(b * 255 + 0.5f)}; }

class FontGl : public FontTest {
 protected:
  qtest::XLock xlock;
  void SetUp() override {
    if (!qtest::GlDisplayUp()) GTEST_SKIP() << "no X display (run the tests under Xvfb)";
    qtest::GlPinDriver();
    FontTest::SetUp();
    memset(SysGetState(), 0, sizeof(SysState));
    FbInit();
    WndInit();
    ASSERT_EQ(WndOpen(kW, kH, 0), 0);
    glViewport(0, 0, kW, kH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    saved_ = VidGetDisplayFlags();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    VidSetDisplayFlags(saved_);
    if (texture_) glDeleteTextures(1, &texture_);
    FontTest::TearDown();
  }
  // World units are pixels, y up, the view looking down -z at z = -100.
  void WorldOrtho() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, 0, kH, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // Screen pixels, y down, as the bitmap text is drawn.
  void ScreenOrtho() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, kH, 0, 0, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // A white opaque texture and a font "tex" over it: glyph 0 and A, 20 wide and high.
  void TexturedFont() {
    std::vector<uint8_t> white(16 * 16 * 4, 255);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    AddFont("tex", {{0, 20, 20, 0, 20}, {'A', 20, 20, 0, 20}}, 31, texture_);
    ASSERT_EQ(FontSelect("tex", nullptr), 0);
  }
  // Lays text out and places it at (x, y) by a transform child.
  ObjStr* Placed(const char* text, float x, float y) {
    ObjStr* s = FontPlaceText(x, y, text);
    EXPECT_NE(s, nullptr) << text;
    if (s) made_.push_back(&s->h.o);
    return s;
  }
  void ReadAll() {
    pixels_.assign(size_t(kW) * kH * 4, 0);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  }
  // (x, y) with y up.
  Rgb At(int x, int y) const {
    const uint8_t* p = &pixels_[(size_t(y) * kW + x) * 4];
    return {p[0], p[1], p[2]};
  }
  // The colour of the first lit pixel of the bitmap glyph cell at (px, py) (y down), or black.
  Rgb CellColour(int px, int py) const {
    for (int y = py - 8; y <= py + 1; y++)
      for (int x = px; x < px + 8; x++) {
        Rgb c = At(x, kH - 1 - y);
        if (c[0] + c[1] + c[2] > 60) return c;
      }
    return {0, 0, 0};
  }
  uint32_t saved_ = 0;
  GLuint texture_ = 0;
  std::vector<uint8_t> pixels_;
};

TEST_F(FontGl, TextObjectQuadsAtTheirTransformInTheirColours) {
  TexturedFont();
  VidSetDisplayFlags(kDisplayBlend);
  ObjStr* s = Placed("<c 0xFF0000>A<c 0x00FF00>A\nA", 100, 120);
  ASSERT_NE(s, nullptr);
  WorldOrtho();
  DrawState ds = {};
  DrawTextObject(&ds, &s->h.o, 0);
  ReadAll();
  EXPECT_TRUE(Near(At(110, 130), {255, 0, 0})) << "first A: 100..120 by 120..140";
  EXPECT_TRUE(Near(At(130, 130), {0, 255, 0})) << "second A";
  EXPECT_TRUE(Near(At(110, 110), {0, 255, 0})) << "the next line, the colour still current";
  EXPECT_TRUE(Near(At(130, 110), {0, 0, 0}));
  EXPECT_TRUE(Near(At(95, 130), {0, 0, 0}));
  EXPECT_EQ(ds.boundTexture, texture_);
  EXPECT_EQ(ds.texture0, texture_);
  EXPECT_EQ(uint32_t(ds.textTexture), texture_);
  // Not drawn: nothing changes.
  glClear(GL_COLOR_BUFFER_BIT);
  s->strFlags |= STRF_NOT_DRAWN;
  DrawTextObject(&ds, &s->h.o, 0);
  ReadAll();
  EXPECT_TRUE(Near(At(110, 130), {0, 0, 0}));
}

TEST_F(FontGl, TranslucentTextIsBlendedOrCutByTheAlphaTest) {
  TexturedFont();
  WorldOrtho();
  ObjStr* s = Placed("<c 0xBBFDB813>A", 100, 100);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->strFlags & STRF_TRANSLUCENT);
  DrawState ds = {};
  VidSetDisplayFlags(0);
  DrawTextObject(&ds, &s->h.o, 0);
  ReadAll();
  EXPECT_TRUE(Near(At(110, 110), {0, 0, 0})) << "alpha 187/255 is below 0.75: discarded";
  VidSetDisplayFlags(kDisplayBlend);
  DrawTextObject(&ds, &s->h.o, 0);
  ReadAll();
  float a = 187 / 255.0f;
  EXPECT_TRUE(Near(At(110, 110), Scaled(a * 0xFD / 255.0f, a * 0xB8 / 255.0f, a * 0x13 / 255.0f)))
      << At(110, 110)[0] << " " << At(110, 110)[1] << " " << At(110, 110)[2];
}

// The default font the tool built, its atlas uploaded by the image fix-up (or here without one):
// the title drawn at 10 pixels a unit (its design size) lights pixels only inside its box, in
// white, with gaps between its letters. QUENDLE_TEXT_SHOT=<file.ppm> saves the picture.
TEST_F(FontGl, TheBuiltDefaultFontDrawsTheTitle) {
  std::string bytes = qtest::ReadFile(std::string(QUENDLE_TEST_DATA_ROOT) + "/q7/ordwyndata/hd_pc/fntordwyn.q7");
  ASSERT_EQ(LoadBytes("fntordwyn", std::vector<uint8_t>(bytes.begin(), bytes.end())), NBLOAD_LOADED);
  Res* image = nullptr;
  ASSERT_EQ(ResFindById(200, &image, nullptr), 0);
  auto* img = static_cast<ImageData*>(image->data);
  if (!img->texture) {  // the image fix-up uploads it when the renderer's upload is built
    ASSERT_NE(img->pixels, nullptr);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->pixels);
    img->texture = texture_;
  }
  const uint32_t atlas = img->texture;
  VidSetDisplayFlags(kDisplayBlend | 0x3);
  ObjStr* s = nullptr;
  ASSERT_EQ(FontCreateText("<f ordwyn24><c 0xFFFFFF>QUENDLE", nullptr, FONT_CREATE, 10, 10, &s), 0);
  made_.push_back(&s->h.o);
  ASSERT_EQ(s->texture, atlas);
  float width = s->maxLineWidth, height = s->totalHeight;
  EXPECT_GT(width, 100);
  EXPECT_LT(width, 160);
  WorldOrtho();
  glTranslatef(20, 100, 0);
  DrawState ds = {};
  DrawTextObject(&ds, &s->h.o, 0);
  ReadAll();
  if (const char* shot = getenv("QUENDLE_TEXT_SHOT")) {
    std::string ppm = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
    for (int y = kH - 1; y >= 0; y--)
      for (int x = 0; x < kW; x++) ppm.append(reinterpret_cast<const char*>(&pixels_[(size_t(y) * kW + x) * 4]), 3);
    qtest::WriteFile(shot, ppm);
  }
  int inside = 0, outside = 0, grey = 0;
  std::vector<int> columns(kW, 0);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      Rgb c = At(x, y);
      if (c[0] < 40) continue;
      bool in = x >= 20 && x <= 20 + width + 1 && y >= 100 - height - 1 && y <= 100 + height;
      (in ? inside : outside)++;
      if (std::abs(c[0] - c[2]) > 8) grey++;
      columns[x]++;
    }
  EXPECT_GT(inside, 300) << "the letters are drawn";
  EXPECT_EQ(outside, 0) << "nothing outside the text's box";
  EXPECT_EQ(grey, 0) << "white throughout";
  int gaps = 0;
  for (int x = 21; x < 20 + width; x++) gaps += columns[x] == 0 && columns[x - 1] != 0;
  EXPECT_GE(gaps, 5) << "the seven letters stand apart";
}

TEST_F(FontGl, BitmapPaletteColourAndStack) {
  ScreenOrtho();
  glColor3f(1, 1, 1);
  // "<c8>RESET</c>" in palette 8, what follows in the colour before it.
  ASSERT_EQ(DrawBitmapText("<c8>RESET</c>X", 10, 20, 300, 100, 0, nullptr), 0);
  // Three pushed, a fourth shown but not pushed; then back through the second, the first, white.
  ASSERT_EQ(DrawBitmapText("<c3>A<c4>B<c5>C<c6>D</c>E</c>F</c>G</c>H<c13>I", 10, 50, 300, 100, 0, nullptr), 0);
  ReadAll();
  const Rgb p8 = Scaled(0.8f, 1, 1), white = {255, 255, 255};
  for (int i = 0; i < 5; i++) EXPECT_TRUE(Near(CellColour(10 + 10 * i, 20), p8)) << "RESET " << i;
  EXPECT_TRUE(Near(CellColour(60, 20), white));
  const Rgb want[] = {Scaled(1, 1, 0), Scaled(1, 0.8f, 0.8f), Scaled(0.8f, 1, 0.8f), Scaled(0, 0, 1),
                      Scaled(1, 0.8f, 0.8f), Scaled(1, 1, 0), white, white, white};
  for (int i = 0; i < 9; i++) {
    Rgb got = CellColour(10 + 10 * i, 50);
    EXPECT_TRUE(Near(got, want[i])) << "glyph " << i << ": " << got[0] << " " << got[1] << " " << got[2];
  }
}

TEST_F(FontGl, BitmapBoxBreaksAndLinks) {
  ScreenOrtho();
  ObjBuf* buf = nullptr;
  ASSERT_EQ(ObjBufCreate(256, 1, &buf), 0);
  // Width 25: after two glyphs px + 8 reaches x + 25; height 30 stops at the third line.
  ASSERT_EQ(DrawBitmapText("AB<a go>CDE</a>FGHIJ", 10, 20, 25, 30, 0, &buf->h.o), 0);
  ReadAll();
  EXPECT_NE(CellColour(10, 20)[0], 0);
  EXPECT_NE(CellColour(20, 20)[0], 0);
  EXPECT_EQ(CellColour(30, 20)[0], 0) << "broken before the box's edge";
  EXPECT_NE(CellColour(10, 32)[0], 0) << "C on the second line";
  EXPECT_EQ(CellColour(10, 44)[0], 0) << "no third line: 20 + 30 <= 44 + 10";
  ASSERT_GE(buf->used, unsigned(BITMAP_LINK_SIZE));
  const uint8_t* e = buf->data;
  EXPECT_EQ(e[0], BITMAP_LINK_KIND);
  int16_t box[4], first[4], last[4];
  memcpy(box, e + BITMAP_LINK_BOX, sizeof box);
  memcpy(first, e + BITMAP_LINK_FIRST, sizeof first);
  memcpy(last, e + BITMAP_LINK_LAST, sizeof last);
  EXPECT_EQ(box[0], 10);
  EXPECT_EQ(box[1], 10);
  EXPECT_EQ(box[2], 34);
  EXPECT_EQ(box[3], 39);
  // C, D on the second line (y 32), E on the third would be (y 44) but the text stopped there.
  EXPECT_EQ(first[0], 10);
  EXPECT_EQ(first[1], 24);
  EXPECT_EQ(first[2], 27);
  EXPECT_EQ(first[3], 33);
  EXPECT_EQ(last[1], 24);
  void* owner = nullptr;
  const char* arg = nullptr;
  memcpy(&owner, e + BITMAP_LINK_OWNER, sizeof owner);
  memcpy(&arg, e + BITMAP_LINK_ARG, sizeof arg);
  EXPECT_EQ(owner, &buf->h.o);
  EXPECT_EQ(strncmp(arg, " go>", 4), 0) << "two characters after '<'";
  EXPECT_EQ(DrawBitmapTextWrapped(nullptr, 0, 0, 10, 10), -1);
  EXPECT_EQ(DrawBitmapTextClipped(nullptr, 0, 0, 10, 10, 0, 0, 1, 1), -1);
  int cell[2] = {};
  EXPECT_EQ(FontBitmapCellSize(0, 1, cell), 0);
  EXPECT_EQ(cell[0], 8);
  EXPECT_EQ(cell[1], 10);
  EXPECT_EQ(FontBitmapCellSize(0, 2, cell), -1);
}

TEST_F(FontGl, WrappedAndClippedVariants) {
  ScreenOrtho();
  // 8 a character in 40 pixels: five a line; "ABC DEFG" moves DEFG to the next line.
  ASSERT_EQ(DrawBitmapTextWrapped("ABC DEFG", 10, 20, 40, 100), 0);
  ASSERT_EQ(DrawBitmapTextClipped("HIJKLMNOP", 10, 80, 40, 100, 26, 0, 16, 200), 0);
  ReadAll();
  EXPECT_NE(CellColour(10, 20)[0], 0);
  EXPECT_EQ(CellColour(42, 20)[0], 0) << "D moved on";
  EXPECT_NE(CellColour(10, 30)[0], 0) << "D at the start of the next line";
  EXPECT_EQ(CellColour(10, 80)[0], 0) << "H left of the clip";
  EXPECT_NE(CellColour(26, 80)[0], 0) << "J inside it";
  EXPECT_EQ(CellColour(50, 80)[0], 0) << "M right of it";
}

}  // namespace
}  // namespace fonttest
