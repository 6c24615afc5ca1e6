// Calendar functions and the hardware clock. Times are 64-bit seconds since 1970 throughout.
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/clock_local.h"
#include "core/root.h"
#include "core/text.h"

namespace {

// Converts between 64-bit seconds since 1970 and broken-down time, and reads and sets the hardware
// clock. Current time comes from ClockReadWallUs, so a test source or the program's clock offset
// moves it, and the C library splits it into fields. The way back is done here: SysTimeParse
// clamps its six fields and SysTimeMake turns them into seconds by counting civil days, without
// consulting TZ. SysRtcRead passes the device's fields through the same SysTimeMake, so they count
// as UTC.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// The result lies in 0 to b - 1 for positive b, also when a is negative: -1 seconds gives FloorDiv
// -1 and FloorMod 59, a borrow of one minute.
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
  // 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  // The divisions take the leap days out before dividing by 365. The last one matters on the final
  // day of an era: doe 146096 gives 145999 / 365 = 399, where leaving it out would give year 400.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

const char* RtcPath(char* out, size_t size) {
  return SysRootPath("/dev/rtc", out, size) >= 0 ? out : nullptr;
}

}  // namespace

int64_t SysTimeNow(struct tm* tm, int flags) {
  if (!tm) return -1;
  // The wall clock the game clocks read, so a test source moves it too.
  uint64_t us;
  if (!ClockReadWallUs(&us)) return -1;
  time_t now = (time_t)(us / 1000000);
  if (!((flags & SYS_TIME_UTC) ? gmtime_r(&now, tm) : localtime_r(&now, tm))) return -1;
  return (int64_t)now;
}

int64_t SysTimeUtc() {
  struct tm tm;
  return SysTimeNow(&tm, SYS_TIME_UTC);
}

int64_t SysTimeLocal() {
  struct tm tm;
  return SysTimeNow(&tm, 0);
}

int SysTimeBreakDown(int64_t seconds, struct tm* tm, int flags) {
  if (!tm) return -1;
  time_t t = (time_t)seconds;
  if (!((flags & SYS_TIME_UTC) ? gmtime_r(&t, tm) : localtime_r(&t, tm))) return -1;
  return 0;
}

// Text that does not fit comes back as "" with result 0; -1 stands for bad arguments alone.
int SysTimeFormat(const struct tm* tm, char* buffer, int size, const char* format) {
  if (!tm || !buffer || !format || size <= 0) return -1;
  // strftime leaves the buffer undefined when the text does not fit.
  if (strftime(buffer, (size_t)size, format, tm) == 0) buffer[0] = '\0';
  return 0;
}

int64_t SysTimeParse(const char* text) {
  if (!text) return 0;
  int y, mo, d, h, mi, s;
  if (sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
  struct tm tm;
  memset(&tm, 0, sizeof tm);
  tm.tm_year = (y < 1970 ? 1970 : y) - 1900;
  tm.tm_mon = Clamp(mo, 1, 12) - 1;
  // The clamp does not know the month's length; SysTimeMake carries the excess, so "2024-2-31
  // 0:0:0" becomes 2 March 2024.
  tm.tm_mday = Clamp(d, 1, 31);
  tm.tm_hour = Clamp(h, 0, 23);
  tm.tm_min = Clamp(mi, 0, 59);
  tm.tm_sec = Clamp(s, 0, 61);
  tm.tm_isdst = 0;
  return SysTimeMake(&tm);
}

// Carries run from seconds up to hours, then months into years, because DaysFromCivil needs a
// month of 1 to 12. Fields may be negative or too large: day 0 of March yields the last day of
// February. The incoming tm_wday, tm_yday and tm_isdst are ignored.
int64_t SysTimeMake(struct tm* tm) {
  if (!tm) return -1;
  int64_t sec = tm->tm_sec, min = tm->tm_min, hour = tm->tm_hour;
  int64_t mon = tm->tm_mon, year = (int64_t)tm->tm_year + 1900;
  min += FloorDiv(sec, 60);
  sec = FloorMod(sec, 60);
  hour += FloorDiv(min, 60);
  min = FloorMod(min, 60);
  int64_t dayCarry = FloorDiv(hour, 24);
  hour = FloorMod(hour, 24);
  year += FloorDiv(mon, 12);
  mon = FloorMod(mon, 12);
  // Day of the month may run past either end of the month: count days, then split again.
  int64_t days = DaysFromCivil(year, mon + 1, 1) + (int64_t)tm->tm_mday - 1 + dayCarry;
  int64_t y, m, d;
  CivilFromDays(days, &y, &m, &d);
  // Checked before the first store, so a refused date leaves the caller's tm as it was. The upper
  // bound keeps tm_year within an int.
  if (y < 1970 || y - 1900 > INT_MAX) return -1;
  tm->tm_sec = (int)sec;
  tm->tm_min = (int)min;
  tm->tm_hour = (int)hour;
  tm->tm_mday = (int)d;
  tm->tm_mon = (int)(m - 1);
  tm->tm_year = (int)(y - 1900);
  tm->tm_wday = (int)FloorMod(days + 4, 7);  // 1 January 1970 was a Thursday
  tm->tm_yday = (int)(days - DaysFromCivil(y, 1, 1));
  tm->tm_isdst = 0;
  return days * 86400 + hour * 3600 + min * 60 + sec;
}

int64_t SysRtcRead(struct tm* tm) {
  char path[1024];
  if (!RtcPath(path, sizeof path)) return -1;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct rtc_time rt;
  memset(&rt, 0, sizeof rt);
  int rc = ioctl(fd, RTC_RD_TIME, &rt);
  // Closed before the result is looked at, so the descriptor is released on failure too.
  close(fd);
  if (rc < 0) return -1;
  struct tm local;
  memset(&local, 0, sizeof local);
  local.tm_sec = rt.tm_sec;
  local.tm_min = rt.tm_min;
  local.tm_hour = rt.tm_hour;
  local.tm_mday = rt.tm_mday;
  local.tm_mon = rt.tm_mon;
  local.tm_year = rt.tm_year;
  int64_t t = SysTimeMake(&local);
  // Filled even when SysTimeMake refused the date and t is -1; tm then holds the device's fields
  // unnormalised.
  if (tm) *tm = local;
  return t;
}

// The fields go to the driver as given, without the normalising of SysTimeMake. The time is set by
// ioctl and not by write(), so a read-only descriptor is enough.
int SysRtcWrite(const struct tm* tm) {
  if (!tm) return -1;
  char path[1024];
  if (!RtcPath(path, sizeof path)) return -1;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct rtc_time rt;
  memset(&rt, 0, sizeof rt);
  rt.tm_sec = tm->tm_sec;
  rt.tm_min = tm->tm_min;
  rt.tm_hour = tm->tm_hour;
  rt.tm_mday = tm->tm_mday;
  rt.tm_mon = tm->tm_mon;
  rt.tm_year = tm->tm_year;
  rt.tm_wday = tm->tm_wday;
  rt.tm_yday = tm->tm_yday;
  rt.tm_isdst = tm->tm_isdst;
  int rc = ioctl(fd, RTC_SET_TIME, &rt);
  close(fd);
  return rc < 0 ? -1 : 0;
}

int SysGetInfoText(int kind, char* buffer, int size, int* value) {
  // Cleared before the kind is looked at, so it is 0 even when kind 3 fails for want of a buffer.
  if (value) *value = 0;
  switch (kind) {
    case 1:
    case 2:
      if (buffer) StrCopy(buffer, "0.1", size);
      return 0;
    case 3:
      if (!buffer) return -1;
      StrFormat(buffer, size, "%x", 0);
      return 0;
    case 4:
      return 0;
    default:
      if (buffer && size > 0) buffer[0] = '\0';
      return 0;
  }
}
