// Texts drawn as they are: a literal span of the markup, with every "</t" inside the text split
// so that the text itself can never end the span.
#include <cstdio>
#include <string>

#include "operator/diag_local.h"

namespace {
enum { kLiteralMax = 255 };
}  // namespace

void DiagLiteral(const char* font, uint32_t colour, float x, float y, int align, const char* text) {
  char head[64];
  snprintf(head, sizeof head, "<f %s><c 0x%x><t>", font, unsigned(colour));
  std::string s = head;
  const char* p = text ? text : "";
  for (int n = 0; *p && n < kLiteralMax; p++, n++) {
    s += *p;
    // "<" closes nothing on its own; the span ends, "/" goes out plain and a new span begins.
    if (p[0] == '<' && p[1] == '/' && p[2] == 't') {
      s += "</t>/<t>";
      p++, n++;
    }
  }
  s += "</t>";
  DiagMarkup(s.c_str(), colour, x, y, align);
}
