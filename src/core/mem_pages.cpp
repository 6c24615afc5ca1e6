// Resident pages of a library's code that the process no longer runs. Dropping the mapping of
// clean code pages loses nothing: the next call faults in again from the page cache what it runs.
#include <sys/mman.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/mem.h"

namespace {

constexpr int kMapsLine = 512;
constexpr char kMaps[] = "/proc/self/maps";
constexpr char kCodePerms[] = "r-xp";  // read and run, private: never written, never copied

}  // namespace

int MemFindLibraryText(const char* library, MemRange* out, int max) {
  if (!library || !*library || !out || max <= 0) return -1;
  FILE* f = fopen(kMaps, "r");
  if (!f) return -1;
  int n = 0;
  char line[kMapsLine];
  while (n < max && fgets(line, sizeof line, f)) {
    uintptr_t start = 0, end = 0;
    char perms[8] = "";
    int pathAt = 0;
    if (sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3) continue;
    if (strcmp(perms, kCodePerms) != 0 || pathAt <= 0 || !strstr(line + pathAt, library) || end <= start) continue;
    out[n++] = {start, end};
  }
  fclose(f);
  return n;
}

long MemReleaseRanges(const MemRange* ranges, int count) {
  long released = 0;
  for (int i = 0; i < count; i++) {
    size_t n = ranges[i].end - ranges[i].start;
    if (madvise(reinterpret_cast<void*>(ranges[i].start), n, MADV_DONTNEED) == 0) released += long(n);
  }
  return released;
}
