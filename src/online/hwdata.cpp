// The input-activity audit block, its start-up load, the per-frame save step and its report.
#include "online/hwdata.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/fs.h"
#include "game/game.h"
#include "online/net_requests.h"

namespace {

constexpr char kAuditDir[] = "/ordwynuser/aud";
constexpr char kFileName[] = "hwdata.000.aud";
constexpr int32_t kThreeDays = 259200;
// The cabinet modes during which the block is not written: a game running, and mode 3.
constexpr int kModeGame = 1, kModeNoSave = 3;
enum { kPathSize = 256, kTimeText = 32, kNumberText = 16 };
// The telemetry record: unit, id, time text, value, text.
enum { kRecUnit = 0, kRecId = 32, kRecTime = 36, kRecValue = 68, kRecText = 72, kRecField = 32 };

struct Default {
  int id;
  const char* name;
  int32_t flags;
  int32_t timeLimit;
};
const Default kDefaults[] = {
    {7, "START", HW_FLAG_START, kThreeDays},    {25, "COIN_1", HW_FLAG_PAY, kThreeDays},
    {26, "COIN_2", HW_FLAG_PAY, kThreeDays},    {27, "DIAG", HW_FLAG_SWITCH, 0},
    {28, "VOL_UP", HW_FLAG_SWITCH, 0},          {29, "VOL_DN", HW_FLAG_SWITCH, 0},
    {30, "BILL", HW_FLAG_PAY, kThreeDays},      {31, "SERVICE", HW_FLAG_SWITCH, 0},
};

struct State {
  HwDataBlock block;
  int64_t now;
  int64_t previous;
  int countdown;
  char path[kPathSize];
  int64_t (*clock)();
};
State g{};

int64_t Now() { return g.clock ? g.clock() : int64_t(time(nullptr)); }

void LoadDefaults() {
  memset(&g.block, 0, sizeof g.block);
  for (int i = 0; i < HW_DATA_ENTRIES; i++) {
    g.block.entries[i].id = i;
    g.block.entries[i].flags = HW_FLAG_UNREPORTED;
  }
  for (const Default& d : kDefaults) {
    HwDataEntry& e = g.block.entries[d.id];
    e.flags = d.flags;
    e.timeLimit = d.timeLimit;
    snprintf(e.name, sizeof e.name, "%s", d.name);
  }
  g.block.version = HW_DATA_VERSION;
  g.block.changes = 0;
  for (HwDataEntry& e : g.block.entries) e.lastEvent = int32_t(g.now);
}

bool LoadFile() {
  FsFile f{};
  if (FsOpen(&f, g.path, FS_READ) != Q7_OK) return false;
  HwDataBlock image;
  bool ok = FsRead(&f, &image, sizeof image) == Q7_OK && image.version == HW_DATA_VERSION;
  FsClose(&f);
  if (!ok) return false;
  // A name is shown and sent as text: it ends within its field whatever the file held.
  for (HwDataEntry& e : image.entries) e.name[HW_DATA_NAME - 1] = '\0';
  g.block = image;
  return true;
}

// The whole block through a temporary beside the file, synced and renamed over it, so a crash
// mid-write leaves the previous block.
bool WriteBlock() {
  HwDataBlock image = g.block;
  image.changes = 0;
  FsReplace r;
  if (FsReplaceBeginHidden(&r, g.path) != 0) return false;
  FsFile f{};
  bool ok = FsOpen(&f, r.tmp, FS_WRITE | FS_CREATE) == Q7_OK;
  if (ok) {
    ok = FsWrite(&f, &image, sizeof image) == Q7_OK;
    ok = FsClose(&f) == Q7_OK && ok;
  }
  ok = ok && FsReplaceCommit(&r) == 0;
  FsReplaceAbort(&r);
  return ok;
}

void PutText(uint8_t* rec, int offset, const char* text) {
  size_t n = strnlen(text, kRecField);
  memcpy(rec + offset, text, n);
}

int Submit(int id, int32_t limit, float value, const char* timeText) {
  uint8_t rec[NET_TELEMETRY_RECORD] = {};
  PutText(rec, kRecUnit, GameUnitName() ? GameUnitName() : "");
  int32_t id32 = id;
  memcpy(rec + kRecId, &id32, sizeof id32);
  char limitText[kNumberText];
  snprintf(limitText, sizeof limitText, "%i", int(limit));
  PutText(rec, kRecText, limitText);
  memcpy(rec + kRecValue, &value, sizeof value);
  PutText(rec, kRecTime, timeText);
  return NetReqSubmitTelemetry(rec) >= 0 ? 1 : 0;
}

}  // namespace

int HardwareDataInit() {
  memset(&g.block, 0, sizeof g.block);
  g.now = Now();
  g.previous = g.now;
  g.countdown = HW_DATA_STEP_FRAMES;
  snprintf(g.path, sizeof g.path, "%s/%s", kAuditDir, kFileName);
  if (!LoadFile()) LoadDefaults();
  return 0;
}

int HwDataFindIndex(int id) {
  if (id >= 0 && id < HW_DATA_ENTRIES && g.block.entries[id].id == id) return id;
  for (int i = 0; i < HW_DATA_ENTRIES; i++)
    if (g.block.entries[i].id == id) return i;
  return -1;
}

void HwDataMarkEvent(int id) {
  int i = HwDataFindIndex(id);
  if (i < 0) return;
  g.block.entries[i].lastEvent = int32_t(Now());
  g.block.entries[i].count = 0;
  g.block.changes++;
}

void HwDataCountMatching(int32_t mask) {
  for (HwDataEntry& e : g.block.entries) {
    if ((e.flags & mask) != mask) continue;
    e.count++;
    g.block.changes++;
  }
}

int HwDataCheck(int id, int* index) {
  int i = HwDataFindIndex(id);
  if (index) *index = i;
  if (i < 0) return -1;
  const HwDataEntry& e = g.block.entries[i];
  if (e.countLimit != 0 && e.count >= e.countLimit) return 1;
  if (e.timeLimit == 0) return 0;
  return Now() - int64_t(e.lastEvent) >= int64_t(e.timeLimit) ? 1 : 0;
}

void HwDataTouch() { g.block.changes++; }
int HwDataGetCount() { return HW_DATA_ENTRIES; }
HwDataEntry* HwDataGetTable() { return g.block.entries; }

int HwDataSaveStep() {
  g.now = Now();
  if (g.now < g.previous) {
    // The clock went back: entries stamped after the new time keep their age.
    for (HwDataEntry& e : g.block.entries)
      if (int64_t(e.lastEvent) > g.now) e.lastEvent = int32_t(g.now + e.lastEvent - g.previous);
  }
  g.previous = g.now;
  int mode = GameGetCabMode();
  if (g.block.changes == 0 || mode == kModeGame || mode == kModeNoSave) return 0;
  if (!WriteBlock()) return -1;  // the changes stay counted: the next step tries again
  g.block.changes = 0;
  return 1;
}

int HwDataSave() {
  if (--g.countdown > 0) return 0;
  g.countdown = HW_DATA_STEP_FRAMES;
  HwDataSaveStep();
  return 0;
}

int HwDataReport() {
  char timeText[kTimeText];
  time_t t = time_t(Now());
  struct tm local;
  localtime_r(&t, &local);
  strftime(timeText, sizeof timeText, "%Y-%m-%d %H:%M:%S", &local);
  int queued = 0;
  for (int i = 0; i < HW_DATA_ENTRIES; i++) {
    const HwDataEntry& e = g.block.entries[i];
    if (e.flags & HW_FLAG_UNREPORTED) continue;
    queued += Submit(HW_REPORT_COUNT_BASE + i, e.countLimit, float(e.count), timeText);
    queued += Submit(HW_REPORT_TIME_BASE + i, e.timeLimit, float(Now() - e.lastEvent), timeText);
  }
  return queued;
}

const char* HwDataPath() { return g.path; }
int HwDataChanges() { return g.block.changes; }
void HwDataSetClock(int64_t (*now)()) { g.clock = now; }
