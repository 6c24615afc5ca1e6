/*
 * Reads, writes, measures, searches, copies and moves files by path, with a few helpers that work
 * on a stream the caller already holds. A path first passes through FileResolve, mostly by way of
 * FileOpenRooted, so that the name reaching the system lies under the machine root. The helpers
 * share no state: a function that opens a stream for its own use closes it before it returns, and
 * one that scans a caller's stream seeks back to where it was. Results are plain codes whose
 * meaning differs between functions, so check each one's contract before passing a code on.
 */
#include "core/base/file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/base/file_local.h"
#include "core/root.h"

// Any result of SysRootPath that is not negative becomes 0, so callers need only test the sign.
int FileResolve(const char* path, char* out, int size) {
  if (!path || !out || size <= 0) return -1;
  return SysRootPath(path, out, (size_t)size) < 0 ? -1 : 0;
}

// Null for a null path as well, because FileResolve refuses it; callers such as FileIsPlain rely
// on this and do not test the path themselves.
FILE* FileOpenRooted(const char* path, const char* mode) {
  char real[FILE_RESOLVED_MAX];
  if (!mode || FileResolve(path, real, sizeof real) < 0) return nullptr;
  return fopen(real, mode);
}

// Measures by seeking to the end and back. A stream that cannot seek gives 0, the same answer as
// an empty file.
long FileStreamSize(FILE* stream) {
  if (!stream) return 0;
  long here = ftell(stream);
  if (fseek(stream, 0, SEEK_END) != 0) return 0;
  long size = ftell(stream);
  fseek(stream, here < 0 ? 0 : here, SEEK_SET);
  return size < 0 ? 0 : size;
}

long FileSize(const char* path) {
  FILE* f = FileOpenRooted(path, "rb");
  if (!f) return -1;
  long size = FileStreamSize(f);
  fclose(f);
  return size;
}

// Reads exactly length bytes; an own buffer is released on failure.
static int ReadInto(const char* path, char* buf, int length, int own, FreeFn fr, void** buffer,
                    int* lenOut) {
  FILE* f = FileOpenRooted(path, "rb");
  if (!f) {
    if (own) {
      AllocFreeWith(fr, buf);
      *buffer = nullptr;
      *lenOut = 0;
    }
    return -2;
  }
  // A length of 0 reads nothing and succeeds, which can only happen with a caller's buffer, since
  // an own buffer has at least one byte.
  size_t got = length > 0 ? fread(buf, 1, (size_t)length, f) : 0;
  fclose(f);
  if (got != (size_t)length) {
    if (own) {
      AllocFreeWith(fr, buf);
      *buffer = nullptr;
      *lenOut = 0;
    }
    return -5;
  }
  return 0;
}

int FileReadAll(const char* path, void** buffer, int* length, AllocFn alloc, FreeFn fr,
                int addNuls) {
  if (!path || !buffer || !length) return -1;
  // The caller's *buffer chooses the mode: null means allocate to the file's size, anything else
  // means read exactly *length bytes into it.
  int own = *buffer == nullptr;
  if (!own && *length < 0) return -1;
  char* buf = (char*)*buffer;
  int n = *length;
  if (own) {
    long size = FileSize(path);
    if (size < 1) return -2;
    // Leaves room for the two added NULs, so n + 2 below still fits an int.
    if (size > INT_MAX - 2) return -3;
    n = (int)size;
    size_t want = (size_t)n + (addNuls ? 2 : 0);
    buf = (char*)(alloc ? alloc(want) : malloc(want));
    if (!buf) return -3;
  }
  int rc = ReadInto(path, buf, n, own, fr, buffer, length);
  if (rc < 0) return rc;
  if (addNuls) {
    buf[n] = '\0';
    buf[n + 1] = '\0';
    n += 2;
  }
  *buffer = buf;
  *length = n;
  return 0;
}

int FileWriteAll(const char* path, const void* data, int length) {
  if (!path || !data || length <= 0) return -1;
  FILE* f = FileOpenRooted(path, "wb");
  if (!f) return -2;
  size_t put = fwrite(data, 1, (size_t)length, f);
  int closed = fclose(f);
  // fwrite may only fill the stream's buffer, so a full disk can show up first in fclose; both
  // results must be good.
  return (put != (size_t)length || closed != 0) ? -4 : 0;
}

int FileReadAllCalloc(const char* path, const char* mode, void** buffer, int* count) {
  if (!path || !mode || !buffer || !count) return -1;
  FILE* f = FileOpenRooted(path, mode);
  if (!f) return -1;
  long size = FileStreamSize(f);
  // The extra zeroed byte ends the data with a NUL and keeps the request above zero for an empty
  // file, which succeeds here with a count of 0. A short read is no error either; the count tells
  // how much arrived.
  char* buf = (char*)calloc((size_t)size + 1, 1);
  if (!buf) {
    fclose(f);
    return -1;
  }
  *count = (int)fread(buf, 1, (size_t)size, f);
  fclose(f);
  *buffer = buf;
  return 0;
}

int FileWriteInt(const char* path, int32_t value) {
  if (!path) return -1;
  return FileWriteAll(path, &value, (int)sizeof value);
}

int FileReadInt(const char* path, int32_t* value) {
  if (!path || !value) return -1;
  // A non-null buffer makes FileReadAll read exactly 4 bytes into value: a shorter file gives -5,
  // and bytes after the fourth are ignored.
  void* buf = value;
  int length = (int)sizeof *value;
  return FileReadAll(path, &buf, &length, nullptr, nullptr, 0);
}

int FileWriteText(const char* path, const char* text, int append) {
  if (!path || !text) return -1;
  FILE* f = FileOpenRooted(path, append ? "a" : "w");
  if (!f) return -1;
  fputs(text, f);
  return fclose(f) == 0 ? 1 : -1;
}

// Needs size of at least 1, because size - 1 would wrap for 0. With size 4, "hello" becomes "hel".
static void CopyCut(char* dest, int size, const char* src) {
  size_t n = strlen(src);
  if (n > (size_t)size - 1) n = (size_t)size - 1;
  memcpy(dest, src, n);
  dest[n] = '\0';
}

static const char* SkipBlanks(const char* s) {
  while (*s == ' ' || *s == '\t') s++;
  return s;
}

int FileReadLine(const char* path, char* dest, int size, int line, int skip) {
  if (!path || !dest || size < 1 || line < 1) return -1;
  dest[0] = '\0';
  FILE* f = FileOpenRooted(path, "r");
  if (!f) return -2;
  char piece[256];
  int at = 0;
  int rc = -3;
  while (fgets(piece, sizeof piece, f)) {
    if (++at < line) continue;
    CopyCut(dest, size, skip == 1 ? SkipBlanks(piece) : piece);
    rc = 0;
    break;
  }
  fclose(f);
  return rc;
}

int FileFindLine(const char* path, char* dest, int size, const char* key, int skip) {
  if (!path || !dest || size < 1 || !key) return -1;
  dest[0] = '\0';
  FILE* f = FileOpenRooted(path, "r");
  if (!f) return -2;
  char piece[256];
  size_t keyLen = strlen(key);
  int rc = -3;
  while (fgets(piece, sizeof piece, f)) {
    // Only the beginning of a piece is compared, so a key longer than 255 characters never
    // matches. After a match the piece holds at least keyLen characters, which keeps piece +
    // keyLen inside it.
    if (strncmp(piece, key, keyLen) != 0) continue;
    CopyCut(dest, size, skip == 1 ? SkipBlanks(piece + keyLen) : piece);
    rc = 0;
    break;
  }
  fclose(f);
  return rc;
}

// A last line without a line break is not counted: "a\nb" gives 1.
static int CountLf(FILE* f) {
  int lines = 0;
  int c;
  while ((c = fgetc(f)) != EOF)
    if (c == '\n') lines++;
  return lines;
}

int FileCountLines(FILE* stream, const char* path) {
  // The path wins when both are given, and the stream is then not touched.
  if (path) {
    FILE* f = FileOpenRooted(path, "rb");
    if (!f) return 0;
    int n = CountLf(f);
    fclose(f);
    return n;
  }
  if (!stream || feof(stream)) return 0;
  long here = ftell(stream);
  rewind(stream);
  int n = CountLf(stream);
  fseek(stream, here < 0 ? 0 : here, SEEK_SET);
  return n;
}

// Line i starts at the stream's start position or one byte after the i-th LF from there.
static void ScanOffsets(FILE* f, long start, long* offsets, int capacity, int first) {
  int line = 0;
  int stored = 0;
  long pos = start;
  if (first == 0 && stored < capacity) offsets[stored++] = pos;
  int c;
  // For "ab\ncd\n" from position 0 the offsets are 0, 3 and 6; the last is the end of the file,
  // after the final line break. With first = 1 they are 3 and 6. Entries that are not reached keep
  // their old values.
  while (stored < capacity && (c = fgetc(f)) != EOF) {
    pos++;
    if (c != '\n') continue;
    if (++line >= first) offsets[stored++] = pos;
  }
}

int FileLineOffsets(FILE* stream, const char* path, long* offsets, int capacity, int first) {
  if (!offsets || capacity < 0 || first < 0 || (!stream && !path)) return -1;
  if (path) {
    FILE* f = FileOpenRooted(path, "rb");
    if (!f) return -1;
    ScanOffsets(f, 0, offsets, capacity, first);
    fclose(f);
    return 0;
  }
  long here = ftell(stream);
  // A stream without a readable position could not be put back afterwards, so it is refused before
  // anything is read.
  if (here < 0) return -1;
  ScanOffsets(stream, here, offsets, capacity, first);
  fseek(stream, here, SEEK_SET);
  return 0;
}

int FileIsPlain(const char* path) {
  FILE* f = FileOpenRooted(path, "rb");
  if (!f) return 0;
  struct stat st;
  // On Linux a directory can be opened for reading, so a successful open alone does not rule one
  // out. Devices and other non-directories count as plain.
  int plain = fstat(fileno(f), &st) == 0 && !S_ISDIR(st.st_mode);
  fclose(f);
  return plain;
}

int FileExists(const char* path) {
  if (!path) return -1;
  return FileIsPlain(path) ? 0 : -2;
}

int IsUtf16Bom(uint16_t unit) { return unit == 0xFEFF || unit == 0xFFFE; }

int FileHasUtf16Bom(const char* path) {
  if (!path) return -1;
  FILE* f = FileOpenRooted(path, "rb");
  if (!f) return 0;
  unsigned char b[2];
  // The first byte is taken as the low one: FF FE gives 0xFEFF and FE FF gives 0xFFFE, so either
  // byte order is recognised.
  int has = fread(b, 1, 2, f) == 2 && IsUtf16Bom((uint16_t)(b[0] | b[1] << 8));
  fclose(f);
  return has;
}

static int CopyStreams(FILE* in, FILE* out) {
  char piece[4096];
  for (;;) {
    size_t got = fread(piece, 1, sizeof piece, in);
    if (got > 0 && fwrite(piece, 1, got, out) != got) return -4;
    // A piece that is not full means end of file or an error, and ferror tells which. A file of
    // exactly 4096 bytes takes a second round that reads nothing.
    if (got < sizeof piece) return ferror(in) ? -5 : 0;
  }
}

int FileCopy(const char* from, const char* to) {
  if (!from || !to) return -1;
  char realTo[FILE_RESOLVED_MAX];
  if (FileResolve(to, realTo, sizeof realTo) < 0) return -3;
  FILE* in = FileOpenRooted(from, "rb");
  if (!in) return -2;
  // Opening the source itself "wb" would empty it before a byte is read: it is its own copy.
  struct stat src, dst;
  if (fstat(fileno(in), &src) == 0 && stat(realTo, &dst) == 0 && src.st_dev == dst.st_dev &&
      src.st_ino == dst.st_ino) {
    fclose(in);
    return 0;
  }
  FILE* out = fopen(realTo, "wb");
  if (!out) {
    fclose(in);
    return -3;
  }
  int rc = CopyStreams(in, out);
  fclose(in);
  // Closing flushes the last bytes and can fail by itself, but it must not hide an earlier error
  // code.
  if (fclose(out) != 0 && rc == 0) rc = -4;
  if (rc < 0) remove(realTo);
  return rc;
}

int FileMove(const char* from, const char* to) {
  char realFrom[FILE_RESOLVED_MAX];
  char realTo[FILE_RESOLVED_MAX];
  if (FileResolve(from, realFrom, sizeof realFrom) < 0) return -1;
  if (FileResolve(to, realTo, sizeof realTo) < 0) return -1;
  if (rename(realFrom, realTo) == 0) return 0;
  // Only a rename across file systems is retried as a copy; errno must be read before another call
  // can change it. The source is removed only after the copy has succeeded.
  if (errno != EXDEV) return -1;
  int rc = FileCopy(from, to);
  if (rc == 0) remove(realFrom);
  return rc;
}
