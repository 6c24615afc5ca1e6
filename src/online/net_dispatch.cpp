// The scheduled jobs and their dispatcher.
#include "online/net_dispatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audits/aud_counters.h"
#include "audits/aud_games.h"
#include "audits/aud_records.h"
#include "audits/aud_store.h"
#include "core/base/stopwatch.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/game.h"
#include "online/hwdata.h"
#include "online/links/modem.h"
#include "online/links/netlink.h"
#include "online/net_ads.h"
#include "online/net_app_hooks.h"
#include "online/net_conninfo.h"
#include "online/net_requests.h"
#include "online/online.h"
#include "online/telemetry.h"

namespace {

constexpr int64_t kSecond = 1000000;
constexpr int64_t kNanosPerMicro = 1000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 3600 * kSecond;
constexpr int64_t kSixHours = 6 * kHour;
constexpr int64_t kDay = 24 * kHour;
constexpr uint32_t kAllLinks = DISPATCH_LINK_ETHERNET | DISPATCH_LINK_MODEM | DISPATCH_LINK_WIFI;
constexpr uint32_t kFastLinks = DISPATCH_LINK_ETHERNET | DISPATCH_LINK_WIFI;
constexpr uint32_t kModemLink = DISPATCH_LINK_MODEM;

enum {
  kAdListTimeout = 180,         // seconds
  kServerTimeTimeout = 86400,   // seconds
  kRefreshStack = 8192,
  kTimeText = 32,
  kRecUnit = 0, kRecId = 32, kRecTime = 36, kRecValue = 68, kRecName = 72, kRecName32 = 32,
};
constexpr float kUnreadSample = -1.0f;
constexpr char kImeiQuestion[] = "at+gsn\r";
constexpr char kImeiUnreadable[] = "UNABLE TO READ IMEI";

// Which cabinet modes let the jobs run: attract, the coin page and the operator's.
constexpr int kJobModes[] = {2, 4, 5};

// ---- The actions, through the seam -----------------------------------------------------------

int ModemOpDefault(ModemRequest* request) { return ModemOp(request); }
int SampleSensorsDefault(const TelemetrySample** samples) {
  int count = TelemetrySampleSensors();
  *samples = TelemetrySamples();
  return count;
}

constexpr DispatchActions kSystemActions = {
    NetReqGetUnitAdjustments, NetReqGetAdvertisements, AdQueueDownloads, NetReqGetTimestamp,
    NetReqGetTournamentStatus, HwDataReport, SampleSensorsDefault, NetReqSubmitTelemetry,
    ModemOpDefault, NetReqSetIMEIRecord, AudSubmitCounters,
};
DispatchActions gAct = kSystemActions;

// A steady clock: the server-time job sets the wall clock, and a step of it must neither run nor
// hold every job.
uint64_t SystemMicros() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * kSecond + uint64_t(ts.tv_nsec) / kNanosPerMicro;
}
int64_t SystemEpoch() { return int64_t(time(nullptr)); }
int SystemConnectionType() { return NetConnInfoRecord()->connectionType; }
constexpr DispatchSeams kSystemSeams = {SystemMicros, SystemEpoch, GameGetCabMode, SystemConnectionType};
DispatchSeams gSeams = kSystemSeams;

// ---- The jobs ----------------------------------------------------------------------------------

void EmptyJob() {}

// A new fee period starts when a whole calendar day lies between the stored stamp and now.
void FeePeriodStamp() {
  int64_t now = gSeams.epoch();
  int32_t stored = AudAuditWord(AUD_LAST_FEE_TIME);
  if (stored != 0 && ClockDaysBetween(now, stored, 0) < 1) return;
  AudAuditWords()[AUD_LAST_FEE_TIME] = int32_t(now);
  AudSetDirty(AUD_BLK_AUDIT);
  if (AudSaveBlock(AUD_BLK_AUDIT) != 0) SysLog("FeePeriodStamp: the audit block was not saved\n");
}

void AdjustmentsFetch() { gAct.getUnitAdjustments(); }
void AdvertisementList() { gAct.getAdvertisements(kAdListTimeout); }
void AdvertisementDownloads() { gAct.adQueueDownloads(); }
void ServerTime() { gAct.getTimestamp(nullptr, kServerTimeTimeout, NetOnTimestampReply); }
void TournamentStatus() { gAct.getTournamentStatus(); }

void PutText(uint8_t* rec, int at, const char* text) {
  if (text) memcpy(rec + at, text, strnlen(text, kRecName32));
}

// The input-activity records, the guns' statistics, then one record for every sensor read.
void HardwareReport() {
  gAct.hwDataReport();
  NetGetAppHooks()->gunReportStats();
  const TelemetrySample* samples = nullptr;
  int count = gAct.sampleSensors(&samples);
  if (count <= 0 || !samples) return;
  char when[kTimeText] = "";
  struct tm local = *DispatchLocalTime();
  strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  for (int i = 0; i < count; i++) {
    const TelemetrySample& s = samples[i];
    if (s.value == kUnreadSample) continue;  // the sensor could not be read
    uint8_t rec[NET_TELEMETRY_RECORD] = {};
    memcpy(rec + kRecUnit, AudUnitRecord(), NET_UNIT_ID);
    memcpy(rec + kRecId, &s.id, sizeof s.id);
    PutText(rec, kRecTime, when);
    memcpy(rec + kRecValue, &s.value, sizeof s.value);
    PutText(rec, kRecName, s.name);
    gAct.submitTelemetry(rec);
  }
}

void RefreshBody(Proc* proc) { NetUpdateServerInfo(proc); }

// One refresh at a time: the operator's menu may have started one already.
void ServerAddressRefresh() {
  if (ProcFindById(DISPATCH_REFRESH_PROC_ID)) return;
  Proc* p = nullptr;
  if (ProcCreate(&p, DISPATCH_REFRESH_PROC_NAME, kRefreshStack, 0, DISPATCH_REFRESH_PROC_ID, RefreshBody) != 0)
    SysLog("ServerAddressRefresh: the refresh process was not started\n");
}

// With the port open the modem's answer goes to the game's IMEI check, which reports it; without
// it the report says the IMEI could not be read, once until the modem answers again.
void ImeiReport() {
  ModemRequest handler = {MODEMOP_SETHANDLER, reinterpret_cast<const void*>(&NetModemImeiCallback), 0};
  gAct.modemOp(&handler);
  ModemRequest state = {MODEMOP_ISOPEN, nullptr, 0};
  if (gAct.modemOp(&state) == 0) {
    ModemRequest ask = {MODEMOP_SEND, kImeiQuestion, int(sizeof kImeiQuestion - 1)};
    gAct.modemOp(&ask);
    return;
  }
  char* stored = SysGetState()->modemId;
  if (strncmp(stored, kImeiUnreadable, sizeof SysGetState()->modemId) == 0) return;
  snprintf(stored, sizeof SysGetState()->modemId, "%s", kImeiUnreadable);
  uint8_t rec[NET_IMEI_RECORD] = {};
  memcpy(rec, AudUnitRecord(), NET_UNIT_ID);
  memcpy(rec + NET_UNIT_ID, kImeiUnreadable, sizeof kImeiUnreadable - 1);
  gAct.setImeiRecord(rec);
}

void AuditCounterReport() { gAct.submitCounters(); }

// The remaining times are the values at start: every job but the ad downloads runs at the first
// examination. A job that exists twice runs faster on Ethernet and WiFi than on the modem link.
constexpr ScheduledJob kJobs[DISPATCH_JOB_COUNT] = {
    {kMinute, 0, 0, kAllLinks, EmptyJob},
    {kHour, 0, 0, kAllLinks, FeePeriodStamp},
    {kHour, 0, 0, kFastLinks, AdjustmentsFetch},
    {kDay, 0, 0, kModemLink, AdjustmentsFetch},
    {kHour, 0, 0, kAllLinks, AdvertisementList},
    {kHour, kMinute, 0, kAllLinks, AdvertisementDownloads},
    {kDay, 0, 0, kAllLinks, ServerTime},
    {kDay, 0, 0, kAllLinks, TournamentStatus},
    {kHour, 0, 0, kFastLinks, HardwareReport},
    {kSixHours, 0, 0, kModemLink, HardwareReport},
    {kHour, 0, 0, kAllLinks, ServerAddressRefresh},
    {kDay, 0, 0, kAllLinks, EmptyJob},
    {kDay, 0, 0, kAllLinks, ImeiReport},
    {kSixHours, 0, 0, kFastLinks, AuditCounterReport},
    {kDay, 0, 0, kModemLink, AuditCounterReport},
    {kSixHours, 0, 0, kFastLinks, EmptyJob},
    {kDay, 0, 0, kModemLink, EmptyJob},
};

struct Dispatcher {
  ScheduledJob jobs[DISPATCH_JOB_COUNT];
  int countdown;
  uint64_t lastDispatch;
  struct tm local;
};
Dispatcher g = {};

void TakeLocalTime(int64_t epoch) {
  time_t t = time_t(epoch);
  if (!localtime_r(&t, &g.local)) g.local = {};
}

}  // namespace

uint32_t DispatchLinkBit(int connectionType) {
  switch (connectionType) {
    case NET_CONN_DIALUP:
    case NET_CONN_CELLULAR:
      return DISPATCH_LINK_MODEM;
    case NET_CONN_RAUSB0:
    case NET_CONN_RA0:
    case NET_CONN_WLAN0:
      return DISPATCH_LINK_WIFI;
    default:
      return DISPATCH_LINK_ETHERNET;
  }
}

int OnlineStateAllowsJobs() {
  int mode = gSeams.cabinetMode();
  for (int allowed : kJobModes)
    if (mode == allowed) return 1;
  return 0;
}

int DispatchInit() {
  memcpy(g.jobs, kJobs, sizeof g.jobs);
  TakeLocalTime(gSeams.epoch());
  g.lastDispatch = gSeams.micros();
  g.countdown = int(int64_t(rand()) * DISPATCH_START_SPREAD / RAND_MAX);
  return 0;
}

int DispatchLoop() {
  if (--g.countdown > 0) return 0;
  g.countdown = DISPATCH_FRAMES;
  // The time base stays while jobs are held, so the time spent in other modes counts.
  if (!OnlineStateAllowsJobs()) return 0;
  uint64_t now = gSeams.micros();
  uint64_t elapsed = now - g.lastDispatch;
  int64_t epoch = gSeams.epoch();
  TakeLocalTime(epoch);
  uint32_t link = DispatchLinkBit(gSeams.connectionType());
  for (ScheduledJob& job : g.jobs) {
    if (job.remaining > 0 && uint64_t(job.remaining) > elapsed) {
      job.remaining -= int64_t(elapsed);
    } else if (job.mask & link) {
      job.lastRun = uint32_t(epoch);
      job.remaining = job.interval;
      job.run();
    }
  }
  g.lastDispatch = now;
  return 0;
}

const ScheduledJob* DispatchJobs() { return g.jobs; }
int DispatchCountdown() { return g.countdown; }
const struct tm* DispatchLocalTime() { return &g.local; }

void DispatchSetSeams(const DispatchSeams* seams) {
  gSeams = kSystemSeams;
  if (!seams) return;
  if (seams->micros) gSeams.micros = seams->micros;
  if (seams->epoch) gSeams.epoch = seams->epoch;
  if (seams->cabinetMode) gSeams.cabinetMode = seams->cabinetMode;
  if (seams->connectionType) gSeams.connectionType = seams->connectionType;
}

void DispatchSetActions(const DispatchActions* actions) {
  gAct = kSystemActions;
  if (!actions) return;
  auto take = [](auto& slot, auto given) {
    if (given) slot = given;
  };
  take(gAct.getUnitAdjustments, actions->getUnitAdjustments);
  take(gAct.getAdvertisements, actions->getAdvertisements);
  take(gAct.adQueueDownloads, actions->adQueueDownloads);
  take(gAct.getTimestamp, actions->getTimestamp);
  take(gAct.getTournamentStatus, actions->getTournamentStatus);
  take(gAct.hwDataReport, actions->hwDataReport);
  take(gAct.sampleSensors, actions->sampleSensors);
  take(gAct.submitTelemetry, actions->submitTelemetry);
  take(gAct.modemOp, actions->modemOp);
  take(gAct.setImeiRecord, actions->setImeiRecord);
  take(gAct.submitCounters, actions->submitCounters);
}
