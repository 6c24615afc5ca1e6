// Scanners, case-insensitive comparisons and the wildcard match.
#include <strings.h>

#include <cstring>

#include "core/text.h"

namespace {

// Walks C strings in place, without allocating, copying or keeping state between calls. The
// finders and skippers return pointers into the caller's text: a finder gives null when nothing is
// found, while a skipper that runs out stops on the terminator. The comparisons and matchers
// return 0 for a match and nonzero otherwise, with a null string counted as a mismatch. Where a
// range end is taken, a null end leaves the terminator alone to close the text.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The test of c comes first because strchr also finds a set's terminator: without it '\0' would
// count as a member and StrSkipSet would run past the end of the text.
bool InSet(char c, const char* set) { return c && set && strchr(set, c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }
bool AtEnd(const char* p, const char* end) { return *p == '\0' || (end && p >= end); }

// The characters a plain command-language word is made of.
bool IsWordChar(char c) {
  return c == '$' || c == '*' || c == '-' || c == '.' || IsDigit(c) || c == '?' || c == '@' ||
         (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}

// From an opening quote to just past the closing one (or to the terminator).
const char* SkipQuoted(const char* p) {
  // The caller must already stand on the opening quote, since it is stepped over unseen.
  p++;
  while (*p && *p != '"') {
    // An escaped quote does not close the text; the p[1] test keeps a trailing backslash from
    // carrying p over the terminator.
    if (*p == '\\' && p[1]) p++;
    p++;
  }
  return *p ? p + 1 : p;
}

}  // namespace

const char* StrFindAnyOf(const char* text, const char* set) {
  if (!text || !set || !*set) return nullptr;
  for (const char* p = text; *p; p++)
    if (strchr(set, *p)) return p;
  return nullptr;
}

const char* StrSkipSpace(const char* text) {
  if (!text) return nullptr;
  while (IsBlank(*text)) text++;
  return text;
}

const char* StrFindSpace(const char* text) {
  if (!text) return nullptr;
  for (; *text; text++)
    if (IsBlank(*text)) return text;
  return nullptr;
}

const char* StrFindChar(const char* text, const char* end, int c) {
  if (!text || (end && text >= end)) return nullptr;
  for (const char* p = text; !AtEnd(p, end); p++)
    if (*p == (char)c) return p;
  return nullptr;
}

// Skips the current token, the whole run of delimiters after it, then blanks. With "," as delims,
// "a,,b" gives "b", but "a, ,b" gives ",b" because the blank ends the run. "a," gives the empty
// text at the terminator, whereas "a" gives null.
const char* StrTokenNext(const char* text, const char* delims) {
  const char* p = StrSkipSpace(text);
  if (!p || !*p || !delims || !*delims) return nullptr;
  while (*p && !strchr(delims, *p)) p++;
  if (!*p) return nullptr;
  while (InSet(*p, delims)) p++;
  return StrSkipSpace(p);
}

// Three ways to end a token: at stop when it is nonzero (set is then ignored and quotes are
// ordinary characters), by set, or at the first non-word character. A backslash carries the next
// character along in all of them.
const char* StrScanToken(const char* text, int stop, const char* set) {
  if (!text) return nullptr;
  const char* p = text;
  while (*p) {
    char c = *p;
    if (c == '\\') {
      p += p[1] ? 2 : 1;
      continue;
    }
    if (stop) {
      if (c == (char)stop) break;
      p++;
      continue;
    }
    if (c == '"') {
      p = SkipQuoted(p);
      continue;
    }
    bool go;
    // A leading '+' turns the set round: "+ab" runs while characters are a or b, "ab" runs until
    // one of them.
    if (set && set[0] == '+') go = InSet(c, set + 1);
    else if (set) go = !InSet(c, set);
    else go = IsWordChar(c);
    if (!go) break;
    p++;
  }
  return p;
}

const char* StrFindNoCase(const char* needle, const char* text) {
  if (!text || !*text) return nullptr;
  if (!needle || !*needle) return text;
  size_t n = strlen(needle);
  for (const char* p = text; *p; p++)
    if (strncasecmp(p, needle, n) == 0) return p;
  return nullptr;
}

// Stops on the closing quote itself, where SkipQuoted goes one past it; an opening quote is
// optional.
const char* StrFindQuoteEnd(const char* text) {
  if (!text) return nullptr;
  const char* p = (*text == '"') ? text + 1 : text;
  while (*p && *p != '"') {
    if (*p == '\\' && p[1]) p++;
    p++;
  }
  return p;
}

const char* StrSkipSet(const char* text, const char* set) {
  if (!text) return nullptr;
  while (InSet(*text, set)) text++;
  return text;
}

const char* StrFindLastChar(const char* text, const char* end, int c) {
  if (!text) return nullptr;
  const char* last = nullptr;
  for (const char* p = text; !AtEnd(p, end); p++)
    if (*p == (char)c) last = p;
  return last;
}

const char* StrFindEnd(const char* text) { return text ? text + strlen(text) : nullptr; }

// Blanks and ';' inside quotes do not end the token: x"a;b";y stops at the second ';'.
const char* StrScanCommandToken(const char* text) {
  if (!text) return nullptr;
  const char* p = text;
  while (*p && !IsBlank(*p) && *p != ';') p = (*p == '"') ? SkipQuoted(p) : p + 1;
  return p;
}

int StrEqualNoCase(const char* a, const char* b) {
  if (!a || !b) return 1;
  return strcasecmp(a, b);
}

int StrCompareNoCaseRange(const char* a, const char* aEnd, const char* b, const char* bEnd,
                          int maxLen) {
  if (!a || !b) return 1;
  // With both ends given, unequal lengths differ at once, even if the first maxLen characters
  // agree.
  if (aEnd && bEnd) {
    long la = (long)strnlen(a, (size_t)(aEnd > a ? aEnd - a : 0));
    long lb = (long)strnlen(b, (size_t)(bEnd > b ? bEnd - b : 0));
    if (la != lb) return 1;
    if (la < maxLen) maxLen = (int)la;
  }
  for (int i = 0; i < maxLen; i++) {
    bool ea = AtEnd(a + i, aEnd), eb = AtEnd(b + i, bEnd);
    // One text ending before the other within maxLen is a difference, so a prefix is not equal.
    if (ea || eb) return (ea && eb) ? 0 : 1;
    if (Fold(a[i]) != Fold(b[i])) return 1;
  }
  return 0;
}

int StrWildMatch(const char* pattern, const char* patternEnd, const char* name,
                 const char* nameEnd) {
  if (!pattern || !name) return 1;
  const char* p = pattern;
  const char* n = name;
  for (;;) {
    bool patEnded = AtEnd(p, patternEnd);
    // Tested before the name's end so that "ab*" matches "ab" too; whatever follows the '*' is
    // never looked at.
    if (!patEnded && *p == '*') return 0;
    // The name's end pointer ends the name as its terminator does, so a terminated pattern
    // matches a name range of the same text.
    if (AtEnd(n, nameEnd)) return patEnded ? 0 : 1;
    if (patEnded) return 1;
    char pc = Fold(*p);
    if (pc == '#') {
      // '#' needs at least one digit and takes the whole run, so "#5" fails on "15": nothing is
      // left for the 5.
      if (!IsDigit(*n)) return 1;
      while (!AtEnd(n, nameEnd) && IsDigit(*n)) n++;  // greedy, no backtracking
    } else if (pc == '?' || pc == Fold(*n)) {
      n++;
    } else {
      return 1;
    }
    p++;
    // A pattern given as a range matches every terminated name that begins with it.
    if (patternEnd && p >= patternEnd) return (!nameEnd || AtEnd(n, nameEnd)) ? 0 : 1;
  }
}

// Succeeds once the pattern is used up, whatever text remains; an empty pattern matches every
// text.
int StrMatchPrefixWild(const char* pattern, const char* text) {
  if (!pattern || !text) return 1;
  for (; *pattern; pattern++, text++) {
    if (!*text) return 1;
    if (*pattern != '?' && Fold(*pattern) != Fold(*text)) return 1;
  }
  return 0;
}

// Entry 0 is never compared, because 0 is the answer for no match; a null entry must close the
// table.
int StrTableIndex(const char* const* table, const char* word, const char* wordEnd) {
  if (!table || !word || !table[0]) return 0;
  for (int i = 1; table[i]; i++)
    if (StrCompareNoCaseRange(word, wordEnd, table[i], nullptr, 0x7fffffff) == 0) return i;
  return 0;
}
