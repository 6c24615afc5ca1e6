// The result-set reader: reply text read in place, separators turned into terminators.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "online/net_results.h"

namespace {

const char kEmpty[] = "";

bool Separator(char c) { return c == '\t' || c == '\n'; }
bool EmptyLine(const char* t, int i) { return t[i] == '\n' && t[i + 1] == '\n'; }

}  // namespace

void ResultSetOpen(ResultSet* rs, char* text) {
  *rs = ResultSet{};
  if (!text) return;
  bool rowEnded = false;
  int rowStart = 0;
  int i = 0;
  for (; text[i] && !EmptyLine(text, i); ++i) {
    if (!Separator(text[i])) continue;
    if (!rowEnded) rs->fields++;
    if (text[i] == '\n') {
      rowEnded = true;
      rs->rows++;
      rowStart = i + 1;
    }
    text[i] = '\0';
  }
  if (i > 0 && !rowEnded) rs->fields++;
  if (text[i] == '\n') {
    text[i] = '\0';
    text[i + 1] = '\0';
  }
  if (rs->fields > 0 && i > rowStart) rs->rows++;
  rs->end = i;
}

const char* ResultSetNextText(ResultSet* rs, char* text) {
  if (!rs || !text || rs->pos >= rs->end) return kEmpty;
  const char* field = text + rs->pos;
  rs->pos += (int32_t)strnlen(field, (size_t)(rs->end - rs->pos)) + 1;
  return field;
}

void ResultSetSkip(ResultSet* rs, char* text) { ResultSetNextText(rs, text); }
char ResultSetNextChar(ResultSet* rs, char* text) { return ResultSetNextText(rs, text)[0]; }
float ResultSetNextFloat(ResultSet* rs, char* text) {
  return (float)strtod(ResultSetNextText(rs, text), nullptr);
}
int ResultSetNextInt(ResultSet* rs, char* text) {
  return (int)strtol(ResultSetNextText(rs, text), nullptr, 10);
}
unsigned ResultSetNextUnsigned(ResultSet* rs, char* text) {
  return (unsigned)strtol(ResultSetNextText(rs, text), nullptr, 10);
}
long ResultSetNextLong(ResultSet* rs, char* text) {
  return strtol(ResultSetNextText(rs, text), nullptr, 10);
}

int ResultSetTrace(char* text, int* fields, int* rows, int* tokens, int* maxTokens) {
  int f = 0, r = 0, recorded = 0;
  int limit = maxTokens ? *maxTokens : 0;
  bool rowEnded = false;
  int i = 0, rowStart = 0;
  if (text) {
    for (; text[i] && !EmptyLine(text, i); ++i) {
      unsigned char c = (unsigned char)text[i];
      if (c == '\n' || c < '!')
        printf("%d ", c);
      else
        printf("%c ", c);
      if (!Separator(text[i])) continue;
      if (!rowEnded) {
        f++;
        printf("f++ ");
      }
      if (text[i] == '\n') {
        rowEnded = true;
        r++;
        rowStart = i + 1;
        printf("r++ ");
      }
      if (recorded < limit && tokens)
        tokens[recorded++] = i;
      else if (recorded >= limit)
        printf("Reached max tokens");
      text[i] = '\0';
    }
    if (i > 0 && !rowEnded) f++;
  }
  bool ended = text && text[i] == '\n';
  printf("%d.", text ? (unsigned char)text[i] : 0);
  if (ended) text[i] = text[i + 1] = '\0';
  if (f > 0 && i > rowStart) r++;
  printf(ended ? "\nreturn 1" : "\nreturn 0");
  if (fields) *fields = f;
  if (rows) *rows = r;
  if (maxTokens) *maxTokens = recorded;
  return ended ? 1 : 0;
}

int NetFieldText(const char* field, int size, char* out, int outSize) {
  if (!out || outSize <= 0) return 0;
  out[0] = '\0';
  if (!field || size <= 0) return 0;
  int n = (int)strnlen(field, (size_t)size);
  if (n > outSize - 1) n = outSize - 1;
  memcpy(out, field, (size_t)n);
  out[n] = '\0';
  return n;
}
