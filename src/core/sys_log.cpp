// The system log: time-stamped lines appended to "syslog_tz5.txt" in the log folder. The file is
// opened, written and closed on every call so that nothing is lost when the cabinet loses power.
//
// A full disk ends the log with the line "log full" rather than with silence or half a line:
// every line is written only where the disk also holds room for that last line after it (the
// room is kept allocated beyond the file's end, which changes nothing a reader sees). A line
// that does not fit is dropped and the room kept takes "log full", once; the lines go on as soon
// as the disk has room again.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/core.h"

// Library threads log too; the lock keeps each prefix and message together.
static std::mutex g_logLock;
static std::atomic<SysLogSinkFn> g_sink{nullptr};

void SysSetLogSink(SysLogSinkFn sink) { g_sink.store(sink); }

// The log folder setting, or the default folder while it is still empty (phase 1 clears it).
static const char* LogDir(bool* isDefault) {
  const char* dir = SysGetState()->logDir;
  *isDefault = dir[0] == 0;
  return *isDefault ? SYS_LOG_DEFAULT_DIR : dir;
}

static int LogFilePath(char* out, size_t size, bool* isDefault) {
  const char* dir = LogDir(isDefault);
  size_t n = strlen(dir);
  const char* sep = (n > 0 && dir[n - 1] != '/') ? "/" : "";
  int len = snprintf(out, size, "%s%s%s", dir, sep, SYS_LOG_NAME);
  if (len < 0 || size_t(len) >= size) return -1;
  return len;
}

void SysSetLogDir(const char* dir, int ifEmpty) {
  std::lock_guard<std::mutex> lock(g_logLock);
  char* setting = SysGetState()->logDir;
  if (!ifEmpty || setting[0] == 0) snprintf(setting, sizeof(SysState::logDir), "%s", dir ? dir : "");
}

int SysLogPath(char* out, size_t size) {
  bool isDefault;
  char rel[512];
  if (LogFilePath(rel, sizeof(rel), &isDefault) < 0) return -1;
  return SysRootPath(rel, out, size);
}

// asctime's 24 characters, then ": " in place of its newline.
static void LogPrefix(char out[32]) {
  time_t now = time(nullptr);
  struct tm tm;
  char text[32];
  if (!localtime_r(&now, &tm) || !asctime_r(&tm, text)) {
    strcpy(out, "??? ??? ?? ??:??:?? ????: ");
    return;
  }
  memcpy(out, text, 24);
  out[24] = ':';
  out[25] = ' ';
  out[26] = 0;
}

static int CheckSizeLocked() {
  bool isDefault;
  char path[512];
  if (LogFilePath(path, sizeof(path), &isDefault) < 0) return 0;
  FsFile f = {};
  if (FsOpen(&f, path, FS_READ) != 0) return 0;
  int64_t size = FsSize(&f);
  FsClose(&f);
  if (size > SYS_LOG_LIMIT) {
    if (FsOpen(&f, path, FS_READ | FS_CREATE | FS_WRITE) == 0) FsClose(&f);
  }
  return 0;
}

int SysLogCheckSize() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return CheckSizeLocked();
}

static int OpenForAppend(FsFile* f) {
  bool isDefault;
  char path[512];
  if (LogFilePath(path, sizeof(path), &isDefault) < 0) return -1;
  if (FsOpen(f, path, FS_READ | FS_WRITE | FS_APPEND) == 0) return 0;
  // Start-up makes the configured folder; the default one is made here so that a failure in
  // phase 1, before the folders exist, still reaches the log.
  if (!isDefault || FsMakePath(SYS_LOG_DEFAULT_DIR) != 0) return -1;
  return FsOpen(f, path, FS_READ | FS_WRITE | FS_APPEND);
}

namespace {

const char kFullText[] = "log full\n";
// A prefix and the full line, with room to spare.
enum { kFullLineRoom = 64 };

enum Room { kRoom, kNoRoom, kUnknown };

// Keeps n bytes from the file's end allocated without changing its size. A file system that
// cannot do that is found out by the write itself.
Room Reserve(int fd, int64_t end, size_t n) {
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(end), off_t(n)) == 0) return kRoom;
  return (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) ? kNoRoom : kUnknown;
}

bool EndsFull(int fd, int64_t end) {
  const size_t n = sizeof(kFullText) - 1;
  char tail[sizeof(kFullText)];
  return end >= int64_t(n) && pread(fd, tail, n, off_t(end) - off_t(n)) == ssize_t(n) &&
         memcmp(tail, kFullText, n) == 0;
}

// Appends text whole, or leaves the file as it was. Written past the stream's buffer: a failed
// write must leave nothing behind for the close to add.
bool AppendWhole(int fd, int64_t end, const char* text, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(fd, text + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += size_t(w);
  }
  if (done == n) return true;
  // Cutting a torn line off again needs no room on the disk.
  if (done > 0) {
    int cut = ftruncate(fd, off_t(end));
    (void)cut;
  }
  return false;
}

void WriteLine(FsFile* f, const char* prefix, const char* message) {
  char line[32 + 1024];
  int n = snprintf(line, sizeof line, "%s%s", prefix, message);
  if (n <= 0) return;
  int fd = fileno(f->file);
  int64_t end = FsSize(f);
  if (fd < 0 || end < 0) return;
  if (Reserve(fd, end, size_t(n) + kFullLineRoom) != kNoRoom && AppendWhole(fd, end, line, size_t(n)))
    return;
  if (EndsFull(fd, end)) return;
  char full[32 + sizeof(kFullText)];
  int m = snprintf(full, sizeof full, "%s%s", prefix, kFullText);
  AppendWhole(fd, end, full, size_t(m));
}

}  // namespace

int SysVLog(const char* format, va_list ap) {
  if (!format) return 0;
  char prefix[32];
  char message[1024];
  if (SysLogSinkFn sink = g_sink.load()) {
    if (StrVFormat(message, sizeof(message), format, ap) > 0) sink(message);
    return 0;
  }
  LogPrefix(prefix);
  std::lock_guard<std::mutex> lock(g_logLock);
  CheckSizeLocked();
  if (StrVFormat(message, sizeof(message), format, ap) <= 0) return 0;
  FsFile f = {};
  if (OpenForAppend(&f) != 0) return 0;
  WriteLine(&f, prefix, message);
  FsClose(&f);
  return 0;
}

int SysLog(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  SysVLog(format, ap);
  va_end(ap);
  return 0;
}

int SysErrLog(const char* text) { return SysLog("ERRLOG: %s\n", text ? text : ""); }
