// Settings files of name and value lines: parsing of 8-bit and wide text, loading (8-bit or
// UTF-16 of either byte order), writing, and the typed getters and setters.
#include "core/base/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/base/dlist.h"
#include "core/base/file.h"
#include "core/base/file_local.h"

namespace {

constexpr size_t kLineMax = 511;

template <typename Ch>
bool IsBlank(Ch c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

template <typename Ch>
size_t Length(const Ch* s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

template <typename Ch>
bool StartsWith(const Ch* s, const Ch* prefix, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (s[i] != prefix[i]) return false;
  return true;
}

// First occurrence of sep (n > 0 characters) in s, or null.
template <typename Ch>
const Ch* Find(const Ch* s, const Ch* sep, size_t n) {
  for (; *s; s++)
    if (StartsWith(s, sep, n)) return s;
  return nullptr;
}

// The separator and the comment prefix in the text's character type.
template <typename Ch>
struct Marks {
  Ch sep[64];
  size_t sepLen;
  Ch comment[64];
  size_t commentLen;
};

template <typename Ch>
bool Widen(const char* src, Ch* dst, size_t* len) {
  size_t n = strlen(src);
  if (n >= 64) return false;
  for (size_t i = 0; i <= n; i++) dst[i] = (Ch)(unsigned char)src[i];
  *len = n;
  return true;
}

template <typename Ch>
bool MakeMarks(Marks<Ch>* m, const char* separator, const char* comment) {
  if (!Widen(separator ? separator : "=", m->sep, &m->sepLen)) return false;
  if (!Widen(comment ? comment : "", m->comment, &m->commentLen)) return false;
  return m->sepLen > 0;
}

int StoreNarrow(HashTable* t, const char* name, const char* value, size_t) {
  return HashSetString(t, name, value);
}

int StoreWide(HashTable* t, const char* name, const wchar_t* value, size_t len) {
  return HashSetName(t, name, value, (int)((len + 1) * sizeof(wchar_t)));
}

// One line: stores its setting; 1 when stored, else 0. Names and values are cut to their field.
template <typename Ch>
int ParseLine(HashTable* t, Ch* line, const Marks<Ch>& m) {
  if (m.commentLen && StartsWith(line, m.comment, m.commentLen)) return 0;
  for (Ch* p = line; *p; p++)
    if (*p == '\r' || *p == '\n') *p = 0;
  Ch* start = line;
  while (IsBlank(*start)) start++;
  const Ch* sep = Find(start, m.sep, m.sepLen);
  if (!sep || sep == start) return 0;
  Ch* value = (Ch*)sep + m.sepLen;
  while (IsBlank(*value)) value++;
  if (!*value) return 0;
  size_t valueLen = Length(value);
  while (valueLen && IsBlank(value[valueLen - 1])) valueLen--;
  if (valueLen > CFG_FIELD_MAX) valueLen = CFG_FIELD_MAX;
  value[valueLen] = 0;
  size_t nameLen = (size_t)(sep - start);
  while (nameLen && IsBlank(start[nameLen - 1])) nameLen--;
  if (nameLen > CFG_FIELD_MAX) nameLen = CFG_FIELD_MAX;
  char name[CFG_FIELD_MAX + 1];
  for (size_t i = 0; i < nameLen; i++) name[i] = (char)(start[i] & 0xFF);  // narrowed to low byte
  name[nameLen] = '\0';
  int rc = sizeof(Ch) == 1 ? StoreNarrow(t, name, (const char*)value, valueLen)
                           : StoreWide(t, name, (const wchar_t*)value, valueLen);
  return rc == 0 ? 1 : 0;
}

template <typename Ch>
int ParseText(HashTable* t, const Ch* text, const char* separator, const char* comment,
              AllocFn alloc, FreeFn fr) {
  if (!t || !text) return -1;
  if (!t->buckets && HashInit(t, 256, alloc, fr) != 0) return -3;
  Marks<Ch> m;
  if (!MakeMarks(&m, separator, comment)) return 0;
  int stored = 0;
  const Ch* at = text;
  while (*at) {
    // At most kLineMax characters of each line; the rest of a longer line is dropped.
    Ch line[kLineMax + 1];
    size_t n = 0;
    while (at[n] && at[n] != '\n') {
      if (n < kLineMax) line[n] = at[n];
      n++;
    }
    line[n < kLineMax ? n : kLineMax] = 0;
    stored += ParseLine(t, line, m);
    at += n;
    if (*at == '\n') at++;
  }
  return stored;
}

// Widens the UTF-16 units after a byte-order mark; big-endian when the mark reads FE FF.
wchar_t* Utf16Text(const unsigned char* data, int length, AllocFn alloc) {
  bool big = data[0] == 0xFE;
  size_t units = (size_t)(length - 2) / 2;
  size_t bytes = (units + 1) * sizeof(wchar_t);
  wchar_t* wide = (wchar_t*)(alloc ? alloc(bytes) : malloc(bytes));
  if (!wide) return nullptr;
  const unsigned char* p = data + 2;
  for (size_t i = 0; i < units; i++, p += 2) wide[i] = big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
  wide[units] = 0;
  return wide;
}

bool HasMark(const unsigned char* d, int length) {
  return length >= 4 && ((d[0] == 0xFF && d[1] == 0xFE) || (d[0] == 0xFE && d[1] == 0xFF));
}

struct WriteCtx {
  FILE* f;
  const char* sep;
  int lines;
  DList* list;
};

int WriteEntry(HashEntry* e, void* user) {
  WriteCtx* c = (WriteCtx*)user;
  if (!e->name || !e->data) return 0;
  if (fprintf(c->f, "%s%s%s\r\n", e->name, c->sep, (const char*)e->data) < 0) return -1;
  c->lines++;
  return 0;
}

int ListEntry(HashEntry* e, void* user) {
  WriteCtx* c = (WriteCtx*)user;
  if (!e->name || !e->data) return 0;
  char line[1024];
  snprintf(line, sizeof line, "%s%s%s%s", e->name, c->sep, (const char*)e->data, "\r\n");
  if (DListAddString(c->list, line) != 0) return -1;
  c->lines++;
  return 0;
}

// Makes the replaced file durable before it takes the old one's place.
int CommitTemp(FILE* f, const char* tmp, const char* real) {
  int ok = fflush(f) == 0 && fsync(fileno(f)) == 0;
  ok = (fclose(f) == 0) && ok;
  if (!ok || rename(tmp, real) != 0) {
    remove(tmp);
    return -1;
  }
  char dir[FILE_RESOLVED_MAX];
  snprintf(dir, sizeof dir, "%s", real);
  char* slash = strrchr(dir, '/');
  if (slash) *(slash == dir ? slash + 1 : slash) = '\0';
  int fd = open(slash ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return 0;
}

}  // namespace

int CfgParseText(HashTable* table, const char* text, const char* separator, const char* comment,
                 AllocFn alloc, FreeFn free) {
  return ParseText(table, text, separator, comment, alloc, free);
}

int CfgParseTextW(HashTable* table, const wchar_t* text, const char* separator,
                  const char* comment, AllocFn alloc, FreeFn free) {
  return ParseText(table, text, separator, comment, alloc, free);
}

int CfgLoad(HashTable* table, const char* path, const char* separator, const char* comment,
            AllocFn alloc, FreeFn fr) {
  if (!table || !path) return -1;
  void* buf = nullptr;
  int length = 0;
  if (FileReadAll(path, &buf, &length, alloc, fr, 1) != 0) return -1;
  const unsigned char* data = (const unsigned char*)buf;
  int rc;
  if (HasMark(data, length)) {
    wchar_t* wide = Utf16Text(data, length, alloc);
    rc = wide ? CfgParseTextW(table, wide, separator, comment, alloc, fr) : -3;
    AllocFreeWith(fr, wide);
  } else {
    rc = CfgParseText(table, (const char*)data, separator, comment, alloc, fr);
  }
  AllocFreeWith(fr, buf);
  return rc;
}

int CfgWrite(const HashTable* table, const char* path, const char* separator) {
  if (!table || !path) return -1;
  char real[FILE_RESOLVED_MAX];
  char tmp[FILE_RESOLVED_MAX + 8];
  if (FileResolve(path, real, sizeof real) < 0) return -1;
  snprintf(tmp, sizeof tmp, "%s.tmp", real);
  FILE* f = fopen(tmp, "wb");
  if (!f) return -1;
  WriteCtx c = {f, separator ? separator : " = ", 0, nullptr};
  if (HashForEach((HashTable*)table, WriteEntry, &c) < 0 || ferror(f)) {
    fclose(f);
    remove(tmp);
    return -1;
  }
  return CommitTemp(f, tmp, real) < 0 ? -1 : c.lines;
}

int CfgToList(const HashTable* table, DList* list, const char* separator) {
  if (!table || !list) return -1;
  WriteCtx c = {nullptr, separator ? separator : " = ", 0, list};
  HashForEach((HashTable*)table, ListEntry, &c);
  return c.lines;
}

int CfgToText(const HashTable* table, char** buffer, int* length, const char* separator) {
  if (!table || !buffer) return -1;
  DList list;
  DListInit(&list);
  DListSetAllocator(&list, table->hooks.alloc, table->hooks.free);
  CfgToList(table, &list, separator);
  int rc = DListJoinStrings(&list, buffer, length);
  DListClear(&list);
  return rc;
}

int CfgGetInt(const HashTable* table, const char* name, int def) {
  const char* v = (table && name) ? HashGetString(table, name) : nullptr;
  return v ? atoi(v) : def;
}

float CfgGetFloat(const HashTable* table, const char* name, float def) {
  const char* v = (table && name) ? HashGetString(table, name) : nullptr;
  return v ? (float)atof(v) : def;
}

const char* CfgGetString(const HashTable* table, const char* name, const char* def) {
  const char* v = (table && name) ? HashGetString(table, name) : nullptr;
  return v ? v : (def ? def : "");
}

int CfgSetInt(HashTable* table, const char* name, int value) {
  if (!table || !name) return 0;
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return HashSetString(table, name, text);
}

int CfgSetFloat(HashTable* table, const char* name, float value) {
  if (!table || !name) return 0;
  char text[64];
  snprintf(text, sizeof text, "%f", (double)value);
  return HashSetString(table, name, text);
}
