// Texture fonts and text: the text state (current font, wide-text font, colour), the layout of
// marked-up byte strings into text objects (ObjStr), measuring, wide and localized text, and the
// drawing of text objects. The built-in bitmap font of the debug overlays is render/bitmap_text.h.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cwchar>

#include "objects/obj.h"

struct DrawState;
struct FontData;
struct FontGlyph;

// ---- Results and faults ----------------------------------------------------------------------

enum FontResult : int {
  FONT_NULL_TEXT = 1,       // FontLayoutText, FontMeasureText: no text; nothing made
  FONT_NULL_OUTPUT = 2,     // FontMeasureText: an output pointer is null
  FONT_ERR_NOT_FOUND = -1,  // no font of the name, or a malformed tag argument
  FONT_ERR_NO_FONT = -4,    // no font at all, an unresolvable texture, or no object to reuse
  // Wide text.
  FONT_ERR_WIDE_NULL = -1,     // a null wide text
  FONT_ERR_WIDE_NO_FONT = -2,  // no wide-text font and no default font: nothing made
  FONT_ERR_WIDE_EMPTY = -3,    // an empty wide text
  FONT_ERR_BAD_ARG = -1,       // FontShiftLine: a null pointer
};

// LOCKUP codes (SysLockup) of the text layer.
enum FontLockup : int {
  FONT_LOCKUP_NOT_FOUND = -1,  // a font name that finds no usable font, or a bad tag argument
  FONT_LOCKUP_NO_FONT = -4,    // no font, no texture, or no object to lay out into
};

enum {
  FONT_NAME_SIZE = 32,     // the current font name: 31 characters and a terminator
  FONT_NUMBER_MAX = 19,    // characters of a b, s, h or w argument
  FONT_NAME_GLYPHS = 7,    // glyph characters the layout writes into the object name
  FONT_WIDE_BUFFER = 128,  // wide characters of a formatted localized message, terminator included
};
constexpr float kFontZ = -100.0f;  // z of every glyph quad

// ---- Layout requests ------------------------------------------------------------------------------

enum : uint32_t {
  FONT_CREATE = 0x1,        // make a new text object; clear: lay out into *out
  FONT_CAPACITY = 0x2,      // the glyph capacity is given in bits 8-31
  FONT_H_MASK = 0xC,
  FONT_H_LEFT_CLEAR = 0x4,  // left, the line offsets cleared
  FONT_H_CENTRE = 0x8,
  FONT_H_RIGHT = 0xC,
  FONT_V_MASK = 0x30,
  FONT_V_TOP_CLEAR = 0x10,  // top, the vertical offsets cleared
  FONT_V_CENTRE = 0x20,
  FONT_V_BOTTOM = 0x30,
  FONT_CAPACITY_SHIFT = 8,
};

struct FontLayoutReq {
  const char* text;
  const char* end;  // null: up to the terminating NUL
  uint32_t flags;   // FONT_*
  float scaleX, scaleY;
  float x, y;       // the start position the b fit measures from
  ObjStr** out;     // receives the new object, or holds the one to reuse
};

// ---- Hooks of the layers above ---------------------------------------------------------------------

struct FontHooks {
  // The game's internal name, the stem of the default font's name ("ordwyn" gives "ordwyn24").
  const char* (*gameInternalName)();
};
// Each non-null member replaces its hook; null restores every default.
void FontSetHooks(const FontHooks* hooks);

// ---- Text state ------------------------------------------------------------------------------------

// Zeroes the text state: name, wide-text font, colour; installs the text services of the object
// layer (the string groups' layout and measuring, moving a text) and of the str word. 0.
int FontInit();
// Colour 0, 0, 0, 0 and an empty font name (the wide-text font stays); loads GL's four index
// pixel maps. 0.
int FontReset(int arg);
// The current font name becomes [begin, end) (end null: up to NUL). The font must exist and have
// a payload (else -1) and a texture (else -4); both faults are also reported. 0.
int FontSelect(const char* begin, const char* end);
// The font of that name becomes the current font and the wide-text font. -1 for a null or empty
// name, -2 when there is no such font with a payload, else 0.
int FontSelectByName(const char* name);
int FontSetColor(uint32_t argb);  // 0
const char* FontGetName();
void FontGetColor(float* rgba);
// The wide-text font's record, or null.
Res* FontGetWideFont();
// No wide-text font is selected: the next wide text selects the default one. For a caller about
// to free the font it selected.
void FontForgetWideFont();
float FontGetLineHeight(const char* name);             // 0 when no font has the name
void FontSetLineHeight(const char* name, float value);  // nothing when no font has the name

// The first font record of that name in the resource tree (the walk of the find, wildcards of
// the object search), or null. It need not have a payload.
Res* FontFindByName(const char* name, const char* end);
// The glyph for a code: the entry whose code equals it, else glyph 0.
const FontGlyph* FontGlyphFor(const FontData* font, int code);
// Glyph 0's advance times its multiplier when that is above 0, scaled: the width of a blank.
float FontBlankWidth(const FontData* font, float scaleX);
// The glyph's advance scaled, times its multiplier when that is above 0.
float FontAdvance(const FontGlyph* g, float scaleX);
// Resolves the font's GL texture from its image id when it has none. 0, or -1 when no image of
// that id carries a texture.
int FontResolveTexture(FontData* font);

// ---- Layout and measuring -------------------------------------------------------------------------

// Lays the request's marked-up text out. 0; FONT_NULL_TEXT; FONT_ERR_NOT_FOUND; FONT_ERR_NO_FONT;
// a negative ObjAlloc result. A failed layout releases an object that it made.
int FontLayoutText(const FontLayoutReq* req);
int FontCreateText(const char* text, const char* end, uint32_t flags, float scaleX, float scaleY,
                   ObjStr** out);
int FontCreateTextEx(const char* text, const char* end, uint32_t flags, float scaleX, float scaleY,
                     float x, float y, ObjStr** out);
// Width of line `line` (0-based; -1: the widest) and the height of all lines, in the current font.
// 0; FONT_NULL_TEXT; FONT_NULL_OUTPUT; FONT_ERR_NOT_FOUND; FONT_ERR_NO_FONT.
int FontMeasureText(const char* text, const char* end, uint32_t flags, float scaleX, float scaleY,
                    float* outWidth, float* outHeight, int line);
// A text object at (x, y) under a transform child, named "str". hAlign 'h' centres, 'r' aligns
// right; vAlign 'v' centres, 'b' aligns the bottom. Null when the layout fails.
ObjStr* FontPlaceTextAligned(float x, float y, int hAlign, int vAlign, uint32_t argb,
                             const char* text);
ObjStr* FontPlaceText(float x, float y, const char* text);
// 1 when *textPos starts a tag the layout recognises, with *outEnd at its '>'; t tags switch
// *inLiteral. limit (or null: NUL) ends the search for '>'.
int FontScanTag(int* inLiteral, const char** textPos, const char** outEnd, const char* limit);
// Moves the line offsets of [first, last) by width (right) or half of it (centred). 0, or -1.
int FontShiftLine(ObjGlyph* first, ObjGlyph* last, float width, uint32_t flags);
// Adds dx, dy to a text object's position: its transform child's, else its drawing offset.
void FontMoveText(Obj* str, float dx, float dy);

// ---- Wide and localized text ------------------------------------------------------------------------

// Lays a wide text out (markup: its c and f tags only). 0; FONT_ERR_WIDE_*; a negative ObjAlloc
// result. *out is null unless 0 is returned.
int FontCreateTextW(const char* markup, const wchar_t* text, uint32_t flags, float scaleX,
                    float scaleY, float x, float y, ObjStr** out);
// Formats the message of key with the arguments into 127 wide characters (a translation whose
// conversions differ from the English text's is replaced by the English text) and lays it out in
// argb unless the message's markup sets a colour. The result of FontCreateTextW.
int FontPrintLocalized(uint32_t argb, const char* key, uint32_t flags, float scaleX, float scaleY,
                       float x, float y, ObjStr** out, ...);
// The message of key formatted with the arguments into size wide characters (cut, always
// terminated) by the same rule; *markup (when given) receives the key's markup text or null.
// 0, or -1 for a null buffer or a size below 1.
int FontFormatLocalizedV(wchar_t* buffer, int size, const char* key, const char** markup, va_list ap);
int FontFormatLocalized(wchar_t* buffer, int size, const char* key, ...);
// 1 when the two wide printf formats take the same arguments (count, order, types) and neither
// writes through %n; else 0.
int FontFormatsAgree(const wchar_t* format, const wchar_t* reference);

// ---- Drawing ---------------------------------------------------------------------------------------

// Draws one text object (the render lists call it for object type 3).
void DrawTextObject(DrawState* ds, Obj* text, int arg);
