// Subsystem 10, operator menus: a static tree of pages that the operator walks with the cabinet's
// buttons while the game stands in menu mode (cabinet mode 5). One cooperative process, DiagProc,
// owns a visit; two objects of the world draw the current page and install the switch callbacks
// every frame, and hand every press to the handler of the item under the cursor. Handlers edit
// adjustments, show audits, reset them, or take over the screen for a test. Main thread only.
#pragma once
#include <cstdint>
#include <cwchar>

struct InpState;
struct ObjGrp;
struct Proc;

// ---- Services of the layers above (sound, online) ---------------------------------------------
// The least until src/app installs them: silence (the volume asked for is the volume used), no
// sound library version, and no stored locations or queued messages to look after.
struct DiagHooks {
  int (*sndPlay)(const char* alias);
  int (*sndPlayNum)(int number);
  int (*sndSetVolume)(int level);
  int (*sndVolumeLimits)(int* lower, int* upper, int set);
  void (*sndStopAll)();
  int (*sndGetVersionText)(int flag, char* buffer, int size);
  void (*netAllocLocationList)();
  void (*netFreeLocationList)();
  void (*netMsgDetachAll)();
  // The online client's version text (nothing written: none); the telemetry sensors read afresh
  // (their count, the rows through rows); the hardware-data entries (their count through count).
  int (*netGetVersion)(char* buffer, int size);
  int (*telemetrySampleSensors)(const struct DiagSensorRow** rows);
  const struct DiagHwDataEntry* (*hwDataEntries)(int* count);
  // The online pages' view of the client (each 0, or -1 with the record cleared: no client).
  int (*netGetStats)(struct DiagNetStats* out);
  int (*netGetConnDetails)(struct DiagConnDetails* out);  // filled afresh
  int (*netGetServers)(struct DiagServers* out);
  int (*netUpdateServerInfo)();
  int (*netCertText)(char* buffer, int size);
  int (*netQueryRow)(int id, struct DiagQueryRow* out);
  int (*netOnlineModeWord)();
  // 1 with the slot's ad, 0 for an empty slot.
  int (*adSlot)(int slot, struct DiagAdRow* out);
  int (*netReqGetAds)(int timeout);
  int (*adQueueDownloads)();
  int (*netReqPurgeCache)();
  // The cellular modem: open (1/0), its reply list emptied, the replies in, one reply's text
  // (DIAG_MODEM_FAILED for one the modem flagged as failed), a command sent.
  int (*modemIsOpen)();
  void (*modemClearReplies)();
  int (*modemReplyCount)();
  int (*modemReply)(int index, char* buffer, int size);
  int (*modemSend)(const char* command, int length);
  // The game-update check: the game record asked for (its message handle), a message's state,
  // its release, and the version field of its reply (1 with the field, 0 without reply rows,
  // negative for a reply with an error).
  int (*netReqGameRecord)(uint32_t* handle);
  int (*netMsgState)(uint32_t handle);
  int (*netMsgRelease)(uint32_t handle);
  int (*netGameRecordVersion)(uint32_t handle, char* buffer, int size);
  // The connection test: the back-off ended, the server time asked for (its reply handed to the
  // clock's handler, which releases it), the file server's probe download and its status.
  int (*netReqRetryNow)(uint32_t* handle);
  int (*netReqTimestamp)(uint32_t* handle, int timeout);
  int (*netMsgError)(uint32_t handle);
  int (*netTimestampReply)(uint32_t handle);
  int (*netQueueProbe)(uint32_t* handle, int timeout);
  int (*netMsgDownloadStatus)(uint32_t handle);
  // The USB WiFi adapter: found (1, with its model and interface name) or not (0); its link read
  // into the record (0, or the reader's negative code); the 0..10 bars of a signal in dBm.
  int (*wifiFindUsbAdapter)(char* model, int modelSize, char* interfaceName, int interfaceSize);
  int (*wifiGetLinkInfo)(const char* interfaceName, struct DiagWifiLink* out);
  int (*wifiSignalBars)(int dbm);
  // A scan for networks on the interface into at most max records: their number, or negative when
  // the scan failed. Waits in the running process's sleeps.
  int (*wifiScanNetworks)(const char* interfaceName, struct DiagWifiNetwork* out, int max);
};
// A WiFi link as the details page shows it: mode 0 not associated, 1 locating the access point,
// 2 associated; the texts as the reader formats them.
enum { DIAG_WIFI_TEXT = 40, DIAG_WIFI_LOCATING = 1, DIAG_WIFI_ASSOCIATED = 2 };
struct DiagWifiLink {
  int mode;
  char ssid[DIAG_WIFI_TEXT];
  char frequency[DIAG_WIFI_TEXT];
  char accessPointMac[DIAG_WIFI_TEXT];
  char bitRate[DIAG_WIFI_TEXT];
  char quality[DIAG_WIFI_TEXT];
  char signal[DIAG_WIFI_TEXT];
  int signalDbm;
  char adapterMac[DIAG_WIFI_TEXT];
};
// One network of a scan, its texts as the scanner formats them (a channel it could not tell is
// not a number).
enum { DIAG_WIFI_SSID = 65 };
struct DiagWifiNetwork {
  char ssid[DIAG_WIFI_SSID];
  char accessPointMac[DIAG_WIFI_TEXT];
  char channel[DIAG_WIFI_TEXT];
  char quality[DIAG_WIFI_TEXT];
  char signal[DIAG_WIFI_TEXT];
  int signalDbm;
};

// ---- What the online pages show ------------------------------------------------------------------
enum {
  DIAG_NET_TEXT = 64,
  DIAG_NET_ADDRESS_TEXT = 32,
  DIAG_AD_NAME = 33,
  DIAG_MODEM_FAILED = -2,
  DIAG_QUERY_FIRST = 3,  // the query ids the statistics page lists
  DIAG_QUERY_LAST = 31,
};
// The client's counters and times (seconds since 1970, 0 never).
struct DiagNetStats {
  int64_t statsBegin;
  int64_t lastQuery, lastDbConnect, lastDbFail, lastFsConnect, lastFsFail, lastQueryFail;
  int messages, activeMessages, persistent, stored, activeFtp;
  int activeQueries, activeClients, clientsFreeA, clientsFreeB;
  int64_t avgConnectUs, avgQueryUs;
  int connectFails, connectAttempts, ioErrors, serverErrors, backoff;
};
struct DiagConnDetails {
  char description[DIAG_NET_TEXT];
  uint32_t address, netmask;  // in memory order
  char gateway[DIAG_NET_ADDRESS_TEXT];
  int dbSessions, queued;
};
struct DiagServers {
  char dbHost[DIAG_NET_TEXT], dbAddress[DIAG_NET_ADDRESS_TEXT];
  int dbPort;
  char fileHost[DIAG_NET_TEXT], fileAddress[DIAG_NET_ADDRESS_TEXT];
  int filePort;
};
struct DiagQueryRow {
  char procedure[DIAG_NET_TEXT];
  int64_t lastUse;
  int count, averageAge;
  uint32_t sent, received;
};
struct DiagAdRow {
  int id;
  char name[DIAG_AD_NAME];
  int startMonth, startDay, startYear, endMonth, endDay, endYear;
  int state;  // 0 not started, 1 running, 2 over
};
// One telemetry sensor: its name, its value (-1 unreadable), its own text and unit (either empty).
enum { DIAG_SENSOR_NAME = 32, DIAG_SENSOR_TEXT = 32, DIAG_SENSOR_UNIT = 16 };
struct DiagSensorRow {
  char name[DIAG_SENSOR_NAME];
  float value;
  char text[DIAG_SENSOR_TEXT];
  char unit[DIAG_SENSOR_UNIT];
};
// One hardware-data entry: the name key, flag bits (DIAG_HW_HIDDEN: not listed), the events
// counted and their limit, the last event's time (seconds since 1970, 0 none) and the limit on
// the time since it (seconds); a limit of 0 is none.
enum { DIAG_HW_NAME = 32, DIAG_HW_ENTRIES = 33 };
enum : uint32_t { DIAG_HW_HIDDEN = 0x20 };
struct DiagHwDataEntry {
  char name[DIAG_HW_NAME];
  uint32_t flags;
  int32_t count, countLimit;
  int64_t lastEvent;
  int32_t timeLimit;
};
// Each non-null member replaces its hook; null restores every default.
void DiagSetHooks(const DiagHooks* hooks);
const DiagHooks* DiagGetHooks();

// Every text the menus build, for whoever watches (the tests): a translation key or a marked-up
// text, its colour, its place in screen fractions and its alignment code. Null: nobody.
typedef void (*DiagTextTraceFn)(const char* text, int isKey, uint32_t colour, float x, float y,
                                int align);
void DiagSetTextTrace(DiagTextTraceFn trace);

// ---- Pages and items ---------------------------------------------------------------------------

enum DiagEvent {
  DIAG_EV_PREVIOUS = 0,
  DIAG_EV_NEXT = 1,
  DIAG_EV_SELECT = 2,
  DIAG_EV_DRAW = 3,
  DIAG_EV_GO = 4,
};

enum {
  DIAG_TITLE_SIZE = 32,
  DIAG_PAGE_TEXT_SIZE = 256,
  DIAG_ITEMS = 50,
  DIAG_LABEL_SIZE = 32,
  DIAG_KEY_SIZE = 32,
  DIAG_DESC_KEY_SIZE = 64,
  DIAG_MESSAGE_SIZE = 128,      // wide characters of the message line, terminator included
  DIAG_MESSAGE_FRAMES_CHANGE = 500,
  DIAG_MESSAGE_FRAMES_OTHER = 100,
  DIAG_PROC_ID = 21,
  DIAG_PROC_STACK = 4096,
};

// Alignment codes of the text layer: left, centred, right.
enum { DIAG_ALIGN_LEFT = 4, DIAG_ALIGN_CENTRE = 8, DIAG_ALIGN_RIGHT = 12 };

// Colours of the menus (0xRRGGBB is drawn opaque).
enum : uint32_t {
  DIAG_GREY = 0x666666,
  DIAG_HIGHLIGHT = 0x71B7FF,
  DIAG_WHITE = 0xFFFFFF,
  DIAG_RED = 0xFF0000,
  DIAG_TITLE = 0xFFD8A761,
  DIAG_SUBTEXT = 0xFF969DFF,
  DIAG_HEADER = 0xFFBE9F76,
  DIAG_PROMPT = 0xFFF79E72,
};

struct DiagMenuItem;
typedef int (*DiagItemFn)(int event, DiagMenuItem* item);
typedef void (*DiagHookFn)();

struct DiagMenuItem {
  char label[DIAG_LABEL_SIZE];  // translation key; value items take their descriptor's key
  DiagItemFn handler;           // none: neither shown nor selectable
  intptr_t target;              // the handler's: a page, a value descriptor, an alias, a number
  uint32_t showRequire, showHide;
  uint32_t enableRequire, enableHide;
  int editing;
  int highlight;
  float x, y;  // x in 1/64 of the width from the left, y in 1/48 of the height from the bottom
};

struct DiagMenuPage {
  char title[DIAG_TITLE_SIZE];     // translation key, and the page's name in the tree
  char text[DIAG_PAGE_TEXT_SIZE];  // sub-text key under the title, usually empty
  DiagMenuItem items[DIAG_ITEMS];  // the list ends at the first empty label after page entry
  DiagHookFn initHook;
  uint32_t flags;
  int cursor;
  int count;
};

// The pages of the tree, by number.
enum DiagPageId {
  DIAG_PG_MAIN_MENU,
  DIAG_PG_OPERATOR_ADJUSTMENTS,
  DIAG_PG_TICK_ADJ,
  DIAG_PG_COIN_SETTINGS,
  DIAG_PG_PAYOUT_ADJ,
  DIAG_PG_VOLUME,
  DIAG_PG_SET_CLOCK,
  DIAG_PG_COUNTRY_CODE_INPUT,
  DIAG_PG_AUDITS,
  DIAG_PG_GENERAL_AUDITS,
  DIAG_PG_SYSTEM_AUDITS,
  DIAG_PG_COIN_AUDITS,
  DIAG_PG_TICK_AUD,
  DIAG_PG_GAME_AUD,
  DIAG_PG_GAMEPLAY_BY_DIFF,
  DIAG_PG_STACK_AUD,
  DIAG_PG_PROJECTOR_MENU,
  DIAG_PG_ONLINE_MENU,
  DIAG_PG_WIFI_MENU,
  DIAG_PG_WIFI_DETAILS,
  DIAG_PG_WIFI_SETUP,
  DIAG_PG_TEST_CONN,
  DIAG_PG_CONN_DETAILS,
  DIAG_PG_CELL_DETAILS,
  DIAG_PG_SHOW_ADS,
  DIAG_PG_ONLINE_DBG_MENU,
  DIAG_PG_VIEW_ONLINE_DBG_DETAILS,
  DIAG_PG_SERVER_DETAILS,
  DIAG_PG_CERT_DETAILS,
  DIAG_PG_ONLINE_MSG_DETAILS,
  DIAG_PG_QUERY_CACHE_DETAILS,
  DIAG_PG_SHOW_COIN_MESS,
  DIAG_PG_ONLINE_DBG_TASKS,
  DIAG_PG_SURE_ADS,      // titled SURE: the ad list asked for
  DIAG_PG_SURE_AD_FILES, // titled SURE: the ad files asked for
  DIAG_PG_ONLINE_ADJ,
  DIAG_PG_CACHE_PURGE_CONFIRM,
  DIAG_PG_CHECK_4_UPDATES,
  DIAG_PG_GAME_UPDATE_COMPL,
  DIAG_PG_RESET1,
  DIAG_PG_SYSTEM_INFORMATION,
  DIAG_PG_VERSIONS,
  DIAG_PG_TELEMETRY_DATA,
  DIAG_PG_SWITCH_TELEMETRY_DATA,
  DIAG_PG_SYSTEM_TESTS,
  DIAG_PG_ONLINE_TESTS_MENU,
  DIAG_PG_CONN_LOOPBACK_TEST,
  DIAG_PG_ETH_TEST_PROGRESS,
  DIAG_PG_CARD_TEST,
  DIAG_PG_SCREEN_TESTS,
  DIAG_PG_SND_TEST1,
  DIAG_PG_VIEW_LOG,
  DIAG_PG_COLLECTIONS,
  DIAG_PG_COLL_MESG_PROMPT,
  DIAG_PG_TALLEX_FEE_DETAILS,
  DIAG_PAGE_COUNT,
};

// The page of that number (null outside the tree), its number (-1 for a page not in the tree),
// and the first page with that title (null when none).
DiagMenuPage* DiagPage(int id);
int DiagPageIdOf(const DiagMenuPage* page);
DiagMenuPage* DiagFindPage(const char* title);
// The target word of an item that goes to a page.
intptr_t DiagPageTarget(int id);
// Builds the page table and the value descriptors afresh from their definitions, as at start-up:
// flags, cursors, edit states and the language hiding are forgotten.
void DiagPagesReset();

// Page flag bits the items' masks test.
enum : uint32_t {
  DIAG_FLAG_OFF_TIME_SET = 1u << 0,
  DIAG_FLAG_TICKETS_ON = 1u << 12,
  DIAG_FLAG_FIXED_TICKETS = 1u << 13,
  DIAG_FLAG_TICKETS_14 = 1u << 14,
  DIAG_FLAG_TICKETS_15 = 1u << 15,
  DIAG_FLAG_TICKETS_16 = 1u << 16,
  DIAG_FLAG_EAST_ASIA = 1u << 21,
  DIAG_FLAG_PROJECTOR = 1u << 22,
  DIAG_FLAG_SET_CLOCK = 1u << 23,
  DIAG_FLAG_CURRENCY_HIDE = 1u << 24,
  DIAG_FLAG_NO_COINS = 1u << 27,
  DIAG_FLAG_ONLINE = 1u << 29,
  DIAG_FLAG_NO_COLLECTIONS = 1u << 30,
  DIAG_FLAG_COLLECTIONS = 1u << 31,
  DIAG_MASK_ALL = 0xFFFFFFFFu,
};

// ---- The menu state (one instance, main thread) ------------------------------------------------

struct DiagMenuState {
  DiagMenuPage* current;               // none outside the menus
  uint32_t menuTextsId;                // the string group of this frame's texts (object id)
  wchar_t diagMessage[DIAG_MESSAGE_SIZE];
  int diagMessageFrames;
  int exitFlag;
  int subState;
  Proc* proc;
  uint32_t drawId, updateId, gunId, calibId;  // the four menu objects (object ids)
};
DiagMenuState* DiagGetState();
// The live string group of this frame's texts, made when there is none (null when it cannot be).
ObjGrp* DiagMenuTexts();
void DiagKillMenuTexts();
// The message line: the localized key formatted with the wide argument (a translation used as a
// format only where its conversions match the English text's), cut to the line, shown for frames.
void DiagSetMessage(const char* key, const wchar_t* argument, int frames);

// ---- Framework -----------------------------------------------------------------------------------

void DiagEnterPage(DiagMenuPage* page);
int DiagItemDefault(int event, DiagMenuItem* item);
void DiagSetPageFlags(uint32_t bits);
void DiagClearPageFlags(uint32_t bits);
int DiagMaskTest(uint32_t require, uint32_t hide);
int DiagItemShown(const DiagMenuItem* item);
int DiagItemEnabled(const DiagMenuItem* item);
int DiagItemSelectable(const DiagMenuItem* item);
void DiagCursorUp();
void DiagCursorDown();
void DiagCursorFix();
void DiagRefreshFlags();
// The menu's switch callbacks (switches 7, 18, 19, 23, 8, 21, 22, 24, 27, 28, 29).
void DiagInstallInputCallbacks();
void DiagClearInputCallbacks();
int DiagStartButton(int sw, InpState* state);
int DiagOnPrevious(int sw, InpState* state);
int DiagOnNext(int sw, InpState* state);
// The draw object's function: header, clock, title and the shown items of the current page.
void DiagDrawPage();
// The per-frame functions of the draw and update objects (null: none).
typedef void (*DiagFrameFn)();
void DiagSetDrawFunction(DiagFrameFn fn);
void DiagSetUpdateFunction(DiagFrameFn fn);
DiagFrameFn DiagDrawFunction();
DiagFrameFn DiagUpdateFunction();
// Init hook of MAIN_MENU, OPERATOR_ADJUSTMENTS and SYSTEM_TESTS: in Chinese the online, collection,
// set-clock and online-test items are hidden for the rest of the run.
void DiagHideRegionPages();

// Dialog buttons: a rectangle row {centre x, centre y, width, height} in screen fractions, y from
// the bottom.
struct DiagButtonRect {
  float cx, cy, width, height;
};
void DiagMakeButton(const char* label, int lines, const DiagButtonRect* rects, int row,
                    ObjGrp** group);
int DiagHitTest(float px, float py, const DiagButtonRect* rect);
// The localized name of a switch of the switch-name table, or null for a number not in it.
const char* DiagInputName(int sw, char* buffer, int size);
const wchar_t* DiagInputNameW(int sw, wchar_t* buffer, int size);
// Appends the key's localized text to the wide buffer of size characters, cut to fit; null (and
// the buffer unchanged) when the key is in no translation table or the buffer is unusable.
wchar_t* DiagAppendTextW(wchar_t* buffer, int size, const char* key);
void DiagMakeInputButton(const char* label, int lines, const DiagButtonRect* rects, int row,
                         ObjGrp** group, const int* inputs, int (*callback)(int, InpState*));
void DiagMakeInputButtonW(const wchar_t* label, int lines, const DiagButtonRect* rects, int row,
                          ObjGrp** group, const int* inputs, int (*callback)(int, InpState*));

// ---- A visit ---------------------------------------------------------------------------------------

// Enters the menus from the game: 0, or nothing (0) while a visit lives; negative when the
// projector thread or the process cannot start.
int DiagStartMenus();
void DiagProc(Proc* self);
void DiagProcExit(Proc* self);
int DiagExitMenus(int event, DiagMenuItem* item);
// 1 when the audit clock moved a whole second since the menus last added their time.
int DiagTimeDue();

// ---- Value items ------------------------------------------------------------------------------------

enum DiagValueKind {
  DIAG_KIND_NUMBER = 0,
  DIAG_KIND_ON_OFF = 1,
  DIAG_KIND_MONEY = 2,
  DIAG_KIND_DURATION = 6,
  DIAG_KIND_SOUNDS = 7,
  DIAG_KIND_GAME_VOLUME = 9,
  DIAG_KIND_ATTRACT_VOLUME = 10,
  DIAG_KIND_MIN_VOLUME = 11,
  DIAG_KIND_COIN_VALUE = 12,
  DIAG_KIND_CURRENCY = 13,
  DIAG_KIND_HOUR_RANGE = 14,
  DIAG_KIND_HALF_HOUR = 17,
  DIAG_KIND_TICKET_VALUE = 18,
  DIAG_KIND_BONUS_MULT = 19,
};

struct DiagValueDesc {
  char key[DIAG_KEY_SIZE];
  char descKey[DIAG_DESC_KEY_SIZE];
  int kind;
  void* value;  // AdjEntry* of an adjustment item, uint32_t* counter of an audit item
  int step;     // 0 counts as 1
  int changed;  // the currency type was stepped
  int saved;    // the value when editing started
};

// Writes the value's text by its kind (nothing for a null buffer, size 0 or an unknown kind).
void DiagFormatValue(int kind, char* buffer, int size, int value);
void DiagFormatExtra(int kind, char* buffer, int size, int value);
// 1 when the kind's text is a translation key.
int DiagKindIsKey(int kind);
int DiagVolumeScale(int value);  // 0..255 to the 0..32 scale
int DiagVolumeFromScale(int s);

int DiagAdjustItem(int event, DiagMenuItem* item);
int DiagAdjustEdit(int event, DiagMenuItem* item);
int DiagAdjustBrowse(int event, DiagMenuItem* item);
struct AdjEntry;
void DiagAdjustStep(int direction, int step, AdjEntry* record);
int DiagAuditItem(int event, DiagMenuItem* item);
int DiagAuditsExit(int event, DiagMenuItem* item);
int DiagResetItem(int event, DiagMenuItem* item);
// Init hook of TICK_ADJ and PAYOUT_ADJ: bit 12 ticket payout on, bit 13 fixed tickets on.
void DiagTicketFlags();
// Brings the ticket amounts to multiples of the ticket multiplier: up (direction > 0) or down,
// within each adjustment's limits. 1 when it changed one.
int DiagAlignToMultiple(int direction);
// Texts of other pages, in "sans16" into the menu texts, x in 1/64 and y in 1/48.
void DiagDrawValueText(const char* text, float x, float y, uint32_t colour);
void DiagDrawLabelText(const char* text, float x, float y, uint32_t colour);
void DiagDrawTime(int64_t time, float x, float y, uint32_t colour);

// ---- Screen, sound and lamp tests --------------------------------------------------------------------

void DiagRestorePage();
int DiagTestSelect(int sw, InpState* state);
int DiagScreenTestItem(int event, DiagMenuItem* item);
int DiagSoundTestItem(int event, DiagMenuItem* item);
void DiagLampTestDraw();
void DiagLampTestPoll();
void DiagSwitchTestExit();
void DiagDrawClock(float y);
void DiagVersionText(char* buffer, int size);
// The screen test running (0 colour pattern, 1 grid, 2 colour screens; -1 none) and the colour
// screen shown (0..5).
int DiagScreenTest();
int DiagColourIndex();
// The lamp test's current row (0..17).
int DiagLampRow();

// ---- System tests ------------------------------------------------------------------------------------

int DiagTicketTestItem(int event, DiagMenuItem* item);
int DiagCoinMeterTestItem(int event, DiagMenuItem* item);
int DiagSwitchTestItem(int event, DiagMenuItem* item);
int DiagLampsTestItem(int event, DiagMenuItem* item);
int DiagWatchdogTestItem(int event, DiagMenuItem* item);
void DiagSwitchTestDraw();
void DiagWatchdogDraw();
void DiagWatchdogPoll();
// The watchdog screen's seconds left.
int DiagWatchdogCountdown();

// ---- Start-up -------------------------------------------------------------------------------------------

// Picks the client certificate files of the region under "/q7/ordwyndata/ssl" for the online client:
// a region's path is kept only when its file passes its record (else it stays empty). 0.
int NetFindCertPaths();
// The two paths it kept (game server, file server), "" when none.
const char* NetGamesCertPath();
const char* NetFilesCertPath();

// ---- Data-file checks ------------------------------------------------------------------------------
#include "operator/diag_files.h"

// The table set the checks use (null: none, so nothing is checked). The program installs the
// built tree's; tests pass a temporary tree's.
void DiagSetFileTables(const DiagFileTableSet* set);
const DiagFileTableSet* DiagFileTables();
// The folder of a group under the set's data folder (as opened, before the root). 0, or -1.
int DiagFileGroupFolder(int group, char* out, int size);
// 0 when the file's size, CRC-32 and SHA-1 equal the record's, else DIAG_FILE_FAILED; the size is
// read first and the first mismatch ends the check.
int DiagCheckFile(const char* path, const DiagFileRecord* record);
// One record found by name in its group's folder, then checked; the path found into found.
int DiagCheckRecord(int group, const DiagFileRecord* record, char* found, int foundSize);
// Every group in order, each failure logged with its group's line: the number of failed files.
// With quick not 0 the resource and sound groups are left out.
int DiagCheckAllFiles(int quick);
// Starts reading and digesting the start-up check's files on a thread, in the check's order, for
// the next DiagCheckAllFiles to take (once; the tables set then). Called early in the start-up.
void DiagReadAheadStartupCheck();
// Stops the read-ahead and waits for its thread to end (the shutdown chain, before the libraries
// it reads with are torn down).
void DiagReadAheadStop();

// The interactive file test: how far each group is, the totals, the ring of the last failed
// names and the done flag (finished or aborted).
struct DiagFileTest {
  int position[DIAG_FILE_GROUPS];
  int tested, passed, failed;
  char ring[DIAG_FILE_RING][DIAG_FILE_NAME_SIZE];
  int done;
};
int DiagFileTestItem(int event, DiagMenuItem* item);
void DiagFileTestDraw();
void DiagFileTestExitCheck();
const DiagFileTest* DiagFileTestState();

// ---- Projector page ------------------------------------------------------------------------------

// The page's settings (the items' targets), in item order.
enum DiagProjectorSettingId {
  DIAG_PROJ_EXIT,
  DIAG_PROJ_BRIGHTNESS,
  DIAG_PROJ_CONTRAST,
  DIAG_PROJ_KEYSTONE,
  DIAG_PROJ_LAMP_SAVING,
  DIAG_PROJ_OFF_TIME,
  DIAG_PROJ_ON_TIME,
  DIAG_PROJ_LAMP_HOURS,
  DIAG_PROJ_ERROR_STATUS,
  DIAG_PROJ_SETTINGS,
};
enum { DIAG_PROJ_PROC_ID = 42, DIAG_PROJ_HELP_SIZE = 64 };
// The page's state: the process still reading, the values in, or no projector (only EXIT).
enum { DIAG_PROJ_NONE = -1, DIAG_PROJ_COLLECTING = 0, DIAG_PROJ_READY = 1 };

struct DiagProjectorSetting {
  int setting;
  int value;  // the last value read from or set on the projector
  char help[DIAG_PROJ_HELP_SIZE];
};
DiagProjectorSetting* DiagProjectorSettingOf(int setting);  // null outside the page's settings
int DiagProjectorState();
// Forgets the page's state and values, and ends a reader still running.
void DiagProjectorReset();
// Init hook of PROJECTOR_MENU: ON_TIME is shown only while an off time is set.
void DiagProjectorFlags();
// The next half hour of the off or on time (id), passing over the other's (otherId) value and
// wrapping within the adjustment's limits.
int DiagProjectorTimeStep(int id, int otherId, int up);
int DiagProjectorItem(int event, DiagMenuItem* item);
void GetProjectorStatsProc(Proc* self);

// ---- Ticket and payout pages -------------------------------------------------------------------

int DiagTicketMultipleItem(int event, DiagMenuItem* item);
int DiagTicketMultiplierItem(int event, DiagMenuItem* item);
int DiagStartCostItem(int event, DiagMenuItem* item);
int DiagTickValueItem(int event, DiagMenuItem* item);
int DiagTargetPayoutItem(int event, DiagMenuItem* item);
// Init hook of PAYOUT_ADJ: the ticket flags, then the payout display (its texts once a frame).
void DiagPayoutHook();
// With ticket payout on: the zone prizes remembered at the edit's first step times q, the top
// zone's raised to a multiple of 10, each held within its limits (stored with the next save).
void DiagScalePrizes(double q);
// The tickets a play pays on average at the target percentage (0 without a ticket value).
int DiagAverageTicketsPerPlay();
void DiagPagesStateReset();

// ---- Game audits and collections ---------------------------------------------------------------

enum { DIAG_LEVELS = 7, DIAG_STACKS = 10 };
struct DiagLevelStats {
  int plays;
  int tickets, percent, stack, blocks;  // averages over the level's games
};
// The game records the audits read: the games completed, at most the ring's 500.
int DiagGameRecordCount();
void DiagGameplayStats(DiagLevelStats out[DIAG_LEVELS]);
// Games by highest stack (rows) and difficulty level (columns); other heights are not counted.
void DiagStackCounts(int out[DIAG_STACKS][DIAG_LEVELS]);
int DiagGameplayByDiff(int event, DiagMenuItem* item);
int DiagGameplayByStack(int event, DiagMenuItem* item);
// A fee amount of the coin block (words 16..19, floats); 0 for another word.
float DiagFeeAmount(int word);
// The last collection's local time "%Y-%m-%d %H:%M:%S", or "Never".
void DiagCollectionTimeText(char* out, int size);
void DiagTallexFeeDetails();
// The message line says the collection was sent; the gross and the four fee amounts go out as pay
// records stamped with one time. The first failed submission's result, else the last one's.
int DiagSendCollections();

// ---- Calibration, system information and the log --------------------------------------------------

// Handler of CONTROLLER_CALIBRATION: the six readings of the handle's two axes, then the result.
int DiagCalibrationItem(int event, DiagMenuItem* item);
// The calibration without the menus, for a cabinet that was never calibrated; the attract loop
// waits while DiagHandOver is 1 and goes on after the result is left. 0, or negative when the
// screen could not be made (the attract loop is started again).
int DiagStartFromAttract();
int DiagHandOver();
void DiagCalibrationPoll();
void DiagCalibrationDraw();
// The calibration's step: 0..2 position left, right, centre; 3..5 rotation one way, the other,
// centre; 6 the result; 7 done.
enum { DIAG_CAL_STEP_RESULT = 6, DIAG_CAL_STEP_DONE = 7, DIAG_CAL_READINGS = 6 };
int DiagCalibrationStep();
const float* DiagCalibrationReadings();

// The lines of VERSIONS: the label, and the value of its kind (the item's target).
int DiagVersionItem(int event, DiagMenuItem* item);
// The value text of a version kind, "UNAVAILABLE" for an unknown kind or a source that gives
// nothing; always terminated.
void DiagVersionValue(int kind, char* buffer, int size);
int DiagDipSwitchItem(int event, DiagMenuItem* item);
void DiagDipSwitchDraw();
void DiagInfoExitCheck();
int DiagTelemetryItem(int event, DiagMenuItem* item);
int DiagSwitchTelemetryItem(int event, DiagMenuItem* item);
// VIEW_LOG: the system log, 14 lines a page, the newest page first.
enum { DIAG_LOG_PAGE_LINES = 14, DIAG_LOG_LINE_TEXT = 256 };
int DiagViewLogItem(int event, DiagMenuItem* item);
struct DiagLogView {
  int open, lines, lastPage, page;
};
DiagLogView DiagLogState();
void DiagLogReset();
// "<t>" + text + "</t>" into out (size bytes), with every "</t" of the text broken so that it
// stays text; cut at a whole character of the text so that it fits. The length written.
int DiagLiteralSpan(const char* text, int textLength, char* out, int size);

// ---- Set clock and country code ------------------------------------------------------------------

// The set-clock page's outcome, shown on the page until it is left.
enum DiagClockStatus {
  DIAG_CLOCK_NONE = 0,
  DIAG_CLOCK_CANCELED = 1,
  DIAG_CLOCK_FAILED = 2,
  DIAG_CLOCK_SET = 3,
};
// The values asked for, in the order they are asked.
enum DiagClockField {
  DIAG_CLOCK_YEAR,
  DIAG_CLOCK_MONTH,
  DIAG_CLOCK_DAY,
  DIAG_CLOCK_HOUR,
  DIAG_CLOCK_MINUTE,
  DIAG_CLOCK_SECOND,
  DIAG_CLOCK_FIELDS,
};
enum { DIAG_CLOCK_UNSET = -1, DIAG_CLOCK_PROMPT_SIZE = 128 };
// The broken-down time being entered: each value DIAG_CLOCK_UNSET until entered, the year as typed
// (two or four digits), the hour 1..12 with the half of the day 'A' or 'P' (0 until entered).
struct DiagClockEntry {
  int value[DIAG_CLOCK_FIELDS];
  char half;
};
void DiagClockEntryReset(DiagClockEntry* entry);
// Days of the month for the year as entered: February has 29 when the year divides by 4.
int DiagClockDaysInMonth(int month, int year);
// 1 when the value is valid for the field, given the year and month entered before it.
int DiagClockValid(int field, int value, const DiagClockEntry* entry);
// The keyboard's prompt for the field: the first text, or the repeat text with the rejected value
// (repeat not 0). Its hint ("YY", "MM" ...) and digit counts through the last three arguments
// (any may be null). The prompt's length, or -1 for an unknown field or a null buffer.
int DiagClockPrompt(int field, int repeat, int rejected, const DiagClockEntry* entry, char* out,
                    int size, const char** hint, int* minDigits, int* maxDigits);
// The 24-hour clock's hour of 1..12 and 'A' or 'P'; -1 for anything else.
int DiagClockHour24(int hour, char half);
// The local broken-down time of a complete entry (daylight saving unknown); 0, or -1 when a value
// is missing or out of range.
int DiagClockBuildTime(const DiagClockEntry* entry, struct tm* out);
// Makes a complete entry the cabinet's time in the zone of offset and dst: the zone, the local
// conversion, the system time, then the hardware clock (its result ignored). DIAG_CLOCK_SET, or
// DIAG_CLOCK_FAILED when the conversion or the system time fails (the zone stays switched).
int DiagClockApply(const DiagClockEntry* entry, int offset, int dst);

enum { DIAG_CLOCK_PROC_STACK = 26624, DIAG_COUNTRY_PROC_STACK = 81920, DIAG_COUNTRY_ROWS = 7 };
int DiagSetClockItem(int event, DiagMenuItem* item);
void DiagSetClockProc(Proc* self);
int DiagSetClockStatus();
// What the page entered so far (tests, the process test's read-back).
const DiagClockEntry* DiagSetClockEntry();
void DiagSetClockReset();
// The status line: "<f sans16><c 0xffffff>" and the text, at the status place of the page.
void DiagShowStatus(const char* text);

// The country-code page: no item leads there. The result: 0 none, 1 accepted, -1 refused.
int DiagCountryCodeItem(int event, DiagMenuItem* item);
void DiagCountryCodeProc(Proc* self);
void DiagCountryCodeCleanup(Proc* self);
struct CabPlayer;
int DiagCountryCodeGun(int code, CabPlayer* player, intptr_t, intptr_t);
struct DiagCountryCode {
  int selection;  // row of the region table, 0..6
  int done;
  int result;
};
DiagCountryCode* DiagCountryCodeState();
void DiagCountryCodeReset();
// The accepted region's way out: the board's steps, the shutdown chain, exit status 240, so that
// the next start comes up in the stored region.
enum { DIAG_COUNTRY_EXIT_STATUS = 240 };
[[noreturn]] void DiagCountryCodeExit();
