// The online client's start from the start-up configuration, and the hooks through which the
// audits, the game and the operator menus reach it.
#include <cstring>

#include "audits/aud_hooks.h"
#include "audits/aud_records.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/game_attract.h"
#include "online/client/net_engine.h"
#include "online/client/net_engine_stats.h"
#include "online/client/net_queue.h"
#include "online/net_ads.h"
#include "online/net_dispatch.h"
#include "online/net_requests.h"
#include "online/net_results.h"
#include "online/online.h"
#include "operator/operator.h"

namespace {

const char kTitle[] = "Quendle";

int SetAdjustmentHook(const uint8_t* record, int length) {
  return NetReqSetAdjustment(nullptr, record, length);
}
int SyncAdjustmentsHook(int count, const uint8_t* records) {
  return NetReqSyncAdjustments(nullptr, count, records);
}
int PrtsInfoInitHook() {
  NetSetLinkLifetimes(0);  // the link is neither dial-up nor cellular
  return PrtsInfoInit();
}
void ApplyTimeZoneHook() { NetApplyLocationTimeZone(); }
int SetImeiHook(const char* imei) {
  uint8_t rec[NET_IMEI_RECORD] = {};
  memcpy(rec, AudUnitRecord(), NET_UNIT_ID);
  if (imei) memcpy(rec + NET_UNIT_ID, imei, strnlen(imei, NET_TEXT32));
  return NetReqSetIMEIRecord(rec);
}
int RetryAtMaxHook() { return NetEngineStats()->backoff.load() >= NET_ENGINE_BACKOFF_MAX ? 1 : 0; }
void AdSetDisplayTimeHook(int slot) { AdSetDisplayTime(slot); }
int AdFileExistsHook(const char* name) { return AdFileExists(name, AD_FOLDER); }

int VersionHook(char* buffer, int size) {
  NetGetVersion(buffer, size);
  return 0;
}

void InstallHooks() {
  AudHooks aud{};
  aud.netReqSetAdjustment = SetAdjustmentHook;
  aud.netReqSyncAdjustments = SyncAdjustmentsHook;
  aud.netReqSubmitMirrorAudit = NetReqSubmitMirrorAudit;
  AudSetHooks(&aud);
  GameHooks game{};
  game.prtsInfoInit = PrtsInfoInitHook;
  game.netMsgLoop = NetMsgLoop;
  game.netApplyLocationTimeZone = ApplyTimeZoneHook;
  game.netReqSetImei = SetImeiHook;
  game.dispatchLoop = DispatchLoop;
  GameSetHooks(&game);
  GameAttractHooks attract{};
  attract.netRetryAtMax = RetryAtMaxHook;
  attract.netEth0LinkUp = NetEth0LinkUp;
  attract.adScheduleState = AdScheduleState;
  attract.adDisplayEnd = AdDisplayEnd;
  attract.adSetDisplayTime = AdSetDisplayTimeHook;
  attract.adFileName = AdFileName;
  attract.adFileExists = AdFileExistsHook;
  attract.adImageType = AdImageType;
  GameAttractSetHooks(&attract);
  DiagHooks diag{};
  diag.netAllocLocationList = NetAllocLocationList;
  diag.netFreeLocationList = NetFreeLocationList;
  diag.netMsgDetachAll = NetMsgDetachAll;
  diag.netGetVersion = VersionHook;
  DiagSetHooks(&diag);
}

}  // namespace

int NetClientInit(const NetClientConfig* c) {
  if (!c) return NET_ENGINE_ARGS;
  NetClientSetup s{};
  s.messageDir = c->messageDir;
  s.cacheDir = c->queryCacheDir;
  s.statsDir = c->auditDir;
  s.dbHost = c->gamesHost ? c->gamesHost : "";
  s.dbPort = c->gamesPort;
  s.dbCaPath = c->gamesCaPath;
  s.fileHost = c->filesHost;
  s.filePort = c->filesPort;
  s.fileCaPath = c->filesCaPath;
  s.title = kTitle;
  s.seed = c->seed;
  s.seedLen = c->seedLen;
  s.downloadDir = c->downloadDir;
  s.availability = c->mayWork;
  s.queryCount = c->queries ? c->queryCount : kNetQueryDefCount;
  s.queries = c->queries ? c->queries : kNetQueryDefs;
  s.formatCount = c->formats ? c->formatCount : kNetRecordFormatCount;
  s.formats = c->formats ? c->formats : kNetRecordFormats;
  s.handlerCount = c->handlers ? c->handlerCount : kNetRequestHandlerCount;
  s.handlers = c->handlers ? c->handlers : kNetRequestHandlers;
  s.threads = 1;
  int rc = NetClientStart(&s);
  if (rc < 0) return rc;
  InstallHooks();
  if (NetReplayPayInfo() < 0) SysLog("NetClientInit: the pending pay record was not queued\n");
  return 0;
}
