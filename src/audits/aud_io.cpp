// POSIX file operations for the audit store.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "audits/aud_io.h"

static int FdOf(void* file) { return (int)((intptr_t)file - 1); }
static void* FileOf(int fd) { return (void*)(intptr_t)(fd + 1); }

static void* PosixOpenRead(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  return fd < 0 ? nullptr : FileOf(fd);
}

static void* PosixOpenWrite(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
  return fd < 0 ? nullptr : FileOf(fd);
}

static long PosixRead(void* file, void* buffer, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(FdOf(file), (char*)buffer + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += (size_t)r;
  }
  return (long)got;
}

static long PosixWrite(void* file, const void* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = write(FdOf(file), (const char*)data + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    done += (size_t)r;
  }
  return (long)done;
}

static int PosixSync(void* file) { return fsync(FdOf(file)) == 0 ? 0 : -1; }
static int PosixClose(void* file) { return close(FdOf(file)) == 0 ? 0 : -1; }
static int PosixRename(const char* from, const char* to) { return rename(from, to) == 0 ? 0 : -1; }
static int PosixRemove(const char* path) { return unlink(path) == 0 ? 0 : -1; }

static int PosixSyncDir(const char* dir) {
  int fd = open(dir[0] ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int r = fsync(fd);
  close(fd);
  return r == 0 ? 0 : -1;
}

static const AudIo kPosixIo = {PosixOpenRead, PosixOpenWrite, PosixRead,   PosixWrite, PosixSync,
                               PosixClose,    PosixRename,    PosixRemove, PosixSyncDir};
static const AudIo* gIo = &kPosixIo;

void AudSetIo(const AudIo* io) { gIo = io ? io : &kPosixIo; }
const AudIo* AudGetIo() { return gIo; }
const AudIo* AudPosixIo() { return &kPosixIo; }
