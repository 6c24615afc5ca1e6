// The typed requests this cabinet sends, their payload records and reply handlers. Each builder
// queues one request on the message list and returns NetQueueRequest's result.
#pragma once
#include <cstdint>

struct NetRequest;

enum NetRequestType {
  NET_TYPE_PURGE_CACHE = 1,
  NET_TYPE_RETRY_NOW = 2,
  NET_TYPE_TOURNAMENT_STATUS = 9,
  NET_TYPE_SET_ADJUSTMENT = 11,
  NET_TYPE_UNIT_ADJUSTMENTS = 12,
  NET_TYPE_PAY_INFO = 13,
  NET_TYPE_ADVERTISEMENTS = 15,
  NET_TYPE_KNOWN_ADS = 16,
  NET_TYPE_TIMESTAMP = 18,
  NET_TYPE_TELEMETRY = 19,
  NET_TYPE_PHYSICAL_GAME = 21,
  NET_TYPE_BUILD_DATA = 22,
  NET_TYPE_IMEI = 25,
  NET_TYPE_MIRROR_AUDIT = 26,
  NET_TYPE_GAME_PLAY = 28,
};

enum {
  NET_UNIT_ID = 32,
  NET_TEXT32 = 32,
  NET_ADJ_RECORD = 104,
  NET_PAY_RECORD = 144,
  NET_TELEMETRY_RECORD = 104,
  NET_BUILD_RECORD = 128,
  NET_IMEI_RECORD = 64,
  NET_MIRROR_RECORD = 100,
  NET_GAME_PLAY_RECORD = 232,
  NET_TIME_REPLY = 32,
  NET_ADJUSTMENT_ROWS = 37,  // the adjustments query's rows
};

// Cache seconds of the link-dependent requests.
enum {
  NET_LIFETIME_DAY = 86400,
  NET_LIFETIME_ADS = 10800,
  NET_LIFETIME_ADJUSTMENTS = 3600,
  NET_LINK_DIALUP = 1,
  NET_LINK_CELLULAR = 3,
};

// The pay record between its coin line and its kept message, as a named audit file.
#define NET_PAY_JOURNAL_NAME "PayInfoPending"
enum NetPayResult {
  NET_PAY_NO_TRAIL = -20,      // a trail of 0 names no pay record
  NET_PAY_REPLAY_FAILED = -21,
};

// The coin audit lines: "/ordwynuser/coinaud/" + year and month of the time text + ".txt".
#define NET_COIN_AUDIT_FOLDER "/ordwynuser/coinaud/"

int NetReqPurgeCache(uint32_t* handle);
int NetReqRetryNow(uint32_t* handle);
int NetReqGetTournamentStatus();
int NetReqSetAdjustment(uint32_t* handle, const uint8_t* record, int length);
int NetReqSetAdjustmentList(const uint8_t* records, int count);
int NetReqGetUnitAdjustments();
int NetReqSyncAdjustments(uint32_t* handle, int count, const uint8_t* records);
int NetSubmitPayInfo(const char* timeText, int kind, float amount, const char* label,
                     int sequence);
// The same under a trail the caller reserved earlier: a resend adds no second coin line, and the
// database keeps one row per unit and trail.
int NetSubmitPayInfoTrail(uint32_t trail, const char* timeText, int kind, float amount,
                          const char* label, int sequence);
// At the client's start: the pay record a kill stopped between its coin line and its queueing is
// queued (1), none was waiting (0), or it could not be queued (NET_PAY_REPLAY_FAILED).
int NetReplayPayInfo();
int NetReqGetAdvertisements(int timeout);
int NetReqGetTimestamp(uint32_t* handle, int timeout, int (*onReply)(NetRequest*));
int NetReqSubmitTelemetry(const uint8_t* record);
int NetReqGetPhysicalGameRecord(uint32_t* handle);
int NetReqSetBuildData();
int NetReqSetIMEI();
int NetReqSetIMEIRecord(const uint8_t* record);
int NetReqSubmitMirrorAudit(const uint8_t* record);
int NetReqSubmitGamePlayInfo(const char* textA, const char* textB, int seconds1, int seconds2,
                             int value);

// Reply handlers; each releases its message.
int NetOnReleaseReply(NetRequest* m);
int NetOnIgnoreRowsReply(NetRequest* m);
int NetOnOnlineModeReply(NetRequest* m);
int NetOnAdjustmentsReply(NetRequest* m);
int NetOnAdsListReply(NetRequest* m);
int NetOnKnownAdsReply(NetRequest* m);
int NetOnTimestampReply(NetRequest* m);

int NetOnlineMode();
void NetSetOnlineMode(int mode);
int NetTimeSynchronised();
// The cache seconds of the link-dependent requests from the connection type (0 unknown).
void NetSetLinkLifetimes(int connectionType);
int NetLifetimeOf(int type);
// The detached messages' handlers, by type (the client's type handler table).
struct NetTypeHandler;
extern const NetTypeHandler kNetRequestHandlers[];
extern const int kNetRequestHandlerCount;
