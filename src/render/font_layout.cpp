// Layout of marked-up byte strings into text objects: the capacity count, the tags, glyph
// records, line breaks, the s and b fits and the alignment passes.
#include <algorithm>
#include <cstring>

#include "core/sys.h"
#include "core/text.h"
#include "objects/xform.h"
#include "render/font_local.h"

namespace {

struct Layout {
  const FontLayoutReq* req;
  const char* end;  // null: NUL ends the text
  uint32_t flags;   // the request's, with the j tags' alignment
  ObjStr* obj;
  bool created;
  int capacity;
  FontData* font;
  float lineHeight, blankWidth;
  float x, penY;
  float w;         // fixed advance, 0: proportional
  float t;         // fit factor of the current line
  float h;         // line advance override, 0 or less: the font's
  int literal;
  char fitMode;    // 0, 's' or 'b'
  float fitN;
  int lineIndex;
  int lineFirst;   // the current line's first record
};

bool AtEnd(const Layout& L, const char* p) { return (L.end && p >= L.end) || !*p; }

bool IsLineBreak(const Layout& L, const char* p) {
  return *p == '\n' || (*p == '\\' && !AtEnd(L, p + 1) && p[1] == 'n');
}

// Every character but blanks, newlines and those of recognised tags.
int CountGlyphs(const char* text, const char* end) {
  int count = 0, literal = 0;
  for (const char* p = text; !((end && p >= end) || !*p); p++) {
    const char* gt = nullptr;
    const char* at = p;
    if (*p == '<' && FontScanTag(&literal, &at, &gt, end)) {
      p = gt;
      continue;
    }
    if (*p != ' ' && *p != '\n') count++;
  }
  return count;
}

void ReleaseCreated(ObjStr* s) {
  N2 head;
  NodeListInit(&head);
  NodeListAppend(&head, &s->h.o.lnk);
  ObjFreeList(&head);
}

// lockup 0: already reported.
int Fail(Layout& L, int lockup, int result) {
  if (lockup) SysLockup(lockup);
  if (L.created) {
    ReleaseCreated(L.obj);
    L.obj = nullptr;
  }
  return result;
}

// Takes the font of the current name, with its line height, blank and texture.
int LoadFont(Layout& L) {
  L.font = nullptr;
  if (!gFont.name[0]) return 0;
  L.font = FontCurrent();
  if (!L.font) return Fail(L, FONT_LOCKUP_NOT_FOUND, FONT_ERR_NOT_FOUND);
  const FontGlyph& g0 = L.font->glyphs[0];
  L.lineHeight = g0.height * L.req->scaleY;
  L.blankWidth = FontBlankWidth(L.font, L.req->scaleX);
  L.obj->texture = L.font->texture;
  if (L.font->flags & FONTF_RESOLVED) L.obj->strFlags |= STRF_TRANSLUCENT;
  return 0;
}

// The fit factor of the current line.
void ComputeFit(Layout& L) {
  float width = 0, height = 0;
  const FontLayoutReq* r = L.req;
  FontMeasureText(r->text, r->end, L.flags, r->scaleX, r->scaleY, &width, &height, L.lineIndex);
  uint32_t h = L.flags & FONT_H_MASK;
  float s = h == FONT_H_RIGHT ? 0 : std::max(0.0f, h == FONT_H_CENTRE ? r->x - width / 2 : r->x);
  L.t = 1;
  if (L.fitMode == 's' && width > L.fitN) L.t = L.fitN / width;
  if (L.fitMode == 'b' && L.fitN > s && width > L.fitN - s) L.t = (L.fitN - s) / width;
  if (L.t < 1 && L.lineIndex > 0 && L.h <= 0) L.penY += (1 - L.t) * L.lineHeight;
}

void ApplyAlignFlags(Layout& L, const char* p, const char* gt) {
  L.flags &= ~uint32_t(FONT_H_MASK | FONT_V_MASK);
  for (; p < gt; p++) {
    switch (*p) {
      case 'h': L.flags |= FONT_H_CENTRE; break;
      case 'r': L.flags |= FONT_H_RIGHT; break;
      case 'v': L.flags |= FONT_V_CENTRE; break;
      case 'b': L.flags |= FONT_V_BOTTOM; break;
      default: break;
    }
  }
}

// The two numbers of an x tag, read from the fourth character after '<', blanks skipped.
void ApplyOffset(Layout& L, const char* tag, const char* gt) {
  float v[2] = {0, 0};
  const char* p = tag + 4 < gt ? tag + 4 : gt;
  for (float& out : v) {
    while (p < gt && *p == ' ') p++;
    if (p < gt) p = StrParseNumber(p, gt, 'f', 0, &out);
  }
  L.obj->offsetX = v[0];
  L.obj->offsetY = v[1];
}

// Applies the tag at tag (its '>' at gt). 0, or the failed layout's result.
int ApplyTag(Layout& L, const char* tag, const char* gt) {
  const char* arg = tag + 3 < gt ? tag + 3 : gt;
  float n = 0;
  switch (tag[1]) {
    case 'c': FontApplyColourArg(arg, gt); return 0;
    case 'f':
      // A font that is not loaded costs this text only (the select logged it).
      if (FontSelect(arg, gt) == FONT_ERR_NOT_FOUND) return Fail(L, 0, FONT_ERR_NOT_FOUND);
      return LoadFont(L);
    case 'j': ApplyAlignFlags(L, arg, gt); return 0;
    case 'x': ApplyOffset(L, tag, gt); return 0;
    case 't': case '/': return 0;  // FontScanTag switched the literal mode
    default: break;
  }
  if (FontReadNumber(arg, gt, &n) < 0) return Fail(L, FONT_LOCKUP_NOT_FOUND, FONT_ERR_NOT_FOUND);
  switch (tag[1]) {
    case 'h': L.h = n; break;
    case 'w': L.w = n; break;
    default:  // b and s
      L.fitMode = tag[1];
      L.fitN = n;
      ComputeFit(L);
      break;
  }
  return 0;
}

ObjGlyph* Rec(Layout& L, int i) { return &L.obj->glyphs[i]; }

void MarkLineStart(Layout& L) {
  if (!(L.flags & FONT_H_MASK) || L.lineFirst >= L.obj->used) return;
  Rec(L, L.lineFirst)->lineStart = 1;
  Rec(L, L.lineFirst)->lineDx = L.x;
}

void LineBreak(Layout& L) {
  L.obj->maxLineWidth = std::max(L.obj->maxLineWidth, L.x);
  MarkLineStart(L);
  L.penY -= L.h > 0 ? L.h : L.lineHeight;
  L.x = 0;
  if (L.fitMode) {
    L.lineIndex++;
    ComputeFit(L);
  }
  L.lineFirst = L.obj->used;
}

void PutGlyph(Layout& L, char c) {
  const FontGlyph* g = FontGlyphFor(L.font, int(static_cast<signed char>(c)));
  const float sx = L.req->scaleX, sy = L.req->scaleY;
  ObjGlyph* r = Rec(L, L.obj->used);
  memcpy(r->colour, gFont.colour, sizeof r->colour);
  r->texLeft = g->texLeft, r->texTop = g->texTop, r->texRight = g->texRight, r->texBottom = g->texBottom;
  float m = g->spacing != 0 ? g->spacing : 1;
  float left = L.w != 0 ? L.x + (L.w - g->advance * m) / 2 : L.x;
  r->x0 = left;
  r->x1 = left + g->advance * sx * L.t;
  r->yBottom = L.penY - g->height * sy + g->top * sy;
  r->yTop = r->yBottom + g->height * sy * L.t;
  r->z0 = r->z1 = kFontZ;
  if (L.obj->used < FONT_NAME_GLYPHS) {
    L.obj->h.name[L.obj->used] = c;
    L.obj->h.name[L.obj->used + 1] = 0;
  }
  L.obj->used++;
  L.x += L.w != 0 ? L.w * L.t : FontAdvance(g, sx) * L.t;
}

// Ends the layout: the height, the widest line and the alignment offsets.
void Finish(Layout& L) {
  ObjStr* s = L.obj;
  if (L.x != 0) L.penY -= L.lineHeight;
  s->maxLineWidth = std::max(s->maxLineWidth, L.x);
  s->totalHeight = -L.penY;
  if (L.capacity == 0) return;
  uint32_t v = L.flags & FONT_V_MASK;
  if (v != 0)
    for (int i = 0; i < s->used; i++)
      Rec(L, i)->lineDy = v == FONT_V_CENTRE ? s->totalHeight / 2 : v == FONT_V_BOTTOM ? s->totalHeight : 0;
  uint32_t h = L.flags & FONT_H_MASK;
  if (h == 0) return;
  MarkLineStart(L);
  float carry = 0;
  for (int i = 0; i < s->used; i++) {
    ObjGlyph* r = Rec(L, i);
    if (r->lineStart != 0) {
      r->lineStart = 0;
      carry = h == FONT_H_RIGHT ? -r->lineDx : h == FONT_H_CENTRE ? -r->lineDx / 2 : 0;
    }
    r->lineDx = carry;
  }
}

// The text object the layout fills, made or reused.
int TakeObject(Layout& L, int count) {
  const FontLayoutReq* r = L.req;
  if (r->flags & FONT_CREATE) {
    ObjStr* s = nullptr;
    int rc = ObjAllocT(&s, OBJ_STR, OBJA_KIDS | OBJA_KIDS_FIRST, sizeof(ObjGlyph) * size_t(count));
    if (rc < 0) return rc;
    s->glyphs = reinterpret_cast<ObjGlyph*>(s + 1);
    s->used = s->capacity = uint16_t(count);
    L.obj = s;
    L.created = true;
    L.capacity = count;
    return 0;
  }
  if (!r->out || !*r->out) return Fail(L, FONT_LOCKUP_NO_FONT, FONT_ERR_NO_FONT);
  L.obj = *r->out;
  L.capacity = std::min(count, int(L.obj->capacity));
  return 0;
}

// Lays out what starts at p (a markup tag or one character); p moves past what was taken. 1 to
// stop, 0 to go on, or the failed layout's result.
int LayOutNext(Layout& L, const char*& p) {
  const char* gt = nullptr;
  const char* at = p;
  if (*p == '<' && FontScanTag(&L.literal, &at, &gt, L.end)) {
    int rc = ApplyTag(L, p, gt);
    p = gt + 1;
    return rc;
  }
  if (!L.font) return Fail(L, FONT_LOCKUP_NO_FONT, FONT_ERR_NO_FONT);
  if (L.obj->used >= L.capacity) return 1;
  if (IsLineBreak(L, p)) {
    p += *p == '\n' ? 1 : 2;
    LineBreak(L);
  } else if (*p == ' ') {
    p++;
    L.x += L.w != 0 ? L.w : L.blankWidth;
  } else {
    PutGlyph(L, *p++);
  }
  return 0;
}

}  // namespace

int FontLayoutText(const FontLayoutReq* req) {
  if (!req || !req->text) return FONT_NULL_TEXT;
  Layout L = {};
  L.req = req;
  L.end = req->end;
  L.flags = req->flags;
  int count = (req->flags & FONT_CAPACITY) ? int(req->flags >> FONT_CAPACITY_SHIFT)
                                           : CountGlyphs(req->text, req->end);
  count = std::min(count, 0xFFFF);  // the record counts are 16-bit
  int rc = TakeObject(L, count);
  if (rc < 0) return rc;
  ObjStr* s = L.obj;
  s->scaleX = req->scaleX;
  s->scaleY = req->scaleY;
  s->strFlags &= uint8_t(~STRF_TRANSLUCENT);
  s->used = 0;
  L.t = 1;
  if ((rc = LoadFont(L)) < 0) return rc;
  for (const char* p = req->text; !AtEnd(L, p);) {
    rc = LayOutNext(L, p);
    if (rc < 0) return rc;
    if (rc == 1) break;
  }
  Finish(L);
  if ((req->flags & FONT_CREATE) && req->out) *req->out = s;
  return 0;
}

int FontCreateTextEx(const char* text, const char* end, uint32_t flags, float scaleX, float scaleY,
                     float x, float y, ObjStr** out) {
  FontLayoutReq r = {text, end, flags, scaleX, scaleY, x, y, out};
  return FontLayoutText(&r);
}

int FontCreateText(const char* text, const char* end, uint32_t flags, float scaleX, float scaleY,
                   ObjStr** out) {
  return FontCreateTextEx(text, end, flags, scaleX, scaleY, 0, 0, out);
}

int FontShiftLine(ObjGlyph* first, ObjGlyph* last, float width, uint32_t flags) {
  if (!first || !last) return FONT_ERR_BAD_ARG;
  uint32_t h = flags & FONT_H_MASK;
  float d = h == FONT_H_CENTRE ? width * 0.5f : h == FONT_H_RIGHT ? width : 0;
  if (d == 0) return 0;
  for (ObjGlyph* r = first; r < last; r++) r->lineDx += d;
  return 0;
}

namespace {

uint32_t AlignFlags(int hAlign, int vAlign) {
  uint32_t f = 0;
  if (hAlign == 'h') f |= FONT_H_CENTRE;
  if (hAlign == 'r') f |= FONT_H_RIGHT;
  if (vAlign == 'v') f |= FONT_V_CENTRE;
  if (vAlign == 'b') f |= FONT_V_BOTTOM;
  return f;
}

// The placed text: named "str", drawn at the position of a new transform child of scale 1.
ObjStr* PlaceLaidOut(ObjStr* s, float x, float y) {
  s->h.o.lnk.flags |= OBJF_KIDS;
  s->offsetX = 0;
  StrCopy(s->h.name, "str", sizeof s->h.name);
  ObjVel* vel = nullptr;
  if (ObjAllocT(&vel, OBJ_VEL, OBJA_UNLINKED) == 0) {
    vel->translation[0] = x;
    vel->translation[1] = y;
    vel->scale[0] = vel->scale[1] = vel->scale[2] = 1;
    vel->velFlags |= VELF_SCALE;
    NodeListAppend(ObjKids(&s->h.o), &vel->h.o.lnk);
  }
  return s;
}

}  // namespace

ObjStr* FontPlaceTextAligned(float x, float y, int hAlign, int vAlign, uint32_t argb,
                             const char* text) {
  FontSetColor(argb);
  ObjStr* s = nullptr;
  if (FontCreateTextEx(text, nullptr, FONT_CREATE | AlignFlags(hAlign, vAlign), 1, 1, x, y, &s) != 0)
    return nullptr;
  return PlaceLaidOut(s, x, y);
}

ObjStr* FontPlaceText(float x, float y, const char* text) {
  ObjStr* s = nullptr;
  if (FontCreateTextEx(text, nullptr, FONT_CREATE, 1, 1, x, y, &s) != 0) return nullptr;
  return PlaceLaidOut(s, x, y);
}
