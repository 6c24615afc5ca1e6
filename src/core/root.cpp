/*
 * Puts a root in front of a caller's path. One shared join does the work and empties a result that
 * does not fit. The data root comes from the environment at each call; the proc and sys roots are
 * strings that one lock guards against the setters.
 */
#include "core/root.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_rootLock;
thread_local std::string t_root;  // per thread, so a caller's pointer stays valid while it works
std::string g_procRoot = "/proc";
std::string g_sysRoot = "/sys";

int Join(const char* base, const char* rel, char* out, size_t size) {
  if (!out || size == 0) return -1;
  // Base "/data" with rel "log/a" or "/log/a" gives "/data/log/a" either way.
  const char* sep = (base[0] == '\0' || rel[0] == '/' || rel[0] == '\0') ? "" : "/";
  int n = snprintf(out, size, "%s%s%s", base, sep, rel);
  // The length snprintf returns leaves out the terminator, so n equal to size is already too long.
  if (n < 0 || (size_t)n >= size) {
    out[0] = '\0';
    return -1;
  }
  return n;
}

}  // namespace

const char* SysRootDir() {
  const char* env = getenv("QUENDLE_ROOT");
  t_root = env ? env : "";
  while (!t_root.empty() && t_root.back() == '/') t_root.pop_back();
  // Valid until this thread's next call, which reassigns the string.
  return t_root.c_str();
}

int SysRootPath(const char* path, char* out, size_t size) {
  if (!path || !out || size == 0) return -1;
  if (path[0] != '/') return Join("", path, out, size);
  return Join(SysRootDir(), path, out, size);
}

int SysProcPath(const char* rel, char* out, size_t size) {
  std::lock_guard<std::mutex> lock(g_rootLock);
  return Join(g_procRoot.c_str(), rel ? rel : "", out, size);
}

int SysSysfsPath(const char* rel, char* out, size_t size) {
  std::lock_guard<std::mutex> lock(g_rootLock);
  return Join(g_sysRoot.c_str(), rel ? rel : "", out, size);
}

void SysSetProcRoot(const char* dir) {
  std::lock_guard<std::mutex> lock(g_rootLock);
  g_procRoot = dir ? dir : "/proc";
}

void SysSetSysfsRoot(const char* dir) {
  std::lock_guard<std::mutex> lock(g_rootLock);
  g_sysRoot = dir ? dir : "/sys";
}
