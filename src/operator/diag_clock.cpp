// SET_CLOCK: the values the operator types, their checks and prompts, the conversion to the
// cabinet's time and the page's status line. The item and the process that asks for the values
// are in diag_clock_proc.cpp.
#include <cstdio>
#include <ctime>

#include "core/clock.h"
#include "core/sys.h"
#include "operator/diag_local.h"

namespace {

// A year may be typed short or in full, so there are two accepted ranges, 10 to 37 and 2010 to
// 2037; both mean the same years.
enum {
  kCentury = 2000,
  kTmYearBase = 1900,
  kFirstShortYear = 10,
  kLastShortYear = 37,  // the last year a 32-bit clock reaches whole
  kFirstYear = kCentury + kFirstShortYear,
  kLastYear = kCentury + kLastShortYear,
  kMonths = 12,
  kFebruary = 2,
  kLeapEvery = 4,
  kHalfDay = 12,
  kLastMinute = 59,
  kUsPerSecond = 1000000,
  kDstUnknown = -1,
};

// first is the opening question and repeat the one after a rejected value, which fills its first
// %d. The digit limits go to the keyboard, and the year's 2 to 4 let both forms be typed.
struct FieldText {
  const char* first;
  const char* repeat;
  const char* hint;
  int minDigits, maxDigits;
};
// The day's texts carry the month's length after the rejected value.
const FieldText kFieldTexts[DIAG_CLOCK_FIELDS] = {
    {"ENTER THE YEAR", "YEAR %d INVALID.  ENTER THE YEAR", "YY", 2, 4},
    {"ENTER THE MONTH (1 FOR JANUARY - 12 FOR DECEMBER)",
     "MONTH %d INVALID.  ENTER THE MONTH (1 FOR JANUARY - 12 FOR DECEMBER)", "MM", 1, 2},
    {"ENTER THE DAY (1 - %d)", "DAY %d INVALID.  ENTER THE DAY (1 - %d)", "DD", 1, 2},
    {"ENTER THE HOUR (1 - 12)", "HOUR %d INVALID.  ENTER THE HOUR (1 - 12)", "HH", 1, 2},
    {"ENTER THE MINUTE (0 - 59)", "MINUTE %d INVALID.  ENTER THE MINUTE (0 - 59)", "MM", 1, 2},
    {"ENTER THE SECOND (0 - 59)", "SECOND %d INVALID.  ENTER THE SECOND (0 - 59)", "SS", 1, 2},
};
// February stands at its common length; DiagClockDaysInMonth adds the leap day.
const int kMonthDays[kMonths] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr float kStatusX = 0.078125f, kStatusY = 0.6875f;

// Indexed by the status value, so the order must follow the DIAG_CLOCK_ status constants. The null
// first entry is the state with nothing to show.
const char* const kStatusTexts[] = {nullptr, "SET CLOCK CANCELED", "ERROR SETTING CLOCK",
                                    "CLOCK SET SUCCEEDED"};
constexpr int kStatusCount = int(sizeof kStatusTexts / sizeof kStatusTexts[0]);

// Shared by the menu item and the clock process through the accessors at the end. started keeps
// the item from creating the process again on each event; selecting the item clears it.
struct Page {
  int started;
  int status;
  DiagClockEntry entry;
};
Page gPage;

bool InRange(int v, int lo, int hi) { return lo <= v && v <= hi; }

}  // namespace

// A half of 0 is neither A nor P, so DiagClockHour24 refuses the entry until that question is
// answered.
void DiagClockEntryReset(DiagClockEntry* entry) {
  if (!entry) return;
  for (int& v : entry->value) v = DIAG_CLOCK_UNSET;
  entry->half = 0;
}

// Dividing by four is enough for the accepted years, as no century year falls among them, and it
// works alike for both forms: 24 and 2024 each give February 29 days. A month out of range has 0
// days.
int DiagClockDaysInMonth(int month, int year) {
  if (!InRange(month, 1, kMonths)) return 0;
  if (month == kFebruary && year % kLeapEvery == 0) return kMonthDays[month - 1] + 1;
  return kMonthDays[month - 1];
}

// A day is judged against the month and year already stored in entry, so those must be asked
// first. The other fields need no entry.
int DiagClockValid(int field, int value, const DiagClockEntry* entry) {
  switch (field) {
    case DIAG_CLOCK_YEAR:
      return InRange(value, kFirstShortYear, kLastShortYear) || InRange(value, kFirstYear, kLastYear);
    case DIAG_CLOCK_MONTH: return InRange(value, 1, kMonths);
    // With a month out of range the upper limit is 0, so no day passes.
    case DIAG_CLOCK_DAY:
      if (!entry) return 0;
      return InRange(value, 1,
                     DiagClockDaysInMonth(entry->value[DIAG_CLOCK_MONTH], entry->value[DIAG_CLOCK_YEAR]));
    case DIAG_CLOCK_HOUR: return InRange(value, 1, kHalfDay);
    case DIAG_CLOCK_MINUTE:
    case DIAG_CLOCK_SECOND: return InRange(value, 0, kLastMinute);
    default: return 0;
  }
}

// Returns the length of the prompt written to out, or -1 for a bad field or buffer. hint and the
// digit limits may each be null when the caller has no use for them.
int DiagClockPrompt(int field, int repeat, int rejected, const DiagClockEntry* entry, char* out,
                    int size, const char** hint, int* minDigits, int* maxDigits) {
  if (field < 0 || field >= DIAG_CLOCK_FIELDS || !out || size <= 0) return -1;
  const FieldText& t = kFieldTexts[field];
  if (hint) *hint = t.hint;
  if (minDigits) *minDigits = t.minDigits;
  if (maxDigits) *maxDigits = t.maxDigits;
  int days = entry ? DiagClockDaysInMonth(entry->value[DIAG_CLOCK_MONTH], entry->value[DIAG_CLOCK_YEAR]) : 0;
  int n;
  // The day is the one field whose opening text has a %d, so it needs its own calls; after a
  // rejection the value comes first and the month's length second.
  if (field == DIAG_CLOCK_DAY)
    n = repeat ? snprintf(out, size_t(size), t.repeat, rejected, days) : snprintf(out, size_t(size), t.first, days);
  else if (repeat)
    n = snprintf(out, size_t(size), t.repeat, rejected);
  else
    n = snprintf(out, size_t(size), "%s", t.first);
  // snprintf reports the length it wanted, not what it wrote: a 70-character prompt in a 64-byte
  // buffer gives 63 here.
  return n < 0 ? -1 : (n < size ? n : size - 1);
}

// Twelve is the exception on the 12-hour clock: 12 A is 0 and 12 P is 12, while 1 P is 13 and 11 A
// stays 11.
int DiagClockHour24(int hour, char half) {
  if (!InRange(hour, 1, kHalfDay) || (half != 'A' && half != 'P')) return -1;
  if (hour == kHalfDay) return half == 'A' ? 0 : kHalfDay;
  return half == 'P' ? hour + kHalfDay : hour;
}

// Every field is checked again before out is touched, so a failure leaves the caller's structure
// as it was.
int DiagClockBuildTime(const DiagClockEntry* entry, struct tm* out) {
  if (!entry || !out) return -1;
  for (int f = 0; f < DIAG_CLOCK_FIELDS; f++)
    if (!DiagClockValid(f, entry->value[f], entry)) return -1;
  int hour = DiagClockHour24(entry->value[DIAG_CLOCK_HOUR], entry->half);
  if (hour < 0) return -1;
  int year = entry->value[DIAG_CLOCK_YEAR];
  // A short year is completed first: 24 becomes 2024, which is stored as 124 years since 1900.
  if (year < kCentury) year += kCentury;
  *out = tm{};
  // A negative flag leaves it to mktime to find out whether daylight saving applies at that time
  // in the zone.
  out->tm_isdst = kDstUnknown;
  out->tm_year = year - kTmYearBase;
  out->tm_mon = entry->value[DIAG_CLOCK_MONTH] - 1;
  out->tm_mday = entry->value[DIAG_CLOCK_DAY];
  out->tm_hour = hour;
  out->tm_min = entry->value[DIAG_CLOCK_MINUTE];
  out->tm_sec = entry->value[DIAG_CLOCK_SECOND];
  return 0;
}

// The values are checked before anything on the cabinet changes, and the zone is set before the
// conversion, because mktime reads the typed values as local time.
int DiagClockApply(const DiagClockEntry* entry, int offset, int dst) {
  struct tm tm;
  if (DiagClockBuildTime(entry, &tm) != 0) return DIAG_CLOCK_FAILED;
  // A zone that cannot be linked leaves the one in force; the time is still the operator's.
  if (SysSetTimeZone(offset, dst) < 0) SysLog("SET_CLOCK: the time zone GMT%+d could not be set\n", offset);
  time_t t = mktime(&tm);
  // -1 is the second before 1970, which no accepted year can give, so here it can only mean
  // failure.
  if (t == time_t(-1)) return DIAG_CLOCK_FAILED;
  // Widened before the multiplication: present-day seconds times a million do not fit in 32 bits.
  if (SysClockSetTime(int64_t(t) * kUsPerSecond) != 0) return DIAG_CLOCK_FAILED;
  // The hardware clock keeps universal time; a board without one changes nothing here.
  struct tm utc;
  // The status does not depend on this write; once the system clock is set, the result is success.
  if (gmtime_r(&t, &utc)) SysRtcWrite(&utc);
  return DIAG_CLOCK_SET;
}

// ---- The page ------------------------------------------------------------------------------------

void DiagShowStatus(const char* text) {
  // DiagClockStatusText gives null while there is no outcome, and then the line stays blank.
  if (!text) return;
  DiagPrintf(kDiagFont, DIAG_WHITE, kStatusX, kStatusY, DIAG_ALIGN_LEFT, "%s", text);
}

int DiagSetClockStatus() { return gPage.status; }
const DiagClockEntry* DiagSetClockEntry() { return &gPage.entry; }

// Zeroing alone is not enough: the values must also be marked as unset.
void DiagSetClockReset() {
  gPage = Page{};
  DiagClockEntryReset(&gPage.entry);
}

// The process fills this entry in place, answer by answer, so DiagSetClockEntry shows a half-typed
// time while it is asking.
DiagClockEntry* DiagClockLiveEntry() { return &gPage.entry; }
void DiagClockSetStatus(int status) { gPage.status = status; }
int DiagClockStarted() { return gPage.started; }
void DiagClockSetStarted(int started) { gPage.started = started; }

// Both ends are checked, so a status outside the table gives null rather than a read past it.
const char* DiagClockStatusText(int status) {
  return status > DIAG_CLOCK_NONE && status < kStatusCount ? kStatusTexts[status] : nullptr;
}
