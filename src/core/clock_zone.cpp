// The cabinet's time zone: a table of the zones the operator can pick, and the zone link.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/clock.h"
#include "core/root.h"
#include "core/text.h"

namespace {

// The time-zone database writes the sign of its fixed-offset Etc zones reversed.
const SysTimeZoneRow kZones[SYS_TIME_ZONE_COUNT] = {
    {"GMT-8 Pacific (Los Angeles, Seattle)", -8, 1, "US/Pacific"},
    {"GMT-7 Mountain (Denver, Phoenix)", -7, 1, "US/Mountain"},
    {"GMT-7 Arizona", -7, 0, "US/Arizona"},
    {"GMT-6 Central (Chicago, Minneapolis)", -6, 1, "US/Central"},
    {"GMT-6 Indiana (East)", -6, 0, "US/East-Indiana"},
    {"GMT-5 Eastern (New York, Atlanta)", -5, 1, "US/Eastern"},
    {"GMT-4 Atlantic (Canada)", -4, 1, "Canada/Atlantic"},
    {"GMT-3 Newfoundland", -3, 1, "Canada/Newfoundland"},
    {"GMT-2 Mid Atlantic", -2, 1, "Etc/GMT+2"},
    {"GMT-1 Azores", -1, 1, "Atlantic/Azores"},
    {"Greenwich Mean Time", 0, 1, "GMT"},
    {"GMT+1 Berlin, Rome", 1, 1, "Europe/Rome"},
    {"GMT+2 Athens, Cairo", 2, 1, "Europe/Athens"},
    {"GMT+3 Moscow, Nairobi", 3, 1, "Europe/Moscow"},
    {"GMT+4 Abu Dhabi, Baku", 4, 1, "Etc/GMT-4"},
    {"GMT+5 Karachi, Tashkent", 5, 1, "Etc/GMT-5"},
    {"GMT+6 Novosibirsk, Dhaka", 6, 1, "Etc/GMT-6"},
    {"GMT+7 Bangkok, Jakarta", 7, 1, "Etc/GMT-7"},
    {"GMT+8 Beijing, Perth", 8, 1, "Etc/GMT-8"},
    {"GMT+9 Tokyo, Seoul", 9, 1, "Etc/GMT-9"},
    {"GMT+10 Melbourne, Sydney", 10, 1, "Australia/Melbourne"},
    {"GMT+11 Magadan, Solomon Is.", 11, 1, "Etc/GMT-11"},
    {"GMT+12 Auckland, Wellington", 12, 1, "Pacific/Auckland"},
    {"GMT-11 Midway, Somoa", -11, 1, "US/Samoa"},
    {"GMT-10 Hawaii", -10, 0, "US/Hawaii"},
    {"GMT-10 Alaska(Aleutian)", -10, 0, "US/Aleutian"},
    {"GMT-9 Alaska", -9, 1, "US/Alaska"},
};

const char kZoneDir[] = "/usr/share/zoneinfo/";
const char kLocaltime[] = "/etc/localtime";

char g_zonePath[512];
char g_zoneText[8];

bool Readable(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Points the localtime link at target. The new link is made beside the old one and renamed over
// it, so a failure at any step leaves the previous zone in place.
bool ReplaceLink(const char* target) {
  char link[1024], fresh[1100];
  if (SysRootPath(kLocaltime, link, sizeof link) < 0) return false;
  snprintf(fresh, sizeof fresh, "%s.new", link);
  unlink(fresh);
  if (symlink(target, fresh) != 0) return false;
  if (rename(fresh, link) != 0) {
    unlink(fresh);
    return false;
  }
  return true;
}

// Tries one row: 1 when it became the zone, 0 when it could not be used.
bool TryRow(const SysTimeZoneRow& row) {
  char zone[512], real[1024];
  if (StrFormat(zone, sizeof zone, "%s%s", kZoneDir, row.zone) >= (int)sizeof zone - 1) return false;
  if (SysRootPath(zone, real, sizeof real) < 0 || !Readable(real)) return false;
  if (!ReplaceLink(real)) return false;
  StrCopy(g_zonePath, zone, sizeof g_zonePath);
  // Local times read the link under the root, not the machine's own zone.
  char link[1024], tz[1100];
  if (SysRootPath(kLocaltime, link, sizeof link) >= 0 &&
      StrFormat(tz, sizeof tz, ":%s", link) < (int)sizeof tz - 1)
    setenv("TZ", tz, 1);
  tzset();
  return true;
}

}  // namespace

const SysTimeZoneRow* SysTimeZoneTable() { return kZones; }

int SysSetTimeZone(int offset, int dst) {
  bool matched = false;
  for (const SysTimeZoneRow& row : kZones) {
    if (row.offset != offset || (row.dst != 0) != (dst != 0)) continue;
    matched = true;
    if (!TryRow(row)) continue;
    return StrFormat(g_zoneText, sizeof g_zoneText, "GMT%s%d", offset >= 0 ? "+" : "", offset);
  }
  return matched ? -2 : -1;
}

const char* SysTimeZonePath() { return g_zonePath; }
const char* SysTimeZoneText() { return g_zoneText; }
