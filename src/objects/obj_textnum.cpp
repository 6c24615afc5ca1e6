// Text colours of glyphs, random ranges, angles of vectors, words of a text and digit groups.
#include <cmath>

#include "core/qmath.h"
#include "core/rand.h"
#include "core/text.h"
#include "objects/control.h"
#include "objects/util_local.h"

namespace {

// Unpacks the colour once and applies op to the used glyphs. The result points one past the last
// glyph handled, or at the first glyph when none are used; it is null for another kind of object
// or a string without glyphs.
ObjGlyph* EachGlyph(Obj* obj, uint32_t packed, int op) {
  if (!UtilIsKind(obj ? &obj->lnk : nullptr, OBJ_STR)) return nullptr;
  auto* s = reinterpret_cast<ObjStr*>(obj);
  float c[4];
  ColorFromPacked(packed, c, 1);
  ObjGlyph* g = s->glyphs;
  if (!g) return nullptr;
  for (int i = 0; i < s->used; i++, g++)
    ColorApplyOp(op, &g->colour[0], &g->colour[1], &g->colour[2], &g->colour[3], c[0], c[1], c[2], c[3]);
  return g;
}

// The terminating zero counts as blank, so StrNextWord stops there even when end lies beyond it.
bool IsBlank(char c) { return c == ' ' || c == '\n' || c == 0; }

}  // namespace

ObjGlyph* ObjStrSetColor(Obj* str, uint32_t colour) { return EachGlyph(str, colour, COLOR_SET); }
ObjGlyph* ObjStrAddColor(Obj* str, uint32_t colour) { return EachGlyph(str, colour, COLOR_ADD); }
ObjGlyph* ObjStrSubColor(Obj* str, uint32_t colour) { return EachGlyph(str, colour, COLOR_SUB); }

// Works in steps of a thousandth: 1 to 1.5 asks RandInt for 500 steps and adds its result divided
// by 1000.
float RandFloatRange(float a, float b) {
  double steps = std::trunc((double(b) - double(a)) * 1000.0);
  // A reversed or empty range holds no step: its start.
  if (!(steps >= 1)) return a;
  // Converting a double above the 32-bit range to uint32_t is undefined, hence the cap.
  if (steps > 4294967295.0) steps = 4294967295.0;
  return a + float(RandInt(uint32_t(steps))) / 1000.0f;
}

// atan covers only the right half plane, so the left half gets 3.14 added and the lower right
// 6.28. For (-1, -1), 0.785 becomes 3.925. A vertical vector is answered before the division, and
// a zero vector gives 1.57.
float AngleOfVector(float x0, float y0, float x1, float y1) {
  float dx = x1 - x0, dy = y1 - y0;
  if (dx == 0) return dy < 0 ? 4.71f : 1.57f;
  float a = std::atan(dy / dx);
  if (dx < 0) return a + 3.14f;
  return dy < 0 ? a + 6.28f : a;
}

// Returns the index of the blank that ended the word, or end. Leading blanks are not skipped:
// starting on one gives an empty word and returns start, so the caller must step past it. An
// overlong word is cut in buf but still consumed whole.
int StrNextWord(const char* text, int start, int end, char* buf, int size) {
  if (!text || !buf || size <= 0 || start < 0 || end < start) return -1;
  int p = start, n = 0;
  while (p < end && !IsBlank(text[p])) {
    if (n < size - 1) buf[n++] = text[p];
    p++;
  }
  buf[n] = 0;
  return p;
}

// offset is the number of decimal digits below the group: 1234567 gives "567" at 0, "234" at 3 and
// "  1" at 6.
int StrFormatDigits3(char* buf, int size, int value, int offset) {
  if (!buf || size <= 0) return 0;
  buf[0] = 0;
  if (value < 0 || offset < 0 || offset > 9) return 0;
  int64_t unit = 1;
  for (int i = 0; i < offset; i++) unit *= 10;
  if (offset > 0 && value < unit) return 0;  // the value has no digits there
  int64_t group = value / unit;
  int d[3] = {int(group / 100 % 10), int(group / 10 % 10), int(group % 10)};
  bool top = group < 1000;  // no digits above this group: its leading zeros are blanks
  char c[3];
  for (int i = 0; i < 3; i++) c[i] = char('0' + d[i]);
  // The tens may go blank only after the hundreds did: 5 gives "  5", but 1005 keeps "005".
  if (top && d[0] == 0) {
    c[0] = ' ';
    if (d[1] == 0) c[1] = ' ';
  }
  return StrFormat(buf, size, "%c%c%c", c[0], c[1], c[2]);
}

// Lower groups are printed digit by digit to keep their zeros: 1002003 becomes "1,002,003".
// Negative values reach the last line and get no commas.
int StrFormatThousands(char* buf, int size, int value) {
  if (!buf || size <= 0) return 0;
  if (value > 999999) {
    int k = value / 1000 % 1000, u = value % 1000;
    return StrFormat(buf, size, "%d,%d%d%d,%d%d%d", value / 1000000, k / 100, k / 10 % 10, k % 10,
                     u / 100, u / 10 % 10, u % 10);
  }
  if (value >= 1000) {
    int u = value % 1000;
    return StrFormat(buf, size, "%d,%d%d%d", value / 1000, u / 100, u / 10 % 10, u % 10);
  }
  return StrFormat(buf, size, "%d", value);
}
