// The advertisement table and schedule, and the two ad replies that fill it.
#include "online/net_ads.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "audits/aud_counters.h"
#include "audits/aud_records.h"
#include "audits/aud_store.h"
#include "core/clock.h"
#include "core/fs.h"
#include "core/root.h"
#include "game/game.h"
#include "online/client/net_queue.h"
#include "online/client/net_xfer.h"
#include "online/net_requests.h"

namespace {

AdSlot gAds[AD_SLOTS];

enum { kKnownRowSize = 36, kYearBase = 1900, kMonthBase = 1, kMonthAt = 5, kDayAt = 8,
       kDecBase = 10, kPathMax = 512 };

struct Duration {
  int code;
  int64_t ms;
};
const Duration kDurations[] = {
    {AD_CODE_DAY_PART, 23040000}, {AD_CODE_16_MIN, 960000}, {AD_CODE_8_MIN, 480000},
    {AD_CODE_4_MIN, 240000}, {AD_CODE_NONE, 0}};

const char* const kExtensions[][2] = {{"tga", nullptr}, {"jpg", "jpeg"}, {"gif", nullptr}};

int32_t Word(const uint8_t* row, int at) {
  int32_t v;
  memcpy(&v, row + at, sizeof v);
  return v;
}
int32_t DateWord(const uint8_t* row, int i) { return Word(row, AD_ROW_DATES + 4 * i); }

void Today(int* year, int* month, int* day) {
  time_t now = NetNow();
  struct tm t;
  localtime_r(&now, &t);
  *year = t.tm_year + kYearBase;
  *month = t.tm_mon + kMonthBase;
  *day = t.tm_mday;
}

int RowRange(const uint8_t* row) {
  return AdDateRangeState(DateWord(row, AD_DATE_START_MONTH), DateWord(row, AD_DATE_START_DAY),
                          DateWord(row, AD_DATE_START_YEAR), DateWord(row, AD_DATE_END_MONTH),
                          DateWord(row, AD_DATE_END_DAY), DateWord(row, AD_DATE_END_YEAR));
}

int ScheduleOf(int range) {
  return range == AD_RANGE_NOT_STARTED ? AD_NOT_STARTED
         : range == AD_RANGE_RUNNING   ? AD_RUNNING
                                       : AD_OVER;
}

// Compares year, month and day: <0 a before b, 0 equal, >0 after.
int CompareDate(int ya, int ma, int da, int yb, int mb, int db) {
  if (ya != yb) return ya < yb ? -1 : 1;
  if (ma != mb) return ma < mb ? -1 : 1;
  if (da != db) return da < db ? -1 : 1;
  return 0;
}

bool AdMode() {
  int mode = GameGetCabMode();
  return mode == CAB_MODE_ATTRACT || mode == CAB_MODE_COIN_PAGE || mode == CAB_MODE_OPERATOR;
}

void KnownPath(int32_t id, char* out, int size) { snprintf(out, size_t(size), AD_KNOWN_FOLDER "/%d.aud", id); }

bool Exists(const char* path) {
  char real[kPathMax];
  struct stat st;
  return SysRootPath(path, real, sizeof real) >= 0 && stat(real, &st) == 0;
}

// The file that marks an ad as known, holding the time it was seen.
void WriteKnown(int32_t id) {
  char path[kPathMax], text[AD_TEXT];
  KnownPath(id, path, sizeof path);
  snprintf(text, sizeof text, "%lld\n", (long long)NetNow());
  FsFile f{};
  if (FsOpen(&f, path, FS_WRITE | FS_CREATE) != 0) return;
  FsWrite(&f, text, strlen(text));
  FsClose(&f);
}

bool Replied(NetRequest* m) { return NetMsgError(m) == NET_CLASS_ROWS && NetMsgRowCount(m) >= 0; }

}  // namespace

void AdTableClear() { memset(gAds, 0, sizeof gAds); }

AdSlot* AdSlotGet(int slot) { return slot >= 0 && slot < AD_SLOTS ? &gAds[slot] : nullptr; }

int AdSlotId(int slot) {
  const AdSlot* s = AdSlotGet(slot);
  int32_t id = s ? Word(s->row, AD_ROW_ID) : 0;
  return id > 0 ? id : 0;
}

int AdScheduleState(int slot) {
  if (!AdSlotId(slot)) return -1;
  return ScheduleOf(RowRange(gAds[slot].row));
}

int AdDateRangeStateEx(int startMonth, int startDay, int startYear, int endMonth, int endDay,
                       int endYear, int startDayFlag, int endDayFlag) {
  int y, m, d;
  Today(&y, &m, &d);
  int fromStart = CompareDate(y, m, d, startYear, startMonth, startDay);
  if (fromStart < 0 || (fromStart == 0 && !startDayFlag)) return AD_RANGE_NOT_STARTED;
  int toEnd = CompareDate(y, m, d, endYear, endMonth, endDay);
  if (toEnd < 0 || (toEnd == 0 && endDayFlag)) return AD_RANGE_RUNNING;
  return AD_RANGE_OVER;
}

int AdDateRangeState(int startMonth, int startDay, int startYear, int endMonth, int endDay,
                     int endYear) {
  // The start day counts as begun, the end day as over.
  return AdDateRangeStateEx(startMonth, startDay, startYear, endMonth, endDay, endYear, 1, 0);
}

int AdParseDate(const char* text, int* year, int* month, int* day) {
  if (!text || !year || !month || !day) return 0;
  char t[AD_DATE_TEXT_MAX + 1];
  snprintf(t, sizeof t, "%s", text);
  auto number = [&](size_t at) {
    int v = 0;
    for (size_t i = at; i < strlen(t) && t[i] >= '0' && t[i] <= '9'; i++) v = v * kDecBase + (t[i] - '0');
    return v;
  };
  *year = number(0);
  *month = number(kMonthAt);
  *day = number(kDayAt);
  return *day;
}

int AdServerFolder(int adId, char* out, int size) {
  return snprintf(out, size_t(size), "%s/%u", NET_XFER_AD_SERVER_FOLDER, unsigned(adId));
}

int AdQueueDownloads() {
  if (AudOperatorRecordState() != AUD_OPERATOR_VALID) return 0;
  int queued = 0;
  for (int i = 0; i < AD_SLOTS; i++) {
    int id = AdSlotId(i);
    if (!id || AdScheduleState(i) == AD_OVER) continue;
    NetXferJob job{};
    job.kind = NET_XFER_MANIFEST;
    AdServerFolder(id, job.folder, sizeof job.folder);
    if (NetQueueDownload(nullptr, &job, AD_DOWNLOAD_TIMEOUT, AD_DOWNLOAD_PRIORITY, 0,
                         NetOnReleaseReply, nullptr) == NET_MSG_OK)
      queued++;
  }
  return queued;
}

int AdSetDisplayTime(int slot) {
  AdSlot* s = AdSlotGet(slot);
  if (!s) return -1;
  s->playCount++;
  int code = Word(s->row, AD_ROW_DURATION);
  for (const Duration& d : kDurations) {
    if (d.code != code) continue;
    s->displayEnd = d.ms ? int64_t(SysTimeMs()) + d.ms : 0;
    return d.ms ? 1 : 0;
  }
  s->displayEnd = -1;
  return -1;
}

uint64_t AdDisplayEnd(int slot) {
  const AdSlot* s = AdSlotGet(slot);
  return s && s->displayEnd > 0 ? uint64_t(s->displayEnd) : 0;
}

const char* AdFileName(int slot) { return AdSlotId(slot) ? gAds[slot].imageName : nullptr; }

int AdImageType(const char* name) {
  if (!name || !*name || strchr(name, '/')) return AD_IMAGE_NONE;
  const char* dot = strchr(name, '.');
  if (!dot || dot == name) return AD_IMAGE_NONE;
  for (int kind = 0; kind < int(sizeof kExtensions / sizeof kExtensions[0]); kind++)
    for (const char* ext : kExtensions[kind])
      if (ext && strcmp(dot + 1, ext) == 0) return kind;
  return AD_IMAGE_NONE;
}

int AdFileExists(const char* name, const char* folder) {
  // Only a plain image name: a server text can never reach another file.
  if (!folder || AdImageType(name) == AD_IMAGE_NONE) return 0;
  char path[kPathMax];
  if (snprintf(path, sizeof path, "%s%s", folder, name) >= int(sizeof path)) return 0;
  FsFile f{};
  if (FsOpen(&f, path, FS_READ) != 0) return 0;
  FsClose(&f);
  return 1;
}

int NetOnAdsListReply(NetRequest* m) {
  if (AdMode() && Replied(m)) {
    struct Kept {
      int32_t id, plays;
    } kept[AD_SLOTS];
    for (int i = 0; i < AD_SLOTS; i++) kept[i] = {AdSlotId(i), gAds[i].playCount};
    AdTableClear();
    FsMakePath(AD_KNOWN_FOLDER);
    const uint8_t* rows = static_cast<const uint8_t*>(NetMsgRows(m));
    int n = rows ? NetMsgRowCount(m) : 0, next = 0;
    for (int r = 0; r < n && next < AD_SLOTS; r++) {
      const uint8_t* row = rows + size_t(r) * AD_ROW_SIZE;
      int32_t id = Word(row, AD_ROW_ID);
      if (id <= 0) continue;
      char path[kPathMax];
      KnownPath(id, path, sizeof path);
      if (!Exists(path)) {
        AudAuditWords()[AUD_NEW_ADS_SEEN]++;
        AudSaveBlock(AUD_BLK_AUDIT);
        WriteKnown(id);
      }
      int schedule = ScheduleOf(RowRange(row));
      if (schedule == AD_OVER) continue;
      AdSlot* s = &gAds[next++];
      memcpy(s->row, row, AD_ROW_SIZE);
      s->scheduleState = schedule;
      memcpy(s->imageName, row + AD_ROW_IMAGE, AD_TEXT);
      s->imageName[AD_TEXT] = 0;
      for (const Kept& k : kept)
        if (k.id == id) s->playCount = k.plays;
    }
  }
  return NetMsgRelease(m);
}

int NetOnKnownAdsReply(NetRequest* m) {
  if (AdMode() && Replied(m)) {
    FsMakePath(AD_KNOWN_FOLDER);
    const uint8_t* rows = static_cast<const uint8_t*>(NetMsgRows(m));
    int n = rows ? NetMsgRowCount(m) : 0;
    for (int r = 0; r < n; r++) {
      int32_t id = Word(rows + size_t(r) * kKnownRowSize, AD_ROW_ID);
      if (id > 0) WriteKnown(id);
    }
  }
  return NetMsgRelease(m);
}
