// Layout and measuring of marked-up text over a synthetic font: alignment, the s and b fits,
// literal mode, capacity, the c, f, w and x tags, reuse, and the faults.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "font_fixture.h"
#include "render/render_hooks.h"

namespace fonttest {
namespace {

class FontLayout : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    syn_ = AddSyn();
    ASSERT_EQ(FontSelect("syn", nullptr), 0);
  }
  const ObjGlyph& G(int i) const { return obj_->glyphs[i]; }
  float Width(int i) const { return G(i).x1 - G(i).x0; }
  FontData* syn_ = nullptr;
};

TEST_F(FontLayout, EmptyTextMakesAnEmptyObject) {
  ASSERT_EQ(Lay(""), 0);
  ASSERT_NE(obj_, nullptr);
  EXPECT_EQ(obj_->capacity, 0);
  EXPECT_EQ(obj_->used, 0);
  EXPECT_EQ(obj_->totalHeight, 0);
  EXPECT_EQ(obj_->maxLineWidth, 0);
  EXPECT_EQ(obj_->texture, 55u);
  EXPECT_TRUE(obj_->strFlags & STRF_TRANSLUCENT) << "the selected font's texture is resolved";
}

TEST_F(FontLayout, LinesGlyphsAndTheObjectName) {
  ASSERT_EQ(Lay("AB\nC"), 0);
  ASSERT_EQ(obj_->used, 3);
  EXPECT_EQ(obj_->totalHeight, 20);
  EXPECT_EQ(obj_->maxLineWidth, 30);
  EXPECT_STREQ(obj_->h.name, "ABC");
  // Pen line y = 0; a glyph 10 high with its top 8 above it.
  EXPECT_FLOAT_EQ(G(0).yBottom, -2);
  EXPECT_FLOAT_EQ(G(0).yTop, 8);
  EXPECT_FLOAT_EQ(G(2).yBottom, G(0).yBottom - 10);
  EXPECT_FLOAT_EQ(G(1).x0, 10);
  EXPECT_FLOAT_EQ(G(2).x0, 0);
  EXPECT_EQ(G(0).z0, -100);
  EXPECT_EQ(G(0).z1, -100);
  EXPECT_FLOAT_EQ(G(1).texLeft, 2.0f / 16) << "B's texture coordinates";
  // A blank advances the blank width; the backslash pair breaks a line like a newline.
  ASSERT_EQ(Lay("A A\\nA"), 0);
  ASSERT_EQ(obj_->used, 3);
  EXPECT_FLOAT_EQ(G(1).x0, 15);
  EXPECT_FLOAT_EQ(G(2).yTop, -2);
  ASSERT_EQ(Lay("ABCDEFGHI"), 0);
  EXPECT_STREQ(obj_->h.name, "ABCDEFG") << "seven glyph characters name it";
}

TEST_F(FontLayout, TrailingBreakAddsNoHeightButMeasuringCountsIt) {
  ASSERT_EQ(Lay("A\n"), 0);
  EXPECT_EQ(obj_->totalHeight, 10);
  float w = 0, h = 0;
  ASSERT_EQ(FontMeasureText("A\n", nullptr, 0, 1, 1, &w, &h, -1), 0);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(w, 10);
}

TEST_F(FontLayout, ColourTags) {
  struct Case {
    const char* text;
    float rgba[4];
  } cases[] = {
      {"<c 0xFFFFFF>A", {1, 1, 1, 0}},  // alpha byte 0: drawn opaque
      {"<c 0xBBFDB813>A", {0xFD / 255.0f, 0xB8 / 255.0f, 0x13 / 255.0f, 187 / 255.0f}},
      {"<c 255>A", {0, 0, 1, 0}},       // decimal
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Lay(c.text), 0) << c.text;
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(G(0).colour[k], c.rgba[k]) << c.text << " " << k;
  }
  float now[4];
  FontGetColor(now);
  EXPECT_FLOAT_EQ(now[2], 1) << "the colour stays current after the text";
}

TEST_F(FontLayout, LiteralModeAndOrdinaryAngleBrackets) {
  struct Case {
    const char* text;
    int used;
    const char* name;
  } cases[] = {
      {"<t><c 0xFF>A</t>B", 9, "<c0xFF>"},  // the tag inside is laid out, "</t>" is not
      {"A<B", 3, "A<B"},                    // no '>' after the '<'
      {"A<c 0x12 B", 8, "A<c0x12"},        // nor here: every character after it too
      {"<q>A", 4, "<q>A"},                  // not a tag letter
      {"</c>A", 5, "</c>A"},                // a closing tag of another letter
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Lay(c.text), 0) << c.text;
    EXPECT_EQ(obj_->used, c.used) << c.text;
    EXPECT_EQ(obj_->capacity, c.used) << c.text;
    EXPECT_STREQ(obj_->h.name, c.name) << c.text;
  }
  ASSERT_EQ(Lay("<t><c 0xFF>A</t>B"), 0);
  EXPECT_FLOAT_EQ(G(0).texLeft, 0) << "'<' has no glyph of its own: glyph 0";
}

TEST_F(FontLayout, BytesAbove127DrawGlyphZero) {
  ASSERT_EQ(Lay("\xC1\x80\xFF"), 0);
  ASSERT_EQ(obj_->used, 3);
  for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(G(i).texLeft, 0) << i;
}

TEST_F(FontLayout, FixedAdvanceCentresEachGlyphInItsCell) {
  ASSERT_EQ(Lay("<w 1.5>AB A"), 0);
  ASSERT_EQ(obj_->used, 3);
  EXPECT_FLOAT_EQ(G(0).x0, (1.5f - 10) / 2);
  EXPECT_FLOAT_EQ(G(1).x0, 1.5f + (1.5f - 20) / 2);
  EXPECT_FLOAT_EQ(G(2).x0, 4.5f + (1.5f - 10) / 2) << "the blank advances 1.5 too";
  EXPECT_FLOAT_EQ(Width(1), 20);
  ASSERT_EQ(Lay("<w 1.5>A<w 0>A"), 0);
  EXPECT_FLOAT_EQ(G(1).x0, 1.5f) << "w 0 is proportional again";
}

TEST_F(FontLayout, Alignment) {
  // Right, by j tag, on lines 30 and 50 wide.
  ASSERT_EQ(Lay("<j r>AB\nBC"), 0);
  ASSERT_EQ(obj_->used, 4);
  EXPECT_FLOAT_EQ(G(0).lineDx, -30);
  EXPECT_FLOAT_EQ(G(1).lineDx, -30);
  EXPECT_FLOAT_EQ(G(2).lineDx, -50);
  EXPECT_FLOAT_EQ(G(3).lineDx, -50);
  for (int i = 0; i < 4; i++) EXPECT_EQ(G(i).lineStart, 0) << i;
  // Centred and bottom by flags.
  ASSERT_EQ(Lay("AB\nBC", FONT_CREATE | FONT_H_CENTRE | FONT_V_BOTTOM), 0);
  EXPECT_FLOAT_EQ(G(0).lineDx, -15);
  EXPECT_FLOAT_EQ(G(2).lineDx, -25);
  EXPECT_FLOAT_EQ(G(3).lineDy, 20);
  ASSERT_EQ(Lay("<j hv>A"), 0);
  EXPECT_FLOAT_EQ(G(0).lineDx, -5);
  EXPECT_FLOAT_EQ(G(0).lineDy, 5);
  // 0x10 and 0x4 only clear the offsets; no alignment bits leave a reused object's as they were.
  ObjStr* s = nullptr;
  ASSERT_EQ(Lay("AB", FONT_CREATE | FONT_H_RIGHT | FONT_V_CENTRE, &s), 0);
  ASSERT_EQ(Lay("AB", 0, &s), 0);
  EXPECT_FLOAT_EQ(s->glyphs[0].lineDx, -30);
  EXPECT_FLOAT_EQ(s->glyphs[0].lineDy, 5);
  ASSERT_EQ(Lay("AB", FONT_H_LEFT_CLEAR | FONT_V_TOP_CLEAR, &s), 0);
  EXPECT_FLOAT_EQ(s->glyphs[0].lineDx, 0);
  EXPECT_FLOAT_EQ(s->glyphs[1].lineDy, 0);
}

TEST_F(FontLayout, ShrinkAndBoundFits) {
  // s 100 before two lines 200 wide: t = 0.5 for each, the second line closer by half a line.
  ASSERT_EQ(Lay("<s 100>DD\nDD"), 0);
  ASSERT_EQ(obj_->used, 4);
  EXPECT_FLOAT_EQ(Width(0), 50);
  EXPECT_FLOAT_EQ(G(0).yTop - G(0).yBottom, 5);
  EXPECT_FLOAT_EQ(G(1).x0, 50);
  EXPECT_FLOAT_EQ(G(2).yBottom, -2 - 10 + 5);
  EXPECT_FLOAT_EQ(obj_->maxLineWidth, 100);
  // A line that fits is left alone.
  ASSERT_EQ(Lay("<s 100>AB"), 0);
  EXPECT_FLOAT_EQ(Width(1), 20);
  // b 150 from x 50: the line ends at 150, so 200 becomes 100 (t = 0.5).
  ASSERT_EQ(Lay("<b 150>DD", FONT_CREATE, nullptr, 50), 0);
  EXPECT_FLOAT_EQ(Width(0), 50);
  // Centred from x 50: s = max(0, 50 - 100) = 0, so the bound is 150 itself.
  ASSERT_EQ(Lay("<b 150>DD", FONT_CREATE | FONT_H_CENTRE, nullptr, 50), 0);
  EXPECT_FLOAT_EQ(Width(0), 75);
  // A bound at or before the start changes nothing.
  ASSERT_EQ(Lay("<b 40>DD", FONT_CREATE, nullptr, 50), 0);
  EXPECT_FLOAT_EQ(Width(0), 100);
}

TEST_F(FontLayout, OffsetsLineAdvanceAndFontSwitch) {
  ASSERT_EQ(Lay("<x  3 4>A"), 0);  // the numbers from the fourth character after '<'
  EXPECT_FLOAT_EQ(obj_->offsetX, 3);
  EXPECT_FLOAT_EQ(obj_->offsetY, 4);
  ASSERT_EQ(Lay("<h 4>A\nA\nA"), 0);
  EXPECT_FLOAT_EQ(G(2).yBottom, -2 - 8);
  EXPECT_FLOAT_EQ(obj_->totalHeight, 18);
  AddFont("big", {{0, 8, 20, 0, 16}, {'A', 40, 20, 2, 16}}, 11, 77);
  ASSERT_EQ(Lay("A<f big>A<f syn>A<f big>"), 0);
  ASSERT_EQ(obj_->used, 3);
  EXPECT_EQ(obj_->texture, 77u) << "the last font's texture draws every glyph";
  EXPECT_FLOAT_EQ(G(2).x0, 10 + 80) << "big's A advances 40 times its multiplier 2";
  EXPECT_FLOAT_EQ(Width(1), 40);
  EXPECT_STREQ(FontGetName(), "big");
}

TEST_F(FontLayout, CapacityAndReuse) {
  ASSERT_EQ(Lay("ABC", FONT_CREATE | FONT_CAPACITY | (2u << FONT_CAPACITY_SHIFT)), 0);
  EXPECT_EQ(obj_->capacity, 2);
  EXPECT_EQ(obj_->used, 2) << "stops after capacity glyphs without an error";
  // A reused object keeps its allocation, its capacity and its widest line.
  ObjStr* s = nullptr;
  ASSERT_EQ(Lay("DD", FONT_CREATE, &s), 0);
  ASSERT_EQ(Lay("AAAAA", 0, &s), 0);
  EXPECT_EQ(s->capacity, 2);
  EXPECT_EQ(s->used, 2);
  EXPECT_FLOAT_EQ(s->maxLineWidth, 200);
}

TEST_F(FontLayout, FaultsReleaseWhatTheyMade) {
  struct Case {
    const char* font;  // selected before, "" none
    const char* text;
    int rc;
  } cases[] = {
      {"nosuch", "A", FONT_ERR_NOT_FOUND},
      {"", "A", FONT_ERR_NO_FONT},
      {"", "", 0},  // nothing to lay out needs no font
      {"syn", "A<f nosuch>A", FONT_ERR_NOT_FOUND},
      {"syn", "<w 1a>A", FONT_ERR_NOT_FOUND},
      {"syn", "<s 12345678901234567890>A", FONT_ERR_NOT_FOUND},  // 20 characters
      {"syn", "<s 1234567890123456789>A", 0},                    // 19
      {"syn", "<h .>A", 0},
  };
  for (const Case& c : cases) {
    FontSetName(c.font, nullptr);
    uint32_t before = ObjGetIdCounter();
    ObjStr* s = nullptr;
    int rc = FontCreateText(c.text, nullptr, FONT_CREATE, 1, 1, &s);
    EXPECT_EQ(rc, c.rc) << c.text;
    if (rc < 0) {
      EXPECT_EQ(s, nullptr) << c.text;
      EXPECT_EQ(ObjFindById(before + 1), nullptr) << c.text << ": the made object is freed";
    } else {
      made_.push_back(&s->h.o);
    }
  }
  ObjStr* none = nullptr;
  EXPECT_EQ(FontCreateText("A", nullptr, 0, 1, 1, &none), FONT_ERR_NO_FONT) << "reuse without object";
  EXPECT_EQ(FontCreateText(nullptr, nullptr, FONT_CREATE, 1, 1, &none), FONT_NULL_TEXT);
  EXPECT_TRUE(Locked(FONT_LOCKUP_NOT_FOUND));
  EXPECT_TRUE(Locked(FONT_LOCKUP_NO_FONT));
}

// A text naming a font that is not loaded fails alone: the font in force stays, so the texts after
// it (each laid out from the current font until its own tag) are drawn, in layout and measure.
TEST_F(FontLayout, AMissingFontCostsOnlyItsText) {
  ObjStr* s = nullptr;
  EXPECT_EQ(FontCreateText("<f nosuch>$3", nullptr, FONT_CREATE, 1, 1, &s), FONT_ERR_NOT_FOUND);
  EXPECT_EQ(s, nullptr);
  EXPECT_STREQ(FontGetName(), "syn");
  ASSERT_EQ(Lay("<f syn>AB"), 0);
  EXPECT_EQ(obj_->used, 2);
  float w = 0, h = 0;
  EXPECT_EQ(FontMeasureText("<f nosuch>A", nullptr, 0, 1, 1, &w, &h, -1), FONT_ERR_NOT_FOUND);
  EXPECT_STREQ(FontGetName(), "syn");
  EXPECT_EQ(FontMeasureText("AB", nullptr, 0, 1, 1, &w, &h, -1), 0);
  EXPECT_GT(w, 0);
}

TEST_F(FontLayout, MeasuringTable) {
  struct Case {
    const char* text;
    int line;
    float width, height;
    int rc;
  } cases[] = {
      {"AB\nC", -1, 30, 20, 0},
      {"AB\nCD", 1, 130, 20, 0},
      {"AB\nCD", 0, 30, 20, 0},
      {"AB\\nC", -1, 30, 20, 0},
      {"A\\xB", -1, 30, 10, 0},          // a backslash pair of another letter is skipped
      {"AB\\", -1, 30, 10, 0},           // a final backslash ends the text
      {"AB<c 0x12", -1, 30, 10, 0},      // so does a tag without '>'
      {"AB<f syn", -1, 30, 10, 0},
      {"AB<b 12", -1, 30, 10, 0},
      {"<h 5>", -1, 20, 10, 0},          // not a measured tag: "h 5>" is measured as text
      {"<w 2>AB A", -1, 8, 10, 0},
      {"<c 0xFF><x 1 2>A B", -1, 35, 10, 0},
      {"<b 1x>A", -1, 0, 0, FONT_ERR_NOT_FOUND},
      {"<j r", -1, 0, 0, FONT_ERR_NOT_FOUND},
      {"<f nosuch>A", -1, 0, 0, FONT_ERR_NOT_FOUND},
  };
  for (const Case& c : cases) {
    FontSelect("syn", nullptr);
    float w = -1, h = -1;
    EXPECT_EQ(FontMeasureText(c.text, nullptr, 0, 1, 1, &w, &h, c.line), c.rc) << c.text;
    EXPECT_FLOAT_EQ(w, c.width) << c.text;
    EXPECT_FLOAT_EQ(h, c.height) << c.text;
  }
  float w = 0, h = 0;
  FontSelect("syn", nullptr);
  const char* t = "ABCD";
  EXPECT_EQ(FontMeasureText(t, t + 2, 0, 2, 3, &w, &h, -1), 0);
  EXPECT_FLOAT_EQ(w, 60) << "up to end, scaled";
  EXPECT_FLOAT_EQ(h, 30);
  EXPECT_EQ(FontMeasureText(nullptr, nullptr, 0, 1, 1, &w, &h, -1), FONT_NULL_TEXT);
  EXPECT_EQ(FontMeasureText("A", nullptr, 0, 1, 1, nullptr, &h, -1), FONT_NULL_OUTPUT);
  FontSetName("", nullptr);
  EXPECT_EQ(FontMeasureText("A", nullptr, 0, 1, 1, &w, &h, -1), FONT_ERR_NO_FONT);
}

TEST_F(FontLayout, SelectLineHeightScanAndShift) {
  AddFont("dim", {{0, 5, 10, 0, 8}}, 404, 0);  // its image does not exist
  EXPECT_EQ(FontSelect("dim", nullptr), FONT_ERR_NO_FONT);
  EXPECT_STREQ(FontGetName(), "dim") << "the name stays set";
  EXPECT_EQ(FontSelect("nosuch", nullptr), FONT_ERR_NOT_FOUND);
  EXPECT_EQ(FontSelectByName(""), -1);
  EXPECT_EQ(FontSelectByName("nosuch"), -2);
  EXPECT_EQ(FontSelectByName("syn"), 0);
  EXPECT_EQ(FontGetWideFont()->data, syn_);
  EXPECT_FLOAT_EQ(FontGetLineHeight("syn"), 10);
  FontSetLineHeight("syn", 12);
  EXPECT_FLOAT_EQ(FontGetLineHeight("syn"), 12);
  EXPECT_FLOAT_EQ(FontGetLineHeight("nosuch"), 0);

  struct Scan {
    const char* text;
    int literal, result, literalAfter, closeAt;
  } scans[] = {
      {"<c 1>", 0, 1, 0, 4}, {"<t>x", 0, 1, 1, 2}, {"</t>", 1, 1, 0, 3}, {"<c 1>", 1, 0, 1, -1},
      {"<c 1", 0, 0, 0, -1}, {"<z>", 0, 0, 0, -1}, {"</c>", 0, 0, 0, -1},
  };
  for (const Scan& s : scans) {
    int literal = s.literal;
    const char* p = s.text;
    const char* end = nullptr;
    EXPECT_EQ(FontScanTag(&literal, &p, &end, nullptr), s.result) << s.text;
    EXPECT_EQ(literal, s.literalAfter) << s.text;
    if (s.closeAt >= 0) {
      EXPECT_EQ(end, s.text + s.closeAt) << s.text;
    }
  }
  ObjGlyph g[2] = {};
  EXPECT_EQ(FontShiftLine(g, g + 2, 10, FONT_H_CENTRE), 0);
  EXPECT_FLOAT_EQ(g[1].lineDx, 5);
  EXPECT_EQ(FontShiftLine(g, g + 1, 10, FONT_H_RIGHT), 0);
  EXPECT_FLOAT_EQ(g[0].lineDx, 15);
  EXPECT_EQ(FontShiftLine(g, g + 2, 10, 0), 0);
  EXPECT_FLOAT_EQ(g[1].lineDx, 5);
  EXPECT_EQ(FontShiftLine(nullptr, g, 1, 0), FONT_ERR_BAD_ARG);
}

TEST_F(FontLayout, PlacedTextHasATransformChildOfScaleOne) {
  ObjStr* s = FontPlaceTextAligned(7, 9, 'r', 'b', 0xFF00FF00, "AB");
  ASSERT_NE(s, nullptr);
  made_.push_back(&s->h.o);
  EXPECT_STREQ(s->h.name, "str");
  EXPECT_FLOAT_EQ(s->glyphs[0].lineDx, -30);
  EXPECT_FLOAT_EQ(s->glyphs[0].lineDy, 10);
  EXPECT_FLOAT_EQ(s->glyphs[0].colour[1], 1);
  auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(&s->h.o));
  ASSERT_NE(vel, nullptr);
  EXPECT_FLOAT_EQ(vel->translation[0], 7);
  EXPECT_FLOAT_EQ(vel->translation[1], 9);
  for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(vel->scale[k], 1) << k;
  EXPECT_TRUE(vel->velFlags & VELF_SCALE);
  // The object layer moves the first str through the font layer's hook.
  EXPECT_EQ(ObjMoveFirstStr(&s->h.o.lnk, 1, 2), &s->h.o);
  EXPECT_FLOAT_EQ(vel->translation[0], 8);
  EXPECT_FLOAT_EQ(vel->translation[1], 11);
  FontSetName("nosuch", nullptr);
  EXPECT_EQ(FontPlaceText(0, 0, "A"), nullptr);
}

TEST_F(FontLayout, ObjectLayerAndStrWordReachTheLayout) {
  RenderInstallHooks();  // the fixture left the command language's least hooks
  ObjStr* s = nullptr;
  ASSERT_EQ(ObjGetHooks()->fontCreateTextEx("AB", nullptr, FONT_CREATE, 1, 1, 3, 4, &s), 0);
  made_.push_back(&s->h.o);
  EXPECT_EQ(s->used, 2);
  float w = 0, h = 0;
  EXPECT_EQ(ObjGetHooks()->fontMeasureText("AB\nA", nullptr, 0, 1, 1, &w, &h, -1), 0);
  EXPECT_FLOAT_EQ(w, 30);
  EXPECT_FLOAT_EQ(h, 20);
  Obj* text = nullptr;
  ASSERT_EQ(respGetHooks()->fontCreateText("ABC", nullptr, 1, 1, 1, &text), 0);
  ASSERT_NE(text, nullptr);
  made_.push_back(text);
  EXPECT_EQ(reinterpret_cast<ObjStr*>(text)->used, 3);
}

}  // namespace
}  // namespace fonttest
