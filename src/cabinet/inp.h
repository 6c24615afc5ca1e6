// The input module: every cabinet input (the JAMMA board's counters and reports, the USB I/O
// board's transitions, the window's keyboard, mouse and joystick, the game's own calls) becomes a
// numbered event posted into one shared record. Readers take switch words from the record, or
// install per-switch callbacks that the per-frame poll calls when a word changed. Main thread only.
#pragma once
#include <array>
#include <cstdint>

#include "core/cabinet_codes.h"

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

// Bits of InpState::held (down now) and frameEvents (pressed or released this frame).
enum : uint32_t {
  INP_HELD_PTR_P1_BUTTON1 = 0x1,
  INP_HELD_PTR_P1_BUTTON3 = 0x2,
  INP_HELD_PTR_P1_BUTTON2 = 0x4,
  INP_FRAME_POINTER = 0x8,
  INP_FRAME_POINTER_Z = 0x10,
  INP_HELD_BUTTON1 = 0x20,
  INP_HELD_BUTTON2 = 0x40,
  INP_HELD_BUTTON3 = 0x80,
  INP_HELD_BUTTON4 = 0x100,
  INP_HELD_BUTTON5 = 0x200,
  INP_HELD_BUTTON6 = 0x400,
  INP_HELD_BUTTON8 = 0x800,
  INP_HELD_BUTTON7 = 0x1000,
  INP_HELD_KEY = 0x2000,
  INP_HELD_MOD1 = 0x4000,    // event code bit 0x100
  INP_HELD_MOD3 = 0x8000,    // event code bit 0x400
  INP_HELD_MOD2 = 0x10000,   // event code bit 0x200
};

// The JAMMA board inputs whose transition counters the module follows.
enum { INP_BOARD_INPUTS = 20 };

struct InpState {
  uint16_t mode;
  uint8_t textLen;           // characters typed this frame, 0..32
  int pointerX, pointerY;
  float pointerZ;
  uint32_t held;             // switches held now, modifiers, key held
  uint32_t frameEvents;      // the same bits for every press or release since the frame's end
  char text[32];
  int sw[INP_SW_COUNT];      // switch words: bit 0 the state, word / 2 the presses
  InpSwitchWatch watch[INP_SW_COUNT];
  float aim[2][3][4];        // per player and button; an empty slot holds (-1, -1, 0, 0)
  uint16_t dip;
  InpSpotList spotsA[2], spotsB[2];
  uint64_t aimTime[2];       // game clock of each player's last aim report
  uint32_t boardSeen[INP_BOARD_INPUTS];  // the last JAMMA transition counter consumed per input
  uint64_t nextStatusPoll;
};

// The switches' press and release events: one row per press code (the release code is one
// more), with the switch it moves and the held bit it keeps while the switch is down. Every
// switch 1..31 has exactly one row; the input module checks the table when it is built.
struct InpPressRow {
  int code;
  int sw;
  uint32_t held;
};
inline constexpr InpPressRow kInpPress[] = {
    {2, INP_SW_PTR_P1_BUTTON1, INP_HELD_PTR_P1_BUTTON1},
    {4, INP_SW_PTR_P1_BUTTON3, INP_HELD_PTR_P1_BUTTON3},
    {6, INP_SW_PTR_P1_BUTTON2, INP_HELD_PTR_P1_BUTTON2},
    {8, INP_SW_PTR_P2_BUTTON1, 0},
    {10, INP_SW_PTR_P2_BUTTON3, 0},
    {12, INP_SW_PTR_P2_BUTTON2, 0},
    // 14 and 15 are the pointer events.
    {16, INP_SW_P1_BUTTON1, 0},
    {18, INP_SW_P1_BUTTON2, 0},
    {20, INP_SW_P1_BUTTON3, 0},
    {22, INP_SW_P1_TRIGGER, 0},
    {24, INP_SW_P2_TRIGGER, 0},
    {26, INP_SW_BUTTON1, INP_HELD_BUTTON1},
    {28, INP_SW_BUTTON2, INP_HELD_BUTTON2},
    {30, INP_SW_BUTTON3, INP_HELD_BUTTON3},
    {32, INP_SW_BUTTON4, INP_HELD_BUTTON4},
    {34, INP_SW_BUTTON5, INP_HELD_BUTTON5},
    {36, INP_SW_BUTTON6, INP_HELD_BUTTON6},
    {38, INP_SW_START1, 0},
    {40, INP_SW_P2_BUTTON1, 0},
    {42, INP_SW_P2_BUTTON2, 0},
    {44, INP_SW_P2_BUTTON3, 0},
    {46, INP_SW_START2, 0},
    {48, INP_SW_COIN1, 0},
    {50, INP_SW_COIN2, 0},
    {52, INP_SW_TEST, 0},
    {54, INP_SW_VOL_UP, 0},
    {56, INP_SW_VOL_DOWN, 0},
    {58, INP_SW_BILL, 0},
    {60, INP_SW_SERVICE, 0},
    {62, INP_SW_BUTTON8, INP_HELD_BUTTON8},
    {64, INP_SW_BUTTON7, INP_HELD_BUTTON7},
};
// The row index of a press or release code (modifier bits ignored); -1 for any other event.
constexpr int InpPressIndex(int code) {
  const int press = (code & INP_EV_CODE_MASK) & ~INP_EV_RELEASE;
  for (int i = 0; i < int(sizeof(kInpPress) / sizeof(kInpPress[0])); i++)
    if (kInpPress[i].code == press) return i;
  return -1;
}
// The switch a press or release code moves; INP_SW_NONE for any other event.
constexpr int InpSwitchOfPress(int code) {
  const int i = InpPressIndex(code);
  return i < 0 ? INP_SW_NONE : kInpPress[i].sw;
}
// The press code of switch sw; 0 for a number that is no switch.
constexpr int InpPressCodeOf(int sw) {
  for (const InpPressRow& row : kInpPress)
    if (row.sw == sw) return row.code;
  return 0;
}

// The JAMMA board's switches by name.
struct InpSwitchName {
  const char* name;
  uint32_t bit;
  int boardInput;
  int pressCode;
  int switchNumber;
};
const InpSwitchName* InpSwitchNames();  // 13 rows and an all-zero terminator
using InpSwitchTable = std::array<uint8_t, INP_SW_COUNT>;
extern const InpSwitchTable kInpSwitchEnable;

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
  // The same under a trail number the caller reserved: a resend of that trail adds no second
  // coin line and no second pay row. Unset, it sends through netSubmitPayInfo.
  int (*netSubmitPayInfoTrail)(uint32_t trail, const char* timeText, int kind, float money,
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
