// The coin audit folder's upkeep.
#include "online/net_coinaudit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/bstr.h"
#include "core/base/file.h"
#include "core/fs.h"
#include "core/sys.h"
#include "online/net_requests.h"

namespace {
enum { kMonthAt = 5 };  // "YYYY-MM": the month begins at the sixth character
}

int CoinAuditOldestFile(const char* path, void* user) {
  CoinAuditBest* best = static_cast<CoinAuditBest*>(user);
  char name[sizeof best->path];
  int length = 0;
  if (!PathGetFileName(path, name, sizeof name, &length)) return 0;
  int year = atoi(name);
  int month = (int)strlen(name) > kMonthAt ? atoi(name + kMonthAt) : 0;
  if (best->found && (year > best->year || (year == best->year && month >= best->month)))
    return 0;
  if (strlen(path) >= sizeof best->path) return 0;  // a cut path could name another file
  snprintf(best->path, sizeof best->path, "%s", path);
  best->year = year;
  best->month = month;
  best->found = 1;
  return 0;
}

int CoinAuditPruneFolder(const char* folder) {
  for (;;) {
    long size = DirTotalSize(folder, 1);
    int count = DirCountFiles(folder, 1);
    if (size <= COIN_AUDIT_MAX_BYTES && count <= COIN_AUDIT_MAX_FILES) return COIN_AUDIT_OK;
    CoinAuditBest best{};
    DirWalk(folder, 1, 0, CoinAuditOldestFile, &best);
    if (!best.found) {
      SysLog("Warning: CoinAudit %d files, %d bytes, but could not find any files to delete!\n",
             count, (int)size);
      return COIN_AUDIT_NOTHING;
    }
    SysLog("CoinAudit at %d files, %d bytes, deleting file %s\n", count, (int)size, best.path);
    // A file that will not go would be picked again and again: the upkeep ends here.
    if (FsRemove(best.path) != 0) {
      SysLog("CoinAudit could not delete %s: pruning stopped\n", best.path);
      return COIN_AUDIT_STUCK;
    }
  }
}

int CoinAuditPrune() { return CoinAuditPruneFolder(NET_COIN_AUDIT_FOLDER); }
