// The engine's own formatted print: one pass over the format, no allocation, a fixed set of
// conversions. Conversions it does not print still take their argument the way C would, so a
// stray "%u" or "%ld" never shifts the arguments that follow.
#include <cmath>
#include <cstring>

#include "core/text.h"

namespace {

enum { kMaxDigits = 99 };

struct Out {
  char* p;
  int limit;  // characters that fit, terminator excluded
  int n;
  bool Full() const { return n >= limit; }
  int Room() const { return limit - n; }
  void Put(char c) {
    if (n < limit) p[n++] = c;
  }
};

struct Conv {
  int width = 0;
  int precision = 2;
  char fill = ' ';
  bool precisionGiven = false;
};

// Puts text (cut to the room left), right-aligned in the width with the fill in front.
void PutField(Out& o, const Conv& s, const char* text, int len) {
  int room = o.Room();
  if (len > room) len = room;
  int total = len;
  if (s.width > len) total = s.width < room ? s.width : room;
  for (int i = len; i < total; i++) o.Put(s.fill);
  for (int i = 0; i < len; i++) o.Put(text[i]);
}

// Digits of v in base into buf (at most kMaxDigits), most significant first; returns the count.
int Digits(uint64_t v, unsigned base, char* buf) {
  static const char kHex[] = "0123456789ABCDEF";
  char tmp[kMaxDigits];
  int n = 0;
  do {
    tmp[n++] = kHex[v % base];
    v /= base;
  } while (v && n < kMaxDigits);
  for (int i = 0; i < n; i++) buf[i] = tmp[n - 1 - i];
  return n;
}

void PutSigned(Out& o, const Conv& s, int64_t v, bool forceMinus) {
  char buf[kMaxDigits + 2];
  int n = 0;
  bool neg = v < 0 || forceMinus;
  if (neg) buf[n++] = '-';
  n += Digits(v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v, 10, buf + n);
  PutField(o, s, buf, n);
}

void PutHex(Out& o, const Conv& s, uint32_t v) {
  char buf[kMaxDigits];
  PutField(o, s, buf, Digits(v, 16, buf));
}

void PutString(Out& o, const char* begin, const char* end) {
  if (!begin) return;
  size_t max = (size_t)o.Room();
  if (end && (size_t)(end - begin) < max) max = (size_t)(end - begin);
  size_t len = strnlen(begin, max);
  memcpy(o.p + o.n, begin, len);
  o.n += (int)len;
}

// Fraction digits truncated toward zero, padded in front with '0' to the precision.
void PutFraction(Out& o, const Conv& s, double frac) {
  char buf[kMaxDigits + 1];
  int n;
  int prec = s.precision > kMaxDigits ? kMaxDigits : s.precision;
  if (prec <= 18) {
    double mult = 10;
    if (prec >= 2) {
      mult = 1;
      for (int i = 0; i < prec; i++) mult *= 10;
    }
    double scaled = std::floor(frac * mult);
    if (!(scaled < mult)) scaled = mult - 1;  // out-of-range integer parts leave junk here
    uint64_t digits = (uint64_t)scaled;
    if (digits == 0 && !s.precisionGiven) return;
    n = Digits(digits, 10, buf);
  } else {
    // Beyond what 64 bits hold: expand one digit at a time.
    for (n = 0; n < prec; n++) {
      frac *= 10;
      // An integer part beyond 32 bits leaves a fraction far above 1: keep the digit a digit
      // (the same nines as the short form) instead of converting an out-of-range double.
      int d = frac >= 9 ? 9 : (frac > 0 ? (int)frac : 0);
      buf[n] = (char)('0' + d);
      frac -= d;
    }
  }
  o.Put('.');
  for (int i = n; i < prec && !o.Full(); i++) o.Put('0');
  for (int i = 0; i < n; i++) o.Put(buf[i]);
}

void PutReal(Out& o, const Conv& s, double v) {
  // The integer part must be a 32-bit value; clamp rather than convert out of range.
  double t = std::isnan(v) ? 0.0 : std::trunc(v);
  if (t > 2147483647.0) t = 2147483647.0;
  if (t < -2147483648.0) t = -2147483648.0;
  int32_t ipart = (int32_t)t;
  PutSigned(o, s, ipart, v < 0 && ipart == 0);
  double frac = std::isnan(v) ? 0.0 : std::fabs(v - (double)ipart);
  PutFraction(o, s, frac);
}

// Takes the argument(s) C would take for the conversion that starts at pct (just past the '%').
void ConsumeLikeC(const char* f, va_list* ap) {
  while (*f && strchr("-+ #0'I", *f)) f++;
  if (*f == '*') {
    (void)va_arg(*ap, int);
    f++;
  }
  while (*f >= '0' && *f <= '9') f++;
  if (*f == '.') {
    f++;
    if (*f == '*') {
      (void)va_arg(*ap, int);
      f++;
    }
    while (*f >= '0' && *f <= '9') f++;
  }
  int longs = 0;
  bool bigReal = false, wide = false;
  for (;; f++) {
    if (*f == 'h') continue;
    if (*f == 'l') longs++;
    else if (*f == 'q') longs = 2;
    else if (*f == 'L') bigReal = true, longs = 2;
    else if (*f == 'j' || *f == 'z' || *f == 'Z' || *f == 't') wide = true;
    else break;
  }
  switch (*f) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
      if (longs >= 2) (void)va_arg(*ap, long long);
      else if (longs == 1 || wide) (void)va_arg(*ap, long);
      else (void)va_arg(*ap, int);
      break;
    case 'c': case 'C':
      (void)va_arg(*ap, int);
      break;
    case 'S':  // this formatter's range form: begin and end
      (void)va_arg(*ap, const void*);
      (void)va_arg(*ap, const void*);
      break;
    case 's': case 'p': case 'n':
      (void)va_arg(*ap, const void*);
      break;
    case 'a': case 'A': case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
      if (bigReal) (void)va_arg(*ap, long double);
      else (void)va_arg(*ap, double);
      break;
    default:
      break;  // not a C conversion either: nothing to take
  }
}

// Skips a "<-...>" prefix; "<-cat" and "<-scr" move the output to the end of the buffer's text.
const char* Prefix(const char* f, char*& buf, int& size) {
  if (f[0] != '<' || f[1] != '-') return f;
  bool append = strncmp(f + 2, "cat", 3) == 0 || strncmp(f + 2, "scr", 3) == 0;
  const char* gt = strchr(f + 2, '>');
  f = gt ? gt + 1 : f + strlen(f);
  if (append && size > 0) {
    size_t len = strnlen(buf, (size_t)size);
    buf += len;
    size -= (int)len;
  }
  return f;
}

// One conversion after a '%'. Returns the position after it, or null at a terminator.
const char* Convert(Out& o, const char* pct, va_list* ap) {
  Conv s;
  const char* f = pct + 1;
  if (*f == '0') {
    s.fill = '0';
    f++;
  }
  for (;;) {
    char c = *f;
    if (c == '\0') return nullptr;
    if (c >= '0' && c <= '9') {
      int32_t v = 0;
      const char* next = StrParseInt(f, &v);
      if (f[-1] == '.') {
        s.precision = v < 0 ? 0 : v;
        s.precisionGiven = true;
      } else {
        s.width = v;
      }
      f = next;
      continue;
    }
    f++;
    switch (c) {
      case '.': continue;
      case '%': o.Put('%'); break;
      case 'd': case 'i': PutSigned(o, s, va_arg(*ap, int), false); break;
      case 'x': PutHex(o, s, va_arg(*ap, unsigned int)); break;
      case 'c': o.Put((char)(va_arg(*ap, int) & 0xFF)); break;
      case 's': PutString(o, va_arg(*ap, const char*), nullptr); break;
      case 'S': {
        const char* begin = va_arg(*ap, const char*);
        const char* end = va_arg(*ap, const char*);
        if (begin && end && begin < end) PutString(o, begin, end);
        break;
      }
      case 'f': case 'g': PutReal(o, s, va_arg(*ap, double)); break;
      default: ConsumeLikeC(pct + 1, ap); break;
    }
    return f;
  }
}

}  // namespace

int StrVFormat(char* buf, int size, const char* format, va_list args) {
  if (!buf || !format) return 0;
  const char* f = Prefix(format, buf, size);
  if (size < 1) return 0;
  Out o{buf, size - 1, 0};
  va_list ap;
  va_copy(ap, args);
  while (*f && !o.Full()) {
    if (*f != '%') {
      // Ordinary text goes in runs up to the next '%'.
      const char* pct = strchrnul(f, '%');
      size_t run = (size_t)(pct - f);
      if (run > (size_t)o.Room()) run = (size_t)o.Room();
      memcpy(o.p + o.n, f, run);
      o.n += (int)run;
      f += run;
      continue;
    }
    f = Convert(o, f, &ap);
    if (!f) break;
  }
  va_end(ap);
  buf[o.n] = '\0';
  return o.n;
}

int StrFormat(char* buf, int size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = StrVFormat(buf, size, format, ap);
  va_end(ap);
  return n;
}
