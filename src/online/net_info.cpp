// The location and operator tables, the clock and time zone, the shared time texts and the
// online tables' start-up state.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audits/aud_records.h"
#include "core/clock.h"
#include "online/net_ads.h"
#include "online/net_results.h"

namespace {

enum { kUsPerSecond = 1000000, kYearBase = 1900, kHoursPerDay = 24, kMinutesPerHour = 60,
       kSecondsMax = 60, kMonths = 12 };

struct InfoState {
  uint8_t* locations;
  int locationCount;
  uint8_t operatorInfo[NET_OPERATOR_INFO_SIZE];
  char timeText[NET_TIME_TEXT];
  char gameStartText[NET_TIME_TEXT];
} gInfo;

// The field widths of a location row, in reply order; a negative width is a slot the reply
// leaves empty.
const int kLocationLayout[] = {32, 32, 32, 32, 32, 32, 32, 32, -32, 32, 32, 32, 256,
                               32, 32, 32, 32, 32};
const char kTimeFormat[] = "%Y-%m-%d %H:%M:%S";

void CopyField(uint8_t* to, int size, const char* field) {
  NetFieldText(field, size, reinterpret_cast<char*>(to), size);
}

int DaysIn(int year, int month) {
  static const int kDays[kMonths] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

void StampUtc(char* text) {
  struct tm tm{};
  if (SysTimeNow(&tm, SYS_TIME_UTC) < 0) {
    text[0] = '\0';
    return;
  }
  SysTimeFormat(&tm, text, NET_TIME_TEXT, kTimeFormat);
}

}  // namespace

int NetParseGetLocations(char* text) {
  if (!text) return -1;
  ResultSet rs;
  ResultSetOpen(&rs, text);
  if (rs.rows > 0 && rs.fields != NET_LOCATION_FIELDS) {
    printf("GetLocations procedure returned an unexpected number of fields.\n");
    return -1;
  }
  if (!gInfo.locations) NetAllocLocationList();
  if (!gInfo.locations) return -1;
  int rows = rs.rows < NET_LOCATIONS_MAX ? rs.rows : NET_LOCATIONS_MAX;
  for (int r = 0; r < rows; ++r) {
    uint8_t* rec = gInfo.locations + (size_t)r * NET_LOCATION_SIZE;
    memset(rec, 0, NET_LOCATION_SIZE);
    int at = 0;
    for (int width : kLocationLayout) {
      if (width < 0) {
        at -= width;
        continue;
      }
      CopyField(rec + at, width, ResultSetNextText(&rs, text));
      at += width;
    }
  }
  gInfo.locationCount = rows;
  return 0;
}

int NetParseGetOperatorById(char* text) {
  if (!text) return -1;
  ResultSet rs;
  ResultSetOpen(&rs, text);
  if (rs.rows == 0 || rs.fields != NET_OPERATOR_FIELDS) {
    printf("ProcessGetOperatorById procedure returned an unexpected number of fields.\n");
    return -1;
  }
  uint8_t* rec = gInfo.operatorInfo;
  memset(rec, 0, sizeof gInfo.operatorInfo);
  CopyField(rec, NET_OPERATOR_FIELD, ResultSetNextText(&rs, text));
  char second[NET_OPERATOR_FIELD + 1], third[NET_OPERATOR_FIELD + 1];
  NetFieldText(ResultSetNextText(&rs, text), NET_OPERATOR_FIELD, second, sizeof second);
  NetFieldText(ResultSetNextText(&rs, text), NET_OPERATOR_FIELD, third, sizeof third);
  snprintf(reinterpret_cast<char*>(rec + NET_OPERATOR_FIELD), NET_OPERATOR_FIELD, "%s %s", third,
           second);
  for (int i = 0; i < 6; ++i)
    CopyField(rec + (2 + i) * NET_OPERATOR_FIELD, NET_OPERATOR_FIELD, ResultSetNextText(&rs, text));
  ResultSetSkip(&rs, text);
  return 1;
}

int NetParseSevenFieldReply(char* text) {
  if (!text) return -1;
  ResultSet rs;
  ResultSetOpen(&rs, text);
  for (int r = 0; r < rs.rows; ++r)
    for (int f = 0; f < NET_SEVEN_FIELDS; ++f) ResultSetSkip(&rs, text);
  return 1;
}

void NetAllocLocationList() {
  NetFreeLocationList();
  gInfo.locations = static_cast<uint8_t*>(calloc(NET_LOCATIONS_MAX, NET_LOCATION_SIZE));
}

void NetFreeLocationList() {
  free(gInfo.locations);
  gInfo.locations = nullptr;
  gInfo.locationCount = 0;
}

const uint8_t* NetLocationList(int* count) {
  if (count) *count = gInfo.locationCount;
  return gInfo.locations;
}

const uint8_t* NetOperatorInfo() { return gInfo.operatorInfo; }

int NetApplyLocationTimeZone() {
  if (AudOperatorRecordState() != 1) return -1;
  const uint8_t* loc = AudUnitRecord() + AUD_UNIT_LOCATION_OFFSET;
  int32_t offset, dst;
  memcpy(&offset, loc + NET_LOC_TZ_OFFSET, sizeof offset);
  memcpy(&dst, loc + NET_LOC_TZ_DST, sizeof dst);
  return SysSetTimeZone(offset, dst) < 0 ? -1 : 0;
}

int NetSetClock(int year, int month, int day, int hour, int minute, int second) {
  if (month < 1 || month > kMonths || day < 1 || day > DaysIn(year, month) || hour < 0 ||
      hour >= kHoursPerDay || minute < 0 || minute >= kMinutesPerHour || second < 0 ||
      second > kSecondsMax)
    return -1;
  struct tm tm{};
  tm.tm_year = year - kYearBase;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  int64_t seconds = SysTimeMake(&tm);
  if (seconds < 0) return -1;
  if (SysClockSetTime(seconds * kUsPerSecond) != 0) return -1;
  SysRtcWrite(&tm);  // a cabinet without a hardware clock keeps the system time only
  return 0;
}

void NetFormatTime(time_t seconds) {
  if (seconds == 0) {
    snprintf(gInfo.timeText, sizeof gInfo.timeText, "Never");
    return;
  }
  struct tm tm{};
  if (SysTimeBreakDown(seconds, &tm, 0) != 0) {
    gInfo.timeText[0] = '\0';
    return;
  }
  SysTimeFormat(&tm, gInfo.timeText, sizeof gInfo.timeText, kTimeFormat);
}

void NetStampNowUtc() { StampUtc(gInfo.timeText); }
void NetStampGameStart() { StampUtc(gInfo.gameStartText); }
const char* NetTimeText() { return gInfo.timeText; }
const char* NetGameStartText() { return gInfo.gameStartText; }

int PrtsInfoInit() {
  memset(gInfo.operatorInfo, 0, sizeof gInfo.operatorInfo);
  NetFreeLocationList();
  gInfo.gameStartText[0] = '\0';
  AdTableClear();
  return 0;
}

void NetHookNone() {}

int NetScaledStat(const NetScaledRecord* r, int kind) {
  if (!r) return 0;
  enum { kSecondScale = 1000, kRatioScale = 10000, kFirstScale = 100 };
  if (kind == NET_SCALED_SECOND) return r->second * kSecondScale;
  if (kind == NET_SCALED_RATIO) {
    if (r->total <= 0 || r->total < r->part) return 0;
    return (int)(((int64_t)r->part * kRatioScale * 2 + r->total) / (2 * (int64_t)r->total));
  }
  return r->first * kFirstScale;
}
