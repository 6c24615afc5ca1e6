// Reports of damaged data files, each told once: the readers meet the same damaged file on every
// attract pass or retry, and a log that repeats it hides everything else.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/core.h"

namespace {

enum { kReasonSize = 512, kFileSize = 256 };

// Sound and file threads report too.
// The keys told, in an open-addressed set at most half full: a reader meeting thousands of
// damaged records asks once for each.
enum { kSetSize = 2 * SYS_DAMAGE_SLOTS };
static_assert((kSetSize & (kSetSize - 1)) == 0, "the set is probed by a mask");
std::mutex gLock;
uint64_t gTold[kSetSize];
int gCount;
bool gFullTold;

// FNV-1a over the file name and the cause: 0 is kept for empty slots.
uint64_t KeyOf(const char* file, int cause) {
  const uint64_t kBasis = 14695981039346656037ull, kPrime = 1099511628211ull;
  uint64_t h = kBasis;
  for (const char* c = file; *c; c++) h = (h ^ uint8_t(*c)) * kPrime;
  for (size_t i = 0; i < sizeof cause; i++) h = (h ^ uint8_t(unsigned(cause) >> (8 * i))) * kPrime;
  return h ? h : 1;
}

// Whether the key was told; remembers it when not, while there is room.
enum Seen { SEEN_NEW, SEEN_BEFORE, SEEN_FULL };
Seen Remember(uint64_t key) {
  for (uint64_t i = key;; i++) {
    uint64_t& slot = gTold[i & (kSetSize - 1)];
    if (slot == key) return SEEN_BEFORE;
    if (slot != 0) continue;
    if (gCount >= SYS_DAMAGE_SLOTS) return SEEN_FULL;
    slot = key;
    gCount++;
    return SEEN_NEW;
  }
}

// Whether the line of key and cause is to be written now.
bool FirstTime(const char* key, int cause) {
  Seen seen;
  bool tellFull = false;
  {
    std::lock_guard<std::mutex> lock(gLock);
    seen = Remember(KeyOf(key, cause));
    if (seen == SEEN_FULL && !gFullTold) tellFull = gFullTold = true;
  }
  if (tellFull) SysLog("Damaged data: more than %d files and causes, no more are told\n", SYS_DAMAGE_SLOTS);
  return seen == SEEN_NEW;
}

}  // namespace

int SysLogDamaged(const char* file, int cause, const char* format, ...) {
  if (!file || !format || !FirstTime(file, cause)) return 0;
  char reason[kReasonSize];
  va_list ap;
  va_start(ap, format);
  vsnprintf(reason, sizeof reason, format, ap);  // C conversions: the reasons hold 64-bit and unsigned numbers
  va_end(ap);
  char name[kFileSize];
  StrCopy(name, file, int(sizeof name));
  SysLog("%s: %s\n", name, reason);
  return 1;
}

int SysLogOnce(const char* key, int cause, const char* format, ...) {
  if (!key || !format || !FirstTime(key, cause)) return 0;
  va_list ap;
  va_start(ap, format);
  SysVLog(format, ap);
  va_end(ap);
  return 1;
}

void SysDamagedReset() {
  std::lock_guard<std::mutex> lock(gLock);
  memset(gTold, 0, sizeof gTold);
  gCount = 0;
  gFullTold = false;
}
