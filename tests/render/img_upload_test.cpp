// Image uploads under Xvfb and Mesa: each pixel format uploaded by imgLoad and read back with
// glGetTexImage, the texture statistics, mip chains counted level by level, mip-mapped images,
// the fix-up uploading once; and, without GL, the widening of the packed formats and the names.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that clash with its templates.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "cmdlang/res.h"
#include "gl_window.h"
#include "render/img.h"
#include "render/res_fixup.h"

namespace {

using qtest::Rgba;

// Blocks of one colour: DXT1 red, DXT5 green with alpha 0x80, LATC2 luminance 200 alpha 100.
const std::vector<uint8_t> kDxt1Red = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
// The alpha half comes first, with end values 0x80 and 0; zero index bits pick the first. In the
// colour half E0 07 is 0x07E0, low byte first, which is pure green in 5-6-5, again picked by zero
// indices.
const std::vector<uint8_t> kDxt5Green = {0x80, 0x00, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0};
// Two halves of 8 bytes, luminance and then alpha. Each has its value as the first end value, and
// the zero indices select it for all 16 pixels.
const std::vector<uint8_t> kLatc2 = {200, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0};

// The unit is one pixel or one compressed block, so n counts whichever of them the format uses.
std::vector<uint8_t> Repeat(const std::vector<uint8_t>& unit, size_t n) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; i++) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// The fixture owns both sides of an upload: the source bytes in kept_, which the records only
// point into, and the textures, which a test hands over with Keep() so that they are deleted even
// when a later check ends it.
class ImgUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    QTEST_NEED_GL(64, 64);
    *RenderGetStats() = RenderStats{};
  }
  // The list is empty when SetUp was skipped, so no GL call is made without a window.
  void TearDown() override {
    for (uint32_t t : textures_) glDeleteTextures(1, &t);
  }
  ImageData Image(uint16_t format, int w, int h, const std::vector<uint8_t>& pixels, uint16_t flags = 0) {
    // The record points into this stored copy. When kept_ grows, the inner vectors are moved and
    // their buffers stay where they are, so records made earlier remain valid.
    kept_.push_back(pixels);
    ImageData d{};
    d.format = format;
    d.flags = flags;
    d.width = uint16_t(w);
    d.height = uint16_t(h);
    d.dataSize = uint32_t(pixels.size());
    d.pixels = kept_.back().data();
    return d;
  }
  void Keep(uint32_t t) { textures_.push_back(t); }
  // Reads one texture parameter and leaves texture 0 bound, so a caller must bind its texture
  // again afterwards.
  static GLint Param(uint32_t t, GLenum what) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, t);
    glGetTexParameteriv(GL_TEXTURE_2D, what, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
  }
  std::vector<std::vector<uint8_t>> kept_;
  std::vector<uint32_t> textures_;
};

TEST_F(ImgUpload, EachFormatReadsBackWithItsCount) {
  struct Case {
    const char* what;
    uint16_t format;
    // Either 64 pixels or, in the compressed formats, four blocks of 4 x 4.
    std::vector<uint8_t> pixels;  // 8 x 8
    Rgba expect;
    // Three for the formats without alpha, where the fourth value is not compared.
    int channels;  // compared
    // The size after widening, not that of the source: 3-3-2 goes in as 1 byte a pixel and counts
    // 4, 5-5-5 goes in as 2 and counts 3. Four DXT1 blocks of 8 bytes make 32.
    uint32_t bytes;
  };
  // In the packed rows 0xE0 sets the three red bits, and 00 7C is 0x7C00 with the low byte first,
  // the five red bits.
  const Case cases[] = {
      {"rgb", IMG_FORMAT_RGB, Repeat({10, 20, 30}, 64), {10, 20, 30, 255}, 3, 64 * 3},
      {"rgba", IMG_FORMAT_RGBA, Repeat({10, 20, 30, 40}, 64), {10, 20, 30, 40}, 4, 64 * 4},
      {"3-3-2 widened", IMG_FORMAT_RGB332, Repeat({0xE0}, 64), {255, 0, 0, 255}, 3, 64 * 4},
      {"5-5-5 widened", IMG_FORMAT_RGB555, Repeat({0x00, 0x7C}, 64), {255, 0, 0, 255}, 3, 64 * 3},
      {"dxt1", IMG_FORMAT_DXT1, Repeat(kDxt1Red, 4), {255, 0, 0, 255}, 3, 32},
      {"dxt5", IMG_FORMAT_DXT5, Repeat(kDxt5Green, 4), {0, 255, 0, 0x80}, 4, 64},
      // Luminance reads back in red alone.
      {"latc2", IMG_FORMAT_LATC2, Repeat(kLatc2, 4), {200, 0, 0, 100}, 4, 64},
  };
  // The statistics were zeroed in SetUp and grow over all the cases, so the expected totals are
  // carried along too.
  int32_t mem = 0;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageData d = Image(c.format, 8, 8, c.pixels);
    ASSERT_EQ(imgLoad(&d), 0);
    // Handed over before the checks, so that a failing ASSERT below does not leak the texture.
    Keep(d.texture);
    EXPECT_NE(d.texture, 0u);
    EXPECT_EQ(d.flags & (IMGF_UPLOADED | IMGF_COUNTED), IMGF_UPLOADED | IMGF_COUNTED);
    // The record lets go of its pixels once they are uploaded; the bytes themselves still belong
    // to kept_.
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(d.texBytes, c.bytes);
    mem += int32_t(c.bytes);
    EXPECT_EQ(RenderGetStats()->texAllocs, ++n);
    EXPECT_EQ(RenderGetStats()->texMem, mem);
    std::vector<uint8_t> got = qtest::GlTextureRgba(d.texture);
    ASSERT_EQ(got.size(), 64u * 4);
    // A step of 9 in rows of 8 walks the diagonal, touching each row and each column once.
    for (size_t p = 0; p < 64; p += 9) {
      Rgba px = {got[4 * p], got[4 * p + 1], got[4 * p + 2], got[4 * p + 3]};
      EXPECT_TRUE(qtest::Near(px, c.expect, 2, c.channels))
          << px[0] << " " << px[1] << " " << px[2] << " " << px[3];
    }
    EXPECT_EQ(Param(d.texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(Param(d.texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ImgUpload, RefusedFormatMakesNoTexture) {
  // 48 bytes would be enough for 4 x 4 at 3 bytes a pixel, so the format number is what gets
  // refused.
  ImageData d = Image(9, 4, 4, Repeat({1}, 48));
  EXPECT_EQ(imgLoad(&d), IMG_ERR);
  EXPECT_EQ(d.texture, 0u);
  EXPECT_EQ(RenderGetStats()->texAllocs, 0);
}

TEST_F(ImgUpload, MipChains) {
  // 256 x 256 RGB: nine levels, 3 bytes a pixel each.
  ImageData rgb = Image(IMG_FORMAT_RGB, 256, 256, Repeat({1, 2, 3}, 256 * 256), IMGF_MIPMAPS);
  ASSERT_EQ(imgLoad(&rgb), 0);
  Keep(rgb.texture);
  uint32_t expect = 0;
  // The halving ends when 1 / 2 gives 0, after nine levels. They hold 87381 pixels together, which
  // makes 262143 bytes.
  for (int s = 256; s; s /= 2) expect += uint32_t(s * s * 3);
  EXPECT_EQ(rgb.texBytes, expect);
  EXPECT_EQ(ImgMipChainBytes(256, 256, 3), expect);
  EXPECT_EQ(Param(rgb.texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);

  // 300 x 200 DXT1 asking for mipmaps: none, and linear filters.
  size_t blocks = size_t((300 + 3) / 4) * size_t((200 + 3) / 4);
  // Sizes are rounded up to whole blocks: 75 x 50 is 3750 blocks, 30000 bytes at 8 each.
  ImageData dxt = Image(IMG_FORMAT_DXT1, 300, 200, Repeat(kDxt1Red, blocks), IMGF_MIPMAPS);
  ASSERT_EQ(imgLoad(&dxt), 0);
  Keep(dxt.texture);
  // The flag is cleared to match what was built. A mipmap filter on a texture with only its first
  // level would leave it incomplete for GL.
  EXPECT_EQ(dxt.flags & IMGF_MIPMAPS, 0);
  EXPECT_EQ(Param(dxt.texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(dxt.texBytes, blocks * 8);

  // 300 x 200 RGB with mipmaps: built by GLU; the count follows the level sizes GL reports.
  ImageData odd = Image(IMG_FORMAT_RGB, 300, 200, Repeat({9, 9, 9}, 300 * 200), IMGF_MIPMAPS);
  ASSERT_EQ(imgLoad(&odd), 0);
  Keep(odd.texture);
  // GLU may resize a picture whose sides are not powers of two, so the expected count starts from
  // the size GL reports and not from 300 x 200.
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, odd.texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  GLint level1 = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
  glBindTexture(GL_TEXTURE_2D, 0);
  // GL reports width 0 for a level that does not exist, so this shows that a chain was built.
  EXPECT_GT(level1, 0);
  EXPECT_EQ(odd.texBytes, ImgMipChainBytes(w, h, 3));
  // The total covers all three textures of this test.
  EXPECT_EQ(RenderGetStats()->texMem, int32_t(expect + blocks * 8 + odd.texBytes));
}

TEST_F(ImgUpload, MipMappedImageLevels) {
  // Levels of 4 x 4, 2 x 2 and 1 x 1 pixels. Their values differ, so a readback tells which level
  // it came from.
  std::vector<uint8_t> l0 = Repeat({1, 2, 3, 4}, 16), l1 = Repeat({5, 6, 7, 8}, 4), l2 = {9, 9, 9, 9};
  MipMapData m{};
  m.format = IMG_FORMAT_RGBA;
  m.levelCount = 3;
  const std::vector<uint8_t>* levels[] = {&l0, &l1, &l2};
  for (int i = 0; i < 3; i++) {
    m.width[i] = m.height[i] = uint16_t(4 >> i);
    m.levelSize[i] = uint32_t(levels[i]->size());
    m.levelData[i] = levels[i]->data();
  }
  ASSERT_EQ(MipMapImgLoad(&m), 0);
  Keep(m.texture);
  EXPECT_EQ(RenderGetStats()->texAllocs, 1);
  EXPECT_EQ(RenderGetStats()->texMem, 64 + 16 + 4);
  // The record drops its pointers after the upload; the vectors above still own the bytes.
  for (int i = 0; i < 3; i++) EXPECT_EQ(m.levelData[i], nullptr);
  EXPECT_EQ(m.flags, 0);
  std::vector<uint8_t> got(2 * 2 * 4);  // level 1 is 2 x 2
  glBindTexture(GL_TEXTURE_2D, m.texture);
  glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4), (std::vector<uint8_t>{5, 6, 7, 8}));

  MipMapData packed{};
  packed.format = IMG_FORMAT_RGB332;  // image records only
  EXPECT_EQ(MipMapImgLoad(&packed), IMG_ERR);
  EXPECT_EQ(packed.texture, 0u);
}

TEST_F(ImgUpload, SecondFixupKeepsTheTexture) {
  ImageData d = Image(IMG_FORMAT_RGB, 2, 2, Repeat({1, 2, 3}, 4));
  Res r{};
  r.lnk.type = N2_RES;
  r.lnk.sub = RES_IMAGE;
  r.data = &d;
  // The resource record lives on the stack and its data is the image record itself, so both calls
  // see the same flags and texture.
  ResFixupCtx c{&r, nullptr, 0, 0, 0};
  EXPECT_EQ(ResFixupImage(&c), Q7IMG_SIZE);
  Keep(d.texture);
  uint32_t first = d.texture;
  int32_t mem = RenderGetStats()->texMem;
  EXPECT_NE(first, 0u);
  // The result is the same size whether or not anything was uploaded. The unchanged name and
  // totals show that the second call did no upload.
  EXPECT_EQ(ResFixupImage(&c), Q7IMG_SIZE);
  EXPECT_EQ(d.texture, first);
  EXPECT_EQ(RenderGetStats()->texAllocs, 1);
  EXPECT_EQ(RenderGetStats()->texMem, mem);
}

// ---- Without GL -------------------------------------------------------------------------------------

TEST(ImgWiden, PackedFormats) {
  struct Case {
    uint8_t in;
    uint8_t r, g, b;
  };
  // A field that is not 0 moves to the top of its byte and the bits below it are filled with ones;
  // 0 stays 0. So 0x41 has red 010, giving 01011111 = 0x5F, and blue 01, giving 01111111 = 0x7F.
  const Case c332[] = {{0xFF, 255, 255, 255}, {0x00, 0, 0, 0}, {0x20, 0x3F, 0, 0},
                       {0x1C, 0, 0xFF, 0},    {0x03, 0, 0, 0xFF}, {0x41, 0x5F, 0, 0x7F}};
  for (const Case& c : c332) {
    uint8_t out[3];
    ImgWiden332(&c.in, 1, out);
    EXPECT_EQ(out[0], c.r) << int(c.in);
    EXPECT_EQ(out[1], c.g) << int(c.in);
    EXPECT_EQ(out[2], c.b) << int(c.in);
  }
  struct Case555 {
    uint16_t in;
    uint8_t r, g, b;
  };
  // The same rule with five bits: 0x0400 is red 00001, which becomes 00001111 = 0x0F. The top bit
  // belongs to no colour, so 0xFFFF equals 0x7FFF and 0x8000 is black.
  const Case555 c555[] = {{0x7FFF, 255, 255, 255}, {0xFFFF, 255, 255, 255}, {0x0000, 0, 0, 0},
                          {0x0400, 0x0F, 0, 0},    {0x0021, 0, 0x0F, 0x0F}, {0x8000, 0, 0, 0}};
  for (const Case555& c : c555) {
    // The source pixels are bytes with the low one first, whatever the order of the machine.
    uint8_t in[2] = {uint8_t(c.in & 0xFF), uint8_t(c.in >> 8)}, out[3];
    ImgWiden555(in, 1, out);
    EXPECT_EQ(out[0], c.r) << c.in;
    EXPECT_EQ(out[1], c.g) << c.in;
    EXPECT_EQ(out[2], c.b) << c.in;
  }
}

TEST(ImgNames, FormatsAndGlFormats) {
  const char* names[] = {"Unknown", "GL_RGB", "GL_RGBA", "Unknown", "Unknown", "GL_RGB_S3TC_DXT1",
                         "GL_RGBA_S3TC_DXT5", "GL_LUMINANCE_ALPHA_LATC2", "Unknown"};
  const char* compressed[] = {"Unk", "no", "no", "Unk", "Unk", "yes", "yes", "yes", "Unk"};
  // The loop also covers the numbers without a name: 0, 3, 4 and 8 must give the fallback in both
  // functions.
  for (int f = 0; f <= 8; f++) {
    EXPECT_STREQ(ImgFormatName(f), names[f]) << f;
    EXPECT_STREQ(ImgFormatCompressed(f), compressed[f]) << f;
  }
  // These two functions take GL's own format values, not the record format numbers used above.
  EXPECT_STREQ(ImgGlFormatName(IMG_GL_RGBA_S3TC_DXT3), "GL_RGBA_S3TC_DXT3");
  EXPECT_STREQ(ImgGlFormatName(IMG_GL_COMPRESSED_RGBA), "GL_COMPRESSED_RGBA");
  EXPECT_STREQ(ImgGlFormatCompressed(IMG_GL_COMPRESSED_RGB), "yes");
  EXPECT_STREQ(ImgGlFormatCompressed(IMG_GL_RGB5), "Unk");
}

}  // namespace
