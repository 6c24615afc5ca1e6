// The text state: the current font name, the wide-text font, the text colour; font look-ups by
// name and the glyph helpers every text reader shares.
#include <GL/gl.h>

#include <cstring>
#include <initializer_list>

#include "cmdlang/res.h"
#include "cmdlang/resp.h"
#include "core/hooks.h"
#include "core/qmath.h"
#include "core/sys.h"
#include "core/text.h"
#include "render/font_local.h"

// Holds the one text state that layout, measuring and wide text share, and finds the fonts it
// refers to. The current font is kept as a name and looked up again at each use, whereas the wide
// font is kept as three pointers that are set and cleared together. FontSelect changes just the
// name; FontSelectByName changes both. The glyph helpers treat entry 0 of a font's table as
// fallback glyph, blank and line height at once.
FontState gFont;

namespace {

const char* LeastInternalName() { return "ordwyn"; }
const FontHooks kFontDefaults = {.gameInternalName = LeastInternalName};
FontHooks gFontHooks = kFontDefaults;

enum { kPixelMapSize = 8 };
// Loaded into all four index-to-colour maps, this turns index 1 into opaque white and the other
// seven into transparent black. OpenGL requires the size of these maps to be a power of two.
const GLfloat kPixelMap[kPixelMapSize] = {0, 1, 0, 0, 0, 0, 0, 0};

}  // namespace

void FontSetHooks(const FontHooks* hooks) {
  HookInstall(gFontHooks, kFontDefaults, hooks, &FontHooks::gameInternalName);
}

const char* FontInternalName() { return gFontHooks.gameInternalName(); }

int FontInit() {
  memset(&gFont, 0, sizeof gFont);
  return 0;
}

// Clears colour and name but leaves the wide font selected; FontForgetWideFont drops that.
int FontReset(int) {
  memset(gFont.colour, 0, sizeof gFont.colour);
  gFont.name[0] = 0;
  for (GLenum map : {GL_PIXEL_MAP_I_TO_R, GL_PIXEL_MAP_I_TO_G, GL_PIXEL_MAP_I_TO_B, GL_PIXEL_MAP_I_TO_A})
    glPixelMapfv(map, kPixelMapSize, kPixelMap);
  return 0;
}

void FontSetName(const char* begin, const char* end) {
  if (!begin) begin = "";
  StrCopyRange(gFont.name, begin, end ? end : begin + strlen(begin), FONT_NAME_SIZE);
}

Res* FontFindByName(const char* name, const char* end) {
  if (!name) return nullptr;
  ObjFindCtx ctx = {};
  ctx.pattern = name;
  ctx.patternEnd = end;
  uint32_t mask = OBJFIND_FIRST | OBJFIND_KIND | OBJFIND_NAME | uint32_t(RES_FONT);
  return reinterpret_cast<Res*>(ObjFind(&ctx, mask, ResGetRoot()));
}

FontData* FontCurrent() {
  Res* r = FontFindByName(gFont.name, nullptr);
  auto* f = r ? static_cast<FontData*>(r->data) : nullptr;
  // An empty glyph table counts as no font, so callers may read glyphs[0] unchecked.
  return f && f->glyphs && f->glyphCount > 0 ? f : nullptr;
}

int FontResolveTexture(FontData* font) {
  if (font->texture) return 0;
  uint32_t texture = 0;
  Res* image = nullptr;
  // On failure the texture stays 0, so the next call looks the image up again.
  if (ResFindById(int(font->imageId), &image, &texture) < 0 || !image || !texture) return -1;
  font->texture = texture;
  return 0;
}

int FontSelect(const char* begin, const char* end) {
  char previous[FONT_NAME_SIZE];
  memcpy(previous, gFont.name, sizeof previous);
  FontSetName(begin, end);
  Res* r = FontFindByName(gFont.name, nullptr);
  auto* f = r ? static_cast<FontData*>(r->data) : nullptr;
  if (!f) {
    // The font in force stays: a later text that starts before its own font tag (every layout
    // begins in the current font) would otherwise fail as well.
    SysLog("FONT: \"%s\" is not loaded; the text that names it is not drawn\n", gFont.name);
    // Restored only after the log line, which prints the name that failed.
    memcpy(gFont.name, previous, sizeof previous);
    SysLockup(FONT_LOCKUP_NOT_FOUND);
    return FONT_ERR_NOT_FOUND;
  }
  // Here the new name stays in force, and measuring carries on with it, since it stops only for
  // FONT_ERR_NOT_FOUND.
  if (FontResolveTexture(f) < 0) {
    SysLockup(FONT_LOCKUP_NO_FONT);
    return FONT_ERR_NO_FONT;
  }
  f->flags |= FONTF_RESOLVED;
  return 0;
}

int FontSelectByName(const char* name) {
  if (!name || !name[0]) return -1;
  Res* r = ResFind(nullptr, name, RES_FONT, nullptr);
  auto* f = r ? static_cast<FontData*>(r->data) : nullptr;
  if (!f) return -2;
  // Reached only once the font is found, so both failure returns leave the state untouched.
  FontSetName(name, nullptr);
  gFont.wideRes = r;
  gFont.wide = f;
  gFont.wideGlyphs = f->glyphs;
  FontResolveTexture(f);  // a font without its image still lays out; it draws untextured
  f->flags |= FONTF_RESOLVED;
  return 0;
}

int FontSetColor(uint32_t argb) {
  ColorFromPacked(argb, gFont.colour, 1);
  return 0;
}

const char* FontGetName() { return gFont.name; }
void FontGetColor(float* rgba) { memcpy(rgba, gFont.colour, sizeof gFont.colour); }
Res* FontGetWideFont() { return gFont.wideRes; }
void FontForgetWideFont() {
  gFont.wideRes = nullptr;
  gFont.wide = nullptr;
  gFont.wideGlyphs = nullptr;
}

float FontGetLineHeight(const char* name) {
  Res* r = FontFindByName(name, nullptr);
  auto* f = r ? static_cast<FontData*>(r->data) : nullptr;
  return f && f->glyphs && f->glyphCount ? f->glyphs[0].height : 0.0f;
}

void FontSetLineHeight(const char* name, float value) {
  Res* r = FontFindByName(name, nullptr);
  auto* f = r ? static_cast<FontData*>(r->data) : nullptr;
  // Writes into the font's own table, so every later text in that font is affected, as is glyph 0
  // itself where it is drawn.
  if (f && f->glyphs && f->glyphCount) const_cast<FontGlyph*>(f->glyphs)[0].height = value;
}

// The first match wins if codes repeat.
const FontGlyph* FontGlyphFor(const FontData* font, int code) {
  for (int i = 0; i < font->glyphCount; i++)
    if (font->glyphs[i].code == code) return &font->glyphs[i];
  return &font->glyphs[0];
}

float FontAdvance(const FontGlyph* g, float scaleX) {
  float a = g->advance * scaleX;
  // Spacing is a factor, not an addend: advance 10 at scale 2 with spacing 1.5 gives 30, and with
  // spacing 0 gives 20.
  return g->spacing > 0 ? a * g->spacing : a;
}

float FontBlankWidth(const FontData* font, float scaleX) { return FontAdvance(&font->glyphs[0], scaleX); }

void FontMoveText(Obj* str, float dx, float dy) {
  if (!str || str->lnk.sub != OBJ_STR) return;
  if (auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(str))) {
    vel->translation[0] += dx;
    vel->translation[1] += dy;
    // Leaves the string's own offset alone, so the move is not applied twice.
    return;
  }
  auto* s = reinterpret_cast<ObjStr*>(str);
  s->offsetX += dx;
  s->offsetY += dy;
}
