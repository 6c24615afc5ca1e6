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

// The first occurrence of needle that starts at or before last (null: anywhere). Unlike strstr
// it never measures the rest of the text first, so finding what is near costs only the distance
// to it: the readers find their tags one after another through long files.
const char* Scan(const char* text, const char* needle, const char* last) {
  size_t n = strlen(needle);
  for (const char* s = text; *s && (!last || s <= last); s++)
    if (*s == needle[0] && strncmp(s, needle, n) == 0) return s;
  return nullptr;
}

int Find(const char* text, const char* tag, const char** outStart, int* outLength, bool anyClose,
         const char* limit = nullptr) {
  if (!text || !tag) return Fail(outStart, outLength, TAG_ERR_ARGS);
  char open[TAG_NAME_MAX + 4], close[TAG_NAME_MAX + 4];
  if (!Bracket(open, sizeof(open), "<", tag) || !Bracket(close, sizeof(close), "</", tag))
    return Fail(outStart, outLength, TAG_ERR_NO_OPEN);
  size_t openLength = strlen(open);
  if (limit && size_t(limit - text) < openLength) return Fail(outStart, outLength, TAG_ERR_NO_OPEN);
  const char* last = limit ? limit - openLength : nullptr;  // the inner text starts by limit
  const char* at = Scan(text, open, last);
  if (!at) return Fail(outStart, outLength, TAG_ERR_NO_OPEN);
  const char* inner = at + openLength;
  const char* end = Scan(inner, anyClose ? "</" : close, nullptr);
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

int TagTextFindWithin(const char* text, const char* limit, const char* tag, const char** outStart,
                      int* outLength) {
  if (!limit) return Fail(outStart, outLength, TAG_ERR_ARGS);
  return Find(text, tag, outStart, outLength, false, limit);
}
