// Bounded copies and appends.
#include <cstring>

#include "core/text.h"

namespace {

// Length of the text already in buf, never reading past size bytes. An unterminated buffer is
// cut so that the terminator fits.
size_t ExistingLength(char* buf, int size) {
  size_t len = strnlen(buf, (size_t)size);
  if (len >= (size_t)size) {
    len = (size_t)size - 1;
    buf[len] = '\0';
  }
  return len;
}

// Appends [begin, end or terminator) at buf[len], keeping room for the terminator.
size_t AppendRange(char* buf, size_t len, const char* begin, const char* end, int size) {
  if (!begin) return len;
  const char* p = begin;
  while (*p && (!end || p < end) && len + 1 < (size_t)size) buf[len++] = *p++;
  buf[len] = '\0';
  return len;
}

}  // namespace

int StrCopy(char* dst, const char* src, int size) {
  if (!dst || !src) return 0;
  if (size == 0) {  // unbounded, for callers that sized the buffer themselves
    size_t n = strlen(src);
    memcpy(dst, src, n + 1);
    return (int)n;
  }
  if (size <= 1) {
    dst[0] = '\0';
    return 0;
  }
  int n = 0;
  while (src[n] && n < size - 1) {
    dst[n] = src[n];
    n++;
  }
  dst[n] = '\0';
  return n;
}

int StrCopyUntil(char* buf, const char* text, const char* end, int size) {
  if (!buf || size <= 0) return 0;
  int n = 0;
  if (text) {
    while (text[n] && (!end || text + n < end)) {
      if (n == size - 1) {
        buf[n] = '\0';
        return size;
      }
      buf[n] = text[n];
      n++;
    }
  }
  buf[n] = '\0';
  return n;
}

int StrAppend2(char* buf, const char* first, const char* second, int size) {
  if (!buf || size <= 0) return 0;
  size_t len = ExistingLength(buf, size);
  len = AppendRange(buf, len, first, nullptr, size);
  len = AppendRange(buf, len, second, nullptr, size);
  return (int)len;
}

int StrJoinPath(char* buf, const char* begin1, const char* end1, const char* begin2,
                const char* end2, int size) {
  if (!buf || size <= 0) return 0;
  size_t len = ExistingLength(buf, size);
  len = AppendRange(buf, len, begin1, end1, size);
  len = AppendRange(buf, len, begin2, end2, size);
  return (int)len;
}

int StrCopyRange(char* dst, const char* begin, const char* end, int size) {
  if (!dst) return 0;
  if (!begin) {
    if (size == 0) return 0;
    dst[0] = '\0';
    return 1;
  }
  if (size < 0) {
    dst[0] = '\0';
    return 0;
  }
  int n = 0;
  while (begin[n] && (!end || begin + n < end) && (size == 0 || n < size - 1)) {
    dst[n] = begin[n];
    n++;
  }
  dst[n] = '\0';
  return n;
}

int StrLen(const char* text) { return text ? (int)strlen(text) : 0; }
