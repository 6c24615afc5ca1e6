// Small record files: a 16-byte header {id, count, reserved, element size}, then the elements.
#include <cstdio>
#include <cstring>

#include "core/fs.h"
#include "core/root.h"
#include "online/net_results.h"

namespace {

int RealPath(const char* name, const char* folder, const char* suffix, char* real, int size) {
  if (!name || !folder || !suffix || strlen(name) > NET_SMALL_NAME_MAX) return NET_SMALL_NAME;
  char path[FS_PATH_MAX];
  int n = snprintf(path, sizeof path, "%s%s%s", folder, name, suffix);
  if (n < 0 || n >= (int)sizeof path || SysRootPath(path, real, (size_t)size) < 0)
    return NET_SMALL_NAME;
  return 0;
}

}  // namespace

int NetReadRecordFile(const char* name, const char* folder, const char* suffix, int id,
                      int elementSize, void* buffer, int capacity) {
  char real[FS_PATH_MAX];
  if (RealPath(name, folder, suffix, real, sizeof real) != 0 || !buffer || elementSize <= 0)
    return NET_SMALL_NAME;
  FILE* f = fopen(real, "rb");
  if (!f) return NET_SMALL_OPEN;
  int32_t header[4];
  int rc;
  if (fread(header, sizeof header, 1, f) != 1 || header[0] != id || header[1] < 0) {
    rc = NET_SMALL_HEADER;
  } else if ((int64_t)header[1] * elementSize > capacity) {
    rc = NET_SMALL_NO_ROOM;
  } else {
    size_t got = fread(buffer, (size_t)elementSize, (size_t)header[1], f);
    rc = got == (size_t)header[1] ? header[1] : NET_SMALL_SHORT;
  }
  fclose(f);
  return rc;
}

int NetWriteRecordFile(const char* name, const char* folder, const char* suffix, int id,
                       int count, const void* data, int elementSize) {
  char real[FS_PATH_MAX];
  if (RealPath(name, folder, suffix, real, sizeof real) != 0 || count < 0 || elementSize <= 0 ||
      (count > 0 && !data))
    return NET_SMALL_NAME;
  FILE* f = fopen(real, "wb");
  if (!f) return NET_SMALL_OPEN;
  int32_t header[4] = {id, count, 0, elementSize};
  bool ok = fwrite(header, sizeof header, 1, f) == 1 &&
            (count == 0 || fwrite(data, (size_t)elementSize, (size_t)count, f) == (size_t)count);
  if (fclose(f) != 0) ok = false;
  return ok ? 1 : NET_SMALL_WRITE;
}

int NetWriteBlobFile(const char* name, const char* folder, const char* suffix, int id, int length,
                     const void* data) {
  return NetWriteRecordFile(name, folder, suffix, id, length, data, 1);
}
