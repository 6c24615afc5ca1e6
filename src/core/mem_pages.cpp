// Resident pages that the process no longer reads: a library's code that nothing runs any more
// and its read-only data (the next use faults in again from the file what it reads), and the whole pages inside a block
// whose bytes are dead (read again they are zero; the block stays allocated and is freed as
// usual: the heap's own words at its ends lie outside the pages given back).
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "core/mem.h"

namespace {

// What a walk of the loader's list of loaded objects collects: the load segments of exactly the
// given permissions in the objects whose path holds the library's name.
struct SegmentWalk {
  const char* library;
  unsigned flags;  // PF_R | PF_X: code; PF_R: read-only data
  MemRange* out;
  int max;
  int count;
};

// The matching load segments of one object, pages rounded inward: a page shared with a writable
// neighbour is never among them. The part that relocation writes (its relro range) lies in the
// writable segment and is mapped read-only only afterwards; a segment overlapping it is skipped.
int CollectSegments(dl_phdr_info* info, size_t, void* data) {
  auto* w = static_cast<SegmentWalk*>(data);
  if (!info->dlpi_name || info->dlpi_name[0] != '/' || !strstr(info->dlpi_name, w->library)) return 0;
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  uintptr_t relroStart = 0, relroEnd = 0;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& h = info->dlpi_phdr[i];
    if (h.p_type == PT_GNU_RELRO) relroStart = info->dlpi_addr + h.p_vaddr, relroEnd = relroStart + h.p_memsz;
  }
  for (int i = 0; i < info->dlpi_phnum && w->count < w->max; i++) {
    const ElfW(Phdr)& h = info->dlpi_phdr[i];
    if (h.p_type != PT_LOAD || (h.p_flags & (PF_R | PF_W | PF_X)) != w->flags) continue;
    uintptr_t start = (info->dlpi_addr + h.p_vaddr + page - 1) & ~(page - 1);
    uintptr_t end = (info->dlpi_addr + h.p_vaddr + h.p_filesz) & ~(page - 1);
    if (end <= start || (start < relroEnd && relroStart < end)) continue;
    w->out[w->count++] = {start, end};
  }
  return w->count < w->max ? 0 : 1;
}

// From the loader's own list, not the process's map file: no file is read on the frame path.
int FindSegments(const char* library, unsigned flags, MemRange* out, int max) {
  if (!library || !*library || !out || max <= 0) return -1;
  SegmentWalk w = {library, flags, out, max, 0};
  dl_iterate_phdr(CollectSegments, &w);
  return w.count;
}

}  // namespace

int MemFindLibraryText(const char* library, MemRange* out, int max) {
  return FindSegments(library, PF_R | PF_X, out, max);
}

int MemFindLibraryReadOnly(const char* library, MemRange* out, int max) {
  return FindSegments(library, PF_R, out, max);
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
