// Replacing a file whole: the new content goes to a temporary file beside the destination, which
// is synced and renamed over it only when complete, so every reader finds the old file or the new
// one, never a partial one.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/fs.h"
#include "core/root.h"

namespace {

enum { kNameTries = 8 };
std::atomic<unsigned> gSerial{0};

bool SyncPath(const char* real, int flags) {
  int fd = open(real, flags | O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

// The folder holding a resolved path ("." for a bare name).
void FolderOf(const char* real, char* out, size_t size) {
  const char* slash = strrchr(real, '/');
  if (!slash) {
    snprintf(out, size, ".");
    return;
  }
  size_t n = slash == real ? 1 : (size_t)(slash - real);
  snprintf(out, size, "%.*s", (int)n, real);
}

// The temporary's name: beside dst, or with hidden a "."-prefixed one in dst's folder.
int TempName(char* out, size_t size, const char* dst, bool hidden, unsigned serial) {
  const char* slash = strrchr(dst, '/');
  int folderLen = hidden && slash ? (int)(slash - dst + 1) : 0;
  return snprintf(out, size, "%.*s%s%s.tmp%ld.%u", folderLen, dst, hidden ? "." : "",
                  dst + folderLen, (long)getpid(), serial);
}

int Begin(FsReplace* r, const char* dst, bool hidden) {
  if (!r) return Q7_ERR_OPEN;
  memset(r, 0, sizeof *r);
  if (!dst || SysRootPath(dst, r->dstReal, sizeof r->dstReal) < 0) return Q7_ERR_OPEN;
  // The name is reserved by creating it exclusively, so two writers never share a temporary.
  for (int i = 0; i < kNameTries; i++) {
    unsigned serial = gSerial.fetch_add(1);
    int n = TempName(r->tmp, sizeof r->tmp, dst, hidden, serial);
    if (n < 0 || n >= (int)sizeof r->tmp) return Q7_ERR_OPEN;
    if (SysRootPath(r->tmp, r->tmpReal, sizeof r->tmpReal) < 0) return Q7_ERR_OPEN;
    int fd = open(r->tmpReal, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      r->active = 1;
      return 0;
    }
    if (errno != EEXIST) break;
  }
  r->tmp[0] = r->tmpReal[0] = '\0';
  return Q7_ERR_OPEN;
}

}  // namespace

int FsReplaceBegin(FsReplace* r, const char* dst) { return Begin(r, dst, false); }
int FsReplaceBeginHidden(FsReplace* r, const char* dst) { return Begin(r, dst, true); }

int FsReplaceCommit(FsReplace* r) {
  if (!r || !r->active) return Q7_ERR_NOT_OPEN;
  if (!SyncPath(r->tmpReal, 0)) {
    FsReplaceAbort(r);
    return Q7_ERR_WRITE;
  }
  if (rename(r->tmpReal, r->dstReal) != 0) {
    FsReplaceAbort(r);
    return Q7_ERR_RENAME;
  }
  r->active = 0;
  // The rename itself reaches the disk with the folder; a file system that cannot sync folders
  // still has the whole file under one name or the other.
  char folder[sizeof r->dstReal];
  FolderOf(r->dstReal, folder, sizeof folder);
  SyncPath(folder, O_DIRECTORY);
  return 0;
}

void FsReplaceAbort(FsReplace* r) {
  if (!r || !r->active) return;
  unlink(r->tmpReal);
  r->active = 0;
}
