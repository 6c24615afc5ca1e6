// The tag finder of the raw-text readers.
#include "scene/tagtext.h"

#include <cstdio>
#include <cstring>

namespace {

int Fail(const char** outStart, int* outLength, int code) {
  if (outStart) *outStart = nullptr;
  if (outLength) *outLength = 0;
  return code;
}

// "<tag>" or "</tag>" into buf; false when the tag is too long to match anything.
bool Bracket(char* buf, size_t size, const char* open, const char* tag) {
  int n = snprintf(buf, size, "%s%s>", open, tag);
  return n > 0 && size_t(n) < size;
}

bool Blank(const char* s, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (s[i] < 10 || s[i] > 13) return false;
  return true;
}

int Find(const char* text, const char* tag, const char** outStart, int* outLength, bool anyClose) {
  if (!text || !tag) return Fail(outStart, outLength, TAG_ERR_ARGS);
  char open[TAG_NAME_MAX + 4], close[TAG_NAME_MAX + 4];
  if (!Bracket(open, sizeof(open), "<", tag) || !Bracket(close, sizeof(close), "</", tag))
    return Fail(outStart, outLength, TAG_ERR_NO_OPEN);
  const char* at = strstr(text, open);
  if (!at) return Fail(outStart, outLength, TAG_ERR_NO_OPEN);
  const char* inner = at + strlen(open);
  const char* end = strstr(inner, anyClose ? "</" : close);
  if (!end) return Fail(outStart, outLength, TAG_ERR_NO_CLOSE);
  size_t n = size_t(end - inner);
  if (!anyClose && Blank(inner, n)) return Fail(outStart, outLength, TAG_ERR_BLANK);
  if (outStart) *outStart = inner;
  if (outLength) *outLength = int(n);
  return 0;
}

}  // namespace

int TagTextFind(const char* text, const char* tag, const char** outStart, int* outLength) {
  return Find(text, tag, outStart, outLength, false);
}

int TagTextFindNext(const char* text, const char* tag, const char** outStart, int* outLength) {
  return Find(text, tag, outStart, outLength, true);
}
