// DNIO: the USB I/O board library. The board talks in 64-byte interrupt reports; a poll thread
// decodes input reports into a triple-buffered sample and queues change events, the main thread
// takes the latest sample once a frame (DNIO_SampleInput), dispatches the queued events to the
// objects' callbacks (object, type, value) and sends the output reports the setters changed
// (DNIO_SendOutputs). Everything is addressed by object number 0..63.
#pragma once
#include <cstdint>

enum {
  DNIO_ERROR = -1,
  DNIO_INVALID_OBJECT = -2,
  DNIO_DISCONNECTED = -3,
  DNIO_NOT_USED = -4,
  DNIO_READ_ERROR = -5,
  DNIO_WRITE_ERROR = -6,
  DNIO_TIMEOUT = -7,
  DNIO_OVERFLOW = -8,
  DNIO_DEV_HANDLE_NULL = -9,
  DNIO_BAD_RGB_GROUP = -11,
  DNIO_BAD_RGB_LED = -12,
  DNIO_BAD_LINK_MODE = -13,
};
enum {
  DNIO_EV_TICKETS_LEFT = 1,  // the count a dispenser still has to pay
  DNIO_EV_STATUS = 2,        // a dispenser's status bits
  DNIO_EV_COUNT = 3,         // a switch's transition count, an analog or board value
};
enum {
  DNIO_OBJ_SWITCH_LAST = 18,
  DNIO_OBJ_ANALOG0 = 19,
  DNIO_OBJ_BOARD_STATUS = 23,
  DNIO_OBJ_VALUE24 = 24,
  DNIO_OBJ_VALUE25 = 25,
  DNIO_OBJ_COUNTER = 26,
  DNIO_OBJ_VERSION = 27,
  DNIO_OBJ_BYTE28 = 28,
  DNIO_OBJ_COIN_METER1 = 29,
  DNIO_OBJ_COIN_METER2 = 30,
  DNIO_OBJ_NIBBLE1 = 31,
  DNIO_OBJ_NIBBLE2 = 32,
  DNIO_OBJ_DISPENSER1 = 33,
  DNIO_OBJ_DISPENSER2 = 34,
  DNIO_OBJ_UPDATE = 35,
  DNIO_OBJ_OUTPUT0 = 36,
  DNIO_OBJ_LAMP0 = 44,
  DNIO_OBJ_AUX_IN = 60,
  DNIO_OBJ_AUX_OUT = 61,
  DNIO_OBJ_RGB1 = 62,
  DNIO_OBJ_RGB2 = 63,
  DNIO_OBJECTS = 64,
  DNIO_TICKETS_MAX = 1023,
  DNIO_LAMP_LEVELS = 4096,
};
// The board on the wire.
enum : uint16_t {
  DNIO_VENDOR = 0x0C70,
  DNIO_PRODUCT = 0x0780,
  DNIO_BOOT_VENDOR = 0x15A2,
  DNIO_BOOT_PRODUCT = 0x0035,
};
enum {
  DNIO_REPORT = 64,
  DNIO_EP_IN = 0x81,
  DNIO_EP_OUT = 0x02,
  DNIO_TIMEOUT_MS = 100,
  DNIO_RECONNECT_MS = 5000,
  DNIO_QUEUE = 256,
  DNIO_HOLD_OFF_REPORTS = 5,
  DNIO_LINK_MODE_DEFAULT = 0xA5,
  DNIO_FLAG_DIRECT_EVENTS = 0x10000,  // callbacks run on the poll thread
};
typedef int (*DNIO_Callback)(int object, int type, int value);

// Connection.
int DNIO_Init();
int DNIO_Connect();
int DNIO_ConnectEx(int flags);
int DNIO_Disconnect();
int DNIO_IsConnected();  // 0 connected, else DNIO_DISCONNECTED
int DNIO_SampleInput();

// Events.
int DNIO_SetCallback(int object, DNIO_Callback callback);
int DNIO_DispatchEvents();

// Errors.
int DNIO_GetLastError();
void DNIO_ClearError();
const char* DNIO_ErrorName(int code);
int DNIO_IsError(int code);

// Getters, from the current sample.
int DNIO_GetInputState(int object);  // 1 on, 2 off
int DNIO_GetInputCount(int object);
int DNIO_GetInputTimed(int object, int* count, int* ms);
int DNIO_GetAnalog(int object, int* ms);
int DNIO_GetValue(int object);
int DNIO_GetNibble(int object);
int DNIO_GetBoardStatus();
int DNIO_GetTicketStatus(int object);
// The connection whose kind 1 report the current sample holds: the number grows with every
// connect and reconnect, 0 before the first report. A new number is the first sight of the
// board's counts since it was (re)connected.
uint32_t DNIO_GetLink();

// Setters; DNIO_SendOutputs sends what they changed.
int DNIO_SetOutput(int object, int on);
int DNIO_SetLamp(int object, int level);
int DNIO_AddCoinMeter(int object, int n);
int DNIO_SetTickets(int object, int n);
int DNIO_AddTickets(int object, int n);
// Drops the dispenser's set and add amounts not sent yet and its stop.
int DNIO_CancelTickets(int object);
int DNIO_SetTicketMode(int flag);
int DNIO_SendCommand(int value);
int DNIO_AckReset();
int DNIO_SetAnalogMode(int object, int first, int second);
int DNIO_SetModes(int a, int b);
int DNIO_SetIdentity(uint32_t value);
int DNIO_SetCounter(uint32_t value);
int DNIO_RequestEcho();
int DNIO_RequestValues();
int DNIO_SetAux(int object, int on);
int DNIO_SetRgb(int object, int led, int r, int g, int b);
int DNIO_GetLinkMode();
int DNIO_SetLinkMode(int mode);
const char* DNIO_Version();
int DNIO_PollCount();
void DNIO_DebugDump();
int DNIO_SendOutputs();

// Firmware update through the board's bootloader.
int DNIO_LoadFirmware(const char* path);
int DNIO_UpdateFirmware();
// Object 35: active flag, stage 1..7, progress 0..1, error (the failing stage, 0 none).
int DNIO_GetUpdateStatus(int* active, int* stage, double* progress, int* error);
enum {
  DNIO_STAGE_START = 1, DNIO_STAGE_ERASE = 2, DNIO_STAGE_BLANK = 3, DNIO_STAGE_WAIT = 4,
  DNIO_STAGE_WRITE = 5, DNIO_STAGE_VERIFY = 6, DNIO_STAGE_FINISH = 7,
};

// ---- For tests, tools and the benchmark -------------------------------------------------------

// The library clock in ms since DNIO_Init (default: CLOCK_REALTIME). The reconnect waits on it.
typedef int64_t (*DNIO_ClockFn)();
void DNIO_SetClock(DNIO_ClockFn fn);  // null restores CLOCK_REALTIME
int64_t DNIO_Now();
// Real waits (between open attempts, the update's pauses); null restores the real sleep.
typedef void (*DNIO_SleepFn)(int ms);
void DNIO_SetSleep(DNIO_SleepFn fn);
// One sampling step as the poll thread runs it: decodes one input report received at timeMs
// into the next sample and queues its events. Reports shorter than DNIO_REPORT are dropped and
// counted.
int DNIO_DecodeReport(const uint8_t* report, int length, int64_t timeMs);
int DNIO_ShortReports();
// The poll thread's step after each read: catch-up events for objects a full queue dropped.
void DNIO_FlushCatchUp();
int DNIO_DroppedEvents();
// Builds the next output report as DNIO_SendOutputs would and hands it to send (instead of the
// device); -1 when send failed (the state stays pending), 0 when nothing was pending.
typedef int (*DNIO_SendFn)(const uint8_t* report, void* ctx);
int DNIO_BuildOutputs(DNIO_SendFn send, void* ctx);
// The identity signature of report kind 5 (10 bytes): the data tree's keys file line
// "dniosignature=<20 hex digits>", else the compiled default.
int DNIO_IdentitySignature(uint8_t out[10]);
