// The input module: every cabinet input (the JAMMA board's counters and reports, the USB I/O
// board's transitions, the window's keyboard, mouse and joystick, the game's own calls) becomes a
// numbered event posted into one shared record. Readers take switch words from the record, or
// install per-switch callbacks that the per-frame poll calls when a word changed. Main thread only.
#pragma once
#include <cstdint>

struct InpState;
typedef int (*InpSwitchFn)(int sw, InpState* state);

struct InpSwitchWatch {
  int last;         // the switch word when the callback last ran
  InpSwitchFn fn;   // null = none
};

struct InpSpotList {
  int count;        // as received; it may exceed the 64 pairs kept
  int xy[64][2];
};

enum : uint16_t {
  INP_MODE_LOCK = 0x1,       // pointer buttons no longer press player switches
  INP_MODE_RAW_TEXT = 0x2,   // typed characters are not mapped to switch events
  INP_MODE_HOLD_TEXT = 0x4,  // the end of frame keeps the typed text
  INP_MODE_DIP_VALID = 0x8,  // the board's dip switches were read
};

enum : uint32_t {
  INP_FRAME_POINTER = 0x8,
  INP_FRAME_POINTER_Z = 0x10,
  INP_HELD_KEY = 0x2000,
  INP_HELD_MOD1 = 0x4000,    // event code bit 0x100
  INP_HELD_MOD3 = 0x8000,    // event code bit 0x400
  INP_HELD_MOD2 = 0x10000,   // event code bit 0x200
};

struct InpState {
  uint16_t mode;
  uint8_t textLen;           // characters typed this frame, 0..32
  int pointerX, pointerY;
  float pointerZ;
  uint32_t held;             // switches held now, modifiers, key held
  uint32_t frameEvents;      // the same bits for every press or release since the frame's end
  char text[32];
  int sw[32];                // switch words: bit 0 the state, word / 2 the presses
  InpSwitchWatch watch[32];
  float aim[2][3][4];        // per player and button; an empty slot holds (-1, -1, 0, 0)
  uint16_t dip;
  InpSpotList spotsA[2], spotsB[2];
  uint64_t aimTime[2];       // game clock of each player's last aim report
  uint32_t boardSeen[20];    // the last JAMMA transition counter consumed per board input
  uint64_t nextStatusPoll;
};

// The board's switches by name; the release code is always the press code + 1.
struct InpSwitchName {
  const char* name;
  uint32_t bit;
  int boardInput;
  int pressCode;
  int switchNumber;
};
const InpSwitchName* InpSwitchNames();  // 13 rows and an all-zero terminator
extern const uint8_t kInpSwitchEnable[32];

// Switch numbers with a meaning of their own.
enum {
  INP_SW_START1 = 7, INP_SW_START2 = 8, INP_SW_P1_BUTTON1 = 17, INP_SW_P2_BUTTON1 = 20,
  INP_SW_P1_TRIGGER = 23, INP_SW_P2_TRIGGER = 24, INP_SW_COIN1 = 25, INP_SW_COIN2 = 26,
  INP_SW_TEST = 27, INP_SW_VOL_UP = 28, INP_SW_VOL_DOWN = 29, INP_SW_BILL = 30,
  INP_SW_SERVICE = 31,
};

// Event codes with an argument record or a meaning beyond a press or release.
enum {
  INP_EV_POINTER = 14,     // {int x, int y}
  INP_EV_POINTER_Z = 15,   // {float dz}
  INP_EV_KEY_DOWN = 66,    // key text
  INP_EV_KEY_UP = 67,
  INP_EV_MODIFIERS = 68,
  INP_EV_AIM = 69,         // {int sel, four ints}
  INP_EV_SPOTS = 70,       // {int player, list a, list b}
  INP_EV_AIM_RESET = 71,   // {int player}
  INP_EV_LOCK = 72,
  INP_EV_JOY = 73,         // {int x, int y, int z}
};

// Bits of the system flags byte (SysState::flags) the module sets.
enum : uint8_t {
  INP_SYS_JAMMA_SWITCH = 0x1,   // a switch event came from the JAMMA counters
  INP_SYS_JAMMA_ACTIVE = 0x2,   // the JAMMA loop reported activity
  INP_SYS_SWITCH16 = 0x4,       // switch 16 was pressed at least once
};

enum { INP_FAULT_BAD_SWITCH = -1 };

int InpInit();
int InpReset(int arg);   // 0 clears the whole record; any other argument does nothing
InpState* InpGetState();
int InpPostEvent(int code, const void* data);
// Control operations on a state record (null = the module's); the low byte selects, bit 0x100
// also empties the typed text.
int InpOp(InpState* state, int op, intptr_t a, intptr_t b);
enum {
  INP_OP_NONE = 0, INP_OP_GET_TEXT = 1, INP_OP_RAW_ON = 2, INP_OP_RAW_OFF = 3, INP_OP_LOCK_ON = 4,
  INP_OP_LOCK_OFF = 5, INP_OP_WATCH = 6, INP_OP_CONSUME_BOARD = 7, INP_OP_CLEAR_TEXT = 0x100,
};
int InpLoop();
int InpEndFrame();
int InpSwitchDown(int n);
void InpForceStatusPoll();
int InpSetLamp(int n, int level);
int InpClose();
// Posts event 70 with the player's two spot lists (InpSpotList records, either may be null).
int InpPostSpots(int player, const void* a, const void* b);
int InpJammaCallback(int kind, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                     intptr_t a6);

// Upward calls of the cabinet layer; the online services and the light-gun tracker fill them.
// The least: presses are not stamped, the time text is stamped here, pay records and telemetry
// go nowhere, and the tracker gives its idle answers (aim -1, -1 and invalid, no camera).
struct CurrencyRecord;
struct CabHooks {
  void (*hwDataMarkEvent)(int activity);
  // Stamps the current UTC time ("%Y-%m-%d %H:%M:%S") into the shared time text of the pay
  // records and returns that text.
  const char* (*netStampNowUtc)();
  int (*netSubmitPayInfo)(const char* timeText, int kind, float money,
                          const CurrencyRecord* currency, int extra);
  // One 104-byte telemetry record (CAB_TELEMETRY_RECORD).
  int (*netReqSubmitTelemetry)(const uint8_t* record);
  // The tracker: aim points in its 800 x 600 coordinates.
  int (*irtGetAimPoint)(int player, float* x, float* y, int mode);
  int (*irtGetRawAimPoint)(int player, float* x, float* y);
  int (*irtIsAimInvalid)(int player);
  int (*irtSetGunOutputMode)(int player, int mode, int channel);
  int (*irtSetGunOutputPeriod)(int player, int period, int channel);
  int (*irtSetGunOutputParam)(int player, int value, int channel);
  int (*irtGunsSendW1)();
  // Output steps {a, b, duration ms}, ended by -1.
  int (*moModeSetPattern)(int player, const int* steps);
  int (*irtGetAimOffset)(int player, float* x, float* y);
  int (*irtSetAimOffset)(int player, float x, float y);
  int (*irtUpdateAimOffset)(int player);
  int (*irtSwapGuns)();
  int (*cmgrSetScanAlways)(int flag);
  int (*cmgrRequestScan)(int n);
  int (*irtGetGunFirmwareVersion)(int* out, int player);
  // -1 when no camera serves the player.
  int (*cmgrGetConnectionStats)(int player, int* receiving, int* switches, int* badPackets,
                                int* firmware);
  int (*cmgrGetCabinetFirmwareVersion)();
  int (*cmgrGetGunInfo)(int player, int* out);
  int (*cmgrGetConnectionValue)(int player, int which);
  int (*irtGetLedVisibility)(int player, int* out);
  int (*irtGetQuality)(int player, int* out);
  int (*irtGetStatusWord)(int* out);
  float (*irtGetSpotStatA)(int player);
  int (*irtGetSpotStatB)(int player, int* out);
  // Copies the player's 2040-byte point table; its count.
  int (*irtGetSpotTable)(int player, uint8_t* table);
};
enum { CAB_TELEMETRY_RECORD = 104, CAB_SPOT_TABLE = 2040 };
void CabSetHooks(const CabHooks* hooks);
const CabHooks* CabGetHooks();
