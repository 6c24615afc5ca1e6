// The system log: time-stamped lines appended to "syslog_tz5.txt" in the log folder. The file is
// opened, written and closed on every call so that nothing is lost when the cabinet loses power.
#include <atomic>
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
  FsWrite(&f, prefix, strlen(prefix));
  FsWrite(&f, message, strlen(message));
  FsFlush(&f);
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
