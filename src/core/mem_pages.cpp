// Resident pages that the process no longer reads: a library's code that nothing runs any more
// (the next call faults in again from the file what it runs), and the whole pages inside a block
// whose bytes are dead (read again they are zero; the block stays allocated and is freed as
// usual: the heap's own words at its ends lie outside the pages given back).
#include <sys/mman.h>
#include <unistd.h>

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

size_t MemReleasePages(const void* bytes, size_t size) {
  if (!bytes || size == 0) return 0;
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  uintptr_t start = (uintptr_t(bytes) + page - 1) & ~(page - 1);
  uintptr_t end = (uintptr_t(bytes) + size) & ~(page - 1);
  if (end <= start || madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) != 0) return 0;
  return end - start;
}
