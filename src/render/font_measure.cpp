// Measuring of marked-up text in the current font: the widest line or one line's width, and the
// height of all lines. It reads fewer tags than the layout, and reads them without first looking
// for their '>'; a tag or backslash cut off by the text's end ends the measuring there.
#include "core/sys.h"
#include "render/font_local.h"

namespace {

struct Measure {
  const char* end;
  float scaleX, scaleY;
  FontData* font;
  float lineHeight, blankWidth;
  float x, w, height, width;
  int lines;
};

bool AtEnd(const Measure& M, const char* p) { return (M.end && p >= M.end) || !*p; }

// The '>' of the tag whose argument starts at p, or null at the text's end.
const char* Close(const Measure& M, const char* p) {
  for (; !AtEnd(M, p); p++)
    if (*p == '>') return p;
  return nullptr;
}

int Fault(int lockup, int result) {
  SysLockup(lockup);
  return result;
}

// The font of the current name; none when the name is empty. 0 or -1.
int LoadFont(Measure& M) {
  M.font = nullptr;
  if (!gFont.name[0]) return 0;
  M.font = FontCurrent();
  if (!M.font) return Fault(FONT_LOCKUP_NOT_FOUND, FONT_ERR_NOT_FOUND);
  M.lineHeight = M.font->glyphs[0].height * M.scaleY;
  M.blankWidth = FontBlankWidth(M.font, M.scaleX);
  return 0;
}

// The argument of the tag at tag: from its third character, or the text's end.
const char* Arg(const Measure& M, const char* tag) {
  const char* p = tag + 1;
  for (int i = 0; i < 2 && !AtEnd(M, p); i++) p++;
  return p;
}

// A tag at p (p[1] one of b, s, c, f, j, w, x). 0 with *next past it, 1 at the text's end, or a
// negative fault.
int Tag(Measure& M, const char* p, const char** next) {
  const char* arg = Arg(M, p);
  const char* gt = Close(M, arg);
  if (!gt) return p[1] == 'j' ? Fault(FONT_LOCKUP_NOT_FOUND, FONT_ERR_NOT_FOUND) : 1;
  *next = gt + 1;
  float n = 0;
  switch (p[1]) {
    case 'b': case 's': case 'w':
      if (FontReadNumber(arg, gt, &n) < 0) return Fault(FONT_LOCKUP_NOT_FOUND, FONT_ERR_NOT_FOUND);
      if (p[1] == 'w') M.w = n;
      return 0;
    case 'f':
      if (FontSelect(arg, gt) == FONT_ERR_NOT_FOUND) return FONT_ERR_NOT_FOUND;  // reported by the select
      return LoadFont(M);
    default: return 0;  // c, j, x: skipped
  }
}

bool IsMeasureTag(char c) { return c == 'b' || c == 's' || c == 'c' || c == 'f' || c == 'j' || c == 'w' || c == 'x'; }

// One character (or pair) at p. 0 with *next past it, 1 to stop, or a negative fault.
int Step(Measure& M, const char* p, const char** next) {
  *next = p + 1;
  if (*p == '<') {
    if (!AtEnd(M, p + 1) && IsMeasureTag(p[1])) return Tag(M, p, next);
    return 0;  // the '<' is passed over; what follows is measured as text
  }
  bool lineBreak = *p == '\n';
  if (*p == '\\') {
    if (AtEnd(M, p + 1)) return 1;
    *next = p + 2;
    if (p[1] != 'n') return 0;
    lineBreak = true;
  }
  if (!M.font) return Fault(FONT_LOCKUP_NO_FONT, FONT_ERR_NO_FONT);
  if (lineBreak) {
    M.height += M.lineHeight;
    M.lines++;
    M.x = 0;
  } else if (*p == ' ') {
    M.x += M.w != 0 ? M.w : M.blankWidth;
  } else {
    M.x += M.w != 0 ? M.w : FontAdvance(FontGlyphFor(M.font, int(static_cast<signed char>(*p))), M.scaleX);
  }
  return 0;
}

}  // namespace

int FontMeasureText(const char* text, const char* end, uint32_t, float scaleX, float scaleY,
                    float* outWidth, float* outHeight, int line) {
  if (!text) return FONT_NULL_TEXT;
  if (!outWidth || !outHeight) return FONT_NULL_OUTPUT;
  *outWidth = 0;
  *outHeight = 0;
  Measure M = {};
  M.end = end;
  M.scaleX = scaleX;
  M.scaleY = scaleY;
  int rc = LoadFont(M);
  if (rc < 0) return rc;
  for (const char* p = text; !AtEnd(M, p);) {
    const char* next = p;
    rc = Step(M, p, &next);
    if (rc < 0) return rc;
    if (rc == 1) break;
    p = next;
    if (M.lines == line) M.width = M.x;
    if (line == -1 && M.x > M.width) M.width = M.x;
  }
  *outWidth = M.width;
  *outHeight = M.height + M.lineHeight;
  return 0;
}
