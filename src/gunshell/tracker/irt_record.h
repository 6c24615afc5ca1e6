// The tracker's per-player tracking record and library-wide state, shared by the tracking threads,
// the camera readers, the output-pattern thread and the host's queries.
//
// The frame's working data (spot records, groups, LED memory and offsets, the match threshold,
// the aim-mode-0 memory) are the aim side's (irt_aim.h). After each frame the tracking thread
// publishes here what the host reads of it (quality, LED seen flags, centre offsets, the spot
// and group exports, the saved groups), so the queries never touch a frame being computed.
//
// Threading: every field another thread reads or writes is a std::atomic, written whole; an aim
// sample's (x, y), the centre offsets and the decision offset are each one 64-bit word so that a
// reader never sees x of one value with y of another. The exports and saved groups are copied
// under the record's exportLock.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "gunshell/tracker/irt_aim.h"
#include "gunshell/tracker/tracker.h"

enum {
  IRT_CHANNELS = 3,
  IRT_HISTORY = 4,
  IRT_CABINET_TYPES = 9,
  IRT_CABINET_TYPE_AT_LOAD = 3,
  IRT_WIDTH = 800,
  IRT_HEIGHT = 600,
  IRT_CENTRE_X = 400,
  IRT_CENTRE_Y = 300,
  IRT_AIM_OFFSET_X = 490,
  IRT_AIM_OFFSET_Y = -20,
  IRT_OUTPUT_PERIOD = 100,
  IRT_OUTPUT_PARAM = 24,
  IRT_SPOT_EXPORT_BYTES = IRT_MAX_SPOTS * 8,  // 2040: {float x, float y} per entry
};
constexpr float IRT_WIDTH_F = IRT_WIDTH, IRT_HEIGHT_F = IRT_HEIGHT;
constexpr float IRT_CAMERA_SCALE = 1.25f;  // 640 x 480 camera grid to 800 x 600

// ---- Packed point: (x, y) floats as one 64-bit word -----------------------------------------

struct IrtPoint {
  float x, y;
};
struct IrtAtomicPoint {
  std::atomic<uint64_t> word{0};
  void Store(float x, float y) { word.store(IrtPackPoint(x, y)); }
  IrtPoint Load() const {
    IrtPoint p;
    IrtUnpackPoint(word.load(), &p.x, &p.y);
    return p;
  }
};

struct IrtAimSample {
  IrtAtomicPoint xy;
  std::atomic<int32_t> flag{0};  // tracked-only sample
};

// ---- The tracking record -------------------------------------------------------------------------

struct IrtPlayerState {
  // Outputs (host, tracking thread and pattern thread).
  std::atomic<int32_t> outputPeriod[IRT_CHANNELS];
  std::atomic<int32_t> outputParam[IRT_CHANNELS];
  std::atomic<int32_t> outputMode[IRT_CHANNELS];
  std::atomic<int32_t> firmwareVersion{0};

  // Calibration.
  std::atomic<int32_t> aimOffsetX{IRT_AIM_OFFSET_X}, aimOffsetY{IRT_AIM_OFFSET_Y};
  // The LED decision part's offset store (floats), which aim mode 2 uses and
  // irt_getAimOffset reads back.
  IrtAtomicPoint decideOffset;
  IrtAtomicPoint centreOffset;  // camera position of the reference point minus (400, 300)
  IrtAtomicPoint decideCentreOffset;  // the same as aim mode 2's detector found it

  // Results the host reads.
  std::atomic<float> quality{0};
  std::atomic<int32_t> aimMode{0};
  IrtAimSample history[IRT_HISTORY];  // newest first
  std::atomic<int32_t> ledSeen[IRT_MAX_LEDS];
  std::atomic<int32_t> lostFrames{0};
  std::atomic<uint8_t> aimLost{0};
  std::atomic<uint8_t> aimInvalid{1};
  std::atomic<float> aimStep{0};
  std::atomic<int32_t> frameCounter{0};
  std::atomic<float> meanNeighbourDistance{0};  // -1 marks a frame of at most 2 spots
  std::atomic<int32_t> trackedOnly{0};
  std::atomic<int32_t> mode2Active{0};  // the newest frame was computed by aim mode 2

  // Camera side (readers, thread).
  std::atomic<int32_t> zReportMatch{0};
  std::atomic<int32_t> w1Sent{1};
  std::atomic<int32_t> cameraType{0};
  std::atomic<int32_t> flip{0};

  std::atomic<int32_t> jumpCount{0};
  std::atomic<int32_t> spotCount{0};  // of the newest frame

  // Copies for the host, under exportLock.
  std::mutex exportLock;
  float spotExport[IRT_MAX_SPOTS][2];
  int32_t spotExportCount = 0;
  float groupExport[IRT_MAX_GROUPS][2];
  int32_t groupExportCount = 0;
  IrtSavedGroup saved[IRT_MAX_GROUPS];
  int32_t savedCount = 0;
};

// ---- Library-wide state --------------------------------------------------------------------------

typedef void (*IrtLogFn)(const char* text);

struct IrtSystem {
  IrtPlayerState players[IRT_PLAYERS];
  std::atomic<int32_t> cabinetType{IRT_CABINET_TYPE_AT_LOAD};
  std::atomic<int32_t> threadsEnabled{1};
  std::atomic<int32_t> stop{1};
  std::atomic<int32_t> swapBusy{0};
  std::atomic<int32_t> started{0};
  std::atomic<float> meanSpotDistance{0};
  std::atomic<IrtLogFn> logCallback{nullptr};
  std::atomic<uint32_t> pending{0};
};
IrtSystem& IrtGlobal();

// The record of a player, or null outside 0 and 1 (every per-player operation refuses those).
IrtPlayerState* IrtPlayer(int p);
// Every field of both records and of the system state back to its load value (the tracking
// threads must not run).
void IrtStateReset();
// One record to the values irt_systemStart gives it.
void IrtPlayerStart(int p);

// LEDs of the current cabinet type (10, or 12 on types 5 and 6) and its layout table.
int IrtLedCount();
int IrtLedCountOf(int type);
const double (*IrtLedTable(int type))[2];

// ---- Frame bookkeeping -----------------------------------------------------------------------

enum IrtAimModeId { IRT_AIM_MODE_0 = 0, IRT_AIM_MODE_1 = 1, IRT_AIM_MODE_2 = 2 };
// After a mode has found the frame's aim point (hasPoint 1) or none: the history, the aim
// step, the jump rule (aim mode 0 only) and the lost flags. A non-finite point is none.
void IrtRecordAimSample(int p, int mode, int hasPoint, float x, float y);

// One aim computation for the player's newest frame, the mode chosen by the cabinet type and
// the aim mode; it ends by counting the frame. Tests replace it to script frames (null: the
// tracker's own).
typedef void (*IrtAimFrameFn)(int p);
void IrtSetAimFrame(IrtAimFrameFn fn);
void IrtRunAimFrame(int p);

// ---- Public operations -----------------------------------------------------------------------

int irt_systemStart();
int irt_systemStop();
int irt_setThreadsEnabled(int flag);
int irt_systemSetCabinetType(int type);
int irt_getLedTable(const double (**out)[2]);
const char* irt_getVersion();
int irt_setLogCallback(IrtLogFn fn);
int irt_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

int irt_getRawAimPoint(int p, float* x, float* y);
int irt_getAimPoint(int p, float* x, float* y, int mark);  // extrapolated
int irt_getAimPointWait(int p, float* x, float* y);
int irt_isAimInvalid(int p);
int irt_getQuality(int p, uint32_t* out);  // the float's 32-bit pattern
int irt_getAimStep(int p, float* out);
float irt_getSpotStatA(int p);
int irt_getSpotStatB(int p, uint32_t* out);  // the mean spot distance's 32-bit pattern
float irt_getMeanSpotDistance();
int irt_getLedVisibility(int p, int32_t* out);
int irt_getSpots(int p, void* out);   // IRT_SPOT_EXPORT_BYTES
int irt_getGroups(int p, void* out);  // IRT_SPOT_EXPORT_BYTES
// The saved groups of the newest frame (at most max); the count copied.
int IrtGetSavedGroups(int p, IrtSavedGroup* out, int max);
int irt_getSpotCount(int p);
IrtSpot* irt_getSpot(int p, int i);
int irt_getW1Sent(int p);
int irt_setFlip(int p, int flag);
int irt_setPending(const void* source);
int irt_getStatusWord(uint32_t* out);

int irt_setAimOffset(int p, int x, int y);
int irt_getAimOffset(int p, int* x, int* y);
int irt_getCentreOffset(int p, float* x, float* y);
int irt_updateAimOffset(int p);

int irt_gunsSendW1();
int irt_swapGuns();
int irt_isSwapBusy();
int irt_sendGunOutput(int p, int channel);
int irt_setGunOutputMode(int p, int mode, int channel);
int irt_setGunOutputPeriod(int p, int period, int channel);
int irt_setGunOutputParam(int p, int param, int channel);
// The W5 payload of a channel setting (7 bytes with its end); 0, or -1 for a mode that sends
// nothing.
int IrtBuildOutputPayload(int channel, int mode, int param, int period, char* out);

int irt_getGunInput0(int p);
int irt_getGunInput1(int p);
int irt_getGunInput2(int p);
int irt_getGunInput(int p, int n);
int irt_getGunInputBit0(int p);
int cmgr_get_connection_value(int p, int n);
int cmgr_get_gun_info(int p, int* out);  // out[0..3] and the two bytes after them (5 words)
int irt_resetGunInfo(int p);
