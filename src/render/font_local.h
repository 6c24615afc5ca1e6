// Inside the text layer: the text state shared by the layout, the measuring, the wide text and
// the drawing, and the markup readers the layout and the measuring share.
#pragma once
#include <cstdint>

#include "objects/payload.h"
#include "render/font.h"

struct FontState {
  char name[FONT_NAME_SIZE];  // the current font name the layout and measuring follow
  Res* wideRes;               // the wide-text font: record, payload and glyph table
  FontData* wide;
  const FontGlyph* wideGlyphs;
  float colour[4];            // r, g, b, a in 0..1
};
extern FontState gFont;

// The game's internal name (the hook's answer).
const char* FontInternalName();
// The font of the current name with a payload and a glyph table, or null.
FontData* FontCurrent();
// Sets the current font name from [begin, end), cut to 31 characters.
void FontSetName(const char* begin, const char* end);

// Reads a number argument of b, s, h or w: digits and '.' from p up to gt (empty: 0). 0, or -1
// for another character or more than FONT_NUMBER_MAX of them.
int FontReadNumber(const char* p, const char* gt, float* out);
// The first '>' at or after p before limit (null: NUL), or null.
const char* FontFindClose(const char* p, const char* limit);
// The colour tag's value (decimal, or hexadecimal after "0x") into the text colour.
void FontApplyColourArg(const char* p, const char* gt);
