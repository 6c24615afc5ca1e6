// The built-in 8x10 bitmap font drawn with glBitmap, for text that needs no resource (the
// start-up console, the fatal screen, text panels, the debug widgets), with its markup: palette
// colours and a colour stack ("<c8>RESET</c>"), link regions ("<a ...>") and the font tag.
#pragma once
#include <cstdint>

struct Obj;

enum {
  BITMAP_FIRST_CODE = 32,
  BITMAP_GLYPHS = 96,      // codes 32 to 127
  BITMAP_ROWS = 10,        // bytes of a glyph, bottom row first (glBitmap's order)
  BITMAP_CELL_W = 8,
  BITMAP_CELL_H = 10,
  BITMAP_ADVANCE = 10,     // pixels per character
  BITMAP_LINE = 12,        // pixels per line
  BITMAP_BELOW = 2,        // rows below the pen line
  BITMAP_PALETTE = 13,
  BITMAP_STACK = 4,        // colour stack entries; entry 0 (white) is never popped
  BITMAP_WHITE = 2,        // the palette index every text starts in
  // The wrapped and clipped variants.
  BITMAP_SMALL_ADVANCE = 8,
  BITMAP_SMALL_LINE = 10,
};

// Link records in the object buffer (ObjBufAlloc kind BITMAP_LINK_KIND): after the entry's 4-byte
// header three rectangles of four int16 (left, top, right, bottom) — the text box, the link's
// first line and its last line — then the owner and the link's argument text (pointers).
enum {
  BITMAP_LINK_KIND = 2,
  BITMAP_LINK_BOX = 4,
  BITMAP_LINK_FIRST = 12,
  BITMAP_LINK_LAST = 20,
  BITMAP_LINK_OWNER = 28,
  BITMAP_LINK_ARG = 28 + sizeof(void*),
  BITMAP_LINK_SIZE = 28 + 2 * sizeof(void*),
};

// The glyph of a code from 32 to 127, or null.
const uint8_t* BitmapGlyph(int code);
// The glyph rows of every code from BITMAP_FIRST_CODE, BITMAP_ROWS bytes a glyph.
const uint8_t* BitmapGlyphTable();
// Palette entry index (0..12) into rgb; index out of range: white.
void BitmapPaletteColour(int index, float* rgb);

// A flat 2-D state over the whole screen (y down) cleared to grey.
void DrawClearScreen2D();
// Swaps at once, without waiting for the frame pace (the start-up console).
void VidSwap();
// Draws text whose top-left glyph position is (x, y) inside width by height pixels. 0.
int DrawBitmapText(const char* text, int x, int y, int width, int height, int reserved, void* owner);
// The text panel (object kind 4): a dark translucent box with its text in white.
void DrawTextPanel(Obj* panel);
// 8 pixels a character, 10 a line, word-wrapped. 0, or -1 for a null text.
int DrawBitmapTextWrapped(const char* text, int x, int y, int width, int height);
// Breaking where the width is full, drawing only inside the clip box. 0, or -1 for a null text.
int DrawBitmapTextClipped(const char* text, int x, int y, int width, int height, int clipX,
                          int clipY, int clipWidth, int clipHeight);
// The cell of font 1 into out (8, 10): 0; -1 for any other font.
int FontBitmapCellSize(int reserved, int font, int* out);
