// The result cache's folder: one record file per answer at
// "<folder>/<id %04d>/<payload CRC %08X>/<rows CRC %08X>.<time>.dat". Names beginning with "."
// are temporaries being written and are never read. Files that cannot be read or do not match
// count as no answer, since the message pump reads here while the engine writes and trims.
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/base/file.h"
#include "core/fs.h"
#include "online/client/net_client.h"

namespace {

enum {
  kFolderBytesMax = 50000000,
  kAgeLimit = 4838400,  // 56 days
  kAgePasses = 9,
  kSizeRemovals = 20,
  kTimeDigits = 10,
  kTimeFromEnd = 14,    // the time's first digit, counted from the end of the path
  kAgedPathMin = 24,    // shorter paths carry no time
};

const char kDefaultFolder[] = "/ordwynuser/querycache";
const char kSuffix[] = ".dat";

char gFolder[NET_CACHE_PATH_MAX] = "/ordwynuser/querycache";
int (*gAvailable)() = nullptr;

bool RequestFolder(const NetRequestData* r, char* out, int size) {
  int n = snprintf(out, (size_t)size, "%s/%04d/%08X", gFolder, r->type, r->crc);
  return n > 0 && n < size;
}

bool Hidden(const char* name) { return name[0] == '.'; }

// A result read from a file, or null.
NetResult* ReadResult(const char* path) {
  NetResult* r = (NetResult*)NetPoolAlloc(sizeof *r);
  if (!r) return nullptr;
  memset(r, 0, sizeof *r);
  if (NetResultLoad(path, r) != NET_FILE_OK) {
    NetPoolFree(r);
    return nullptr;
  }
  return r;
}

// The time in a cache file's name: the ten digits before ".dat". False when there are none.
bool NameTime(const char* path, long long* time) {
  size_t len = strlen(path), suffix = sizeof kSuffix - 1;
  if (len < kAgedPathMin || strcmp(path + len - suffix, kSuffix) != 0) return false;
  const char* digits = path + len - kTimeFromEnd;
  if (digits[-1] != '.') return false;
  for (int i = 0; i < kTimeDigits; i++)
    if (!isdigit((unsigned char)digits[i])) return false;
  *time = strtoll(digits, nullptr, 10);
  return true;
}

struct AgeWalk {
  long long before;
};

int RemoveIfOld(const char* path, void* user) {
  long long t;
  if (NameTime(path, &t) && t < ((AgeWalk*)user)->before) FsRemove(path);
  return 0;
}

int RemoveFirst(const char* path, void* user) {
  *(bool*)user = FsRemove(path) == 0;
  return -1;  // one file a walk
}

int64_t FolderBytes() { return DirTotalSize(gFolder, 1); }

// The cache tree's two folder levels: the files of the inner folders when files is set, then the
// folders themselves (only empty ones go) when folders is set. The entries removed.
int SweepTree(bool files, bool folders) {
  int removed = 0;
  DirHandle top;
  if (DirOpen(&top, gFolder) != 0) return 0;
  while (const char* n1 = DirReadName(&top)) {
    if (!strcmp(n1, ".") || !strcmp(n1, "..")) continue;
    char p1[NET_CACHE_PATH_MAX];
    if (snprintf(p1, sizeof p1, "%s/%s", gFolder, n1) >= (int)sizeof p1 || !DirExists(p1)) continue;
    DirHandle mid;
    if (DirOpen(&mid, p1) != 0) continue;
    while (const char* n2 = DirReadName(&mid)) {
      if (!strcmp(n2, ".") || !strcmp(n2, "..")) continue;
      char p2[NET_CACHE_PATH_MAX];
      if (snprintf(p2, sizeof p2, "%s/%s", p1, n2) >= (int)sizeof p2 || !DirExists(p2)) continue;
      if (files) {
        DirHandle in;
        if (DirOpen(&in, p2) == 0) {
          while (const char* n3 = DirReadName(&in)) {
            char p3[NET_CACHE_PATH_MAX];
            int len = snprintf(p3, sizeof p3, "%s/%s", p2, n3);
            if (len >= (int)sizeof p3 || DirExists(p3)) continue;
            if (FsRemove(p3) == 0) removed++;
          }
          DirClose(&in);
        }
      }
      if (folders && FsRemove(p2) == 0) removed++;
    }
    DirClose(&mid);
    if (folders && FsRemove(p1) == 0) removed++;
  }
  DirClose(&top);
  return removed;
}

}  // namespace

int NetCacheSetFolder(const char* folder) {
  const char* f = folder ? folder : kDefaultFolder;
  if (strlen(f) >= sizeof gFolder) return -1;
  snprintf(gFolder, sizeof gFolder, "%s", f);
  return 0;
}

const char* NetCacheFolder() { return gFolder; }

void NetCacheSetAvailability(int (*available)()) { gAvailable = available; }

int NetCacheDiskAvailable() { return gAvailable ? gAvailable() : 1; }

void NetCacheFilePath(const NetResult* result, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = '\0';
  if (!result) return;
  int n = snprintf(buffer, (size_t)size, "%s/%04d/%08X/%08X.%d.dat", gFolder,
                   result->request.type, result->request.crc, result->rowsCrc, (int)result->time);
  if (n < 0 || n >= size) buffer[0] = '\0';  // a cut path would name another file
}

NetResult* NetCacheFind(const NetRequestData* request) {
  if (!request) return nullptr;
  char folder[NET_CACHE_PATH_MAX];
  DirHandle d;
  if (!RequestFolder(request, folder, sizeof folder) || DirOpen(&d, folder) != 0) return nullptr;
  NetResult* found = nullptr;
  while (!found) {
    const char* name = DirReadName(&d);
    if (!name) break;
    char path[NET_CACHE_PATH_MAX];
    if (Hidden(name) || snprintf(path, sizeof path, "%s/%s", folder, name) >= (int)sizeof path)
      continue;
    NetResult* r = ReadResult(path);
    if (r && NetRequestEqual(&r->request, request) == 0) found = r;
    else NetResultFree(r, 1, 1);
  }
  DirClose(&d);
  return found;
}

int NetCacheWriteFile(NetResult* result) {
  if (!result) return NET_FILE_ARGS;
  char folder[NET_CACHE_PATH_MAX], path[NET_CACHE_PATH_MAX];
  if (!RequestFolder(&result->request, folder, sizeof folder)) return NET_FILE_ARGS;
  if (FsMakePath(folder) != 0) return NET_FILE_FOLDER;
  NetCacheFilePath(result, path, sizeof path);
  if (!path[0]) return NET_FILE_ARGS;
  return NetResultSave(path, result);
}

int NetCacheDeleteFile(const NetResult* result) {
  char path[NET_CACHE_PATH_MAX];
  NetCacheFilePath(result, path, sizeof path);
  return path[0] && FsRemove(path) == 0 ? 0 : -1;
}

int NetCacheDeleteAll(const NetRequestData* request) {
  int removed = 0;
  while (NetResult* r = NetCacheFind(request)) {
    int rc = NetCacheDeleteFile(r);
    NetResultFree(r, 1, 1);
    if (rc != 0) break;
    removed++;
  }
  return removed;
}

int NetCacheWipeFolder(int files, int folders) { return SweepTree(files != 0, folders != 0); }

void NetCachePurge() {
  NetCacheClearMemory();
  NetCacheWipeFolder(1, 1);
}

int NetCacheFolderUsage(int* files, int64_t* bytes) {
  if (files) *files = DirCountFiles(gFolder, 1);
  if (bytes) *bytes = FolderBytes();
  return 0;
}

void NetCacheTrimFolder() {
  if (!NetCacheDiskAvailable()) return;
  int64_t limit = kAgeLimit;
  for (int pass = 0; pass < kAgePasses && FolderBytes() > kFolderBytesMax; pass++, limit /= 2) {
    if (!NetCacheDiskAvailable() || !DirExists(gFolder)) return;
    AgeWalk walk = {(long long)NetNow() - limit};
    if (DirWalk(gFolder, 1, 0, RemoveIfOld, &walk) < 0) return;
  }
  for (int i = 0; i < kSizeRemovals && FolderBytes() > kFolderBytesMax; i++) {
    if (!NetCacheDiskAvailable()) return;
    bool removed = false;
    DirWalk(gFolder, 1, 0, RemoveFirst, &removed);
    if (!removed) break;
  }
  if (NetCacheDiskAvailable()) SweepTree(false, true);
}
