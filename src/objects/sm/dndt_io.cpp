// Output runs of units and the files of the dumps and loads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/root.h"
#include "objects/sm/dndt_local.h"

void DndtBufInit(DndtBuf* b, const AllocHooks* hooks) {
  memset(b, 0, sizeof(*b));
  b->hooks = hooks;
}

void DndtBufFree(DndtBuf* b) {
  if (b->p) AllocHooksFree(b->hooks, b->p);
  b->p = nullptr;
  b->n = b->cap = 0;
}

static bool Reserve(DndtBuf* b, size_t more) {
  if (b->failed) return false;
  if (b->n + more <= b->cap) return true;
  size_t cap = b->cap ? b->cap * 2 : 256;
  while (cap < b->n + more) cap *= 2;
  uint32_t* p = static_cast<uint32_t*>(AllocHooksAlloc(b->hooks, cap * sizeof(uint32_t)));
  if (!p) {
    b->failed = true;
    return false;
  }
  if (b->p) {
    memcpy(p, b->p, b->n * sizeof(uint32_t));
    AllocHooksFree(b->hooks, b->p);
  }
  b->p = p;
  b->cap = cap;
  return true;
}

void DndtBufUnit(DndtBuf* b, uint32_t u) {
  if (Reserve(b, 1)) b->p[b->n++] = u;
}

void DndtBufText(DndtBuf* b, const char* text) {
  for (; *text; text++) DndtBufUnit(b, static_cast<unsigned char>(*text));
}

static int RootPath(const char* path, char* out, size_t size) {
  return SysRootPath(path, out, size) < 0 ? -1 : 0;
}

int DndtReadFile(const char* path, const AllocHooks* hooks, uint8_t** data, size_t* length) {
  char full[4096];
  if (!path || RootPath(path, full, sizeof(full)) < 0) return DNDT_EREAD;
  int fd = open(full, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DNDT_EREAD;
  struct stat st;
  if (fstat(fd, &st) < 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 30)) {
    close(fd);
    return DNDT_EREAD;
  }
  size_t size = static_cast<size_t>(st.st_size);
  // Two zero bytes behind the content end it as 8-bit and as 16-bit text.
  uint8_t* buf = static_cast<uint8_t*>(AllocHooksAlloc(hooks, size + 2));
  if (!buf) {
    close(fd);
    return DNDT_ENOMEM;
  }
  size_t got = 0;
  while (got < size) {
    ssize_t r = read(fd, buf + got, size - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  if (got != size) {
    AllocHooksFree(hooks, buf);
    return DNDT_EREAD;
  }
  buf[size] = buf[size + 1] = 0;
  *data = buf;
  *length = size;
  return DNDT_OK;
}

static bool WriteAll(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t w = write(fd, data, length);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    length -= static_cast<size_t>(w);
  }
  return true;
}

static void SyncFolder(const char* full) {
  char dir[4096];
  snprintf(dir, sizeof(dir), "%s", full);
  char* slash = strrchr(dir, '/');
  if (slash == dir) slash[1] = 0;
  else if (slash) *slash = 0;
  else snprintf(dir, sizeof(dir), ".");
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Writes beside the target and renames into place, so a failed dump never leaves half a file.
int DndtWriteFile(const char* path, const uint8_t* data, size_t length) {
  char full[4096], tmp[4100];
  if (!path || !*path || RootPath(path, full, sizeof(full)) < 0) return DNDT_ECREATE;
  snprintf(tmp, sizeof(tmp), "%s.tmp", full);
  int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return DNDT_ECREATE;
  bool ok = WriteAll(fd, data, length) && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (!ok || rename(tmp, full) != 0) {
    unlink(tmp);
    return DNDT_ECREATE;
  }
  SyncFolder(full);
  return DNDT_OK;
}
