// The file wrapper. Absolute paths are resolved under the root so tests and the bundled data
// tree stand in for the cabinet's disk; relative paths are used as given.
#include "core/fs.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/root.h"

namespace {

enum { kResolvedMax = 4096 };

bool Resolve(const char* path, char* out) {
  return path && SysRootPath(path, out, kResolvedMax) >= 0;
}

const char* ModeOf(int bits) {
  if (!(bits & FS_WRITE)) return "rb";
  if (bits & FS_APPEND) return "a+b";
  if (bits & FS_CREATE) return "w+b";
  return "r+b";  // update in place: the file must exist, writes go through
}

bool IsOpen(const FsFile* file) { return file && (file->flags & FS_FLAG_OPEN) && file->file; }
bool IsWritable(const FsFile* file) { return file->flags & FS_FLAG_WRITABLE; }
bool IsSeparator(char c) { return c == ';' || c == ','; }

// Builds element + '/' + name into out; false when it does not fit.
bool BuildCandidate(const char* elem, size_t elemLen, const char* name, char* out) {
  size_t nameLen = strlen(name);
  bool slash = elemLen > 0 && elem[elemLen - 1] != '/' && elem[elemLen - 1] != '\\';
  if (elemLen + (slash ? 1 : 0) + nameLen >= FS_PATH_MAX) return false;
  memcpy(out, elem, elemLen);
  size_t n = elemLen;
  if (slash) out[n++] = '/';
  memcpy(out + n, name, nameLen + 1);
  return true;
}

int MakeOne(const char* dir) {
  if (mkdir(dir, 0750) == 0) return 0;
  struct stat st;
  if (errno == EEXIST && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return -1;
}

}  // namespace

int FsInit() { return 0; }
int FsReset(int) { return 0; }
int FsReset2(int) { return 0; }
int FsShutdown() { return 0; }

int FsOpen(FsFile* file, const char* path, int bits) {
  if (!file) return Q7_ERR_NOT_OPEN;
  file->flags = 0;
  file->file = nullptr;
  char real[kResolvedMax];
  if (!Resolve(path, real)) return Q7_ERR_OPEN;
  FILE* f = fopen(real, ModeOf(bits));
  if (!f) return Q7_ERR_OPEN;
  file->file = f;
  file->flags = FS_FLAG_OPEN | ((bits & FS_WRITE) ? FS_FLAG_WRITABLE : 0);
  return 0;
}

int FsOpenOnPath(FsFile* file, const char* list, const char* name, int bits, char* found,
                 int foundSize) {
  if (!file || !list || !name) return Q7_ERR_NOT_OPEN;
  const char* p = list;
  for (;;) {
    const char* e = p;
    while (*e && !IsSeparator(*e)) e++;
    char candidate[FS_PATH_MAX];
    // An element too long to build is skipped rather than opened cut short.
    if (BuildCandidate(p, (size_t)(e - p), name, candidate) && FsOpen(file, candidate, bits) == 0) {
      if (found && foundSize > 0) {
        strncpy(found, candidate, (size_t)foundSize - 1);
        found[foundSize - 1] = '\0';
      }
      return 0;
    }
    if (!*e) break;
    p = e + 1;
  }
  return Q7_ERR_OPEN;
}

int FsRead(FsFile* file, void* buffer, size_t n) {
  if (!IsOpen(file)) return Q7_ERR_NOT_OPEN;
  if (n == 0) return 0;
  if (!buffer || fread(buffer, 1, n, file->file) != n) return Q7_ERR_READ;
  return 0;
}

int FsWrite(FsFile* file, const void* data, size_t n) {
  if (!IsOpen(file)) return Q7_ERR_NOT_OPEN;
  if (!IsWritable(file)) return Q7_ERR_NOT_WRITABLE;
  if (n == 0) return 0;
  if (!data || fwrite(data, 1, n, file->file) != n) return Q7_ERR_WRITE;
  return 0;
}

int FsSeek(FsFile* file, int64_t offset) {
  if (!IsOpen(file)) return Q7_ERR_NOT_OPEN;
  if (offset < 0 || fseeko(file->file, (off_t)offset, SEEK_SET) != 0) return Q7_ERR_SEEK;
  return 0;
}

int64_t FsSize(FsFile* file) {
  if (!IsOpen(file)) return Q7_ERR_NOT_OPEN;
  off_t here = ftello(file->file);
  if (here < 0 || fseeko(file->file, 0, SEEK_END) != 0) return Q7_ERR_SEEK;
  off_t size = ftello(file->file);
  if (fseeko(file->file, here, SEEK_SET) != 0 || size < 0) return Q7_ERR_SEEK;
  return (int64_t)size;
}

int FsFlush(FsFile* file) {
  if (!IsOpen(file)) return Q7_ERR_NOT_OPEN;
  if (IsWritable(file) && fflush(file->file) != 0) return Q7_ERR_WRITE;
  return 0;
}

int FsSync(FsFile* file) {
  if (!IsOpen(file)) return Q7_ERR_NOT_OPEN;
  if (!IsWritable(file)) return 0;
  // A failed flush or fsync means the data may not be on the disk: the audit store must know.
  if (fflush(file->file) != 0 || fsync(fileno(file->file)) != 0) return Q7_ERR_WRITE;
  return 0;
}

int FsClose(FsFile* file) {
  if (!IsOpen(file)) return Q7_ERR_NOT_OPEN;
  bool failed = IsWritable(file) && fflush(file->file) != 0;
  if (fclose(file->file) != 0 && IsWritable(file)) failed = true;
  file->flags = 0;
  file->file = nullptr;
  return failed ? Q7_ERR_WRITE : 0;
}

int FsRename(const char* from, const char* to) {
  char a[kResolvedMax], b[kResolvedMax];
  if (!Resolve(from, a) || !Resolve(to, b) || rename(a, b) != 0) return Q7_ERR_RENAME;
  return 0;
}

int FsRemove(const char* path) {
  char real[kResolvedMax];
  if (!Resolve(path, real) || remove(real) != 0) return Q7_ERR_REMOVE;
  return 0;
}

int FsMakePath(const char* path) {
  char real[kResolvedMax];
  if (!Resolve(path, real)) return -1;
  // Create the folder so far after each component; leading separators stay as given.
  size_t len = strlen(real);
  for (size_t i = 1; i <= len; i++) {
    char c = real[i];
    if (c != '/' && c != '\\' && c != '\0') continue;
    if (real[i - 1] == '/' || real[i - 1] == '\\') continue;
    real[i] = '\0';
    int rc = MakeOne(real);
    real[i] = c;
    if (rc != 0) return -1;
  }
  return 0;
}
