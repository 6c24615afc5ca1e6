// Text operations of the base library over caller buffers with explicit sizes (in bytes for
// 8-bit text, in characters for wide text, terminator included). Bounded copies zero the
// destination first and always terminate it. Blanks are tab, LF, CR and space only.
// Wide text is 4-byte wchar_t; 16-bit text is UTF-16 units in machine order, one per character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "core/base/alloc.h"

struct DList;

int CharIsSpace(int c);
int WCharIsSpace(wchar_t c);

// Fields, tokens, lines.
// Copies [start, delimiter or NUL or end) into dst (cut to size - 1); returns the index after the
// delimiter, or where it stopped. 0 for null text or dst, end <= 0 or size < 1.
int TextGetField(const char* text, int start, int end, char* dst, int size, char delimiter);
int WTextGetField(const wchar_t* text, int start, int end, wchar_t* dst, int size,
                  wchar_t delimiter);
// Copies the non-blank run from start, skips the blanks after it; returns the index after
// them; -1 on a bad argument.
int TextGetToken(const char* text, int start, int end, char* dst, int size);
int TextSkipSpace(const char* text);
int WTextSkipSpace(const wchar_t* text);
int TextTokenLength(const char* text);
int WTextTokenLength(const wchar_t* text);
void TextStripEol(char* text);  // the text ends before its first CR or LF
void WTextStripEol(wchar_t* text);
// Index of the first c in [start, end); -1 when absent, for null text, end 0 or end < start.
int TextFindChar(const char* text, int start, int end, char c);
// *out = the last character of the word at start (a word ends before a space or LF; at the end of
// the text, the index of the NUL). 0; -1 when start is not inside the text.
int TextWordEnd(const char* text, int start, int* out);
// From start, the first line (cut to 255 characters) that begins with key: copied whole, or with
// skip 1 the part after the key and its spaces and tabs. The index after that line; -3 none;
// -1 bad argument.
int TextFindLine(const char* text, int length, int start, char* dst, int size, const char* key,
                 int skip);
// Splits at the first separator. Not found: first stays empty, the whole text goes to second.
// Either buffer may be null. 1 found; 0 not found; -1 bad argument.
int TextSplitAt(const char* text, const char* sep, char* first, int firstSize, char* second,
                int secondSize);
int WTextSplitAt(const wchar_t* text, const wchar_t* sep, wchar_t* first, int firstSize,
                 wchar_t* second, int secondSize);
// Appends every field (line breaks cut, at most 511 characters) as an owned string. The number
// appended; -1 when none.
int TextSplitToList(const char* text, char delimiter, DList* list);

// Paths: '/' and '\\' both separate.
int PathFindFileName(const char* path, int* nameLength);
char* PathGetFileName(const char* path, char* buf, int size, int* nameLength);
int PathDirLength(const char* path, int* dirLength);
// The directory part without its final separator (a lone leading "/" stays); "" without one.
// *outLength = the copied length + 1. Returns buf, or null on a bad argument.
char* PathGetDir(const char* path, char* buf, int size, int* outLength);

// Case and replace. The destination holds size bytes; the result is cut to size - 1 characters.
// 0; -1 null argument or size < 1; -2 the result was cut. dst may be src.
int TextChangeCase(const char* src, char* dst, int size, int upper);
// Every non-overlapping occurrence of pattern, left to right, replaced (an empty pattern copies).
int TextReplaceAll(const char* src, char* dst, int size, const char* pattern,
                   const char* replacement);

// Numbers.
int HexDigitValue(int c);
// 1 to 8 hex digits, or "0x" and exactly 8 digits; any other length gives 0.
uint32_t HexToInt(const char* text);
// "1,3,5-8" gives 1 3 5 6 7 8; "8-5" gives 8 7 6 5. The number of values stored.
int TextParseIntList(const char* text, int* values, int capacity);
// The reverse: 1 3 5 6 7 8 gives "1,3,5-8". 0; -1 bad argument.
int TextFormatIntList(char* dst, const int* values, int count, int size);
// 1234567 gives "1,234,567". 0; -1 bad argument.
int IntToThousands(int value, char* buf, int size);
int IntToThousandsW(int value, wchar_t* buf, int size);
// Inserts c after every n characters, counted from the right end (fromRight) or from the left.
// The buffer (size bytes) must hold length + length / n + 1. The number inserted; -1 bad
// argument; -2 too small.
int TextInsertSeparators(char* text, int size, char c, int n, int fromRight);
int MemFillPattern(void* dst, const void* pattern, int length, int patternLength);

// Conversions.
int Utf16ToWide(const uint16_t* units, int count, wchar_t* dst, int capacity);
// byteLength / 2 units into *buf (a caller buffer of *byteSize bytes, or one allocated with
// alloc or malloc). 0; -1 null data, byteLength < 2 or null buf; -2 caller buffer without size;
// -3 too small; -4 no memory.
int Utf16ToWideBuf(const void* data, int byteLength, wchar_t** buf, int* byteSize, AllocFn alloc,
                   FreeFn free);
int WideToUtf16(const wchar_t* wide, int count, uint16_t* dst, int capacity);
int WideToUtf16Buf(const wchar_t* wide, int byteLength, uint16_t** buf, int* byteSize,
                   AllocFn alloc, FreeFn free);
size_t TextToWide(wchar_t* dst, const char* src, size_t capacity);  // mbstowcs
size_t WideToText(char* dst, const wchar_t* src, size_t size);      // wcstombs
