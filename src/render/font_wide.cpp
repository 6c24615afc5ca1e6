// Wide (32-bit) text and localized messages: the c and f tags of a markup text, the layout of
// wide codes with the Japanese and Chinese scaling, and the message formatting, whose format is
// data and is only used when its conversions match those of the key's English text.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "cmdlang/res.h"
#include "core/loc.h"
#include "core/text.h"
#include "render/font_local.h"

namespace {

enum { kTagNameMax = 15, kTagArgMax = 31, kHexArgDigits = 8 };
constexpr float kJapaneseScale = 1.2f, kChineseScaleX = 1.18f;

void WideColourTag(const char* arg) {
  unsigned v = 0;
  if (sscanf(arg, "0x%x", &v) != 1) v = 0;
  uint32_t a = v >> 24;
  if (a == 0 || strlen(arg) == kHexArgDigits) a = 255;
  gFont.colour[0] = float((v >> 16) & 255) / 255.0f;
  gFont.colour[1] = float((v >> 8) & 255) / 255.0f;
  gFont.colour[2] = float(v & 255) / 255.0f;
  gFont.colour[3] = float(a) / 255.0f;
}

void WideFontTag(const char* arg) {
  if (!arg[0]) return;
  Res* r = ResFind(nullptr, arg, RES_FONT, nullptr);
  auto* f = r ? static_cast<FontData*>(r->data) : nullptr;
  if (!f) return;
  FontSetName(arg, nullptr);
  gFont.wideRes = r;
  gFont.wide = f;
  gFont.wideGlyphs = f->glyphs;
  if (!f->texture) {
    FontResolveTexture(f);
    f->flags |= FONTF_RESOLVED;
  }
}

// One tag at p ('<'): its name up to a blank, blanks, its argument up to '>'. The position after
// it, or null when a NUL ends the markup.
const char* WideTag(const char* p) {
  char name[kTagNameMax + 1] = {}, arg[kTagArgMax + 1] = {};
  int n = 0;
  for (p++; *p && *p != ' '; p++)
    if (n < kTagNameMax) name[n++] = *p;
  while (*p == ' ') p++;
  if (!*p) return nullptr;
  n = 0;
  for (; *p && *p != '>'; p++)
    if (n < kTagArgMax) arg[n++] = *p;
  if (!*p) return nullptr;
  if (name[0] == 'c') WideColourTag(arg);
  if (name[0] == 'f') WideFontTag(arg);
  return p + 1;
}

void ReadMarkup(const char* markup) {
  for (const char* p = markup; p && *p;) p = *p == '<' ? WideTag(p) : p + 1;
}

void MoveLeft(ObjStr* s, int from, int to, float d) {
  for (int i = from; i < to; i++) {
    s->glyphs[i].x0 -= d;
    s->glyphs[i].x1 -= d;
  }
}

void PutWideGlyph(ObjStr* s, const FontGlyph* g, float px, float py) {
  ObjGlyph* r = &s->glyphs[s->used++];
  memcpy(r->colour, gFont.colour, sizeof r->colour);
  r->texLeft = g->texLeft, r->texTop = g->texTop, r->texRight = g->texRight, r->texBottom = g->texBottom;
  r->x0 = px;
  r->x1 = px + g->advance * s->scaleX;
  r->yTop = py + g->top * s->scaleY;
  r->yBottom = r->yTop - g->height * s->scaleY;
  r->z0 = r->z1 = kFontZ;
}

void LayWide(ObjStr* s, const wchar_t* text, int n, uint32_t align, float x, float y) {
  const FontData* f = gFont.wide;
  const float blank = FontBlankWidth(f, s->scaleX);
  float px = x, py = y;
  int lineFirst = 0;
  for (int i = 0; i < n; i++) {
    uint32_t c = uint32_t(text[i]);
    if (c == ' ') {
      px += blank;
    } else if (c == '\n') {
      if (align == FONT_H_CENTRE) MoveLeft(s, lineFirst, s->used, (px - x) / 2);
      lineFirst = s->used;
      px = x;
      py -= f->glyphs[0].height;
    } else {
      const FontGlyph* g = c > 0xFFFF ? &f->glyphs[0] : FontGlyphFor(f, int(c));
      PutWideGlyph(s, g, px, py);
      px += FontAdvance(g, s->scaleX);
    }
  }
  float d = px - x;
  if (align == FONT_H_CENTRE) MoveLeft(s, lineFirst, s->used, d / 2);
  if (align == FONT_H_RIGHT && s->used > 0) MoveLeft(s, 0, s->used, d);
}

// ---- Conversions of wide printf formats -------------------------------------------------------

// What one conversion takes from the arguments; kBad for what this layer never formats.
enum ArgClass : char {
  kInt = 'i', kLong = 'l', kLongLong = 'L', kIntMax = 'j', kSize = 'z', kPtrDiff = 't',
  kDouble = 'd', kLongDouble = 'D', kNarrowText = 's', kWideText = 'S', kPointer = 'p', kBad = 0,
};

ArgClass IntegerClass(const std::string& len) {
  if (len.empty() || len == "h" || len == "hh") return kInt;
  if (len == "l") return kLong;
  if (len == "ll" || len == "q") return kLongLong;
  if (len == "j") return kIntMax;
  if (len == "z") return kSize;
  if (len == "t") return kPtrDiff;
  return kBad;
}

ArgClass ConversionClass(wchar_t conv, const std::string& len) {
  switch (conv) {
    case L'd': case L'i': case L'o': case L'u': case L'x': case L'X': return IntegerClass(len);
    case L'c': return len.empty() || len == "l" ? kInt : kBad;  // int and wint_t alike
    case L'C': return len.empty() ? kInt : kBad;
    case L'e': case L'E': case L'f': case L'F': case L'g': case L'G': case L'a': case L'A':
      return len.empty() || len == "l" ? kDouble : len == "L" ? kLongDouble : kBad;
    case L's': return len.empty() ? kNarrowText : len == "l" ? kWideText : kBad;
    case L'S': return len.empty() ? kWideText : kBad;
    case L'p': return len.empty() ? kPointer : kBad;
    default: return kBad;  // %n and anything unknown
  }
}

// The argument classes of a format in order, or false for a format this layer refuses
// (positional arguments, %n, an unknown or unfinished conversion).
bool Signature(const wchar_t* f, std::string* out) {
  out->clear();
  for (const wchar_t* p = f; *p; p++) {
    if (*p != L'%') continue;
    if (*++p == L'%') continue;
    while (*p && wcschr(L"-+ #0'I", *p)) p++;
    for (int part = 0; part < 2; part++) {  // width, then precision after '.'
      if (part == 1) {
        if (*p != L'.') break;
        p++;
      }
      if (*p == L'*') {
        out->push_back(kInt);
        p++;
      }
      while (*p >= L'0' && *p <= L'9') p++;
      if (*p == L'$') return false;
    }
    std::string len;
    while (*p && wcschr(L"hlLqjzt", *p)) len.push_back(char(*p++));
    ArgClass c = *p ? ConversionClass(*p, len) : kBad;
    if (c == kBad) return false;
    out->push_back(c);
  }
  return true;
}

// The format a message is printed with, chosen so that outside text never formats with
// arguments it was not written for: the language's text when its conversions are the English
// text's, else the English text; null when neither may be used as a format.
const wchar_t* ChooseFormat(const char* key, const LocRecord* rec) {
  const LocRecord* eng = nullptr;
  localizationLookupEnglish(key, &eng);
  std::string unused;
  if (eng && rec != eng && FontFormatsAgree(rec->text, eng->text)) return rec->text;
  if (eng) return Signature(eng->text, &unused) ? eng->text : nullptr;
  return FontFormatsAgree(rec->text, L"") ? rec->text : nullptr;
}

}  // namespace

int FontFormatsAgree(const wchar_t* format, const wchar_t* reference) {
  std::string a, b;
  if (!format || !reference || !Signature(format, &a) || !Signature(reference, &b)) return 0;
  return a == b ? 1 : 0;
}

int FontCreateTextW(const char* markup, const wchar_t* text, uint32_t flags, float scaleX,
                    float scaleY, float x, float y, ObjStr** out) {
  if (out) *out = nullptr;
  ReadMarkup(markup);
  if (!text) return FONT_ERR_WIDE_NULL;
  if (!text[0]) return FONT_ERR_WIDE_EMPTY;
  int n = 0;
  bool wideCodes = false;
  for (; text[n]; n++) wideCodes |= uint32_t(text[n]) >= 256;
  int language = localizationGetLanguageIndex();
  if (wideCodes && language == 1) scaleX *= kJapaneseScale, scaleY *= kJapaneseScale;
  if (wideCodes && language == 2) scaleX *= kChineseScaleX;
  if (!gFont.wide) {
    char name[FONT_NAME_SIZE];
    StrFormat(name, sizeof name, "%s24", FontInternalName());
    FontSelectByName(name);
  }
  if (!gFont.wide || !gFont.wide->glyphs || !gFont.wide->glyphCount) return FONT_ERR_WIDE_NO_FONT;
  n = n > 0xFFFF ? 0xFFFF : n;
  ObjStr* s = nullptr;
  int rc = ObjAllocT(&s, OBJ_STR, OBJA_KIDS | OBJA_KIDS_FIRST, sizeof(ObjGlyph) * size_t(n));
  if (rc < 0) return rc;
  s->glyphs = reinterpret_cast<ObjGlyph*>(s + 1);
  s->scaleX = scaleX;
  s->scaleY = scaleY;
  s->capacity = uint16_t(n);
  s->texture = gFont.wide->texture;
  s->strFlags |= STRF_TRANSLUCENT;
  LayWide(s, text, n, flags & FONT_H_MASK, x, y);
  if (out) *out = s;
  return 0;
}

int FontFormatLocalizedV(wchar_t* buffer, int size, const char* key, const char** markup, va_list ap) {
  if (markup) *markup = nullptr;
  if (!buffer || size <= 0) return -1;
  wmemset(buffer, 0, size_t(size));
  const LocRecord* rec = nullptr;
  const char* tags = nullptr;
  localizationLookup(key ? key : "", &rec, &tags);
  if (markup) *markup = tags;
  const wchar_t* format = key && localizationHasKey(key) ? ChooseFormat(key, rec) : nullptr;
  if (format)
    vswprintf(buffer, size_t(size), format, ap);  // overflow cuts; the result says nothing more
  else
    wcsncpy(buffer, rec->text, size_t(size) - 1);  // shown as it stands, never as a format
  buffer[size - 1] = 0;
  return 0;
}

int FontFormatLocalized(wchar_t* buffer, int size, const char* key, ...) {
  va_list ap;
  va_start(ap, key);
  int rc = FontFormatLocalizedV(buffer, size, key, nullptr, ap);
  va_end(ap);
  return rc;
}

int FontPrintLocalized(uint32_t argb, const char* key, uint32_t flags, float scaleX, float scaleY,
                       float x, float y, ObjStr** out, ...) {
  wchar_t buffer[FONT_WIDE_BUFFER];
  const char* markup = nullptr;
  va_list ap;
  va_start(ap, out);
  FontFormatLocalizedV(buffer, FONT_WIDE_BUFFER, key, &markup, ap);
  va_end(ap);
  FontSetColor(argb);
  return FontCreateTextW(markup, buffer, flags, scaleX, scaleY, x, y, out);
}
