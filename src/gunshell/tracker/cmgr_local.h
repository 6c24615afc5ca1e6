// The connection slot table, shared by the manager, the reader threads and the queries.
#pragma once
#include <atomic>
#include <mutex>

#include "gunshell/tracker/tracker.h"

struct CmgrSlot {
  std::atomic<int> inUse{0};
  std::atomic<int> kill{0};
  std::atomic<int> ended{0};
  std::atomic<int> packetCount{0};
  std::atomic<int> badCount{0};
  std::atomic<int> receiving{0};
  std::atomic<int> switchCount{0};
  std::atomic<int> firmwareType{0};
  std::atomic<int> portOpen{0};
  // Read by a command's writer under the port's own lock:
  std::atomic<int> port{-1};
  std::atomic<int> connectionId{0};
  // Under the table's lock:
  int player = 0;
  float* spots = nullptr;  // CMGR_SPOTS x {x, y, size}
  int spotCount = 0;
  int frameCounter = 0;
  int halves[CMGR_INPUTS] = {}, values[CMGR_INPUTS] = {}, bits[CMGR_INPUTS] = {};
  int info[4] = {};
  uint8_t infoByte = 0, firmware = 0;
  int cameraType = 0;
  char serial[CMGR_TEXT] = {};
  char devicePath[CMGR_TEXT] = {};
};

struct CmgrState {
  std::mutex lock;  // the slot table
  CmgrSlot slots[CMGR_SLOTS];
  std::mutex writeLock[CMGR_SLOTS];  // one writer per port at a time
  std::atomic<int> pendingScans{0};
  std::atomic<int> scanAlways{0};
  std::atomic<int> gunTable{0};
  std::atomic<int> quit{0};
  std::atomic<int> ended{1};
  std::atomic<int> running{0};
};
CmgrState& CmgrGlobal();

// Marks the slot free and every field back to its start value (table lock held).
void CmgrSlotClear(CmgrSlot* s);
// The reader thread body; arg is the connection id.
void cmgr_thread_conn_read(void* arg);
// The firmware version found in the firmware folder.
void CmgrSetCabinetFirmware(int version);
