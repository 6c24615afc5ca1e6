// The markup pieces the layout and the measuring share: tag recognition, number arguments and
// the colour tag.
#include <cstring>

#include "core/qmath.h"
#include "core/text.h"
#include "render/font_local.h"

namespace {

bool AtEnd(const char* p, const char* limit) { return (limit && p >= limit) || !*p; }

bool IsLayoutTagLetter(char c) { return c && strchr("bcfhjstwx", c) != nullptr; }

}  // namespace

const char* FontFindClose(const char* p, const char* limit) {
  for (; !AtEnd(p, limit); p++)
    if (*p == '>') return p;
  return nullptr;
}

int FontReadNumber(const char* p, const char* gt, float* out) {
  *out = 0;
  if (gt - p > FONT_NUMBER_MAX) return -1;
  double value = 0, scale = 0;  // scale: 0 before the point, then the place value
  for (; p < gt; p++) {
    if (*p == '.') {
      if (scale == 0) scale = 0.1;
      else break;  // a second point ends the number, as a library read would
      continue;
    }
    if (*p < '0' || *p > '9') return -1;
    if (scale == 0) {
      value = value * 10 + (*p - '0');
    } else {
      value += (*p - '0') * scale;
      scale /= 10;
    }
  }
  for (; p < gt; p++)
    if (*p != '.' && (*p < '0' || *p > '9')) return -1;
  *out = float(value);
  return 0;
}

void FontApplyColourArg(const char* p, const char* gt) {
  uint32_t v = 0;
  if (p < gt) StrParseNumber(p, gt, 'u', 0, &v);
  ColorFromPacked(v, gFont.colour, 1);
}

int FontScanTag(int* inLiteral, const char** textPos, const char** outEnd, const char* limit) {
  if (!inLiteral || !textPos || !*textPos) return 0;
  const char* p = *textPos;
  if (*p != '<' || AtEnd(p + 1, limit)) return 0;
  bool closesLiteral = p[1] == '/' && !AtEnd(p + 2, limit) && p[2] == 't';
  if (*inLiteral ? !closesLiteral : !(closesLiteral || IsLayoutTagLetter(p[1]))) return 0;
  const char* gt = FontFindClose(p + 1, limit);
  if (!gt) return 0;
  if (outEnd) *outEnd = gt;
  if (closesLiteral) *inLiteral = 0;
  else if (p[1] == 't') *inLiteral = 1;
  return 1;
}
