// Fields, tokens, lines, paths, case and replace.
#include "core/base/bstr.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/base/dlist.h"

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

// Copies n characters of src into a zeroed dst of size bytes, cut to size - 1.
void CopyCut(char* dst, int size, const char* src, size_t n) {
  memset(dst, 0, static_cast<size_t>(size));
  size_t room = static_cast<size_t>(size - 1);
  memcpy(dst, src, n < room ? n : room);
}

void WCopyCut(wchar_t* dst, int size, const wchar_t* src, size_t n) {
  wmemset(dst, 0, static_cast<size_t>(size));
  size_t room = static_cast<size_t>(size - 1);
  wmemcpy(dst, src, n < room ? n : room);
}

template <typename C>
int GetField(const C* text, int start, int end, C* dst, int size, C delimiter) {
  if (!text || !dst || end <= 0 || size < 1 || start < 0) return 0;
  memset(dst, 0, sizeof(C) * static_cast<size_t>(size));
  int i = start, k = 0;
  for (; i < end && text[i] && text[i] != delimiter; i++)
    if (k < size - 1) dst[k++] = text[i];
  return (i < end && text[i] == delimiter && delimiter != 0) ? i + 1 : i;
}

template <typename C, typename Blank>
int CountWhile(const C* text, Blank blank, bool want) {
  if (!text) return 0;
  int n = 0;
  while (text[n] && (blank(text[n]) != 0) == want) n++;
  return n;
}

template <typename C>
void StripEol(C* text) {
  if (!text) return;
  for (; *text; text++)
    if (*text == '\r' || *text == '\n') *text = 0;
}

// Splits at the first sep; a null first buffer makes the second take the whole text.
template <typename C, typename Find, typename Copy, typename Len>
int SplitAt(const C* text, const C* sep, C* first, int firstSize, C* second, int secondSize,
            Find find, Copy copy, Len len) {
  if (!text || !sep || !sep[0]) return -1;
  if ((first && firstSize < 1) || (second && secondSize < 1)) return -1;
  const C* at = find(text, sep);
  size_t total = len(text);
  if (first) copy(first, firstSize, text, at ? static_cast<size_t>(at - text) : 0);
  if (second) {
    const C* rest = (at && first) ? at + len(sep) : text;
    copy(second, secondSize, rest, total - static_cast<size_t>(rest - text));
  }
  return at ? 1 : 0;
}

// Bounded append into dst; false once something did not fit.
struct Out {
  char* dst;
  size_t size;
  size_t len = 0;
  bool cut = false;
  void Put(const char* s, size_t n) {
    size_t room = size - 1 - len;
    if (n > room) { n = room; cut = true; }
    memcpy(dst + len, s, n);
    len += n;
    dst[len] = 0;
  }
};

}  // namespace

int CharIsSpace(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
int WCharIsSpace(wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\r' || c == L' '; }

int TextGetField(const char* text, int start, int end, char* dst, int size, char delimiter) {
  return GetField(text, start, end, dst, size, delimiter);
}

int WTextGetField(const wchar_t* text, int start, int end, wchar_t* dst, int size,
                  wchar_t delimiter) {
  return GetField(text, start, end, dst, size, delimiter);
}

int TextGetToken(const char* text, int start, int end, char* dst, int size) {
  if (!text || !dst || size < 1 || start < 0) return -1;
  memset(dst, 0, static_cast<size_t>(size));
  int i = start, k = 0;
  for (; i < end && text[i] && !CharIsSpace(text[i]); i++)
    if (k < size - 1) dst[k++] = text[i];
  while (i < end && text[i] && CharIsSpace(text[i])) i++;
  return i;
}

int TextSkipSpace(const char* text) { return CountWhile(text, CharIsSpace, true); }
int WTextSkipSpace(const wchar_t* text) { return CountWhile(text, WCharIsSpace, true); }
int TextTokenLength(const char* text) { return CountWhile(text, CharIsSpace, false); }
int WTextTokenLength(const wchar_t* text) { return CountWhile(text, WCharIsSpace, false); }
void TextStripEol(char* text) { StripEol(text); }
void WTextStripEol(wchar_t* text) { StripEol(text); }

int TextFindChar(const char* text, int start, int end, char c) {
  if (!text || end == 0 || end < start || start < 0) return -1;
  for (int i = start; i < end; i++) {
    if (text[i] == c) return i;
    if (!text[i]) break;
  }
  return -1;
}

int TextWordEnd(const char* text, int start, int* out) {
  if (!text || !out || start < 0 || static_cast<size_t>(start) >= strlen(text)) return -1;
  int i = start;
  while (text[i] && text[i] != ' ' && text[i] != '\n') i++;
  *out = text[i] ? i - 1 : i;
  return 0;
}

int TextFindLine(const char* text, int length, int start, char* dst, int size, const char* key,
                 int skip) {
  if (!text || !dst || !key || size < 1 || start < 0 || length < 0) return -1;
  size_t keyLen = strlen(key);
  int i = start;
  while (i < length && text[i]) {
    char line[256];
    int k = 0;
    for (; i < length && text[i] && text[i] != '\n'; i++)
      if (k < 255) line[k++] = text[i];
    line[k] = 0;
    if (i < length && text[i] == '\n') i++;
    TextStripEol(line);
    if (strncmp(line, key, keyLen) != 0) continue;
    const char* from = line;
    if (skip == 1) {
      from += keyLen;
      while (*from == ' ' || *from == '\t') from++;
    }
    CopyCut(dst, size, from, strlen(from));
    return i;
  }
  return -3;
}

int TextSplitAt(const char* text, const char* sep, char* first, int firstSize, char* second,
                int secondSize) {
  return SplitAt(text, sep, first, firstSize, second, secondSize,
                 [](const char* t, const char* s) { return strstr(t, s); }, CopyCut,
                 [](const char* t) { return strlen(t); });
}

int WTextSplitAt(const wchar_t* text, const wchar_t* sep, wchar_t* first, int firstSize,
                 wchar_t* second, int secondSize) {
  return SplitAt(text, sep, first, firstSize, second, secondSize,
                 [](const wchar_t* t, const wchar_t* s) { return wcsstr(t, s); }, WCopyCut,
                 [](const wchar_t* t) { return wcslen(t); });
}

int TextSplitToList(const char* text, char delimiter, DList* list) {
  if (!text || !list) return -1;
  int added = 0;
  const char* p = text;
  while (*p) {
    const char* end = strchr(p, delimiter);
    size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
    char field[512];
    CopyCut(field, sizeof field, p, n);
    TextStripEol(field);
    if (DListAddString(list, field) == 0) added++;
    if (!end) break;
    p = end + 1;
  }
  return added > 0 ? added : -1;
}

int PathFindFileName(const char* path, int* nameLength) {
  if (!path) {
    if (nameLength) *nameLength = 0;
    return 0;
  }
  int len = static_cast<int>(strlen(path));
  int start = 0;
  for (int i = 0; i < len; i++)
    if (IsSep(path[i])) start = i + 1;
  if (nameLength) *nameLength = len - start;
  return start;
}

char* PathGetFileName(const char* path, char* buf, int size, int* nameLength) {
  if (!path || !buf || size < 1) return nullptr;
  int len = 0;
  int start = PathFindFileName(path, &len);
  CopyCut(buf, size, path + start, static_cast<size_t>(len));
  if (nameLength) *nameLength = len;
  return buf;
}

int PathDirLength(const char* path, int* dirLength) {
  int last = -1;
  for (int i = 0; path && path[i]; i++)
    if (IsSep(path[i])) last = i;
  if (dirLength) *dirLength = last + 1;
  return last < 0 ? 0 : last;
}

char* PathGetDir(const char* path, char* buf, int size, int* outLength) {
  if (!path || !buf || size < 1) return nullptr;
  int dirLen = 0;
  int last = PathDirLength(path, &dirLen);
  size_t n = 0;
  if (dirLen > 0) n = last == 0 ? 1 : static_cast<size_t>(last);  // a lone leading "/" stays
  CopyCut(buf, size, path, n);
  if (outLength) *outLength = static_cast<int>(strlen(buf)) + 1;
  return buf;
}

int TextChangeCase(const char* src, char* dst, int size, int upper) {
  if (!src || !dst || size < 1) return -1;
  size_t len = strlen(src);
  size_t n = len < static_cast<size_t>(size - 1) ? len : static_cast<size_t>(size - 1);
  for (size_t i = 0; i < n; i++) {
    int c = static_cast<unsigned char>(src[i]);
    dst[i] = static_cast<char>(upper ? toupper(c) : tolower(c));
  }
  dst[n] = 0;
  return n < len ? -2 : 0;
}

int TextReplaceAll(const char* src, char* dst, int size, const char* pattern,
                   const char* replacement) {
  if (!src || !dst || size < 1) return -1;
  // The result may be written over its own source: work from a copy then.
  size_t srcLen = strlen(src);
  std::string copy;
  if (dst < src + srcLen + 1 && src < dst + size) {
    copy.assign(src, srcLen);
    src = copy.c_str();
  }
  Out out{dst, static_cast<size_t>(size)};
  dst[0] = 0;
  size_t patLen = pattern ? strlen(pattern) : 0;
  if (!replacement) replacement = "";
  size_t repLen = strlen(replacement);
  const char* p = src;
  if (patLen > 0)
    for (const char* at; (at = strstr(p, pattern)) != nullptr; p = at + patLen) {
      out.Put(p, static_cast<size_t>(at - p));
      out.Put(replacement, repLen);
    }
  out.Put(p, strlen(p));
  return out.cut ? -2 : 0;
}
