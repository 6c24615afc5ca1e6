// The light-gun tracker's camera side: the gun status word and its diagnostic text, the geometry
// helpers, the camera connection manager with its serial protocol and reader threads, the gun
// table file and the output pattern thread. The operation names are the tracker library's own
// (irt_, cmgr_, guninfo_, mo_) and are kept as the cabinet layer knows them.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// ---- Time and console seams ---------------------------------------------------------------------

// Microseconds since 1970 of the wall clock; the millisecond clock and the status times derive
// from it. Null restores gettimeofday.
typedef int64_t (*TrkClockFn)();
void TrkSetClock(TrkClockFn fn);
// The millisecond clock: seconds * 1000 + microseconds / 1000, wrapping at 32 bits.
int32_t TrkMsClock();
int64_t TrkCalendarNow();  // seconds since 1970
// Every sleep of the manager, readers and pattern thread. Null restores SleepMs.
typedef int (*TrkSleepFn)(int ms);
void TrkSetSleep(TrkSleepFn fn);
int TrkSleep(int ms);
// Every console line of the tracker also goes to this sink when set (tests read them back).
typedef void (*TrkPrintSink)(const char* text);
void TrkSetPrintSink(TrkPrintSink fn);
int TrkPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Gun status word ---------------------------------------------------------------------------

enum IrtStatusBit {
  IRT_ST_P1_NOT_CONNECTED = 0,
  IRT_ST_P2_NOT_CONNECTED = 1,
  IRT_ST_P1_READ_ERROR = 2,
  IRT_ST_P2_READ_ERROR = 3,
  IRT_ST_P1_WRITE_ERROR = 4,
  IRT_ST_P2_WRITE_ERROR = 5,
  IRT_ST_NO_GUN_TABLE = 6,
  IRT_ST_PORT_OPEN_ERROR = 7,
  IRT_ST_P1_NO_LIGHTS = 8,
  IRT_ST_P2_NO_LIGHTS = 9,
  IRT_ST_P1_CORRUPTED = 10,
  IRT_ST_P2_CORRUPTED = 11,
  IRT_ST_P1_TOO_MANY_DOTS = 12,
  IRT_ST_P2_TOO_MANY_DOTS = 13,
  IRT_ST_TEXT_COUNT = 14,  // bits 14 to 31 have no text
  IRT_ST_BITS = 32,
};
enum { IRT_STATUS_TEXT_SIZE = 4096 };

int irt_statusClear();
int irt_statusRaise(uint32_t mask);
int irt_statusLower(uint32_t mask);  // -1 when none of the mask's bits is set
int irt_statusGet(uint32_t* out);
int irt_statusText(const char** out);
const char* irt_statusFaultText(int bit);  // null for bits without a text
int64_t irt_statusRaisedTime(int bit);
int64_t irt_statusClearedTime(int bit);

int irt_setReferencePoint(float x, float y);
int irt_getReferencePoint(float* x, float* y);
int irt_setAimMode(int p, int mode);
int irt_getAimMode(int p);
// The camera values the readers hand to the tracking records (players 0 and 1 only).
int irt_setGunFirmwareVersion(int value, int p);
int irt_getGunFirmwareVersion(int p);
int irt_setZReportMatch(const uint8_t* first, const uint8_t* second, int p);
int irt_getZReportMatch(int p);
// Every record value above back to its load value (tests, and a restart of the tracker).
void irt_recordReset();

// ---- Geometry ------------------------------------------------------------------------------------

struct IrtVec {
  double x, y, z;
};
void IrtVecSet(IrtVec* v, double x, double y, double z);
void IrtVecZero(IrtVec* v);
double IrtVecLength(const IrtVec* v);
void IrtVecNormalise(IrtVec* v);
void IrtVecAdd(IrtVec* v, const IrtVec* w);
void IrtVecScale(IrtVec* v, double s);
void IrtVecNegate(IrtVec* v);
IrtVec IrtVecSum(const IrtVec* a, const IrtVec* b);
IrtVec IrtVecDiff(const IrtVec* a, const IrtVec* b);
IrtVec IrtVecCross(const IrtVec* a, const IrtVec* b);
double IrtVecDot(const IrtVec* a, const IrtVec* b);
IrtVec IrtVecScaled(const IrtVec* v, double s);

float irt_dot2(float ax, float ay, float bx, float by);
float irt_angle3(float ax, float ay, float bx, float by, float cx, float cy);
int irt_rotateAround(float px, float py, float cx, float cy, float angle, int ignored, float* x,
                     float* y);
int irt_rotateScaleAround(float px, float py, float cx, float cy, float angle, int ignored,
                          float scale, float* x, float* y);
int irt_segmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                      float dy);
int irt_segmentPoint(float ax, float ay, float bx, float by, float cx, float cy, float* x,
                     float* y, float* u, float* v);

// ---- Camera connection manager -------------------------------------------------------------------

enum {
  CMGR_SLOTS = 32,
  CMGR_SPOTS = 255,
  CMGR_SPOT_BYTES = 12,
  CMGR_SPOT_BUFFER = CMGR_SPOTS * CMGR_SPOT_BYTES,  // 3060
  CMGR_INPUTS = 5,
  CMGR_TEXT = 32,
  CMGR_DISCONNECT_LOG = 8,
  CMGR_FLAG_GUN_TABLE = 0x1,
};
enum CmgrCommand {
  CMGR_CMD_W1 = 0,
  CMGR_CMD_W2 = 1,
  CMGR_CMD_W3 = 2,
  CMGR_CMD_W5 = 3,
  CMGR_CMD_W6 = 4,
};

int cmgr_init(int flags);
int cmgr_quit();
int cmgr_request_scan(int n);
int cmgr_set_scan_always(int flag);
int cmgr_get_connection_stats(int p, int* receiving, int* switches, int* bad, int* version);
int cmgr_get_frame_counter(int p);
int cmgr_get_spots(int p, void* out);  // out holds CMGR_SPOT_BUFFER bytes
int cmgr_get_g_half(int p, int n);
int cmgr_get_g_value(int p, int n);
int cmgr_get_g_bit(int p, int n);
int cmgr_get_camera_type(int p, int* out);
int cmgr_get_gun_info_fields(int p, int* a, int* b, int* c, int* d, int* e, int* f);
int cmgr_reset_gun_info(int p);
int cmgr_get_cabinet_firmware_version();
int cmgr_pop_disconnect(int32_t* time, char* serial, int* player);  // serial: CMGR_TEXT bytes
int cmgr_send_command(int p, int type, const char* payload);
int cmgr_swap_players();
// The state of one connection, for the diagnostics and the tests: the slot of the first
// connection serving p. -1 when none.
struct CmgrSlotView {
  int port, firmwareType, player, connectionId;
  int packetCount, badPacketCount, receiving, switchCount, spotCount, frameCounter;
  char serial[CMGR_TEXT], devicePath[CMGR_TEXT];
};
int CmgrGetSlotView(int p, CmgrSlotView* out);
int CmgrConnectionCount();
int CmgrPendingScans();
int CmgrIsRunning();

// One device found by a scan.
struct CmgrDevice {
  char devicePath[CMGR_TEXT];
  char serial[CMGR_TEXT];
};
// Walks "devices" under the sysfs root (depth 7, name order, links not followed) for "ttyUSB"
// names of the distributor's cameras. The count found (entries up to max), or -1.
int CmgrScanDevices(CmgrDevice* out, int max);
// The device of one sysfs path ("/dev/ttyUSBn" and the serial of the folder two levels up): 0
// when it is a camera with a usable path and serial, else -1.
int CmgrDeviceFromPath(const char* sysPath, CmgrDevice* out);

// ---- Serial protocol ---------------------------------------------------------------------------

enum {
  CMGR_MAX_PACKET = 10241,  // bytes from the letter on without a 'z': the packet is rejected
  CMGR_BYTE_WAIT_MS = 100,
  CMGR_INACTIVITY_MS = 5000,
  CMGR_BAUD_FAST = 1500000,
};
enum CmgrFrameEvent {
  CMGR_FRAME_MORE = 0,    // the byte was taken into a packet (or is its start)
  CMGR_FRAME_PACKET = 1,  // a packet was accepted: Packet()/Length() hold it
  CMGR_FRAME_BAD = 2,     // a packet was rejected
  CMGR_FRAME_OTHER = 3,   // a first byte that cannot start a packet
};
enum CmgrBadKind { CMGR_BAD_NONE, CMGR_BAD_CRC, CMGR_BAD_INTERRUPTED, CMGR_BAD_TOO_LONG };
// Frames a byte stream into packets.
struct CmgrFramer {
  uint8_t buf[CMGR_MAX_PACKET + 2];
  int len = 0;      // bytes of the packet so far, 0 between packets
  int checkLeft = 0;  // checksum characters still to come
  int badKind = CMGR_BAD_NONE;
  int received = 0, computed = 0;  // of the last checksum failure
};
int CmgrFramerPush(CmgrFramer* f, uint8_t byte);
void CmgrFramerReset(CmgrFramer* f);

uint8_t cmgr_checksum(const uint8_t* bytes, int length);
// Base-16 value of at most n characters, stopping at the first non-digit.
int CmgrParseHex(const uint8_t* s, int n);

// One decoded report, before it is stored in a slot.
struct CmgrReport {
  uint8_t letter;
  int spotCount;
  float spots[CMGR_SPOTS][3];
  int inputMask;  // bit n: input value n was written
  int inputs[CMGR_INPUTS];
  int info[4], infoByte, firmware, cameraType;
  uint8_t zFirst[32], zSecond[32];
};
// Decodes an accepted packet (letter ... 'z' cc) of the firmware type. 0, or -1 for a letter
// that is no report.
int cmgr_decode_report(const uint8_t* packet, int length, int firmwareType, CmgrReport* out);
// Builds a command (type CmgrCommand); the length, 0 for an unknown type. out: 16 bytes.
int CmgrBuildCommand(int type, const char* payload, uint8_t* out);
// Port set-up for a firmware kind: 1, or 0 when the settings cannot be applied.
int cmgr_set_port(int port, int firmwareType);
enum CmgrReadResult { CMGR_READ_OK = 0, CMGR_READ_FAIL = -1, CMGR_READ_IDLE = 1 };
// Reads exactly count bytes; each wait for data is bounded. With idleReturns, a wait that
// times out before any byte returns CMGR_READ_IDLE; otherwise timeouts go on waiting until
// *kill is set (then CMGR_READ_FAIL).
int cmgr_read_exact(int port, int count, uint8_t* buffer, int offset, int idleReturns,
                    const std::atomic<int>* kill);

// ---- Gun table and firmware --------------------------------------------------------------------

enum { GUNINFO_RECORDS = 32 };
int guninfo_read();
int guninfo_update(int connected, const char* serial, int player, int version);
int guninfo_find_player(const char* serial);
int guninfo_commit();
int guninfo_compact();
int guninfo_print();
int guninfo_count();
void guninfo_clear();
// Called after each line written by a commit (tests break a save there). Null: none.
typedef void (*GuninfoWriteHook)(int line);
void GuninfoSetWriteHook(GuninfoWriteHook fn);
int cmgr_locate_cabinet_firmware();

// ---- Output patterns -------------------------------------------------------------------------

enum { MO_PLAYERS = 2, MO_MAX_STEPS = 4096 };
int mo_mode_start();
int mo_mode_stop();
// steps: {a, b, ms} triples ended by a = -1 (at most MO_MAX_STEPS steps).
int mo_mode_set_pattern(int player, const int* steps);
int MoHasPattern(int player);
int MoLoopsRunning();  // loops running now (0 or 1)
