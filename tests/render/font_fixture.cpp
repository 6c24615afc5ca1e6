/*
 * Sets up fresh text state for each test, builds fonts and texts in code, and frees the texts
 * afterwards. AddFont places a record, its font data and its glyphs in one allocation, while Lay
 * enters each object it creates in made_, which TearDown empties into a list and frees.
 */
#include "font_fixture.h"

#include <cstring>

#include "cmdlang/res.h"
#include "core/loc.h"

namespace fonttest {

void FontTest::SetUp() {
  Q7Test::SetUp();
  FontInit();
  FontReset(0);
  FontSetHooks(nullptr);
}

void FontTest::TearDown() {
  // Made unlinked: freed here, as their owner would once it linked them.
  N2 head;
  NodeListInit(&head);
  // A set next link means the object already sits in another list, which appending it here would
  // break.
  for (Obj* o : made_)
    if (!o->lnk.next) NodeListAppend(&head, &o->lnk);
  ObjFreeList(&head);
  FontInit();
  localizationClose();
  Q7Test::TearDown();
}

FontData* FontTest::AddFont(const char* name, const std::vector<Glyph>& glyphs, uint32_t imageId,
                            uint32_t texture) {
  if (texture) {
    Res* img = nullptr;
    EXPECT_EQ(ResAlloc(&img, RES_IMAGE, sizeof(Res) + sizeof(ImageData), RESA_NO_REGISTER, name), 0);
    auto* d = reinterpret_cast<ImageData*>(img + 1);
    d->imageId = imageId;
    d->texture = texture;
    img->data = d;
    EXPECT_EQ(ResRegister(img, 0), 0);
  }
  size_t size = sizeof(Res) + sizeof(FontData) + sizeof(FontGlyph) * glyphs.size();
  Res* r = nullptr;
  EXPECT_EQ(ResAlloc(&r, RES_FONT, size, 0, name), 0);
  auto* f = reinterpret_cast<FontData*>(r + 1);
  auto* g = reinterpret_cast<FontGlyph*>(f + 1);
  for (size_t i = 0; i < glyphs.size(); i++) {
    const Glyph& s = glyphs[i];
    // Glyph i takes column i of sixteen: B, at index 2 in "syn", spans 0.125 to 0.1875. Tests
    // recognise a glyph by this left edge.
    float u = float(i) / 16;
    g[i] = FontGlyph{s.code, 0, u, 0.25f, u + 0.0625f, 0.5f, s.advance, s.height, s.spacing, s.top};
  }
  f->glyphCount = uint16_t(glyphs.size());
  f->imageId = imageId;
  f->glyphs = g;
  r->data = f;
  return f;
}

FontData* FontTest::AddSyn() {
  return AddFont("syn", {{0, 5, 10, 0, 8}, {'A', 10, 10, 0, 8}, {'B', 20, 10, 0, 8},
                         {'C', 30, 10, 0, 8}, {'D', 100, 10, 0, 8}}, 9, 55);
}

int FontTest::Lay(const char* text, uint32_t flags, ObjStr** out, float x) {
  ObjStr* s = out ? *out : nullptr;
  int rc = FontCreateTextEx(text, nullptr, flags, 1, 1, x, 0, &s);
  // A reused object is not entered again.
  if ((flags & FONT_CREATE) && rc == 0 && s) made_.push_back(&s->h.o);
  if (out) *out = s;
  obj_ = s;
  return rc;
}

}  // namespace fonttest
