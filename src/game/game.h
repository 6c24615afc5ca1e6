// Subsystem 8, the block game: its frame of life (start-up, the display callback, shutdown), the
// cabinet mode and the game state, the game flow, its state-machine classes, and the one hook
// table through which it reaches the subsystems above it (cabinet hardware, operator menus,
// sound, online services, gun shell).
#pragma once
#include <cstdint>

#include "core/cabinet_codes.h"
#include "objects/sm.h"

struct DrawState;
struct HashTable;
struct Proc;

// The renderer's display bits GameStart sets: linear texture filtering and blended translucent
// text among them.
enum : uint32_t { GAME_DISPLAY_BITS = 0x220eb };

// ---- Services of the subsystems above -------------------------------------------------------
// The cabinet, operator, sound, online and gun-shell inits (or src/app) install these. Until they
// do, each member does the least: no board and no card reader, switches never pressed, the
// joystick centred at 50, 50, silence, no modem, no server, and a data-file check that checks
// nothing (and so never counts as passed).

enum {
  GAME_FILE_CHECK_NONE = -1,  // diagCheckAllFiles: nothing was checked
  GAME_CARD_NONE = -1,        // cardOpen: no reader of that type
};
typedef void (*GameSwitchFn)(int sw, int pressed);

struct GameHooks {
  // Cabinet (input, cabinet loop, boards, lamps, joystick, card reader, coin queue).
  int (*joystickThreadInit)();
  int (*joystickGetPosition)(int* x, int* y);  // both axes 0..100
  int (*cardInit)();
  int (*cardOpen)(int type, char* version, int size);  // 0 with the version text, or negative
  int (*cardLoop)();
  void (*cardClose)();
  // Switches by number (INP_SW_*).
  int (*setSwitchCallback)(int sw, GameSwitchFn fn);
  uint32_t (*switchWord)(int sw);  // raised at every press and release; odd while down
  int (*inpLoop)();
  int (*inpEndFrame)();
  int (*cabLoop)();
  void (*clearStations)();          // the joined and playing bits of both player stations
  int (*jammaOp)(int op, int a, int b);  // JAMMAOP_*
  int (*ioIsConnected)();
  int (*ioSetOutput)(int output, int on);
  int (*ioTicketStatus)(int dispenser);  // 1: empty
  int (*lampSeqStart)(int sequence, int repeat);
  void (*lampSeqStep)(int ms);
  int (*coinQueueLoop)();
  // Operator menus: the data-file check (0 passed, > 0 errors, GAME_FILE_CHECK_NONE), the menus
  // opened, the on-screen keyboard closed.
  int (*diagCheckAllFiles)(int passedOnce);
  int (*diagStartMenus)();
  void (*textInputClose)();
  // Sound.
  int (*sndGetVersionText)(int flag, char* buffer, int size);
  int (*sndVolumeLimits)(int* lower, int* upper, int set);
  void (*sndStopAll)();
  int (*kfxStopName)(const char* name);
  int (*sndPlayVol)(const char* name, int volume);
  int (*sndSetVolume)(int level);
  // Online services: records, telemetry, the modem and the server queues.
  int (*prtsInfoInit)();
  int (*telemetryInit)(const char* lut, int lutLength, const char* fields, int fieldsLength);
  int (*telemetrySave)();
  int (*netModemLoop)();
  int (*hwDataSave)();
  int (*netMsgLoop)();
  int (*dispatchLoop)();
  int (*netCabLinkPoll)();  // the linked cabinets' datagrams of this frame
  void (*netApplyLocationTimeZone)();
  void (*setCommsActive)(int on);
  int (*netReqSetImei)(const char* imei);
  int (*modemNext)();  // hands the modem its next step
  // Gun shell: the weapon settings from the game configuration, the fire timers, every gun off,
  // the per-game HUD state back to its start (hold off, mounted weapon mode 0, statistics).
  int (*gunLoadWeaponConfig)(const HashTable* conf);
  void (*gunUpdateFireTimers)();
  void (*gunResetAll)();
  void (*gunGameReset)();
  // A player joined (the player's part of the HUD reset, its statistics cleared) or left (its
  // HUD icons cleared, the tug-of-war pieces rebuilt for the other).
  void (*gunPlayerJoin)(int player);
  void (*gunPlayerLeave)(int player);
  // A joining player's weapon (the shell's weapon type) and the mounted weapons' reticles (kind
  // 1 the heat-seeker's, else the turret's).
  int (*gunSetupWeapon)(int player, int type);
  void (*gunCreateReticles)(int kind);
  // The join prompt on a joining player's side goes first.
  int (*hudRemoveJoinPrompt)(int player);
};
// Each non-null member replaces its hook; null restores every default.
void GameSetHooks(const GameHooks* hooks);
const GameHooks* GameGetHooks();

// ---- Start-up, frame, shutdown ----------------------------------------------------------------

int gameInit();
int GameLoadCnnf();
int GameStart();
void GameDisplayFrame();
int GameShutdown();
void GameSetLoadBudget(int ms);
// The command language's hook on the game clock: op 2 sets it to value, op 3 writes it through
// the pointer value. 0.
int GameClockOp(int op, intptr_t value);
// The display callback's flag word: bit 0 pauses the game, bit 1 with it advances one frame (set
// by the "set" word with "game", the words "pause" and "step" and the star prefix).
uint32_t GameFrameFlags();
void GameSetFrameFlags(uint32_t flags);
const char* GameInternalName();
const char* GameVersionSuffix();
void GameCoinHookStub();
int GameRenderHookStub(DrawState* ds);
void GameScenePlayerHookStub();
// Fills the hook tables of the layers below (audits, command language, state machines, renderer,
// scenes) and of the playfield with the game's services, each table once; GameStart calls it.
void GameInstallHooks();
// The game configuration ("gameconf.txt") and damage templates ("dtemplates.txt").
const HashTable* GameConf();
float GameBridgeTime();
// The game clock (ms).
uint32_t GameFrameClock();
// The step of the frame before (ms): what the post effects blend by.
int32_t GameFrameStepMs();
void GameSetTimeScale(float scale);
// Writes "<unit number>-QUENZ" into a 32-byte text and returns the unit number.
int GameMakeUnitName(char* name32);
const char* GameUnitName();
// The start-up's moments, wall-clock ns since the epoch (0 until reached): the console's first and
// last lines on the screen, the start-up update check's start and end. Kept in g_startStamps for
// tools/measure-frame.sh, which reads them out of the running process; written by the main thread.
enum GameStartStamp { GAME_STAMP_FIRST_LINE, GAME_STAMP_LAST_LINE, GAME_STAMP_CHECK_START, GAME_STAMP_CHECK_END, GAME_STAMPS };
extern volatile int64_t g_startStamps[GAME_STAMPS];
// Sets the stamp to now; once only unless again is set (the console's last line moves on).
void GameStampStart(GameStartStamp which, bool again);

// ---- Cabinet mode and game state ------------------------------------------------------------

enum GameCabModeValue {
  CAB_MODE_START = 0,
  CAB_MODE_GAME = 1,
  CAB_MODE_ATTRACT = 2,
  CAB_MODE_STARTING = 3,
  CAB_MODE_COIN_PAGE = 4,
  CAB_MODE_OPERATOR = 5,
  CAB_MODE_OUT_OF_TICKETS = 6,
};
enum GameStateValue {
  GAME_STATE_NONE = 0,
  GAME_STATE_RUNNING = 1,
  GAME_STATE_OVER = 2,
  GAME_STATE_WON = 3,
  GAME_STATE_LOST = 5,
  GAME_STATE_PLAY_AGAIN = 7,
};
int GameGetCabMode();
int GameGetState();
// The switch word of a switch through the hook table (odd while down).
int GameSwitchWord(int sw);
void GameSetState(int s);
void GameSetCabMode(int m);
void GameLampOutput(int mode, int on);
int GameIsOver();
int GameOnlineMayWork();

// The words of one game, reset by GameFlowProc at its start; the tower, zone and award code
// keeps them.
struct GamePlay {
  int ticketsWon;
  int strikes;
  int blocksCreated;
  int maxHeight;
  int prevZone;
  int zone;
  int dropStop;       // a zone blend holds the next block
  float handleLeft;   // the zone row's handle range
  float handleRight;
  float dropTargetX;  // where the next block drops
  int winFlash;       // the win flash runs
};
GamePlay* GameGetPlay();

// ---- Game flow ----------------------------------------------------------------------------------

enum : int32_t {
  GAME_ID_KEEP = 0x10000,     // id bit: the process lives through GameClearWorld
  GAME_ID_CAB_PROC = 0x10000,
  GAME_ID_FLOW_PROC = 0x10001,
  GAME_ID_AT_PROC = 2,
  GAME_ID_TAPOUT_PROC = 38,
  GAME_ID_FILE_WARNING = 22,
};
// Creates "GameFlowProc" (the game-flow start calls it): 0 or the creation's negative result.
int GameFlowCreate();
void GameFlowProc(Proc* self);
void GameToAttract();
// GameFlowStart's share of the flow: game volume (adjustment 15), both stations reset, the
// per-game words cleared.
void GameFlowResetForStart();
// Kills the attract processes (process group 2).
void GameKillProcGroup2();
// 1 while the data-file warning holds the attract loop.
int GameAttractLocked();
void GameClearWorld(int flags);
void GameRestartClock();
void GameReturnToStart();
void GameInstallSwitchCallbacks();
void GameStartDiag();
void GamePlayAgainTimerProc(Proc* self);
int GamePlayAgainCount();
void GameSetPlayAgainCount(int n);
void GameOutOfTickets(int dispenser);
void GameOutOfTicketsPoll();
int GameOutOfTicketsShown();
void GameSceneTapoutCallbackProc(Proc* self);
int GameInputWakeCallback(Proc* proc, int op);
void GameImeiCallback(int result, const char* answer);
const char* GameImeiText();
// The attract loop (game_attract.h): AtStart enters attract mode and makes "AtProc"; 0 or the
// process creation's negative result.
int AtInit();
int AtStart();
// The game's 27 script functions of "sys" (fc).
void GameInstallScriptCommands();

// ---- State machines -------------------------------------------------------------------------------

#define GAME_HEADER_PATH "/q7/ordwyndata/eheaders/game_statemachines_datatypes.h"
enum { GAME_ACT_NEXT = SM_NEXT, GAME_ACT_WAIT = SM_WAIT, GAME_ACT_STOP = SM_END,
       GAME_ACT_ERR = SM_ERROR };
// The game's action tables (the rows of its action vocabulary): which table an id is in.
enum { GAME_TABLE_SCENE = 0, GAME_TABLE_BLOCK = 1, GAME_TABLE_TILE = 2, GAME_TABLE_COUNT = 3 };
int GameStateMachinesInit();
// Plugs a handler into every game table row of that id (before GameStateMachinesInit builds the
// classes; a row without its own handler answers next). 0, or -1 when no row has the id.
int GameActionSetHandler(uns32 id, SM_Handler handler);
// A module's handlers as a table, handed to set in order: the number handed, or the first
// negative result of set.
struct GameActionRow {
  uns32 id;
  SM_Handler handler;
};
typedef int (*GameActionSetFn)(uns32 id, SM_Handler handler);
int GameActionSetRows(const GameActionRow* rows, int count, GameActionSetFn set = GameActionSetHandler);
const SM_ActionDef* GameActionRows(int table, int* count);
// The handler of a row nobody built yet: next.
int GameActionNext(SM_Instance* inst, void* params, void* arg, uns32* elapsed);
void SceneActionStub();

// The patch process of the online services runs: the coin handlers only play their sound.
void GameSetPatchRunning(int on);
int GamePatchRunning();
