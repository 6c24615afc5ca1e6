// Lines into lists, whole files of lines, and joining a list's strings.
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "core/base/bstr.h"
#include "core/base/dlist.h"
#include "core/base/file.h"

namespace {

const int kMaxLine = 511;

// One walk for both widths: Ops supplies the blank test, the strip, the add and the length.
template <typename C, typename Ops>
int AddLines(DList* list, const C* text, const C* comment, int firstWord, Ops ops) {
  // Returns the number of lines added, or -1 for a null list or text. With comment "#" and
  // firstWord set, the text "# a\n  b c\n\nd" offers "b" and "d" to the list: the first line is a
  // comment, the third is blank. A failed add lowers the count but does not stop the walk.
  if (!list || !text) return -1;
  size_t commentLen = comment ? ops.len(comment) : 0;
  int added = 0;
  const C* p = text;
  while (*p) {
    C line[kMaxLine + 1];
    int k = 0;
    // The loop runs to the line break even when the buffer is full, so the tail of a line over 511
    // characters is dropped and not taken for a line of its own.
    for (; *p && *p != '\n'; p++)
      if (k < kMaxLine) line[k++] = *p;
    if (*p == '\n') p++;
    line[k] = 0;
    // The length test keeps memcmp off the part of the array this line has not written. The
    // comparison comes before leading blanks are passed over, so an indented comment mark does not
    // make the line a comment.
    if (commentLen > 0 && k >= static_cast<int>(commentLen) &&
        memcmp(line, comment, commentLen * sizeof(C)) == 0)
      continue;
    ops.strip(line);
    C* item = line;
    while (*item && ops.blank(*item)) item++;
    if (!*item) continue;
    if (firstWord)
      for (C* q = item; *q; q++)
        if (ops.blank(*q)) {
          *q = 0;
          break;
        }
    // The item points into the local line array, so the pointer is good only for this round.
    if (ops.add(list, item) == 0) added++;
  }
  return added;
}

struct NarrowOps {
  size_t len(const char* s) const { return strlen(s); }
  void strip(char* s) const { TextStripEol(s); }
  bool blank(char c) const { return CharIsSpace(c) != 0; }
  int add(DList* l, const char* s) const { return DListAddString(l, s); }
};

struct WideOps {
  size_t len(const wchar_t* s) const { return wcslen(s); }
  void strip(wchar_t* s) const { WTextStripEol(s); }
  bool blank(wchar_t c) const { return WCharIsSpace(c) != 0; }
  int add(DList* l, const wchar_t* s) const { return DListAddWString(l, s); }
};

// Reads the whole file through the list's hooks with two NUL bytes behind it.
int ReadWhole(DList* list, const char* path, void** buf, int* len) {
  *buf = nullptr;
  *len = 0;
  // The list's own hooks allocate the buffer, so the caller must release it with AllocHooksFree on
  // the same hooks. FileReadAll fails on an empty file, which therefore ends as -2 too.
  int rc = FileReadAll(path, buf, len, list->hooks.alloc, list->hooks.free, 1);
  if (rc != 0) {
    *buf = nullptr;
    return -2;
  }
  return 0;
}

// Shared by both joins: unit is the terminator's size in bytes.
template <typename C>
int Join(DList* list, C** buffer, int* length) {
  // A null *buffer asks for an allocation through the hooks; otherwise *length must hold the
  // caller's room in bytes, also for wide strings. A null list joins to an empty string.
  if (!buffer) return -1;
  const int unit = static_cast<int>(sizeof(C));
  // Starts with one terminator and adds each string without its own: node sizes 3 and 4 with unit
  // 1 give 1 + 2 + 3 = 6 bytes. The sum is a long long so that the int limit can be tested after
  // the loop.
  long long n = unit;
  for (DListNode* node = list ? list->first : nullptr; node; node = node->next)
    if (node->size >= unit) n += node->size - unit;
  if (n > 0x7fffffff) return -4;
  size_t zeroBytes = static_cast<size_t>(n);
  if (*buffer) {
    if (!length) return -2;
    if (n >= *length) return -3;
    zeroBytes = static_cast<size_t>(*length);
  } else {
    *buffer = static_cast<C*>(AllocHooksAlloc(list ? &list->hooks : nullptr, zeroBytes));
    if (!*buffer) return -4;
  }
  // Clearing the whole buffer first supplies the closing terminator, since the copies below leave
  // terminators out.
  memset(*buffer, 0, zeroBytes);
  char* out = reinterpret_cast<char*>(*buffer);
  for (DListNode* node = list ? list->first : nullptr; node; node = node->next)
    if (node->size >= unit && node->data) {
      size_t bytes = static_cast<size_t>(node->size - unit);
      memcpy(out, node->data, bytes);
      out += bytes;
    }
  if (length) *length = static_cast<int>(n);
  return 0;
}

}  // namespace

int DListAddLines(DList* list, const char* text, const char* comment, int firstWord) {
  return AddLines(list, text, comment, firstWord, NarrowOps{});
}

int DListAddLinesW(DList* list, const wchar_t* text, const wchar_t* comment, int firstWord) {
  return AddLines(list, text, comment, firstWord, WideOps{});
}

int DListLoadLines(DList* list, const char* path, const char* comment, int firstWord) {
  if (!list || !path) return -1;
  void* buf;
  int len;
  if (ReadWhole(list, path, &buf, &len) != 0) return -2;
  int added = DListAddLines(list, static_cast<const char*>(buf), comment, firstWord);
  AllocHooksFree(&list->hooks, buf);
  return added;
}

int DListLoadLinesW(DList* list, const char* path, const wchar_t* comment, int firstWord) {
  if (!list || !path) return -1;
  void* buf;
  int len;
  if (ReadWhole(list, path, &buf, &len) != 0) return -2;
  const unsigned char* bytes = static_cast<const unsigned char*>(buf);
  int fileLen = len - 2;  // the two NULs are ours
  // The smallest accepted file has 4 bytes: the little-endian mark FF FE and one unit.
  if (fileLen <= 3 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
    AllocHooksFree(&list->hooks, buf);
    return -3;
  }
  // One wide character more than the units, zeroed, so an odd byte count still ends in a NUL.
  int units = (len - 2) / 2;
  int size = (units + 1) * static_cast<int>(sizeof(wchar_t));
  wchar_t* wide = static_cast<wchar_t*>(AllocHooksAlloc(&list->hooks, static_cast<size_t>(size)));
  if (!wide) {
    AllocHooksFree(&list->hooks, buf);
    return -4;
  }
  memset(wide, 0, static_cast<size_t>(size));
  // Skipping the mark while keeping len - 2 as the length takes in our two NULs. A 6-byte file
  // gives len 8, and the 6 bytes from offset 2 are two text units and one NUL unit. A conversion
  // error becomes the result after both buffers are released.
  int rc = Utf16ToWideBuf(bytes + 2, len - 2, &wide, &size, nullptr, nullptr);
  int added = rc == 0 ? DListAddLinesW(list, wide, comment, firstWord) : rc;
  AllocHooksFree(&list->hooks, wide);
  AllocHooksFree(&list->hooks, buf);
  return added;
}

int DListJoinStrings(DList* list, char** buffer, int* length) {
  return Join(list, buffer, length);
}

int DListJoinWStrings(DList* list, wchar_t** buffer, int* length) {
  return Join(list, buffer, length);
}
