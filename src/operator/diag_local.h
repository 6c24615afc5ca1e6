// The operator menus' insides: the hooks in force, the text helpers every page draws with, the
// definitions the page table is built from, and the state of the full-screen tests.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "core/cabinet_codes.h"
#include "operator/operator.h"
#include "render/font.h"

struct InpState;
struct Obj;
struct ObjStr;

// ---- Hooks and constants --------------------------------------------------------------------------

const DiagHooks& DiagH();

extern const char* const kDiagFont;       // "sans16": headers, values, plain texts
extern const char* const kDiagLabelFont;  // the wide font of the localized labels
extern const char* const kDiagTitle;      // "Quendle"

// The adjustment of the registration prompt (the online page's), and the reset kind of
// RESET_PAYOUT.
enum { DIAG_ADJ_REG_PROMPT = 22, DIAG_RESET_PAYOUT = 7 };

// Lamps the menus light while they are open, at full brightness.
enum { DIAG_LAMP_A = 5, DIAG_LAMP_B = 7, DIAG_LAMP_FULL = 4095 };

// Positions: x in 1/64 of the width, y in 1/48 of the height.
constexpr float kDiagUnitsX = 64.0f;
constexpr float kDiagUnitsY = 48.0f;

// ---- Texts into the menu's string group -----------------------------------------------------------

void DiagTrace(const char* text, int isKey, uint32_t colour, float x, float y, int align);
// A page's own string group kept by id (the world's clears may take it between frames): the live
// group, or a new one whose id goes into *id; and its end.
struct ObjGrp;
ObjGrp* DiagTextGroup(uint32_t* id);
void DiagKillTextGroup(uint32_t* id);
// A made text into the menu texts at screen fractions (a text that cannot go in is killed).
void DiagAttach(ObjStr* text, float x, float y);

// A localized key in a colour at screen fractions, formatted with the arguments.
template <class... A>
void DiagKey(uint32_t colour, const char* key, int align, float x, float y, A... args) {
  DiagTrace(key, 1, colour, x, y, align);
  ObjStr* s = nullptr;
  if (FontPrintLocalized(colour, key, FONT_CREATE | uint32_t(align), 1.0f, 1.0f, 0.0f, 0.0f, &s,
                         args...) < 0 || !s)
    return;
  DiagAttach(s, x, y);
}
// A marked-up byte text at screen fractions; colour is what its markup sets (for the trace).
void DiagMarkup(const char* text, uint32_t colour, float x, float y, int align);
// "<f font><c 0xcolour>" and the formatted text into text (size bytes, cut to fit); 0 when not
// even the tags fit.
int DiagFormatMarkup(char* text, int size, const char* font, uint32_t colour, const char* format, va_list ap);
// "<f font><c 0xcolour>" and the formatted text, cut to 255 characters.
void DiagPrintf(const char* font, uint32_t colour, float x, float y, int align, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
// A wide text in a colour after a markup prefix (its f tag chooses the wide font).
void DiagWide(const char* markup, const wchar_t* text, uint32_t colour, float x, float y, int align);
// The wide font of the labels is selected for this frame's texts.
void DiagUseLabelFont();

// ---- The page table's definitions -----------------------------------------------------------------

enum DiagTargetKind {
  DIAG_TARGET_NONE = 0,
  DIAG_TARGET_PAGE = 1,    // value: a DiagPageId
  DIAG_TARGET_VALUE = 2,   // value: a DiagValueId
  DIAG_TARGET_NUMBER = 3,  // value: the number itself
  DIAG_TARGET_ALIAS = 4,   // text: a sound alias
};
struct DiagTargetDef {
  int kind;
  int value;
  const char* text;
};
struct DiagItemDef {
  const char* label;
  DiagItemFn handler;
  DiagTargetDef target;
  uint32_t showRequire, showHide, enableRequire, enableHide;
};
struct DiagPageDef {
  int id;
  const char* title;
  const char* text;
  DiagHookFn initHook;
  const DiagItemDef* items;
  int count;
};
const DiagPageDef* DiagPageDefs(int* count);

// Where a value descriptor's number lives.
enum DiagSource {
  DIAG_SRC_ADJ = 1,    // an adjustment record, by id
  DIAG_SRC_AUDIT = 2,  // a word of the audit block
  DIAG_SRC_COIN = 3,   // a word of the coin block
};
struct DiagValueDef {
  const char* key;
  const char* descKey;
  int kind;
  int source;
  int id;  // adjustment id or block word
  int step;
};

// The value descriptors, by number.
enum DiagValueId {
  // COIN_SETTINGS
  DIAG_V_FREEPLAY_DIAG, DIAG_V_CURRENCY_TYPE, DIAG_V_CURRENCY_UNIT_VALUE, DIAG_V_COIN_1_VAL,
  DIAG_V_COIN_2_VAL, DIAG_V_COIN_3_VAL, DIAG_V_MAXIMUM_CREDITS, DIAG_V_BONUS_AWARD,
  DIAG_V_UNITS_FOR_BONUS,
  // VOLUME
  DIAG_V_GAME_VOLUME, DIAG_V_ATTRACT_VOLUME, DIAG_V_MINIMUM_VOLUME, DIAG_V_ATTRACT_SOUNDS,
  // ONLINE_ADJ
  DIAG_V_REG_PROMPT, DIAG_V_GAME_UPDATE_HR,
  // TICK_ADJ and PAYOUT_ADJ
  DIAG_V_TIX_PER_GAME, DIAG_V_TICKET_MULTIPLIER, DIAG_V_FIXED_TIX, DIAG_V_OUTOFTIXSCREEN,
  DIAG_V_TICK_USE, DIAG_V_START_COST, DIAG_V_TICK_VALUE, DIAG_V_ZONETHREE_PRIZE,
  DIAG_V_ZONETWO_PRIZE, DIAG_V_ZONEONE_PRIZE, DIAG_V_MIN_TIX, DIAG_V_TARG_PAYOUT_PCT,
  DIAG_V_BONUS_MULT,
  // The audit pages
  DIAG_V_PLAYER_STARTS, DIAG_V_PLAYER_CONTINUES, DIAG_V_PLAYER_CONTINUES_OFFERED,
  DIAG_V_GAMES_STARTED, DIAG_V_GAMES_ENDED_NW, DIAG_V_GAMES_ENDED_W, DIAG_V_AVERAGE_GAME_TIME_P,
  DIAG_V_PLAY_TIME, DIAG_V_UP_TIME, DIAG_V_WATCHDOGS, DIAG_V_EXCEPTIONS, DIAG_V_BAD_TRAPS,
  DIAG_V_TOTAL_COIN_1, DIAG_V_TOTAL_COIN_2, DIAG_V_TOTAL_COIN_3, DIAG_V_BONUS_COINS,
  DIAG_V_LIFETIME_COIN_COUNT, DIAG_V_SERVICE_CREDITS,
  DIAG_V_LIFETIME_TIX_PAID, DIAG_V_CURR_TIX_OWED, DIAG_V_TIX_PAID_OVER_HIST,
  DIAG_V_GAMES_COMPLETED, DIAG_V_PCT_PAID, DIAG_V_AVE_TIX_PAID, DIAG_V_AVE_DIFF,
  DIAG_V_AVE_HIGHEST_STACK, DIAG_V_AVE_BLOCKS_GIVEN,
  DIAG_VALUE_COUNT,
};
const DiagValueDef* DiagValueDefs();  // DIAG_VALUE_COUNT rows
DiagValueDesc* DiagValue(int id);     // the live descriptor, or null
// 1 when the handler is one that shows a value descriptor (its label comes from the key).
int DiagIsValueHandler(DiagItemFn handler);

// The four menu objects of a visit: the draw object (DiagDrawPage), the update object
// (DiagInstallInputCallbacks) and the two of the gun and calibration screens, after the current
// mark. 0, or the first failed allocation's result.
int DiagMakeMenuObjects();
void DiagKillMenuObjects();

// ---- Shared by the tests -------------------------------------------------------------------------

// The transition counters of the eleven snapshot switches, taken when a full-screen test starts.
enum { DIAG_SNAPSHOT_SWITCHES = 11 };
extern const int kDiagSnapshotSwitches[DIAG_SNAPSHOT_SWITCHES];
void DiagTakeSnapshot();
// 1 when the switch is held and its counter differs from its snapshot.
int DiagNewPress(int sw);
int DiagHeld(int sw);
int DiagSwitchWord(int sw);
// Presses of a switch between its watch's last word and the word now (the callbacks' test).
int DiagPresses(int sw, const InpState* state);
// The header lines of the full-screen tests: version line at the top left, title under it.
void DiagTestHeader(const char* titleKey);
// Kills the nameless and "diabox" display objects.
void DiagKillBoxes();
// The menus' frame functions back, and the page entered.
void DiagBackToPage(int pageId);
void DiagTestsReset();

// ---- Value items -------------------------------------------------------------------------------

// Where a value item's value stands: this many units right of its label.
constexpr float kDiagValueOffset = 26.0f;
// The value description a value item points to, or null when it has none (or no value).
DiagValueDesc* DiagValueDescOf(DiagMenuItem* item);
// Grey when the item is disabled, the highlight while it is edited, else white.
uint32_t DiagValueColour(const DiagMenuItem* item);
// The value's text beside the label at x + offset: plain, wide money or (keyForOthers) a
// translation key.
void DiagDrawItemValue(const DiagMenuItem* item, int kind, int value, uint32_t colour, float offset,
                       bool keyForOthers);
// The message `key` with the item's translated label, shown for the change's frames.
void DiagItemMessage(const char* key, const DiagMenuItem* item);

// A text drawn as it is, markup and all, in a font and colour: a device's, a file's or a log's
// own words are never read as tags.
void DiagLiteral(const char* font, uint32_t colour, float x, float y, int align, const char* text);

// ---- Outside texts --------------------------------------------------------------------------------

// "<f font><c 0xcolour>" and the tags (may be empty), then the text (length bytes, stopping at a
// NUL) drawn literally, the whole cut to a markup of DIAG_LOG_LINE_TEXT bytes.
void DiagLiteralText(const char* font, uint32_t colour, const char* tags, const char* text, int length,
                     float x, float y, int align);
// Forgets the calibration, DIP-switch and log states (the log file is closed).
void DiagInfoReset();
void DiagCalibrationReset();
// The wide-text font in force before the menus' own fonts were loaded, and given back after:
// those fonts may be unloaded with the world once the game runs again.
void DiagRememberWideFont();
void DiagRestoreWideFont();

// ---- Set clock ---------------------------------------------------------------------------------

// The entry the set-clock process fills, and its outcome for the page.
DiagClockEntry* DiagClockLiveEntry();
void DiagClockSetStatus(int status);
// One process per page entry: set when it is made, cleared when the operator leaves.
int DiagClockStarted();
void DiagClockSetStarted(int started);
// The status line's text of a status, null for none.
const char* DiagClockStatusText(int status);
