// The on-screen keyboard: a cooperative process, TextInputProc, that lets the operator type a
// short text or a number with the cabinet's buttons or by shooting at the keys. A caller that is
// itself a process fills in the live configuration (or hands over a copy), starts the keyboard
// and sleeps a frame at a time until it ends; then it takes the typed text or number and learns
// whether the operator accepted it with OK. Main thread only: the switch and gun callbacks run
// from the per-frame input poll and share the configuration without locks.
#pragma once
#include <cstdint>
#include <cwchar>

#include "cabinet/cab.h"
#include "cabinet/inp.h"

struct Proc;

enum {
  TEXT_INPUT_KEYS = 94,           // the printable characters '!' to '~'
  TEXT_INPUT_KEY_LABEL = 8,
  TEXT_INPUT_COLUMNS = 9,
  TEXT_INPUT_GRID_ROWS = 4,
  TEXT_INPUT_CELLS = 36,          // one page of the grid
  TEXT_INPUT_MODE_BUTTONS = 4,
  TEXT_INPUT_ACTION_BUTTONS = 3,
  TEXT_INPUT_BUTTON_LABEL = 32,
  TEXT_INPUT_TEXT = 128,          // wide characters of every text field, terminator included
  TEXT_INPUT_TYPED_MAX = 127,     // characters the typed text holds at most
  TEXT_INPUT_ROWS = 32,           // entries of the row list
  TEXT_INPUT_SLOTS = 195,         // slots of the layout
  TEXT_INPUT_PAGES = 32,          // page indexes 0..31 (only slots below 195 exist)
  TEXT_INPUT_SWITCHES = 31,       // switches 1..31 whose callbacks a run saves
  TEXT_INPUT_PLAYERS = 2,
  TEXT_INPUT_PROC_STACK = 4096,
};

// Character classes of the keys, and the row list's two break marks.
enum : uint32_t {
  TEXT_INPUT_ROW_BREAK = 0x01,
  TEXT_INPUT_PAGE_BREAK = 0x02,
  TEXT_INPUT_SYMBOLS = 0x04,
  TEXT_INPUT_DIGITS = 0x08,
  TEXT_INPUT_UPPER = 0x10,
  TEXT_INPUT_LOWER = 0x20,
  TEXT_INPUT_CLASS_FM = 0x40,     // 'F' and 'M' only
  TEXT_INPUT_CLASS_AP = 0x80,     // 'A' and 'P' only: the half of the day
  TEXT_INPUT_ALL = 0xFFFFFFFFu,   // every key not placed yet
};

// Bits of TextInputConfig::flags.
enum : uint32_t {
  TEXT_INPUT_FLAG_BUTTON2_CANCELS = 0x1,  // switch 18 named as a cancel, gun buttons 2 and 3 cancel
  TEXT_INPUT_FLAG_BUTTON_NAV = 0x2,       // the operator uses the switches (run time)
  TEXT_INPUT_FLAG_MASKED = 0x4,           // the typed text is shown as the mask text
};

// runState and outcome.
enum TextInputRunState {
  TEXT_INPUT_IDLE = 0,
  TEXT_INPUT_REQUESTED = 1,
  TEXT_INPUT_RUNNING = 2,
  TEXT_INPUT_CANCELLED = 4,
  TEXT_INPUT_ACCEPTED = 5,
  TEXT_INPUT_ABORTED = 6,
};

// Cursor areas, button states, and the buttons by index.
enum { TEXT_INPUT_AREA_NONE = -1, TEXT_INPUT_AREA_CELL = 0, TEXT_INPUT_AREA_MODE = 1, TEXT_INPUT_AREA_ACTION = 2 };
enum { TEXT_INPUT_ENABLED = 0, TEXT_INPUT_DISABLED = 1, TEXT_INPUT_HIDDEN = 2 };
enum { TEXT_INPUT_MODE_NEXT_VARIANT = 0, TEXT_INPUT_MODE_PREV_VARIANT = 1, TEXT_INPUT_MODE_PREV_PAGE = 2,
       TEXT_INPUT_MODE_NEXT_PAGE = 3 };
enum { TEXT_INPUT_SPACE = 0, TEXT_INPUT_OK = 1, TEXT_INPUT_DEL = 2 };

// Result codes of the launchers, takers and setters.
enum TextInputResult { TEXT_INPUT_SUCCESS = 0, TEXT_INPUT_FAILED = -1 };

struct TextInputKey {
  int id;                             // 1..94
  wchar_t label[TEXT_INPUT_KEY_LABEL];  // the character 32 + id
  int sound;                          // playlist number; 0 plays "diag_MenuUp"
  int placed;                         // run time: the layout put it on a page
  uint32_t classes;
};

struct TextInputCell {
  float x, y;             // the text anchor, screen fractions (y from the bottom)
  float halfWidth, height;
  const TextInputKey* key;  // shown there this frame, or null
};

struct TextInputButton {
  int id;
  float x, y, halfWidth, height;
  int state;  // TEXT_INPUT_ENABLED, _DISABLED or _HIDDEN
  wchar_t label[TEXT_INPUT_BUTTON_LABEL];
  wchar_t disabledLabel[TEXT_INPUT_BUTTON_LABEL];
};

struct TextInputRow {
  uint32_t maskA;  // variant 0
  uint32_t maskB;  // variant 1
};
struct TextInputCursor {
  int area;
  int index;
};
struct TextInputModeLabel {
  wchar_t label[TEXT_INPUT_TEXT];
  wchar_t disabledLabel[TEXT_INPUT_TEXT];
};

struct TextInputConfig {
  wchar_t instrFont[TEXT_INPUT_TEXT];
  int instrSize;
  uint32_t instrColour;
  wchar_t keyFont[TEXT_INPUT_TEXT];
  int keySize;
  uint32_t keyColour;
  wchar_t buttonFont[TEXT_INPUT_TEXT];  // kept; buttons are drawn with the key font and size
  int buttonSize;
  uint32_t buttonColour, buttonDisabledColour;
  int actionState[TEXT_INPUT_ACTION_BUTTONS];
  TextInputModeLabel modeLabel[TEXT_INPUT_MODE_BUTTONS];
  wchar_t prompt[TEXT_INPUT_TEXT];
  float promptX, promptY;
  wchar_t promptFont[TEXT_INPUT_TEXT];
  int promptSize;
  uint32_t promptColour;
  TextInputCursor cursor[TEXT_INPUT_PLAYERS];  // 0 the operator's (or gun 1's aim), 1 gun 2's aim
  uint32_t highlightColour[TEXT_INPUT_PLAYERS];
  float highlightScale;
  int cancelSwitch1, cancelSwitch2, selectSwitch, nextSwitch, previousSwitch;  // 0 none
  wchar_t hint[TEXT_INPUT_TEXT];
  float textX, textY;
  wchar_t textFont[TEXT_INPUT_TEXT];
  int textSize;
  uint32_t textColour;
  wchar_t mask[TEXT_INPUT_TEXT];
  wchar_t typed[TEXT_INPUT_TEXT];
  int minLength, maxLength;
  TextInputRow rows[TEXT_INPUT_ROWS];
  uint32_t flags;
  int runState;
  int outcome;
  // What the run found installed, put back when it ends.
  InpSwitchFn savedSwitch[TEXT_INPUT_SWITCHES];  // switches 1..31
  CabPlayerFn savedGun[TEXT_INPUT_PLAYERS];
  void* savedGunContext[TEXT_INPUT_PLAYERS];
  int savedGunEnabled[TEXT_INPUT_PLAYERS];
};

// ---- Launchers ------------------------------------------------------------------------------------
// Each builds the default configuration, sets the prompt and hint from narrow texts, the rows and
// lengths, runs the keyboard and sleeps a frame at a time while it runs. The text goes into out
// (size bytes, always terminated, cut to fit) whether accepted or not; 0 when accepted with OK,
// else -1. No caller process or no buffer: -1 and nothing runs.
int TextInputGetText(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                     int maxLength, uint32_t classes, int masked);
int TextInputGetUpperDigits(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                            int maxLength);
int TextInputGetAny(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                    int maxLength);
// As TextInputGetAny with the typed text shown as the mask (a secret such as a network key).
int TextInputGetAnyMasked(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                          int maxLength);
// Takes the text as the others do but returns 0 however the keyboard ended.
int TextInputGetAlnum(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                      int maxLength);
int TextInputGetLower(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                      int maxLength);
int TextInputGetUpper(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                      int maxLength);
int TextInputGetLetters(Proc* caller, char* out, int size, const char* prompt, const char* hint, int minLength,
                        int maxLength);
// The digits alone; when accepted the text read as a decimal number into out (0), else -1 and out
// untouched.
int TextInputGetNumber(Proc* caller, int* out, const char* prompt, const char* hint, int minLength, int maxLength);
// Runs a copy of the configuration (-1 when it or the caller is missing, else 0 after the run).
int TextInputRunWith(Proc* caller, const TextInputConfig* config);
// Runs the live configuration (-1 without a caller or when the process cannot start).
int TextInputRun(Proc* caller);
// The result of the last run, as the launchers take it (the typed text is cleared, runState 0).
int TextInputTakeText(char* out, int size);
int TextInputTakeNumber(int* out);
// The shutdown chain's call: nothing to release.
void TextInputClose();
// 1 while a keyboard's process lives (the menus then leave the switches to it).
int TextInputActive();

// ---- The configuration ------------------------------------------------------------------------------
TextInputConfig* TextInputLive();
// Loads the three fonts and writes the defaults into the live configuration.
void TextInputDefaults();
void TextInputDefaultsInto(TextInputConfig* config);

// Setters: 0, or -1 (nothing changed) for a missing text or configuration, a text of 128
// characters or more, or a value out of range. Each has a twin on a given configuration (...In);
// the text setters also take narrow texts (...A, converted from multibyte).
int TextInputSetInstrStyle(const wchar_t* font, int size, uint32_t colour);
int TextInputSetInstrStyleIn(const wchar_t* font, int size, uint32_t colour, TextInputConfig* config);
int TextInputSetKeyStyle(const wchar_t* font, int size, uint32_t colour);
int TextInputSetKeyStyleIn(const wchar_t* font, int size, uint32_t colour, TextInputConfig* config);
int TextInputSetButtonStyle(const wchar_t* font, int size, uint32_t colour, uint32_t disabledColour);
int TextInputSetButtonStyleIn(const wchar_t* font, int size, uint32_t colour, uint32_t disabledColour,
                              TextInputConfig* config);
int TextInputSetPromptStyle(const wchar_t* font, int size, uint32_t colour, float x, float y);
int TextInputSetPromptStyleIn(const wchar_t* font, int size, uint32_t colour, float x, float y,
                              TextInputConfig* config);
int TextInputSetTextStyle(const wchar_t* font, int size, uint32_t colour, float x, float y);
int TextInputSetTextStyleIn(const wchar_t* font, int size, uint32_t colour, float x, float y,
                            TextInputConfig* config);
int TextInputSetPrompt(const wchar_t* text);
int TextInputSetPromptIn(const wchar_t* text, TextInputConfig* config);
int TextInputSetPromptA(const char* text);
int TextInputSetPromptAIn(const char* text, TextInputConfig* config);
int TextInputSetHint(const wchar_t* text);
int TextInputSetHintIn(const wchar_t* text, TextInputConfig* config);
int TextInputSetHintA(const char* text);
int TextInputSetHintAIn(const char* text, TextInputConfig* config);
int TextInputSetMask(const wchar_t* text);
int TextInputSetMaskIn(const wchar_t* text, TextInputConfig* config);
int TextInputSetMaskA(const char* text);
int TextInputSetMaskAIn(const char* text, TextInputConfig* config);
// Overrides of a mode button's labels (button 0..3; an empty text keeps the static label).
int TextInputSetModeLabel(int button, const wchar_t* label, const wchar_t* disabledLabel);
int TextInputSetModeLabelIn(int button, const wchar_t* label, const wchar_t* disabledLabel, TextInputConfig* config);
int TextInputSetModeLabelA(int button, const char* label, const char* disabledLabel);
int TextInputSetModeLabelAIn(int button, const char* label, const char* disabledLabel, TextInputConfig* config);
// The state (0..2) of SPACE, OK or DEL (0..2).
int TextInputSetActionState(int index, int state);
int TextInputSetActionStateIn(int index, int state, TextInputConfig* config);
int TextInputSetCancelSwitches(int switch1, int switch2);
int TextInputSetCancelSwitchesIn(int switch1, int switch2, TextInputConfig* config);
// ORs the bits into flags (0 refused).
int TextInputSetFlags(uint32_t bits);
int TextInputSetFlagsIn(uint32_t bits, TextInputConfig* config);
int TextInputSetLengths(int minLength, int maxLength);
// The row list: cleared; one entry appended at the first free one (nothing when all 32 are used).
int TextInputRowsClear();
int TextInputRowsClearIn(TextInputConfig* config);
// count 1: {a, 0}; count 2: {a, b}; above 2 refused.
int TextInputRowsAdd(int count, uint32_t a, uint32_t b);
int TextInputRowsAddIn(int count, uint32_t a, uint32_t b, TextInputConfig* config);
int TextInputRowsAddTwice(uint32_t mask);
int TextInputRowsAddTwiceIn(uint32_t mask, TextInputConfig* config);
int TextInputRowsAddLetters();  // {lower, upper}
int TextInputRowsAddLettersIn(TextInputConfig* config);
int TextInputRowsAddDigitsSymbols();  // {digits, symbols}
int TextInputRowsAddDigitsSymbolsIn(TextInputConfig* config);
int TextInputRowsAddPageBreak();
int TextInputRowsAddPageBreakIn(TextInputConfig* config);
int TextInputRowsAddRowBreak();
int TextInputRowsAddRowBreakIn(TextInputConfig* config);
// Cleared, then {mask, 0}.
int TextInputRowsSet(uint32_t mask);
int TextInputRowsSetIn(uint32_t mask, TextInputConfig* config);

// ---- The process and its parts (the tests drive these) -------------------------------------------
void TextInputProc(Proc* self);
void TextInputExit(Proc* self);
int TextInputOnCancel(int sw, InpState* state);
int TextInputOnSelect(int sw, InpState* state);
int TextInputOnNext(int sw, InpState* state);
int TextInputOnPrevious(int sw, InpState* state);
int TextInputOnGun(int code, CabPlayer* player, intptr_t a, intptr_t b);
// Mode button m: 0 next variant, 1 previous variant, 2 previous page, 3 next page. 0, or -1.
int TextInputMoveView(int button);
// Action button a: SPACE, OK or DEL. 0, or -1 when refused.
int TextInputAction(int button);
int TextInputPageHasKeys(int page, int variant);

// The static tables: the 94 keys, the 36 cells, the mode and the action buttons.
const TextInputKey* TextInputKeys();
const TextInputCell* TextInputCells();
const TextInputButton* TextInputModeButtons();
const TextInputButton* TextInputActionButtons();
// Builds the layout from the live configuration's rows (every key's placed flag set as it goes).
void TextInputBuildLayout();
// The key of a layout slot in a variant (null when none, or outside the slots).
const TextInputKey* TextInputSlot(int slot, int variant);
// The cell of slot position k (0..35) when n keys are on the page.
int TextInputArrangeCell(int n, int k);
// Fills the cells with the current page and variant; the number of keys shown.
int TextInputArrange();
// Computes the mode buttons' states for the view (moving a cursor off a button just disabled).
void TextInputUpdateModeButtons();
int TextInputPage();
int TextInputVariant();
void TextInputSetView(int page, int variant);
// Forgets the view, the layout and the cells (tests).
void TextInputReset();
