// The request builders: one payload record each, queued with its table's time-out, cache
// lifetime and keep flag.
#include "online/net_requests.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/aud_records.h"
#include "audits/aud_store.h"
#include "core/clock.h"
#include "core/fs.h"
#include "core/root.h"
#include "core/sys.h"
#include "game/game.h"
#include "online/client/net_client.h"
#include "online/client/net_queue.h"
#include "online/net_results.h"

namespace {

enum { kPriority = 1, kKept = 1, kNotKept = 0, kOneRow = 1, kAllRows = 0 };
enum { kTimeout10 = 10, kTimeout30 = 30, kTimeout60 = 60, kTimeoutHour = 3600,
       kTimeoutMirror = 21600, kTimeoutDay = 86400 };
enum { kVersionMajor = 1, kVersionMinor = 80, kVersionBuild = 0 };
enum { kSecondsPerHour = 3600, kSecondsPerMinute = 60, kTimeFields = 6, kMonthPrefix = 7 };
const char kRegion[] = "US";

struct LinkLifetimes {
  int ads, adjustments;
} gLife = {NET_LIFETIME_ADS, NET_LIFETIME_ADJUSTMENTS};
int gOnlineMode;
int gTimeSynchronised;
uint32_t gGamesSent;

void PutText(uint8_t* at, int size, const char* text) {
  memset(at, 0, (size_t)size);
  if (text) NetFieldText(text, size, reinterpret_cast<char*>(at), size);
}

// A full field keeps all its characters: records are zero-padded, not terminated.
void PutField(uint8_t* at, int size, const char* text) {
  memset(at, 0, (size_t)size);
  if (text) memcpy(at, text, strnlen(text, (size_t)size));
}

template <typename T>
void PutWord(uint8_t* at, T v) {
  memcpy(at, &v, sizeof v);
}

void PutUnitId(uint8_t* at) { memcpy(at, AudUnitRecord(), NET_UNIT_ID); }

int Queue(int type, int lifetime, int maxRows, int len, const void* payload, int timeout, int keep,
          NetReplyFn onReply, uint32_t* handle = nullptr) {
  return NetQueueRequest(handle, type, lifetime, maxRows, len, payload, timeout, kPriority, keep,
                         onReply, nullptr);
}

void UtcText(char* out, int size) {
  struct tm tm{};
  if (SysTimeNow(&tm, SYS_TIME_UTC) < 0 || SysTimeFormat(&tm, out, size, "%Y-%m-%d %H:%M:%S") != 0)
    out[0] = '\0';
}

void Clock(char* out, int size, int seconds) {
  if (seconds < 0) seconds = 0;
  snprintf(out, (size_t)size, "%02i:%02i:%02i", seconds / kSecondsPerHour,
           seconds % kSecondsPerHour / kSecondsPerMinute, seconds % kSecondsPerMinute);
}

// The coin audit line of one pay event; a failure is logged and does not stop the request.
void AppendCoinAudit(uint32_t trail, const char* timeText, int kind, float amount,
                     const char* label) {
  char month[kMonthPrefix + 1];
  NetFieldText(timeText, kMonthPrefix, month, sizeof month);
  char path[FS_PATH_MAX], real[FS_PATH_MAX];
  snprintf(path, sizeof path, "%s/%s.txt", NET_COIN_AUDIT_FOLDER "", month);
  FILE* f = nullptr;
  if (FsMakePath(NET_COIN_AUDIT_FOLDER) == 0 && SysRootPath(path, real, sizeof real) >= 0)
    f = fopen(real, "a");
  bool ok = f && fprintf(f, "%8u  %4d  %5.2f  %6d  %s  %s\n", trail, kind, amount, 0,
                         label ? label : "", timeText) > 0;
  // The line must be on disk before the request can reach the server: the pay rows are checked
  // against these lines.
  if (f && (fflush(f) != 0 || fsync(fileno(f)) != 0)) ok = false;
  if (f && fclose(f) != 0) ok = false;
  if (!ok) SysLog("Error writing payinfo audit to log '%s'\n", path);
}

}  // namespace

int NetReqPurgeCache(uint32_t* handle) {
  return Queue(NET_TYPE_PURGE_CACHE, 0, kOneRow, 0, nullptr, kTimeout30, kNotKept,
               NetOnReleaseReply, handle);
}

int NetReqRetryNow(uint32_t* handle) {
  return Queue(NET_TYPE_RETRY_NOW, 0, kOneRow, 0, nullptr, kTimeout10, kNotKept, nullptr, handle);
}

int NetReqGetTournamentStatus() {
  uint8_t rec[NET_UNIT_ID];
  PutUnitId(rec);
  return Queue(NET_TYPE_TOURNAMENT_STATUS, NET_LIFETIME_DAY, kOneRow, sizeof rec, rec,
               kTimeoutDay, kNotKept, NetOnOnlineModeReply);
}

int NetReqSetAdjustment(uint32_t* handle, const uint8_t* record, int length) {
  return Queue(NET_TYPE_SET_ADJUSTMENT, 0, kAllRows, length, record, kTimeout30, kKept,
               NetOnReleaseReply, handle);
}

int NetReqSetAdjustmentList(const uint8_t* records, int count) {
  int rc = 0;
  for (int i = 0; i < count; ++i) {
    int r = NetReqSetAdjustment(nullptr, records + (size_t)i * NET_ADJ_RECORD, NET_ADJ_RECORD);
    if (r != 0) rc = r;
  }
  return rc;
}

int NetReqGetUnitAdjustments() {
  uint8_t rec[NET_UNIT_ID];
  PutUnitId(rec);
  return Queue(NET_TYPE_UNIT_ADJUSTMENTS, gLife.adjustments, kAllRows, sizeof rec, rec,
               kTimeoutHour, kNotKept, NetOnAdjustmentsReply);
}

int NetReqSyncAdjustments(uint32_t* handle, int count, const uint8_t* records) {
  uint8_t rec[NET_UNIT_ID];
  PutUnitId(rec);
  return NetQueueWithRows(handle, NET_TYPE_UNIT_ADJUSTMENTS, sizeof rec, rec, NET_ADJ_RECORD,
                          count, records, kTimeout30, NetOnReleaseReply, nullptr);
}

namespace {

enum { kPayTimeAt = 72, kPayKindAt = 104, kPayAmountAt = 108, kPayLabelAt = 112 };

// Whether the month's coin audit file already has a line of this trail.
bool HasCoinLine(uint32_t trail, const char* timeText) {
  char month[kMonthPrefix + 1];
  NetFieldText(timeText, kMonthPrefix, month, sizeof month);
  char path[FS_PATH_MAX], real[FS_PATH_MAX];
  snprintf(path, sizeof path, "%s/%s.txt", NET_COIN_AUDIT_FOLDER "", month);
  if (SysRootPath(path, real, sizeof real) < 0) return false;
  FILE* f = fopen(real, "r");
  if (!f) return false;
  enum { kLineMax = 256 };
  char line[kLineMax];
  bool found = false;
  while (!found && fgets(line, sizeof line, f)) {
    unsigned n = 0;
    found = sscanf(line, "%u", &n) == 1 && n == trail;
  }
  fclose(f);
  return found;
}

bool SaveJournal(const uint8_t* rec) {
  return AudSaveNamedFile(NET_PAY_JOURNAL_NAME, rec, NET_PAY_RECORD, nullptr, 0) == 0;
}

void ClearJournal() {
  uint8_t none[NET_PAY_RECORD] = {};
  SaveJournal(none);
}

// Its coin line (unless a line of its trail is there), then its kept message. The journal holds
// the record from before the line until the message is queued, so a kill between the two is
// finished at the next start.
int QueuePayRecord(const uint8_t* rec, bool fresh) {
  uint32_t trail;
  memcpy(&trail, rec, sizeof trail);
  char timeText[NET_TEXT32 + 1], label[NET_TEXT32 + 1];
  NetFieldText(reinterpret_cast<const char*>(rec + kPayTimeAt), NET_TEXT32, timeText, sizeof timeText);
  NetFieldText(reinterpret_cast<const char*>(rec + kPayLabelAt), NET_TEXT32, label, sizeof label);
  int32_t kind;
  float amount;
  memcpy(&kind, rec + kPayKindAt, sizeof kind);
  memcpy(&amount, rec + kPayAmountAt, sizeof amount);
  if (!SaveJournal(rec)) SysLog("Error saving the payinfo journal (trail %u)\n", trail);
  if (fresh || !HasCoinLine(trail, timeText)) AppendCoinAudit(trail, timeText, kind, amount, label);
  int rc = Queue(NET_TYPE_PAY_INFO, 0, kOneRow, NET_PAY_RECORD, rec, kTimeout30, kKept,
                 NetOnReleaseReply);
  ClearJournal();
  return rc;
}

int SubmitPay(uint32_t trail, bool fresh, const char* timeText, int kind, float amount,
              const char* label, int sequence) {
  if (!timeText) timeText = "";
  uint8_t rec[NET_PAY_RECORD];
  PutWord<uint32_t>(rec, trail);
  PutUnitId(rec + 4);
  PutWord<int32_t>(rec + 36, sequence + 1);
  PutField(rec + 40, NET_TEXT32, "0");
  PutField(rec + kPayTimeAt, NET_TEXT32, timeText);
  PutWord<int32_t>(rec + kPayKindAt, kind);
  PutWord<float>(rec + kPayAmountAt, amount);
  PutField(rec + kPayLabelAt, NET_TEXT32, label);
  return QueuePayRecord(rec, fresh);
}

}  // namespace

int NetSubmitPayInfo(const char* timeText, int kind, float amount, const char* label,
                     int sequence) {
  uint32_t trail = AudNextPayTrailId();
  AudSavePayTrailId();
  return SubmitPay(trail, true, timeText, kind, amount, label, sequence);
}

int NetSubmitPayInfoTrail(uint32_t trail, const char* timeText, int kind, float amount,
                          const char* label, int sequence) {
  if (trail == 0) return NET_PAY_NO_TRAIL;
  return SubmitPay(trail, false, timeText, kind, amount, label, sequence);
}

int NetReplayPayInfo() {
  uint8_t rec[NET_PAY_RECORD] = {};
  int rc = AudLoadNamedFile(NET_PAY_JOURNAL_NAME, rec, sizeof rec, nullptr, nullptr);
  uint32_t trail;
  memcpy(&trail, rec, sizeof trail);
  if ((rc & 0xFFFF) || trail == 0) return 0;
  return QueuePayRecord(rec, false) == 0 ? 1 : NET_PAY_REPLAY_FAILED;
}

int NetReqGetAdvertisements(int timeout) {
  uint8_t rec[NET_UNIT_ID];
  PutUnitId(rec);
  enum { kAdRows = 50 };
  return Queue(NET_TYPE_ADVERTISEMENTS, gLife.ads, kAdRows, sizeof rec, rec, timeout, kNotKept,
               NetOnAdsListReply);
}

int NetReqGetTimestamp(uint32_t* handle, int timeout, int (*onReply)(NetRequest*)) {
  return Queue(NET_TYPE_TIMESTAMP, 0, kOneRow, 0, nullptr, timeout, kNotKept, onReply, handle);
}

int NetReqSubmitTelemetry(const uint8_t* record) {
  return Queue(NET_TYPE_TELEMETRY, 0, kOneRow, NET_TELEMETRY_RECORD, record, kTimeoutHour,
               kNotKept, NetOnReleaseReply);
}

int NetReqGetPhysicalGameRecord(uint32_t* handle) {
  uint8_t rec[NET_UNIT_ID];
  PutUnitId(rec);
  return Queue(NET_TYPE_PHYSICAL_GAME, 0, kOneRow, sizeof rec, rec, kTimeout10, kNotKept, nullptr,
               handle);
}

int NetReqSetBuildData() {
  uint8_t rec[NET_BUILD_RECORD];
  PutUnitId(rec);
  char version[NET_TEXT32];
  snprintf(version, sizeof version, "%02d.%02d.%02d.%s%s", kVersionMajor, kVersionMinor,
           kVersionBuild, kRegion, GameVersionSuffix() ? GameVersionSuffix() : "");
  PutField(rec + 32, NET_TEXT32, version);
  const uint8_t* loc = AudUnitRecord() + AUD_UNIT_LOCATION_OFFSET;
  memcpy(rec + 64, loc, NET_TEXT32);
  memcpy(rec + 96, loc + NET_TEXT32, NET_TEXT32);
  return Queue(NET_TYPE_BUILD_DATA, 0, kOneRow, sizeof rec, rec, kTimeout10, kKept,
               NetOnReleaseReply);
}

int NetReqSetIMEI() {
  uint8_t rec[NET_IMEI_RECORD];
  PutUnitId(rec);
  PutField(rec + 32, NET_TEXT32, GameImeiText());
  return Queue(NET_TYPE_IMEI, 0, kOneRow, sizeof rec, rec, kTimeout10, kKept, NetOnReleaseReply);
}

int NetReqSetIMEIRecord(const uint8_t* record) {
  return Queue(NET_TYPE_IMEI, 0, kOneRow, NET_IMEI_RECORD, record, kTimeout60, kKept,
               NetOnReleaseReply);
}

int NetReqSubmitMirrorAudit(const uint8_t* record) {
  return Queue(NET_TYPE_MIRROR_AUDIT, 0, kOneRow, NET_MIRROR_RECORD, record, kTimeoutMirror,
               kNotKept, NetOnReleaseReply);
}

int NetReqSubmitGamePlayInfo(const char* textA, const char* textB, int seconds1, int seconds2,
                             int value) {
  uint8_t rec[NET_GAME_PLAY_RECORD];
  char now[NET_TEXT32], s1[NET_TEXT32], s2[NET_TEXT32];
  UtcText(now, sizeof now);
  Clock(s1, sizeof s1, seconds1);
  Clock(s2, sizeof s2, seconds2);
  PutUnitId(rec);
  PutField(rec + 32, NET_TEXT32, NetGameStartText());
  PutField(rec + 64, NET_TEXT32, now);
  PutWord<int32_t>(rec + 96, (int32_t)++gGamesSent);
  PutField(rec + 100, NET_TEXT32, s2);
  PutField(rec + 132, NET_TEXT32, s1);
  PutText(rec + 164, NET_TEXT32, textA);
  PutText(rec + 196, NET_TEXT32, textB);
  PutWord<int32_t>(rec + 228, value);
  return Queue(NET_TYPE_GAME_PLAY, 0, kOneRow, sizeof rec, rec, kTimeout10, kKept,
               NetOnReleaseReply);
}

// ---- reply handlers ----
int NetOnReleaseReply(NetRequest* m) { return NetMsgRelease(m); }
int NetOnIgnoreRowsReply(NetRequest* m) { return NetMsgRelease(m); }

int NetOnOnlineModeReply(NetRequest* m) {
  if (NetMsgError(m) == 0) {
    int32_t word = 0;
    if (NetMsgRowCount(m) >= 1 && NetMsgRows(m)) memcpy(&word, NetMsgRows(m), sizeof word);
    gOnlineMode = word;
  }
  return NetMsgRelease(m);
}

int NetOnAdjustmentsReply(NetRequest* m) {
  int count = NetMsgRowCount(m);
  const void* rows = NetMsgRows(m);
  if (count >= 0 && rows) AdjReconcileWithServer(static_cast<const uint8_t*>(rows), count);
  return NetMsgRelease(m);
}

// The advertisement tables are not kept by this cabinet yet: the answers are let go.

int NetOnTimestampReply(NetRequest* m) {
  gTimeSynchronised = 1;
  char text[NET_TIME_REPLY + 1];
  const char* rows = static_cast<const char*>(NetMsgRows(m));
  if (NetMsgError(m) == 0 && NetMsgRowCount(m) >= 1 && rows) {
    NetFieldText(rows, NET_TIME_REPLY, text, sizeof text);
    int y, mo, d, h, mi, s;
    if (sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == kTimeFields)
      NetSetClock(y, mo, d, h, mi, s);
  }
  return NetMsgRelease(m);
}

int NetOnlineMode() { return gOnlineMode; }
void NetSetOnlineMode(int mode) { gOnlineMode = mode; }
int NetTimeSynchronised() { return gTimeSynchronised; }

void NetSetLinkLifetimes(int type) {
  bool slow = type == NET_LINK_DIALUP || type == NET_LINK_CELLULAR;
  gLife.ads = slow ? NET_LIFETIME_DAY : NET_LIFETIME_ADS;
  gLife.adjustments = slow ? NET_LIFETIME_DAY : NET_LIFETIME_ADJUSTMENTS;
}

int NetLifetimeOf(int type) {
  if (type == NET_TYPE_ADVERTISEMENTS) return gLife.ads;
  if (type == NET_TYPE_UNIT_ADJUSTMENTS) return gLife.adjustments;
  if (type == NET_TYPE_TOURNAMENT_STATUS) return NET_LIFETIME_DAY;
  return 0;
}

namespace {
void HandleRelease(NetRequest* m) { NetMsgRelease(m); }
void HandleOnlineMode(NetRequest* m) { NetOnOnlineModeReply(m); }
void HandleAdjustments(NetRequest* m) { NetOnAdjustmentsReply(m); }
}  // namespace

// Kept messages finish detached after a restart: their types' handlers run without an owner.
const NetTypeHandler kNetRequestHandlers[] = {
    {NET_TYPE_TOURNAMENT_STATUS, HandleOnlineMode}, {NET_TYPE_SET_ADJUSTMENT, HandleRelease},
    {NET_TYPE_UNIT_ADJUSTMENTS, HandleAdjustments}, {NET_TYPE_PAY_INFO, HandleRelease},
    {NET_TYPE_ADVERTISEMENTS, HandleRelease},        {NET_TYPE_KNOWN_ADS, HandleRelease},
    {NET_TYPE_TIMESTAMP, nullptr},                   {NET_TYPE_TELEMETRY, HandleRelease},
    {NET_TYPE_BUILD_DATA, HandleRelease},            {NET_TYPE_IMEI, HandleRelease},
    {NET_TYPE_MIRROR_AUDIT, HandleRelease},          {NET_TYPE_GAME_PLAY, HandleRelease},
};
const int kNetRequestHandlerCount = (int)(sizeof kNetRequestHandlers / sizeof kNetRequestHandlers[0]);
