// The input-activity audit: for each of 33 cabinet inputs, when it last fired and how often since,
// so the server sees a coin mechanism, bill acceptor or start button that went quiet. The block is
// one little-endian image, "hwdata.000.aud" in the audit folder.
#pragma once
#include <cstdint>

enum {
  HW_DATA_ENTRIES = 33,
  HW_DATA_NAME = 16,
  HW_DATA_VERSION = 2,
  HW_DATA_BLOCK_SIZE = 1328,
  HW_DATA_STEP_FRAMES = 60,  // the save step runs on every 60th frame
};
enum : int32_t {
  HW_FLAG_PAY = 0x1,  // coin or bill input
  HW_FLAG_SWITCH = 0x2,
  HW_FLAG_START = 0x4,
  HW_FLAG_UNREPORTED = 0x20,
};
// Telemetry ids of the report: count records at 100 + index, time records at 200 + index.
enum { HW_REPORT_COUNT_BASE = 100, HW_REPORT_TIME_BASE = 200 };

struct HwDataEntry {
  int32_t id;
  int32_t flags;
  int32_t countLimit;  // 0 none
  int32_t timeLimit;   // seconds, 0 none
  int32_t lastEvent;   // seconds since 1970
  int32_t count;       // events since the last stamp
  char name[HW_DATA_NAME];
};
struct HwDataBlock {
  int32_t version;
  int32_t changes;  // events since the last save
  HwDataEntry entries[HW_DATA_ENTRIES];
};
static_assert(sizeof(HwDataEntry) == 40 && sizeof(HwDataBlock) == HW_DATA_BLOCK_SIZE);

int HardwareDataInit();  // always 0
void HwDataMarkEvent(int id);
void HwDataCountMatching(int32_t mask);
// 1 due (count limit reached, or time limit passed), 0 not, -1 unknown id; the index through
// index when given.
int HwDataCheck(int id, int* index);
int HwDataFindIndex(int id);
void HwDataTouch();
int HwDataGetCount();
HwDataEntry* HwDataGetTable();
int HwDataSave();    // the per-frame step; 0
int HwDataReport();  // queues the telemetry records; the number queued

// The block's file, the pending change count, and the clock (null: time()) for the tests.
const char* HwDataPath();
int HwDataChanges();
void HwDataSetClock(int64_t (*now)());
// Runs the save step at once instead of after the frame countdown; its result: 1 written, 0 not
// due (no change, or a game running), -1 the write failed (the change count kept).
int HwDataSaveStep();
