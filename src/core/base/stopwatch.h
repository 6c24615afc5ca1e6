// The base library's wall clock, stopwatch, calendar helpers and processor clock.
#pragma once
#include <cstdint>
#include <ctime>

uint64_t ClockMicros();  // gettimeofday as microseconds
uint64_t ClockMillis();
// Test hook: a replacement for the microsecond reading; null restores gettimeofday.
typedef uint64_t (*ClockMicrosFn)();
void ClockSetMicrosSource(ClockMicrosFn fn);

// The number after ": " on the first "MHz" line of /proc/cpuinfo; 0 when there is none.
float CpuMhz();

struct Stopwatch {
  uint64_t start;        // microseconds
  uint64_t accumulated;  // microseconds
  int running;
  int starts;
};

void StopwatchReset(Stopwatch* sw);
void StopwatchStart(Stopwatch* sw);  // no effect while running
void StopwatchStop(Stopwatch* sw);
uint64_t StopwatchMicros(const Stopwatch* sw);  // 0 for null
uint64_t StopwatchMillis(const Stopwatch* sw);

enum { CLOCK_TM_UTC = 0x1 };
// Fills tm for now (UTC with CLOCK_TM_UTC, else local); the time in seconds; -1 null or failure.
int64_t ClockNowTm(struct tm* tm, int flags);
// Whole calendar days from b's local date to a's (positive when a is later); absolute with the
// flag; 0 when a time cannot be converted.
int ClockDaysBetween(int64_t a, int64_t b, int absolute);
