// Texts drawn as they are: a literal span of the markup, with every "</t" inside the text split
// so that the text itself can never end the span.
#include <cstdio>
#include <cstring>

#include "operator/diag_local.h"

namespace {

// Appends the piece when it fits with room for the closing tag.
bool Append(char* out, int size, int* at, const char* piece, int length, int reserve) {
  if (*at + length + reserve >= size) return false;
  memcpy(out + *at, piece, size_t(length));
  *at += length;
  out[*at] = 0;
  return true;
}

// The bytes of the character that starts at p (a UTF-8 lead and its continuations).
int CharLength(const char* p, int left) {
  int n = 1;
  while (n < left && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) n++;
  return n;
}

}  // namespace

int DiagLiteralSpan(const char* text, int textLength, char* out, int size) {
  static const char kOpen[] = "<t>", kClose[] = "</t>", kBreak[] = "</</t><t>";
  const int closeLength = int(sizeof kClose) - 1;
  if (!out || size <= 0) return 0;
  out[0] = 0;
  int at = 0;
  if (!Append(out, size, &at, kOpen, int(sizeof kOpen) - 1, closeLength)) return 0;
  for (int i = 0; text && i < textLength && text[i];) {
    // "</t" would end the literal span: its "</" goes out, the span is closed and opened again,
    // and the 't' follows as text.
    bool closer = text[i] == '<' && i + 2 < textLength && text[i + 1] == '/' && text[i + 2] == 't';
    int step = closer ? 2 : CharLength(text + i, textLength - i);
    const char* piece = closer ? kBreak : text + i;
    int length = closer ? int(sizeof kBreak) - 1 : step;
    if (!Append(out, size, &at, piece, length, closeLength)) break;
    i += step;
  }
  memcpy(out + at, kClose, size_t(closeLength) + 1);
  return at + closeLength;
}

void DiagLiteralText(const char* font, uint32_t colour, const char* tags, const char* text, int length,
                     float x, float y, int align) {
  char markup[DIAG_LOG_LINE_TEXT];
  int n = snprintf(markup, sizeof markup, "<f %s><c 0x%x>%s", font, unsigned(colour), tags ? tags : "");
  if (n < 0 || n >= int(sizeof markup)) return;
  DiagLiteralSpan(text, length, markup + n, int(sizeof markup) - n);
  DiagMarkup(markup, colour, x, y, align);
}

void DiagLiteral(const char* font, uint32_t colour, float x, float y, int align, const char* text) {
  DiagLiteralText(font, colour, "", text, text ? int(strlen(text)) : 0, x, y, align);
}
