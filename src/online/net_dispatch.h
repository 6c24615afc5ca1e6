// The cabinet's periodic online work: one static table of jobs (adjustments, advertisements, the
// server time, the tournament status, hardware and counter reports, the IMEI, the servers'
// addresses) walked once every 300th frame while the cabinet mode allows online work.
#pragma once
#include <cstdint>
#include <ctime>

struct ModemRequest;
struct NetRequest;
struct TelemetrySample;

enum {
  DISPATCH_JOB_COUNT = 17,
  DISPATCH_FRAMES = 300,  // frames between two examinations of the table
  DISPATCH_START_SPREAD = 300,  // the first examination comes after 0..300 frames
};
// Connection mask bits of a job.
enum { DISPATCH_LINK_ETHERNET = 1, DISPATCH_LINK_MODEM = 2, DISPATCH_LINK_WIFI = 4 };
// The refresh process of the servers' addresses: id 29 of group 16.
enum : int32_t { DISPATCH_REFRESH_PROC_ID = 0x1001D };
#define DISPATCH_REFRESH_PROC_NAME "UpdateServerInfoProc"

struct ScheduledJob {
  int64_t interval;   // microseconds, the reload value
  int64_t remaining;  // microseconds
  uint32_t lastRun;   // seconds since 1970
  uint32_t mask;      // DISPATCH_LINK_* bits the job runs on
  void (*run)();
};

// The epoch time and the microsecond clock become the first dispatch time; the countdown a random
// 0..300 frames. 0.
int DispatchInit();
// The per-frame step. 0.
int DispatchLoop();
// 1 in the attract, coin-page and operator modes (2, 4, 5), else 0.
int OnlineStateAllowsJobs();
// The connection mask bit of a connection type.
uint32_t DispatchLinkBit(int connectionType);

// The table as it stands (remaining times and last runs change as it runs), the countdown, and
// the local time taken at the last examination.
const ScheduledJob* DispatchJobs();
int DispatchCountdown();
const struct tm* DispatchLocalTime();

// Where the dispatcher reads its clocks, the cabinet mode and the link (null members: the
// system's own), for the tests.
struct DispatchSeams {
  uint64_t (*micros)();
  int64_t (*epoch)();
  int (*cabinetMode)();
  int (*connectionType)();
};
void DispatchSetSeams(const DispatchSeams* seams);  // null: the system's

// What the jobs call (null members: this system's builders and drivers), so a test records them.
struct DispatchActions {
  int (*getUnitAdjustments)();
  int (*getAdvertisements)(int timeout);
  int (*adQueueDownloads)();
  int (*getTimestamp)(uint32_t* handle, int timeout, int (*onReply)(NetRequest*));
  int (*getTournamentStatus)();
  int (*hwDataReport)();
  int (*sampleSensors)(const TelemetrySample** samples);  // the count; the samples out
  int (*submitTelemetry)(const uint8_t* record);
  int (*modemOp)(ModemRequest* request);
  int (*setImeiRecord)(const uint8_t* record);
  int (*submitCounters)();
};
void DispatchSetActions(const DispatchActions* actions);  // null: the system's
