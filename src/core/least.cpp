// The least the core modules built by other packages offer to the chains until they land. Each
// owner deletes its stub here when the real function arrives.
#include <sys/time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"

// Region and language tables.
int localizationInit() { return 0; }
int localizationGetRegionIndex() { return 0; }

// Clocks: the wall clock as it is, without the guards against steps.
static std::atomic<uint32_t> g_leastStep;
static std::atomic<int> g_leastOneFrame;
static uint64_t LeastNowUs() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return uint64_t(tv.tv_sec) * 1000000u + uint64_t(tv.tv_usec);
}
void SysClockInit() {}
uint64_t SysTimeMs() { return LeastNowUs() / 1000; }
uint64_t SysTimeMsRealtime() { return LeastNowUs() / 1000; }
uint64_t SysTimeUs() { return LeastNowUs(); }
int SysFrameTick() { return g_leastOneFrame ? -1 : 0; }
void SysSetFixedStep(uint32_t ms) { g_leastStep = ms; }
uint32_t SysGetFixedStep() { return g_leastStep; }
void SysSetOneFrame(int on) { g_leastOneFrame = on; }
int SysGetOneFrame() { return g_leastOneFrame; }
int64_t SysTimeNow(struct tm* tm, int flags) {
  if (!tm) return -1;
  time_t now = time(nullptr);
  if (!((flags & SYS_TIME_UTC) ? gmtime_r(&now, tm) : localtime_r(&now, tm))) return -1;
  return now;
}
int SysTimeFormat(const struct tm* tm, char* buffer, int size, const char* format) {
  if (!tm || !buffer || !format || size <= 0) return -1;
  if (strftime(buffer, size_t(size), format, tm) == 0) buffer[0] = 0;
  return 0;
}

