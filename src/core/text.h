// The engine's byte-string routines and its own formatted print. Strings are plain 8-bit and
// NUL-terminated; case folding touches only A to Z. An optional end pointer ends a range at the
// end pointer or the terminator, whichever comes first (null: up to the terminator). Every
// bounded routine takes the buffer size in bytes, terminator included. Nothing allocates.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// ---- Copying and appending (results count characters, terminator not counted) ----------------

// Null argument: 0. Size 0: unbounded. Size 1 or negative: empty result. Else at most size-1.
int StrCopy(char* dst, const char* src, int size);
// Size 0 writes nothing. When the size cuts the copy the result is size itself.
int StrCopyUntil(char* buf, const char* text, const char* end, int size);
// Appends first then second (either may be null) to the text in buf; returns the new length.
int StrAppend2(char* buf, const char* first, const char* second, int size);
// Appends two ranges to the text in buf, no separator inserted; returns the new length.
int StrJoinPath(char* buf, const char* begin1, const char* end1, const char* begin2,
                const char* end2, int size);
// Null begin: empty result, 1 (0 with nothing written for size 0). Size 0 otherwise unbounded.
int StrCopyRange(char* dst, const char* begin, const char* end, int size);

// ---- Scanning and searching -------------------------------------------------------------------

const char* StrFindAnyOf(const char* text, const char* set);
const char* StrSkipSpace(const char* text);  // blanks: space, tab, CR, LF
const char* StrFindSpace(const char* text);
const char* StrFindChar(const char* text, const char* end, int c);
const char* StrTokenNext(const char* text, const char* delims);
// End of the current token: stop character (0 none) and an optional set ("+..." = allowed set).
const char* StrScanToken(const char* text, int stop, const char* set);
const char* StrFindNoCase(const char* needle, const char* text);
// text at the opening quote: the closing one (a backslash skips a character), or the terminator.
const char* StrFindQuoteEnd(const char* text);
const char* StrSkipSet(const char* text, const char* set);          // first char outside set
const char* StrFindLastChar(const char* text, const char* end, int c);
const char* StrFindEnd(const char* text);                           // the terminator
const char* StrScanCommandToken(const char* text);  // stops at blank or ';', skips quoted parts

// Mutable forms, for callers that scan their own buffers.
inline char* StrFindAnyOf(char* t, const char* s) { return const_cast<char*>(StrFindAnyOf((const char*)t, s)); }
inline char* StrSkipSpace(char* t) { return const_cast<char*>(StrSkipSpace((const char*)t)); }
inline char* StrFindSpace(char* t) { return const_cast<char*>(StrFindSpace((const char*)t)); }
inline char* StrFindChar(char* t, const char* e, int c) { return const_cast<char*>(StrFindChar((const char*)t, e, c)); }
inline char* StrTokenNext(char* t, const char* d) { return const_cast<char*>(StrTokenNext((const char*)t, d)); }
inline char* StrScanToken(char* t, int stop, const char* s) { return const_cast<char*>(StrScanToken((const char*)t, stop, s)); }
inline char* StrFindQuoteEnd(char* t) { return const_cast<char*>(StrFindQuoteEnd((const char*)t)); }
inline char* StrFindEnd(char* t) { return const_cast<char*>(StrFindEnd((const char*)t)); }

// ---- Comparing (0 means equal or matches) -----------------------------------------------------

int StrEqualNoCase(const char* a, const char* b);  // 1 when either is null
int StrCompareNoCaseRange(const char* a, const char* aEnd, const char* b, const char* bEnd,
                          int maxLen);
// '*' matches the rest, '?' one character, '#' a run of digits; case-insensitive.
int StrWildMatch(const char* pattern, const char* patternEnd, const char* name,
                 const char* nameEnd);
int StrMatchPrefixWild(const char* pattern, const char* text);  // '?' any; text may go on
// Index of word in a null-ended table (entry 0 is a placeholder); 0 when absent.
int StrTableIndex(const char* const* table, const char* word, const char* wordEnd);

// ---- Numbers ----------------------------------------------------------------------------------

// type: 'c' int8_t, 'd' double, 'f' float, 'i' int32_t, 'p' intptr_t, 'u' uint32_t (magnitude).
// Any other letter reports STR_FAULT_BAD_TYPE and parses as 'i'. base 0 means 10; "0x" switches
// to 16. Returns the position where parsing stopped.
enum { STR_FAULT_BAD_TYPE = 1121 };
const char* StrParseNumber(const char* text, const char* end, int type, int base, void* out);
const char* StrParseInt(const char* text, int32_t* out);
// Thousands separators in place; count inserted, -1 bad arguments, -2 no room.
int StrInsertSeparators(char* text, int size, int separator, int group, int fromRight);
int StrLen(const char* text);

// ---- Formatted print --------------------------------------------------------------------------

// The engine's own formatter: %d %i, %x (upper-case digits), %c, %s, %S (begin, end), %f and %g
// (truncated fraction, precision 2 by default), %%; width and '0' fill. Other conversions print
// nothing but consume their argument as C would. A leading "<-cat>" or "<-scr>" appends to the
// text in buf (any other "<-...>" prefix is skipped). Returns the characters written.
int StrVFormat(char* buf, int size, const char* format, va_list args);
int StrFormat(char* buf, int size, const char* format, ...);
