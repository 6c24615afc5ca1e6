// Clocks and time. The game keeps its own monotonic clocks built from successive wall-clock
// readings: a step backwards or a jump of more than a minute adds nothing, so setting the date or a
// long stall never makes game time jump. With a fixed frame step (-f/-w) the game clock instead
// advances by that step at every SysFrameTick. Totals are atomic: library threads read them too.
// Times in seconds are 64-bit throughout; callers that store 32 bits do so in their own formats.
#pragma once
#include <cstdint>
#include <ctime>

// ---- Millisecond, microsecond and seconds clocks ----------------------------------------------

// Resets every clock total and takes the first reading, so totals count from start-up.
// xSysInit calls it; tests call it after installing a time source.
void SysClockInit();

// The game clock in ms: the synthetic clock while a fixed step is set, else the real clock.
uint64_t SysTimeMs();
// The real millisecond clock, whatever the fixed step (frame sync, JAMMA library). Same total as
// the real reading of SysTimeMs.
uint64_t SysTimeMsRealtime();
// Once per frame: frame counter + 1, synthetic clock + fixed step. -1 when the one-frame flag is
// set, else 0.
int SysFrameTick();
// The microsecond clock (limit 60 s per reading as the ms clock).
uint64_t SysTimeUs();
void SysTimerStart(uint64_t* stamp);
uint64_t SysTimerElapsedUs(const uint64_t* stamp);
// Whole seconds of the real-time clock since the first call (which returns 0); 0 when unreadable.
int64_t SysTimeSecondsSinceStart();

// Fixed frame step in ms (0 = off), set from the command line.
void SysSetFixedStep(uint32_t ms);
uint32_t SysGetFixedStep();
uint32_t SysFrameCount();
// The one-frame flag of the system state: set for a single-stepped frame, cleared by the display
// callback at the end of the frame.
void SysSetOneFrame(int on);

// Time source for tests: fills microseconds since 1970 of the wall clock, 0 on success, -1 when the
// clock cannot be read. Null restores the system clocks (gettimeofday, clock_gettime).
typedef int (*SysClockSourceFn)(int64_t* usSince1970);
void SysClockSetSource(SysClockSourceFn source);

// Sets the wall clock to microseconds since 1970. Under the root "/" this is the machine's clock
// (settimeofday); under any other root (the run command, tests) only the program's: an offset that
// every wall-clock read of this program applies from then on, so the machine's time is never
// touched from a data tree. 0, or -1 (a time before 1970, or settimeofday refused).
int SysClockSetTime(int64_t usSince1970);
// What the set-time calls did, for tests: the count, the last time asked for and its result, and
// whether the last call went to the machine's clock.
struct SysClockSetLog {
  int calls;
  int64_t lastUs;
  int lastResult;
  int machine;
};
SysClockSetLog SysClockSetTimeLog();
// Forgets the log and the program's offset (tests).
void SysClockSetTimeReset();

// ---- Calendar ---------------------------------------------------------------------------------

enum { SYS_TIME_UTC = 0x1 };  // flag bit of SysTimeNow and SysTimeBreakDown; else local time

// Seconds since 1970 and the broken-down time (flags: SYS_TIME_UTC); -1 on null tm or failure.
int64_t SysTimeNow(struct tm* tm, int flags);
int64_t SysTimeUtc();    // seconds since 1970 after checking it converts to UTC; -1 on failure
int64_t SysTimeLocal();  // the same number, checked against local time
int SysTimeBreakDown(int64_t seconds, struct tm* tm, int flags);  // 0, or -1
// strftime into buffer, always terminated; -1 on a null argument or size 0, else 0.
int SysTimeFormat(const struct tm* tm, char* buffer, int size, const char* format);
// "%d-%d-%d %d:%d:%d" (UTC) to seconds since 1970, fields clamped; 0 when fewer than six numbers.
int64_t SysTimeParse(const char* text);
// Inverse of a UTC break-down: normalises tm (also day of week and year) and returns seconds since
// 1970; -1 for dates before 1970.
int64_t SysTimeMake(struct tm* tm);

// Hardware clock, "/dev/rtc" under the root. Read returns seconds since 1970 (tm filled when
// given), -1 when the device cannot be opened or read. Write returns 0, or -1.
int64_t SysRtcRead(struct tm* tm);
int SysRtcWrite(const struct tm* tm);

// ---- Time zones -------------------------------------------------------------------------------

struct SysTimeZoneRow {
  const char* name;  // shown by the operator's time-zone form
  int offset;        // whole hours from UTC
  int dst;           // observes daylight saving
  const char* zone;  // file under "/usr/share/zoneinfo/"
};
enum { SYS_TIME_ZONE_COUNT = 27 };
const SysTimeZoneRow* SysTimeZoneTable();  // SYS_TIME_ZONE_COUNT rows

// Makes the first usable row with this offset and flag the zone: "/etc/localtime" (under the
// root) becomes a link to its zone file, made beside the old one and renamed into place, and TZ
// names that link, so local times follow the new zone under any root. Returns the length of the
// short text ("GMT-8"), negative when no row matches or nothing could be set.
int SysSetTimeZone(int offset, int dst);
const char* SysTimeZonePath();  // full path of the current zone file, "" before any was set
const char* SysTimeZoneText();  // "GMT%+d" of the current zone, "" before any was set

// ---- Small helpers of the same module ---------------------------------------------------------

int MathMin(int a, int b);
int MathMax(int a, int b);
// Information texts of the menus: kinds 1 and 2 "0.1", kind 3 "0" (value 0), kind 4 leaves the
// buffer, others "". value, when given, is set to 0. Returns 0 (-1 for kind 3 without a buffer).
int SysGetInfoText(int kind, char* buffer, int size, int* value);
