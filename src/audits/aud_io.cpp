// POSIX file operations for the audit store.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>

#include "audits/aud_io.h"
#include "audits/aud_saver.h"

static int FdOf(void* file) { return (int)((intptr_t)file - 1); }
static void* FileOf(int fd) { return (void*)(intptr_t)(fd + 1); }

static void* PosixOpenRead(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  return fd < 0 ? nullptr : FileOf(fd);
}

static void* PosixOpenWrite(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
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

// The data and the length; a file overwritten in place at the same length needs no metadata.
static int PosixSync(void* file) { return fdatasync(FdOf(file)) == 0 ? 0 : -1; }

static int PosixSetLength(void* file, size_t length) {
  struct stat st;
  if (fstat(FdOf(file), &st) != 0) return -1;
  if ((size_t)st.st_size == length) return 0;
  return ftruncate(FdOf(file), (off_t)length) == 0 ? 0 : -1;
}

static int PosixExchange(const char* a, const char* b) {
  return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0 ? 0 : -1;
}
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

static void PosixStartSync(void* file) {
  sync_file_range(FdOf(file), 0, 0, SYNC_FILE_RANGE_WRITE);
}

static int PosixWriteOut(void* file) {
  const unsigned all = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  return sync_file_range(FdOf(file), 0, 0, all) == 0 ? 0 : -1;
}

enum { kBlockUnit = 512 };  // st_blocks counts these

static int PosixHoldsInPlace(void* file, size_t length) {
  struct stat st;
  if (fstat(FdOf(file), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return (size_t)st.st_size == length && (size_t)st.st_blocks * kBlockUnit >= length;
}

// File systems that write an allocated block over in place and flush the device's cache before
// committing a folder change (statfs magic numbers). tmpfs keeps nothing over a power cut anyway.
static const unsigned long kOrderedFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // XFS
    0x01021994,  // tmpfs
};

static int PosixFlushCovers(const char* dir) {
  struct statfs st;
  if (statfs(dir[0] ? dir : ".", &st) != 0) return 0;
  for (unsigned long magic : kOrderedFileSystems)
    if ((unsigned long)st.f_type == magic) return 1;
  return 0;
}

static const AudIo kPosixIo = {
    .openRead = PosixOpenRead,
    .openWrite = PosixOpenWrite,
    .read = PosixRead,
    .write = PosixWrite,
    .sync = PosixSync,
    .close = PosixClose,
    .setLength = PosixSetLength,
    .rename = PosixRename,
    .exchange = PosixExchange,
    .remove = PosixRemove,
    .syncDir = PosixSyncDir,
    .startSync = PosixStartSync,
    .writeOut = PosixWriteOut,
    .holdsInPlace = PosixHoldsInPlace,
    .flushCovers = PosixFlushCovers,
};
// Set on the main thread while no round runs; read by the round, wherever it runs.
static std::atomic<const AudIo*> gIo{&kPosixIo};

void AudSetIo(const AudIo* io) {
  AudSaverIdle();  // no round may run on the old table
  gIo.store(io ? io : &kPosixIo);
}
const AudIo* AudGetIo() { return gIo.load(std::memory_order_relaxed); }
const AudIo* AudPosixIo() { return &kPosixIo; }
