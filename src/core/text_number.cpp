// The number parser every text reader uses, and thousands separators.
#include <cstring>

#include "core/sys.h"
#include "core/text.h"

namespace {

bool AtEnd(const char* p, const char* end) { return *p == '\0' || (end && p >= end); }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 fails the d >= base test for bases up to 99, so such a character ends the number.
  return 99;
}

bool KnownType(int type) {
  return type == 'c' || type == 'd' || type == 'f' || type == 'i' || type == 'p' || type == 'u';
}

void Store(int type, bool negative, uint64_t whole, long double real, void* out) {
  // Integers wrap as two's complement instead of overflowing.
  uint64_t signedWhole = negative ? (uint64_t)0 - whole : whole;
  switch (type) {
    case 'c': *(int8_t*)out = (int8_t)(uint8_t)signedWhole; break;
    case 'd': *(double*)out = (double)(negative ? -real : real); break;
    case 'f': *(float*)out = (float)(negative ? -real : real); break;
    case 'p': *(intptr_t*)out = (intptr_t)signedWhole; break;
    // The sign is dropped here: "-5" stores 5, where 'i' stores -5.
    case 'u': *(uint32_t*)out = (uint32_t)whole; break;
    default: *(int32_t*)out = (int32_t)(uint32_t)signedWhole; break;
  }
}

}  // namespace

const char* StrParseNumber(const char* text, const char* end, int type, int base, void* out) {
  if (!text) return nullptr;
  if (!out) return text;
  if (base <= 0) base = 10;
  const char* p = text;
  // The prefix is looked for before the sign, so "0x-10" gives -16, while "-0x10" in base 10 gives
  // 0 and stops at the 'x'.
  if (!AtEnd(p, end) && p[0] == '0' && !AtEnd(p + 1, end) && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (!KnownType(type)) {
    SysLockup(STR_FAULT_BAD_TYPE);
    type = 'i';
  }
  bool real = type == 'd' || type == 'f';
  bool negative = false;
  if (!AtEnd(p, end) && *p == '-') {
    negative = true;
    p++;
  }
  uint64_t whole = 0;
  long double value = 0, divisor = 0;  // divisor 0: no '.' seen
  // Integers come from whole, which wraps at 64 bits; reals come from value and divisor. "12.5"
  // ends with value 125 and divisor 10.
  for (; !AtEnd(p, end); p++) {
    if (real && *p == '.') {
      divisor = 1;
      continue;
    }
    int d = DigitValue(*p);
    if (d >= base) break;
    whole = whole * (uint64_t)base + (uint64_t)d;
    value = value * base + d;
    if (divisor > 0) divisor *= base;
  }
  if (divisor > 0) value /= divisor;
  Store(type, negative, whole, value, out);
  return p;
}

// Blanks and '+' are not skipped: " 5" stores 0 and returns text itself.
const char* StrParseInt(const char* text, int32_t* out) {
  if (!text || !out) return text;
  return StrParseNumber(text, nullptr, 'i', 10, out);
}

int StrInsertSeparators(char* text, int size, int separator, int group, int fromRight) {
  if (size <= 0 || !text || group <= 0) return -1;
  int len = (int)strnlen(text, (size_t)size);
  // Unterminated text has len equal to size and is refused here, before any byte moves.
  if (len + len / group >= size) return -2;
  int count = 0;
  auto insertAt = [&](int pos) {
    // The extra byte carries the terminator along.
    memmove(text + pos + 1, text + pos, (size_t)(len - pos + 1));
    text[pos] = (char)separator;
    len++;
    count++;
  };
  if (fromRight) {
    // Insertions never shift what lies to their left: "1234567" by 3 takes positions 4 and 1,
    // giving "1,234,567".
    for (int pos = len - group; pos >= 1; pos -= group) insertAt(pos);
  } else {
    // The extra 1 steps over the separator just inserted: positions 3 and 7 give "123,456,7".
    for (int pos = group; pos < len; pos += group + 1) insertAt(pos);
  }
  return count;
}
