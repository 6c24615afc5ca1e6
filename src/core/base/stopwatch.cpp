/*
 * Supplies the time in microseconds and builds stopwatches, calendar helpers and a processor speed
 * reading around it. The stopwatches and ClockNowTm read time through ClockMicros, so a source set
 * with ClockSetMicrosSource moves them all together.
 */
#include "core/base/stopwatch.h"

#include <sys/time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/root.h"

namespace {

std::atomic<ClockMicrosFn> g_source{nullptr};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

uint64_t ClockMicros() {
  ClockMicrosFn fn = g_source.load();
  if (fn) return fn();
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (uint64_t)tv.tv_sec * 1000000u + (uint64_t)tv.tv_usec;
}

uint64_t ClockMillis() { return ClockMicros() / 1000; }

void ClockSetMicrosSource(ClockMicrosFn fn) { g_source.store(fn); }

float CpuMhz() {
  char path[4096];
  if (SysProcPath("cpuinfo", path, sizeof path) < 0) return 0.0f;
  FILE* f = fopen(path, "rb");
  if (!f) return 0.0f;
  char text[256];
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[n] = '\0';
  const char* mhz = strstr(text, "MHz");
  if (!mhz) return 0.0f;
  const char* colon = strstr(mhz, ": ");
  const char* eol = strchr(mhz, '\n');
  // The separator must lie on the same line as the MHz label, or the number would come from a
  // later line.
  if (!colon || (eol && colon > eol)) return 0.0f;
  return (float)atof(colon + 2);
}

void StopwatchReset(Stopwatch* sw) {
  if (sw) *sw = Stopwatch{0, 0, 0, 0};
}

void StopwatchStart(Stopwatch* sw) {
  if (!sw || sw->running) return;
  sw->start = ClockMicros();
  sw->running = 1;
  sw->starts++;
}

void StopwatchStop(Stopwatch* sw) {
  if (!sw || !sw->running) return;
  uint64_t now = ClockMicros();
  // The wall clock can be set back during a run; such a run adds nothing, where the unsigned
  // difference would wrap to a huge value.
  if (now > sw->start) sw->accumulated += now - sw->start;
  sw->start = 0;
  sw->running = 0;
}

uint64_t StopwatchMicros(const Stopwatch* sw) {
  if (!sw) return 0;
  uint64_t total = sw->accumulated;
  // A running watch is read without being stopped: the open interval is added to the result, not
  // to the stored total.
  if (sw->running) {
    uint64_t now = ClockMicros();
    if (now > sw->start) total += now - sw->start;
  }
  return total;
}

uint64_t StopwatchMillis(const Stopwatch* sw) { return StopwatchMicros(sw) / 1000; }

int64_t ClockNowTm(struct tm* tm, int flags) {
  if (!tm) return -1;
  time_t now = (time_t)(ClockMicros() / 1000000);
  struct tm* ok = (flags & CLOCK_TM_UTC) ? gmtime_r(&now, tm) : localtime_r(&now, tm);
  return ok ? (int64_t)now : -1;
}

int ClockDaysBetween(int64_t a, int64_t b, int absolute) {
  time_t ta = (time_t)a;
  time_t tb = (time_t)b;
  struct tm da, db;
  if (!localtime_r(&ta, &da) || !localtime_r(&tb, &db)) return 0;
  int ya = da.tm_year + 1900;
  int yb = db.tm_year + 1900;
  // Starts from the day-of-year difference, then adds the length of each year between. For a = 2
  // March 2025 (60) and b = 31 December 2024 (365), -305 + 366 gives 61.
  int days = da.tm_yday - db.tm_yday;
  for (int y = yb; y < ya; y++) days += IsLeap(y) ? 366 : 365;
  for (int y = ya; y < yb; y++) days -= IsLeap(y) ? 366 : 365;
  return (absolute && days < 0) ? -days : days;
}
