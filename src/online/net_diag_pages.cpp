// What the operator menus' online pages read from the client: its statistics, the connection
// record, the servers, the query table's figures and the ad slots, each copied into the menus'
// own records; and the online tasks they queue.
#include <cstdio>
#include <cstring>

#include "core/base/dlist.h"

#include "online/client/net_client.h"
#include "online/client/net_engine.h"
#include "online/client/net_engine_stats.h"
#include "online/client/net_queue.h"
#include "online/client/net_xfer.h"
#include "online/links/modem.h"
#include "online/links/wifi.h"
#include "online/net_ads.h"
#include "online/net_conninfo.h"
#include "online/net_requests.h"
#include "online/online.h"
#include "operator/operator.h"

namespace {

// A field of a reply into a page's field: cut to the page's, reading no further than that.
template <size_t N>
void Put(char (&to)[N], const char* from) {
  snprintf(to, N, "%.*s", int(N) - 1, from);
}

enum {
  kGameRecordSize = 576,    // the game record reply's row
  kGameRecordVersion = 512, // its wanted version text, char[32]
  kVersionField = 32,
  kProbePriority = 1,
  kProbeRetry = 1,
  kAdRowName = 8,  // the ad's name: the first text of the server's row
};

int64_t Later(uint32_t a, uint32_t b) { return int64_t(a > b ? a : b); }

int Stats(DiagNetStats* out) {
  if (!out) return -1;
  *out = DiagNetStats{};
  const NetQueryStats* s = NetEngineStats();
  if (!s) return -1;
  out->statsBegin = s->beginTime.load();
  out->lastQuery = s->lastSuccessTime.load();
  out->lastQueryFail = s->lastFailTime.load();
  out->lastDbConnect = s->lastConnectTime.load();
  out->lastDbFail = s->lastNoConnectionTime.load();
  out->activeQueries = int(s->busy.load());
  out->activeClients = int(s->connectionsOpen.load());
  out->clientsFreeA = int(s->cooldownLeft.load());
  out->clientsFreeB = int(s->cooldownLeft2.load());
  out->avgConnectUs = int64_t(s->timingAverageUs[NET_TIMING_CONNECT].load());
  out->avgQueryUs = int64_t(s->timingAverageUs[NET_TIMING_WHOLE].load());
  out->connectFails = int(s->noConnection.load());
  out->connectAttempts = int(s->noConnection.load() + s->connectionsMade.load());
  out->ioErrors = int(s->ioFailures.load());
  out->serverErrors = int(s->serverErrors.load());
  out->backoff = int(s->backoff.load());
  uint32_t x[NET_XSTAT_WORDS] = {};
  NetXferGetStats(x);
  out->lastFsFail = Later(x[NET_XSTAT_CONNECT_FAIL_TIME], x[NET_XSTAT_REQUEST_FAIL_TIME]);
  out->lastFsConnect = int64_t(NetXferLastSuccessTime());
  NetMsgCounts c{};
  NetMsgGetCounts(&c);
  out->messages = c.total;
  out->activeMessages = c.active;
  out->persistent = c.kept;
  out->stored = c.storedFiles;
  out->activeFtp = c.download;
  return 0;
}

int CertText(char* buffer, int size) {
  if (!buffer || size <= 0) return -1;
  snprintf(buffer, size_t(size), "%s", NetEngineDescription());
  return 0;
}

int ConnDetails(DiagConnDetails* out) {
  if (!out) return -1;
  *out = DiagConnDetails{};
  const NetConnInfo* n = NetConnInfoRecord();
  snprintf(out->description, sizeof out->description, "%s", n->description);
  out->address = n->address;
  out->netmask = n->netmask;
  snprintf(out->gateway, sizeof out->gateway, "%s", n->gateway);
  if (const NetQueryStats* s = NetEngineStats()) out->dbSessions = int(s->connectionsOpen.load());
  NetMsgCounts c{};
  NetMsgGetCounts(&c);
  out->queued = c.storedFiles;
  return 0;
}

int Servers(DiagServers* out) {
  if (!out) return -1;
  *out = DiagServers{};
  const NetConnInfo* n = NetConnInfoRecord();
  snprintf(out->dbHost, sizeof out->dbHost, "%s", n->dbHost);
  snprintf(out->dbAddress, sizeof out->dbAddress, "%s", n->dbAddress);
  out->dbPort = n->dbPort;
  snprintf(out->fileHost, sizeof out->fileHost, "%s", n->fileHost);
  snprintf(out->fileAddress, sizeof out->fileAddress, "%s", n->fileAddress);
  out->filePort = n->filePort;
  return 0;
}

int UpdateServers() { return NetRefreshServers(0); }

int QueryRow(int id, DiagQueryRow* out) {
  if (!out) return -1;
  *out = DiagQueryRow{};
  const NetQueryDef* q = NetQueryDefGet(id);
  const NetQueryStats* s = NetEngineStats();
  if (!s || id < 0 || id >= NET_STATS_IDS) return -1;
  if (q) Put(out->procedure, q->procedure);
  out->lastUse = s->idLastDelivered[id].load();
  out->count = int(s->idDelivered[id].load());
  out->averageAge = int(s->idAverageAge[id].load());
  out->sent = s->idBytesSent[id].load();
  out->received = s->idBytesReceived[id].load();
  return q ? 0 : -1;
}

int32_t RowWord(const uint8_t* row, int at) {
  int32_t v;
  memcpy(&v, row + at, sizeof v);
  return v;
}

int Ad(int slot, DiagAdRow* out) {
  if (!out) return 0;
  *out = DiagAdRow{};
  const AdSlot* s = AdSlotGet(slot);
  if (!s || AdSlotId(slot) <= 0) return 0;
  out->id = AdSlotId(slot);
  memcpy(out->name, s->row + kAdRowName, DIAG_AD_NAME - 1);
  out->name[DIAG_AD_NAME - 1] = 0;
  auto date = [&](int i) { return RowWord(s->row, AD_ROW_DATES + 4 * i); };
  out->startMonth = date(AD_DATE_START_MONTH);
  out->startDay = date(AD_DATE_START_DAY);
  out->startYear = date(AD_DATE_START_YEAR);
  out->endMonth = date(AD_DATE_END_MONTH);
  out->endDay = date(AD_DATE_END_DAY);
  out->endYear = date(AD_DATE_END_YEAR);
  out->state = AdScheduleState(slot);
  return 1;
}

int PurgeCache() { return NetReqPurgeCache(nullptr); }

// The version field read within the reply's row: at most its 32 bytes, ended at a NUL.
int GameRecordVersion(uint32_t handle, char* out, int size) {
  if (!out || size <= 0) return -1;
  out[0] = 0;
  if (NetMsgErrorByHandle(handle) != 0) return -1;
  uint8_t row[kGameRecordSize];
  if (NetMsgCopyRowsByHandle(handle, row, sizeof row) <= 0) return 0;
  const char* field = reinterpret_cast<const char*>(row + kGameRecordVersion);
  int n = int(strnlen(field, kVersionField));
  if (n >= size) n = size - 1;
  memcpy(out, field, size_t(n));
  out[n] = 0;
  return 1;
}

int Timestamp(uint32_t* handle, int timeout) { return NetReqGetTimestamp(handle, timeout, nullptr); }

int TimestampReply(uint32_t handle) {
  NetRequest* m = NetMsgFind(handle);
  return m ? NetOnTimestampReply(m) : -1;
}

// The file server's probe: a download of the empty name (the transfer asks for its index page).
int Probe(uint32_t* handle, int timeout) {
  NetXferJob job{};
  job.kind = NET_XFER_PROBE;
  return NetQueueDownload(handle, &job, timeout, kProbePriority, kProbeRetry, nullptr, nullptr);
}

// ---- The cellular modem: its open port, the list of finished replies, a command sent ----

int ModemIsOpen() {
  ModemRequest r{MODEMOP_ISOPEN, nullptr, 0};
  return ModemOp(&r) == MODEM_OK ? 1 : 0;
}

int ModemCount() {
  DList* l = ModemReplyList();
  return l ? l->count : 0;
}

// The index-th finished reply's text; one the modem answered with an error is a failed one.
int ModemReplyText(int index, char* out, int size) {
  if (!out || size <= 0) return -1;
  out[0] = 0;
  DList* l = ModemReplyList();
  DListNode* n = l ? l->first : nullptr;
  for (int i = 0; n && i < index; i++) n = n->next;
  const ModemReply* r = n ? static_cast<const ModemReply*>(n->data) : nullptr;
  if (!r) return -1;
  snprintf(out, size_t(size), "%s", r->text ? r->text : "");
  return r->outcome == MODEM_OUTCOME_ERROR ? DIAG_MODEM_FAILED : 0;
}

int ModemSend(const char* command, int length) {
  ModemRequest r{MODEMOP_SEND, command, length};
  return ModemOp(&r);
}

// ---- The USB WiFi adapter ----

int FindAdapter(char* model, int modelSize, char* name, int nameSize) {
  char m[WIFI_MODEL] = "", n[WIFI_IFNAME] = "";
  if (WifiFindUsbAdapter(m, n) != 1) return 0;
  snprintf(model, size_t(modelSize), "%s", m);
  snprintf(name, size_t(nameSize), "%s", n);
  return 1;
}

int LinkInfo(const char* name, DiagWifiLink* out) {
  *out = DiagWifiLink{};
  WifiInfo w{};
  int rc = WifiGetLinkInfo(name, &w);
  out->mode = w.association;
  Put(out->ssid, w.essid);
  Put(out->frequency, w.frequency);
  Put(out->accessPointMac, w.accessPoint);
  Put(out->bitRate, w.bitRate);
  Put(out->quality, w.quality);
  Put(out->signal, w.signal);
  out->signalDbm = w.signalLevel;
  Put(out->adapterMac, w.adapterMac);
  return rc;
}

int Scan(const char* name, DiagWifiNetwork* out, int max) {
  int count = 0;
  if (!out || max <= 0 || scan_networks(name, &count) != WIFI_SCAN_OK) return -1;
  const WifiInfo* table = WifiScanTable();
  int n = count < max ? count : max;
  for (int i = 0; i < n; i++) {
    const WifiInfo& w = table[i];
    DiagWifiNetwork& d = out[i];
    d = DiagWifiNetwork{};
    Put(d.ssid, w.essid);
    Put(d.accessPointMac, w.accessPoint);
    Put(d.channel, w.channel);
    Put(d.quality, w.quality);
    Put(d.signal, w.signal);
    d.signalDbm = w.signalLevel;
  }
  return n;
}

}  // namespace

void NetInstallDiagPageHooks() {
  DiagHooks d{};
  d.netGetStats = Stats;
  d.netGetConnDetails = ConnDetails;
  d.netGetServers = Servers;
  d.netCertText = CertText;
  d.netUpdateServerInfo = UpdateServers;
  d.netQueryRow = QueryRow;
  d.netOnlineModeWord = NetOnlineMode;
  d.adSlot = Ad;
  d.netReqGetAds = NetReqGetAdvertisements;
  d.adQueueDownloads = AdQueueDownloads;
  d.netReqPurgeCache = PurgeCache;
  d.netReqGameRecord = NetReqGetPhysicalGameRecord;
  d.netMsgState = NetMsgStateByHandle;
  d.netMsgRelease = NetMsgReleaseByHandle;
  d.netGameRecordVersion = GameRecordVersion;
  d.netReqRetryNow = NetReqRetryNow;
  d.netReqTimestamp = Timestamp;
  d.netMsgError = NetMsgErrorByHandle;
  d.netTimestampReply = TimestampReply;
  d.netQueueProbe = Probe;
  d.netMsgDownloadStatus = NetMsgDownloadStatusByHandle;
  d.modemIsOpen = ModemIsOpen;
  d.modemClearReplies = ModemReplyListClear;
  d.modemReplyCount = ModemCount;
  d.modemReply = ModemReplyText;
  d.modemSend = ModemSend;
  d.wifiFindUsbAdapter = FindAdapter;
  d.wifiGetLinkInfo = LinkInfo;
  d.wifiSignalBars = WifiSignalBars;
  d.wifiScanNetworks = Scan;
  DiagSetHooks(&d);
}
