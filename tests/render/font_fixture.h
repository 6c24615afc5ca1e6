// Fonts in tests: a resource tree holding synthetic fonts of known glyph metrics, built in code,
// with their atlas image records (a texture name given, no GL needed), and the text state fresh.
#pragma once
#include <string>
#include <vector>

#include "objects/payload.h"
#include "q7_fixture.h"
#include "render/font.h"
#include "render/font_local.h"

namespace fonttest {

struct Glyph {
  uint16_t code;
  float advance, height, spacing, top;
};

class FontTest : public q7test::Q7Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A font record of the name over an image of that id carrying texture (0: no image made).
  FontData* AddFont(const char* name, const std::vector<Glyph>& glyphs, uint32_t imageId,
                    uint32_t texture);
  // The standard test font "syn": glyph 0 advance 5 and 10 high (the blank is 5), A 10, B 20,
  // C 30 and D 100 wide, each 10 high with its top 8 above the pen line; texture 55.
  FontData* AddSyn();
  // Lays text out into a new object with the current font; the result, the object in *out.
  int Lay(const char* text, uint32_t flags = FONT_CREATE, ObjStr** out = nullptr, float x = 0);
  ObjStr* obj_ = nullptr;
  std::vector<Obj*> made_;
};

}  // namespace fonttest
