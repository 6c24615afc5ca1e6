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
    ssize_t r = pwrite(FdOf(file), (const char*)data + done, n - done, (off_t)done);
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

static int PosixClose(void* file) { return close(FdOf(file)) == 0 ? 0 : -1; }

static void* PosixOpenFolder(const char* dir) {
  int fd = open(dir[0] ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? nullptr : FileOf(fd);
}
static void PosixCloseFolder(void* folder) { close(FdOf(folder)); }

static bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static int PosixFolderIs(void* folder, const char* dir) {
  struct stat named, held;
  return stat(dir[0] ? dir : ".", &named) == 0 && fstat(FdOf(folder), &held) == 0 &&
         SameFile(named, held);
}

// A file removed from outside has no name left; one replaced has another inode under it.
static int PosixFileIs(void* folder, const char* name, void* file) {
  struct stat named, held;
  return fstatat(FdOf(folder), name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(FdOf(file), &held) == 0 && SameFile(named, held);
}

static void* PosixOpenWrite(void* folder, const char* name) {
  int fd = openat(FdOf(folder), name, O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
  return fd < 0 ? nullptr : FileOf(fd);
}

static int PosixRename(void* folder, const char* from, const char* to) {
  return renameat(FdOf(folder), from, FdOf(folder), to) == 0 ? 0 : -1;
}
static int PosixExchange(void* folder, const char* a, const char* b) {
  return renameat2(FdOf(folder), a, FdOf(folder), b, RENAME_EXCHANGE) == 0 ? 0 : -1;
}
static int PosixRemove(void* folder, const char* name) {
  return unlinkat(FdOf(folder), name, 0) == 0 ? 0 : -1;
}
static int PosixSyncFolder(void* folder) { return fsync(FdOf(folder)) == 0 ? 0 : -1; }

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
    .read = PosixRead,
    .write = PosixWrite,
    .sync = PosixSync,
    .close = PosixClose,
    .setLength = PosixSetLength,
    .openFolder = PosixOpenFolder,
    .closeFolder = PosixCloseFolder,
    .folderIs = PosixFolderIs,
    .fileIs = PosixFileIs,
    .openWrite = PosixOpenWrite,
    .rename = PosixRename,
    .exchange = PosixExchange,
    .remove = PosixRemove,
    .syncFolder = PosixSyncFolder,
    .startSync = PosixStartSync,
    .writeOut = PosixWriteOut,
    .holdsInPlace = PosixHoldsInPlace,
    .flushCovers = PosixFlushCovers,
};
// Set on the main thread while no round runs; read by the round, wherever it runs.
static std::atomic<const AudIo*> gIo{&kPosixIo};

void AudSetIo(const AudIo* io) {
  AudSaverCloseFiles();  // no round may run on the old table, nor keep its files
  gIo.store(io ? io : &kPosixIo);
}
const AudIo* AudGetIo() { return gIo.load(std::memory_order_relaxed); }
const AudIo* AudPosixIo() { return &kPosixIo; }
