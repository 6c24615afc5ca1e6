// Numbers, integer lists, separators and text conversions.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/base/bstr.h"

namespace {

struct IntSink {
  int* values;
  int capacity;
  int count = 0;
  // Puts keep count within 0 to capacity; further values are dropped without an error, so callers
  // test Full to stop early.
  bool Full() const { return count >= capacity; }
  void Put(int v) {
    if (!Full()) values[count++] = v;
  }
};

// Returns p unchanged when no digit stands there, and stops at the terminator because NUL is not a
// digit.
const char* SkipDigits(const char* p) {
  while (*p >= '0' && *p <= '9') p++;
  return p;
}

// Values strictly between a and b, counting towards b; none for a == b.
void PutBetween(IntSink* sink, int a, int b) {
  // Without this return the step would be -1 and v would start below b, never meeting it, and the
  // loop would fill the sink.
  if (a == b) return;
  long long step = a < b ? 1 : -1;
  // For 5 and 8 this stores 6 and 7; for 8 and 5 it stores 7 and 6.
  for (long long v = a + step; v != b && !sink->Full(); v += step) sink->Put(static_cast<int>(v));
}

template <typename From, typename To>
int Convert(const From* src, int count, To* dst, int capacity) {
  if (!src || !dst || count < 0 || capacity < 0) return 0;
  // Every unit past the copied ones reads as 0, but when count reaches capacity no zero is left to
  // terminate the text.
  memset(dst, 0, sizeof(To) * static_cast<size_t>(capacity));
  int n = count < capacity ? count : capacity;
  // One unit becomes one unit: surrogate pairs are neither joined nor split, and narrowing keeps
  // only the low 16 bits.
  for (int i = 0; i < n; i++) dst[i] = static_cast<To>(src[i]);
  return n;
}

// The buffer rules shared by both directions: n units of From become n units of To.
template <typename From, typename To>
int ConvertBuf(const From* src, int units, To** buf, int* byteSize, AllocFn alloc) {
  // A size that does not fit an int could never be stated by a caller nor allocated here.
  bool tooBig = units > INT_MAX / static_cast<int>(sizeof(To));
  int need = tooBig ? INT_MAX : units * static_cast<int>(sizeof(To));
  if (*buf) {
    // With a caller buffer, byteSize carries the capacity in and the used size out, so it is
    // required here but optional when allocating.
    if (!byteSize) return -2;
    if (tooBig || *byteSize < need) return -3;
  } else {
    if (tooBig) return -4;
    *buf = static_cast<To*>(alloc ? alloc(static_cast<size_t>(need)) : malloc(static_cast<size_t>(need)));
    if (!*buf) return -4;
  }
  // The size covers the units alone, so no terminator is added: 6 bytes of UTF-16 give 3 units and
  // 12 bytes of wide text.
  for (int i = 0; i < units; i++) (*buf)[i] = static_cast<To>(src[i]);
  // Overwrites the capacity the caller passed in; reusing the same buffer means setting the size
  // again first.
  if (byteSize) *byteSize = need;
  return 0;
}

}  // namespace

// Any character that is not a hex digit gives 0, the same as '0', so the result cannot be used to
// validate input.
int HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

uint32_t HexToInt(const char* text) {
  if (!text) return 0;
  size_t len = strlen(text);
  bool prefixed = len >= 2 && text[0] == '0' && text[1] == 'x';
  // "1F" gives 31, but "0x1F" gives 0, because the prefix demands a total length of 10.
  if (prefixed && len == 10) {
    text += 2;
    len = 8;
  } else if (prefixed || len < 1 || len > 8) {
    return 0;
  }
  uint32_t v = 0;
  // Eight digits fill the 32 bits exactly, so the shift drops nothing. For "1F", v is 1, then 1 *
  // 16 + 15 = 31.
  for (size_t i = 0; i < len; i++) v = (v << 4) | static_cast<uint32_t>(HexDigitValue(text[i]));
  return v;
}

int TextParseIntList(const char* text, int* values, int capacity) {
  if (!text || !values || capacity < 1) return 0;
  IntSink sink{values, capacity};
  const char* p = text;
  // In "5-8" one pass stores 5, then 6 and 7 from the range, and leaves p at the 8, which the next
  // pass stores as an ordinary item.
  while (!sink.Full()) {
    while (CharIsSpace(*p)) p++;
    if (!*p) break;
    int a = atoi(p);
    sink.Put(a);
    p = SkipDigits(p);
    if (*p == '-') {
      p++;
      PutBetween(&sink, a, atoi(p));  // the second number is read as the next item
    }
    while (*p == ',' || CharIsSpace(*p)) p++;
  }
  return sink.count;
}

int TextFormatIntList(char* dst, const int* values, int count, int size) {
  if (!dst || size < 1 || count < 0 || (count > 0 && !values)) return -1;
  // One byte stays reserved for the terminator.
  size_t len = 0, room = static_cast<size_t>(size - 1);
  dst[0] = 0;
  // Appends as much as fits and terminates again each time, so dst is a valid string after any
  // step. Text that does not fit is cut and the function still returns 0.
  auto put = [&](const char* fmt, int v, bool withValue) {
    char tmp[32];
    int n = withValue ? snprintf(tmp, sizeof tmp, fmt, v) : snprintf(tmp, sizeof tmp, "%s", fmt);
    for (int i = 0; i < n && len < room; i++) dst[len++] = tmp[i];
    dst[len] = 0;
  };
  // Each pass takes one run of values rising by 1, from i to j, and writes it with a comma at the
  // end.
  for (int i = 0; i < count;) {
    put("%d", values[i], true);
    int j = i;
    while (j + 1 < count && static_cast<long long>(values[j + 1]) == values[j] + 1LL) j++;
    if (j == i) {
      put(",", 0, false);
    } else if (j == i + 1) {
      // A run of two such as 7 8 becomes "7,8"; the dash needs at least three values, as in 5 6 7
      // 8 giving "5-8".
      put(",", 0, false);
      put("%d,", values[j], true);
    } else {
      put("-", 0, false);
      put("%d,", values[j], true);
    }
    i = j + 1;
  }
  if (len > 0 && dst[len - 1] == ',') dst[--len] = 0;
  return 0;
}

int IntToThousands(int value, char* buf, int size) {
  if (!buf || size < 1) return -1;
  // Negative values and values of a billion and more are not expected; they still format
  // sensibly (sign in front, one more group).
  long long v = value;
  const char* sign = v < 0 ? "-" : "";
  // Negating in long long matters for INT_MIN, whose positive counterpart does not fit an int.
  if (v < 0) v = -v;
  // 1234567 splits into 0, 1, 234 and 567. The first non-zero group prints unpadded and later ones
  // with three digits, so 1000005 gives "1,000,005".
  int g[4] = {static_cast<int>(v / 1000000000), static_cast<int>(v / 1000000 % 1000),
              static_cast<int>(v / 1000 % 1000), static_cast<int>(v % 1000)};
  size_t n = static_cast<size_t>(size);
  if (g[0] > 0)
    snprintf(buf, n, "%s%d,%03d,%03d,%03d", sign, g[0], g[1], g[2], g[3]);
  else if (g[1] > 0)
    snprintf(buf, n, "%s%d,%03d,%03d", sign, g[1], g[2], g[3]);
  else if (g[2] > 0)
    snprintf(buf, n, "%s%d,%03d", sign, g[2], g[3]);
  else
    snprintf(buf, n, "%s%d", sign, g[3]);
  return 0;
}

int IntToThousandsW(int value, wchar_t* buf, int size) {
  char tmp[32];
  int rc = IntToThousands(value, tmp, sizeof tmp);
  if (rc != 0 || !buf || size < 1) return -1;
  wmemset(buf, 0, static_cast<size_t>(size));
  // The longest result, "-2,147,483,648", fits tmp easily, so only size can cut the text; the zero
  // fill above supplies the terminator.
  for (int i = 0; tmp[i] && i < size - 1; i++) buf[i] = static_cast<wchar_t>(tmp[i]);
  return 0;
}

int TextInsertSeparators(char* text, int size, char c, int n, int fromRight) {
  if (!text || n < 1 || size < 1) return -1;
  // The scan stays inside the buffer; a length equal to size means no terminator was found, which
  // is rejected next.
  int len = static_cast<int>(strnlen(text, static_cast<size_t>(size)));
  if (len >= size || static_cast<long long>(len) + len / n + 1 > size) return -2;
  // Separators go only between characters, never at an end: six characters with n 3 get one, not
  // two.
  int inserted = len > 0 ? (len - 1) / n : 0;
  // Walk backwards so every character moves only once.
  int w = len + inserted;
  text[w] = 0;
  // The write index stays at or ahead of the read index while separators remain to be placed, so
  // no unread character is overwritten.
  for (int i = len - 1; i >= 0; i--) {
    text[--w] = text[i];
    // With n 3, "1234567" becomes "1,234,567" counted from the right and "123,456,7" counted from
    // the left.
    bool sepBefore = fromRight ? (len - i) % n == 0 : i % n == 0;
    if (i > 0 && sepBefore) text[--w] = c;
  }
  return inserted;
}

int MemFillPattern(void* dst, const void* pattern, int length, int patternLength) {
  if (!dst || !pattern || length < 0 || patternLength < 1) return 0;
  unsigned char* d = static_cast<unsigned char*>(dst);
  const unsigned char* p = static_cast<const unsigned char*>(pattern);
  // The last repetition may be partial: length 5 with pattern "ab" gives "ababa".
  for (int i = 0; i < length; i++) d[i] = p[i % patternLength];
  return length;
}

int Utf16ToWide(const uint16_t* units, int count, wchar_t* dst, int capacity) {
  return Convert(units, count, dst, capacity);
}

int WideToUtf16(const wchar_t* wide, int count, uint16_t* dst, int capacity) {
  return Convert(wide, count, dst, capacity);
}

int Utf16ToWideBuf(const void* data, int byteLength, wchar_t** buf, int* byteSize, AllocFn alloc,
                   FreeFn free) {
  if (!data || byteLength < 2 || !buf) return -1;
  // The division drops an odd trailing byte.
  return ConvertBuf(static_cast<const uint16_t*>(data), byteLength / 2, buf, byteSize, alloc);
}

int WideToUtf16Buf(const wchar_t* wide, int byteLength, uint16_t** buf, int* byteSize,
                   AllocFn alloc, FreeFn free) {
  if (!wide || byteLength < 4 || !buf) return -1;
  return ConvertBuf(wide, byteLength / 4, buf, byteSize, alloc);
}

size_t TextToWide(wchar_t* dst, const char* src, size_t capacity) {
  // An invalid sequence returns (size_t)-1, and a result that fills capacity is left unterminated.
  // Decoding follows the current C locale.
  return mbstowcs(dst, src, capacity);
}

size_t WideToText(char* dst, const wchar_t* src, size_t size) {
  // Same limits as mbstowcs: (size_t)-1 for a character the locale cannot encode, no terminator
  // when the bytes fill size.
  return wcstombs(dst, src, size);
}
