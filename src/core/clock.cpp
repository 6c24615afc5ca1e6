// The engine's monotonic clocks. Each keeps the last wall-clock reading and a total; a reading
// adds its difference to the previous one only when it moved forward by at most the limit, so a
// date change or a long stall adds nothing. The last reading is swapped in with a compare-and-swap
// and the source re-read on a lost race, so two threads never count one interval twice.
#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <mutex>

#include "core/clock.h"
#include "core/clock_local.h"
#include "core/root.h"

namespace {

constexpr uint64_t kNoReading = ~(uint64_t)0;
constexpr uint64_t kLimitMs = 60000;
constexpr uint64_t kLimitUs = 60000000;

struct Accumulator {
  std::atomic<uint64_t> last{kNoReading};
  std::atomic<uint64_t> total{0};
};

std::atomic<SysClockSourceFn> g_source{nullptr};
Accumulator g_ms;  // shared by SysTimeMs and SysTimeMsRealtime
Accumulator g_us;
std::atomic<uint32_t> g_fixedStep{0};
std::atomic<uint32_t> g_frames{0};
std::atomic<uint64_t> g_synthetic{0};
std::atomic<int> g_oneFrame{0};
constexpr int64_t kNoSeconds = INT64_MIN;
std::atomic<int64_t> g_firstSeconds{kNoSeconds};
// The program's own clock setting under a data-tree root: added to every wall-clock reading.
std::atomic<int64_t> g_wallOffsetUs{0};
std::mutex g_setLogLock;
SysClockSetLog g_setLog;

// The wall clock without the program's offset.
bool ReadRawWallUs(int64_t* out) {
  SysClockSourceFn source = g_source.load();
  int64_t v = 0;
  if (source) {
    if (source(&v) != 0) return false;
  } else {
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) return false;
    v = (int64_t)tv.tv_sec * 1000000 + tv.tv_usec;
  }
  *out = v;
  return true;
}

}  // namespace

bool ClockReadWallUs(uint64_t* us) {
  int64_t v;
  if (!ReadRawWallUs(&v)) return false;
  v += g_wallOffsetUs.load();
  *us = v < 0 ? 0 : (uint64_t)v;
  return true;
}

namespace {

uint64_t Advance(Accumulator& a, uint64_t divisor, uint64_t limit) {
  for (;;) {
    uint64_t prev = a.last.load();
    uint64_t us;
    if (!ClockReadWallUs(&us)) return a.total.load();
    uint64_t now = us / divisor;
    uint64_t delta = (prev != kNoReading && now >= prev && now - prev <= limit) ? now - prev : 0;
    if (a.last.compare_exchange_weak(prev, now)) return a.total.fetch_add(delta) + delta;
  }
}

void Reset(Accumulator& a) {
  a.last.store(kNoReading);
  a.total.store(0);
}

// Real-time clock seconds (clock_gettime unless a test source is installed).
bool ReadRealtimeSeconds(int64_t* s) {
  if (g_source.load()) {
    uint64_t us;
    if (!ClockReadWallUs(&us)) return false;
    *s = (int64_t)(us / 1000000);
    return true;
  }
  timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return false;
  *s = (int64_t)ts.tv_sec + g_wallOffsetUs.load() / 1000000;
  return true;
}

// Applies a set-time call: the machine's clock under "/", else the program's offset.
int ApplySetTime(int64_t us, bool machine) {
  if (us < 0) return -1;
  if (machine) {
    timeval tv;
    tv.tv_sec = (time_t)(us / 1000000);
    tv.tv_usec = (suseconds_t)(us % 1000000);
    return settimeofday(&tv, nullptr) == 0 ? 0 : -1;
  }
  int64_t raw;
  if (!ReadRawWallUs(&raw)) return -1;
  g_wallOffsetUs.store(us - raw);
  return 0;
}

}  // namespace

void SysClockSetSource(SysClockSourceFn source) { g_source.store(source); }

int SysClockSetTime(int64_t usSince1970) {
  bool machine = SysRootDir()[0] == '\0';
  int rc = ApplySetTime(usSince1970, machine);
  std::lock_guard<std::mutex> lock(g_setLogLock);
  g_setLog.calls++;
  g_setLog.lastUs = usSince1970;
  g_setLog.lastResult = rc;
  g_setLog.machine = machine ? 1 : 0;
  return rc;
}

SysClockSetLog SysClockSetTimeLog() {
  std::lock_guard<std::mutex> lock(g_setLogLock);
  return g_setLog;
}

void SysClockSetTimeReset() {
  std::lock_guard<std::mutex> lock(g_setLogLock);
  g_setLog = SysClockSetLog{};
  g_wallOffsetUs.store(0);
}

void SysClockInit() {
  Reset(g_ms);
  Reset(g_us);
  g_frames.store(0);
  g_synthetic.store(0);
  g_firstSeconds.store(kNoSeconds);
  Advance(g_ms, 1000, kLimitMs);
  Advance(g_us, 1, kLimitUs);
}

uint64_t SysTimeMsRealtime() { return Advance(g_ms, 1000, kLimitMs); }

uint64_t SysTimeMs() {
  if (g_fixedStep.load()) return g_synthetic.load();
  return SysTimeMsRealtime();
}

int SysFrameTick() {
  g_frames.fetch_add(1);
  g_synthetic.fetch_add(g_fixedStep.load());
  return g_oneFrame.load() ? -1 : 0;
}

uint64_t SysTimeUs() { return Advance(g_us, 1, kLimitUs); }

void SysTimerStart(uint64_t* stamp) {
  if (stamp) *stamp = SysTimeUs();
}

uint64_t SysTimerElapsedUs(const uint64_t* stamp) {
  if (!stamp) return 0;
  uint64_t now = SysTimeUs();
  return now >= *stamp ? now - *stamp : 0;
}

int64_t SysTimeSecondsSinceStart() {
  int64_t now;
  if (!ReadRealtimeSeconds(&now)) return 0;
  int64_t first = kNoSeconds;
  if (g_firstSeconds.compare_exchange_strong(first, now)) return 0;
  return now - first;
}

void SysSetFixedStep(uint32_t ms) { g_fixedStep.store(ms); }
uint32_t SysGetFixedStep() { return g_fixedStep.load(); }
uint32_t SysFrameCount() { return g_frames.load(); }
void SysSetOneFrame(int on) { g_oneFrame.store(on ? 1 : 0); }

int MathMin(int a, int b) { return a < b ? a : b; }
int MathMax(int a, int b) { return a > b ? a : b; }
