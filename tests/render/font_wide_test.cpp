// Wide text and localized messages: capacity and blanks, line alignment, the markup's colour and
// font, the language scaling, the default font, keys without an entry, the cut at 127
// characters, and translations whose conversions differ from the English text.
#include <gtest/gtest.h>

#include <string>

#include "core/cryptstream.h"
#include "core/loc.h"
#include "font_fixture.h"

namespace fonttest {
namespace {

class FontWide : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    syn_ = AddSyn();
    AddFont("ordwyn24", {{0, 4, 10, 0, 8}, {'K', 6, 10, 0, 8}}, 12, 66);
  }
  int Wide(const wchar_t* text, uint32_t flags = 0, const char* markup = nullptr, float x = 0) {
    ObjStr* s = nullptr;
    int rc = FontCreateTextW(markup, text, flags, 1, 1, x, 0, &s);
    if (s) made_.push_back(&s->h.o);
    obj_ = s;
    return rc;
  }
  // A text table file of the data tree (UTF-8 rows, as the sources are kept).
  void Table(const char* file, const std::string& rows) {
    std::u32string cps;
    for (size_t i = 0; i < rows.size();) {
      unsigned char c = (unsigned char)rows[i];
      int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : 2;
      char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
      for (int k = 1; k <= extra; k++) cp = cp << 6 | ((unsigned char)rows[i + k] & 0x3F);
      i += extra + 1;
      cps.push_back(cp);
    }
    std::string bytes = "\xFF\xFE";
    for (char32_t cp : cps) bytes += std::string{char(cp & 0xFF), char(cp >> 8)};
    std::string path = std::string("/q7/ordwyndata/etranslation/") + file;
    root_->make(path.substr(1));
    ASSERT_EQ(FsWriteCipherFile(path.c_str(), bytes.data(), (int)bytes.size()), 0);
  }
  std::wstring Shown() const {
    // The codes laid out, read back through the glyph texture columns of "syn" (i / 16).
    std::wstring s;
    for (int i = 0; i < obj_->used; i++) s += wchar_t(int(obj_->glyphs[i].texLeft * 16 + 0.5f));
    return s;
  }
  const ObjGlyph& G(int i) const { return obj_->glyphs[i]; }
  FontData* syn_ = nullptr;
};

TEST_F(FontWide, BlanksAndBreaksLeaveSpareRecords) {
  ASSERT_EQ(FontSelectByName("syn"), 0);
  ASSERT_EQ(Wide(L"A B"), 0);
  EXPECT_EQ(obj_->capacity, 3);
  EXPECT_EQ(obj_->used, 2);
  EXPECT_FLOAT_EQ(G(1).x0, 15);
  EXPECT_TRUE(obj_->strFlags & STRF_TRANSLUCENT);
  EXPECT_EQ(obj_->texture, 55u);
  EXPECT_FLOAT_EQ(G(0).yTop, 8);
  EXPECT_FLOAT_EQ(G(0).yBottom, -2);
  EXPECT_EQ(Wide(nullptr), FONT_ERR_WIDE_NULL);
  EXPECT_EQ(Wide(L""), FONT_ERR_WIDE_EMPTY);
  EXPECT_EQ(obj_, nullptr);
  // Codes above 65535 and unknown codes draw glyph 0.
  ASSERT_EQ(Wide(L"\U0001F600\x00C1"), 0);
  EXPECT_FLOAT_EQ(G(0).texLeft, 0);
  EXPECT_FLOAT_EQ(G(1).texLeft, 0);
}

TEST_F(FontWide, LinesCentredEachAndRightByTheLastLine) {
  ASSERT_EQ(FontSelectByName("syn"), 0);
  ASSERT_EQ(Wide(L"AB\nA", FONT_H_CENTRE, nullptr, 100), 0);
  ASSERT_EQ(obj_->used, 3);
  EXPECT_FLOAT_EQ(G(0).x0, 100 - 15);
  EXPECT_FLOAT_EQ(G(2).x0, 100 - 5);
  EXPECT_FLOAT_EQ(G(2).yTop, 8 - 10) << "the line advance is glyph 0's height, unscaled";
  ASSERT_EQ(Wide(L"AB\nA", FONT_H_RIGHT, nullptr, 100), 0);
  EXPECT_FLOAT_EQ(G(0).x0, 100 - 10);
  EXPECT_FLOAT_EQ(G(2).x0, 100 - 10);
  EXPECT_FLOAT_EQ(G(2).x1, 100);
}

TEST_F(FontWide, MarkupColourAndFont) {
  struct Case {
    const char* markup;
    float alpha, red;
  } cases[] = {
      {"<c 0xFFFFFF>", 1, 1},       // exactly eight characters: opaque
      {"<c 0x00FF0000>", 1, 1},     // alpha byte 0: opaque too
      {"<c 0x80FF0000>", 128 / 255.0f, 1},
      {"<colour 0x4000FF00>", 64 / 255.0f, 0},  // only the first letter of the name counts
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Wide(L"A", 0, c.markup), 0) << c.markup;
    EXPECT_FLOAT_EQ(G(0).colour[3], c.alpha) << c.markup;
    EXPECT_FLOAT_EQ(G(0).colour[0], c.red) << c.markup;
  }
  ASSERT_EQ(Wide(L"A", 0, "<f syn><c 0xFF0000FF>"), 0);
  EXPECT_EQ(obj_->texture, 55u);
  EXPECT_STREQ(FontGetName(), "syn") << "the markup's font is the layout's font too";
  ASSERT_EQ(Wide(L"A", 0, "<f nosuch>"), 0);
  EXPECT_EQ(obj_->texture, 55u) << "a font that is not found changes nothing";
  ASSERT_EQ(Wide(L"A", 0, "<f syn"), 0) << "a NUL ends the markup";
}

TEST_F(FontWide, DefaultFontAndNoFont) {
  ASSERT_EQ(Wide(L"K"), 0);
  EXPECT_EQ(obj_->texture, 66u) << "the internal name and 24";
  EXPECT_FLOAT_EQ(G(0).x1 - G(0).x0, 6);
  FontInit();
  static const char* other = "quendle";
  FontHooks h = {.gameInternalName = [] { return other; }};
  FontSetHooks(&h);
  EXPECT_EQ(Wide(L"K"), FONT_ERR_WIDE_NO_FONT);
  EXPECT_EQ(obj_, nullptr) << "nothing made";
  FontSetHooks(nullptr);
}

TEST_F(FontWide, LanguageScalingOnlyForWideCodes) {
  Table("english.csv", "HELLO,\"hello\",\"\"\n");
  Table("japanese.csv", "HELLO,\"konnichiwa\",\"\"\n");
  Table("chinese.csv", "HELLO,\"nihao\",\"\"\n");
  ASSERT_EQ(FontSelectByName("syn"), 0);
  struct Case {
    int region;
    const wchar_t* text;
    float sx, sy;
  } cases[] = {
      {0, L"A\x4E00", 1, 1}, {4, L"AB", 1, 1}, {4, L"A\x4E00", 1.2f, 1.2f}, {5, L"A\x4E00", 1.18f, 1},
  };
  for (const Case& c : cases) {
    localizationSelectRegion(c.region);
    ASSERT_EQ(Wide(c.text), 0);
    EXPECT_FLOAT_EQ(obj_->scaleX, c.sx) << c.region;
    EXPECT_FLOAT_EQ(obj_->scaleY, c.sy) << c.region;
    EXPECT_FLOAT_EQ(G(0).x1 - G(0).x0, 10 * c.sx) << c.region;
  }
}

TEST_F(FontWide, LocalizedMessages) {
  Table("english.csv",
        "OWE,\"OWED %d\",\"<c 0xFF0000FF>\"\nLONG,\"%ls\",\"\"\nNAME,\"%s AND %d\",\"\"\n"
        "SAFE,\"PLAIN\",\"\"\n");
  Table("japanese.csv",
        "OWE,\"%d OWED\",\"\"\nNAME,\"%d %s\",\"\"\nSAFE,\"%s%n\",\"\"\nONLYJP,\"%s\",\"\"\n");
  ASSERT_EQ(FontSelectByName("syn"), 0);
  localizationSelectRegion(0);
  ObjStr* s = nullptr;
  ASSERT_EQ(FontPrintLocalized(0xFFFF0000, "OWE", FONT_H_CENTRE, 1, 1, 0, 0, &s, 7), 0);
  made_.push_back(&s->h.o);
  EXPECT_EQ(s->used, 5);  // "OWED 7"
  EXPECT_FLOAT_EQ(s->glyphs[0].colour[2], 1) << "the markup's colour overrides argb";
  // A key in no table is shown as itself, in argb.
  ASSERT_EQ(FontPrintLocalized(0xFF00FF00, "NO_SUCH_%d", 0, 1, 1, 0, 0, &s, 5), 0);
  made_.push_back(&s->h.o);
  EXPECT_EQ(s->used, 10);
  EXPECT_FLOAT_EQ(s->glyphs[0].colour[1], 1);
  // 200 characters formatted: the first 127 are shown.
  std::wstring longText(200, L'A');
  ASSERT_EQ(FontPrintLocalized(0xFFFFFFFF, "LONG", 0, 1, 1, 0, 0, &s, longText.c_str()), 0);
  made_.push_back(&s->h.o);
  EXPECT_EQ(s->used, 127);
  EXPECT_EQ(s->capacity, 127);

  localizationSelectRegion(4);
  ASSERT_EQ(FontPrintLocalized(0xFFFFFFFF, "OWE", 0, 1, 1, 0, 0, &s, 7), 0);
  made_.push_back(&s->h.o);
  EXPECT_EQ(s->used, 5) << "the same conversions: the translation";
  EXPECT_FLOAT_EQ(s->glyphs[0].texLeft, 0) << "'7' first (glyph 0)";
  // Conversions in another order: the English text takes the arguments.
  ASSERT_EQ(FontPrintLocalized(0xFFFFFFFF, "NAME", 0, 1, 1, 0, 0, &s, "AB", 3), 0);
  made_.push_back(&s->h.o);
  EXPECT_EQ(s->used, 6);  // "AB AND 3"
  EXPECT_FLOAT_EQ(s->glyphs[0].texLeft, 1.0f / 16) << "A first";
  // %n is never used, nor a format with no English text to check it against.
  ASSERT_EQ(FontPrintLocalized(0xFFFFFFFF, "SAFE", 0, 1, 1, 0, 0, &s, "x"), 0);
  made_.push_back(&s->h.o);
  EXPECT_EQ(s->used, 5);  // "PLAIN"
  ASSERT_EQ(FontPrintLocalized(0xFFFFFFFF, "ONLYJP", 0, 1, 1, 0, 0, &s, "x"), 0);
  made_.push_back(&s->h.o);
  EXPECT_EQ(s->used, 2) << "shown as it stands: \"%s\"";
}

TEST(FontFormats, ConversionsMustAgree) {
  struct Case {
    const wchar_t *format, *reference;
    int agree;
  } cases[] = {
      {L"%d tickets", L"TICKETS: %d", 1},
      {L"%5.2f%%", L"%f", 1},
      {L"%*d", L"%d %d", 1},         // a star width takes an int
      {L"%ls", L"%s", 0},            // wide and narrow texts differ
      {L"%ld", L"%d", 0},
      {L"%d %s", L"%s %d", 0},
      {L"%d", L"%d %d", 0},
      {L"%n", L"%n", 0},             // never
      {L"%1$d", L"%1$d", 0},         // positional arguments are not taken
      {L"%", L"%", 0},               // unfinished
      {L"%lc%x%X%u%c", L"%c%d%d%d%c", 1},
      {L"%Lf", L"%f", 0},
      {L"%p", L"%p", 1},
      {L"plain", L"", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FontFormatsAgree(c.format, c.reference), c.agree) << (const void*)c.format;
}

}  // namespace
}  // namespace fonttest
