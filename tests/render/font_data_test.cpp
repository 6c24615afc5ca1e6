// The fonts the font tool wrote into the data tree: every file of the build loads, its fonts
// share the file's atlas, glyph 0 is the missing glyph (the line height, the blank's advance),
// the default font holds the Japanese and Chinese characters of the text tables, and a title
// measures as it should.
#include <gtest/gtest.h>

#include <string>

#include "cmdlang/res.h"
#include "font_fixture.h"

namespace fonttest {
namespace {

class FontData_ : public FontTest {
 protected:
  std::vector<uint8_t> File(const std::string& name) {
    std::string bytes = qtest::ReadFile(std::string(QUENDLE_TEST_DATA_ROOT) + "/q7/ordwyndata/hd_pc/" + name + ".q7");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  static FontData* Font(const char* name) {
    Res* r = ResFind(nullptr, name, RES_FONT, nullptr);
    return r ? static_cast<FontData*>(r->data) : nullptr;
  }
  static const FontGlyph* Glyph(const FontData* f, int code) {
    for (int i = 0; i < f->glyphCount; i++)
      if (f->glyphs[i].code == code) return &f->glyphs[i];
    return nullptr;
  }
};

TEST_F(FontData_, EveryBuiltFontLoadsWithItsMissingGlyph) {
  struct Case {
    const char* file;
    std::vector<const char*> fonts;
    uint32_t image;
  } cases[] = {
      {"fntordwyn", {"ordwyn24", "ordwyn36", "ordwyn48", "ordwyn48b"}, 200},
      {"fntordwyn72", {"ordwyn72"}, 201},
      {"fntsuig", {"suig24", "suig36", "suig48"}, 202},
      {"fntsuig72", {"suig72"}, 203},
      {"fntsans16", {"sans16"}, 204},
      {"fntsans20", {"sans20"}, 205},
      {"fntsans48", {"sans48"}, 206},
      {"fntsansfx16", {"sansfx16"}, 207},
      {"fntnumbonus", {"numbonusf96", "numbonusb96"}, 208},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = File(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    ASSERT_EQ(LoadBytes(c.file, bytes), NBLOAD_LOADED) << c.file;
    for (const char* name : c.fonts) {
      FontData* f = Font(name);
      ASSERT_NE(f, nullptr) << name;
      EXPECT_EQ(f->imageId, c.image) << name << ": one atlas per file";
      ASSERT_GT(f->glyphCount, 10) << name;
      const FontGlyph& g0 = f->glyphs[0];
      EXPECT_EQ(g0.code, 0) << name;
      const FontGlyph* digit = Glyph(f, '7');
      ASSERT_NE(digit, nullptr) << name;
      EXPECT_FLOAT_EQ(digit->height, g0.height) << name << ": every cell is a line high";
      EXPECT_GT(g0.advance, 0) << name;
      EXPECT_LE(g0.advance, digit->advance) << name << ": the blank is no wider than a digit";
      EXPECT_GT(digit->texRight, digit->texLeft) << name;
      EXPECT_GT(digit->texBottom, digit->texTop) << name << ": image rows run downwards";
    }
  }
  FontData* f24 = Font("ordwyn24");
  ASSERT_NE(f24, nullptr);
  EXPECT_NEAR(f24->glyphs[0].height, 2.4f + 0.5f, 0.6f) << "about a tenth of its 24 pixels and more";
  for (int code : {0x52DD, 0x30C1, 0x4F60, 0x8D62, int('Q')}) EXPECT_NE(Glyph(f24, code), nullptr) << code;
  EXPECT_EQ(Glyph(Font("numbonusf96"), 'A'), nullptr) << "the numerals are digits only";
}

// The bonus numerals are drawn as layers over each other (a heavier face under the fill): each
// digit has the same advance in both, so that a number's layers line up, and the heavier face
// covers more of its cell.
TEST_F(FontData_, TheBonusNumeralsLayersShareTheirAdvances) {
  ASSERT_EQ(LoadBytes("fntnumbonus", File("fntnumbonus")), NBLOAD_LOADED);
  const FontData* fill = Font("numbonusf96");
  const FontData* heavy = Font("numbonusb96");
  ASSERT_TRUE(fill && heavy);
  Res* atlas = nullptr;
  ASSERT_EQ(ResFindById(int(fill->imageId), &atlas, nullptr), 0);
  const auto* img = static_cast<const ImageData*>(atlas->data);
  ASSERT_NE(img->pixels, nullptr);
  auto coverage = [&](const FontGlyph* g) {
    long sum = 0;
    for (int y = int(g->texTop * img->height); y < int(g->texBottom * img->height); y++)
      for (int x = int(g->texLeft * img->width); x < int(g->texRight * img->width); x++)
        sum += img->pixels[(size_t(y) * img->width + size_t(x)) * 4 + 3];
    return sum;
  };
  for (int d = '0'; d <= '9'; d++) {
    const FontGlyph* f = Glyph(fill, d);
    const FontGlyph* h = Glyph(heavy, d);
    ASSERT_TRUE(f && h) << char(d);
    EXPECT_FLOAT_EQ(h->advance, f->advance) << char(d);
    EXPECT_GT(coverage(h), coverage(f) * 11 / 10) << char(d);
  }
}

TEST_F(FontData_, TheTitleLaysOutInTheDefaultFont) {
  ASSERT_EQ(LoadBytes("fntordwyn", File("fntordwyn")), NBLOAD_LOADED);
  FontSetName("ordwyn24", nullptr);
  float w = 0, h = 0;
  ASSERT_EQ(FontMeasureText("QUENDLE", nullptr, 0, 1, 1, &w, &h, -1), 0);
  EXPECT_GT(w, 7 * 1.2f);
  EXPECT_LT(w, 7 * 2.4f);
  ObjStr* s = nullptr;
  ASSERT_EQ(FontCreateText("<f ordwyn24><c 0xFFFFFF>QUENDLE", nullptr, FONT_CREATE, 1, 1, &s), 0);
  made_.push_back(&s->h.o);
  EXPECT_EQ(s->used, 7);
  EXPECT_FLOAT_EQ(s->maxLineWidth, w);
  EXPECT_STREQ(s->h.name, "QUENDLE");
}

}  // namespace
}  // namespace fonttest
