// The game's init, its configuration tables, GameStart (run by the first frames until it
// succeeds), the standing cameras, the installs into the layers below, and the shutdown.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audits/adj.h"
#include "audits/aud_hooks.h"
#include "audits/audits.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/res_load.h"
#include "cmdlang/resp.h"
#include "core/base/settings.h"
#include "core/config.h"
#include "core/core.h"
#include "core/mem.h"
#include "core/proc.h"
#include "core/qmath.h"
#include "core/root.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_local.h"
#include "game/game_money.h"
#include "game/game_screens.h"
#include "game/game_slots.h"
#include "game/game_text.h"
#include "game/play_params.h"
#include "game/zone.h"
#include "game/gcon.h"
#include "game/scene_player.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "objects/util.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

#define GAME_CONF_DIR "/q7/ordwyndata/econf"
#define GAME_TELEM_DIR "/q7/ordwyndata/exml/"
// The cabinet's unit number: one decimal number in a plain file of the system settings.
#define GAME_UNIT_NUMBER_FILE "/ordwynsys/unitnumber"
constexpr float kDefaultBridgeTime = 24.0f;
constexpr char kDefaultStart[] = "set(str1 atstart) run(perm)";

HashTable gConfTable;
HashTable gTemplateTable;
HashTable* const gConf = &gConfTable;
HashTable* const gTemplates = &gTemplateTable;
float gBridgeTime = kDefaultBridgeTime;
uint8_t gStatus;
char gUnitName[32];

// A console line of the start and the same line in the system log.
#define START_LINE(...) GConPrintf(__VA_ARGS__)

// A configuration table read again from its enciphered file.
int LoadTable(HashTable* table, const char* file) {
  HashFree(table);
  return EconfRead(file, table);
}

void Step(bool failed, const char* message, int* result) {
  if (!failed) return;
  puts(message);
  *result = -1;
}

int LoadTelemetry() {
  char* lut = nullptr;
  char* fields = nullptr;
  int lutLen = 0, fieldsLen = 0;
  if (GameLoadEncFile("telemLUT.xml", GAME_TELEM_DIR, &lut, &lutLen) != 0) return -1;
  if (GameLoadEncFile("telemFields.xml", GAME_TELEM_DIR, &fields, &fieldsLen) != 0) {
    MemFree(lut);
    return -1;
  }
  // A refused telemetry set-up is printed but leaves the init's result as it was.
  if (gGame.telemetryInit(lut, lutLen, fields, fieldsLen) < 0) puts("TelemetryInit failed!");
  MemFree(lut);
  MemFree(fields);
  return 0;
}

// ---- Installs into the layers below ----------------------------------------------------------------

int AudCabMode() { return GameGetCabMode(); }
uint32_t AudGameClock() { return GameFrameClock(); }
void RecordInfo(int* difficulty, int* topStack, int* blocksGiven) {
  if (difficulty) *difficulty = GameZone.payoutLevel;
  if (topStack) *topStack = GameGetPlay()->maxHeight;
  if (blocksGiven) *blocksGiven = GameGetPlay()->blocksCreated;
}
const HashTable* ConfTable() { return gConf; }
const HashTable* TemplateTable() { return gTemplates; }
int ScenePlayers() { return GameScenePlayerCount; }
int ScreenSound(const char* name, int volume) { return gGame.sndPlayVol(name, volume); }

void InstallHooks() {
  GameInstallHooks();
  GameInstallScriptCommands();
  GamePlayfieldRegister(GameActionSetHandler);
  // The screens', credits' and award's actions and their links to the playfield and the audits.
  GameCreditsInit();
}

// ---- GameStart's pieces --------------------------------------------------------------------------

void Banner() {
  START_LINE("Quendle");
  START_LINE("Copyright the makers of Quendle. All rights reserved.");
  START_LINE("Version: %02d.%02d.%02d.%s RELEASE", 1, 80, 0, "US");
  START_LINE("Build: %s %s", __DATE__, __TIME__);
  char version[256] = "";
  gGame.sndGetVersionText(1, version, sizeof version);
  START_LINE("KFX Version: %s", version);
  START_LINE("Initializing...");
}

void SwitchCallbacks() { GameInstallSwitchCallbacks(); }

void Communications() {
  START_LINE("Starting communications interface");
  gGame.setCommsActive(1);
  GConSetLatch(0);
}

void LoadAudits();

void SoundAndRecords() {
  LoadAudits();
  // The minimum only: the maximum stays the one the volume option gave.
  int lower = AdjGet(ADJ_MINIMUM_VOLUME);
  gGame.sndVolumeLimits(&lower, nullptr, 1);
  gGame.netApplyLocationTimeZone();
}

void Jamma() {
  gGame.jammaOp(JAMMAOP_GUN_RANGE, JAMMA_GUN_WIDTH, JAMMA_GUN_HEIGHT);
  for (int op : {JAMMAOP_CONFIG_OPTION, JAMMAOP_TRACKBALL, JAMMAOP_TICKET_OPTION}) gGame.jammaOp(op, 1, 0);
}

void CardReader() {
  char version[64] = "";
  if (gGame.cardOpen(1, version, sizeof version) < 0) {
    START_LINE("Could not open card reader port.");
    return;
  }
  START_LINE("Card Interface Version: %s", version);
}

// The full check runs until it has once passed; a check that checked nothing never counts.
void FileCheck() {
  int passed = AdjGet(ADJ_FILE_CHECK_PASSED);
  if (passed > 0) {
    START_LINE("Checking game files, please standby...");
  } else {
    START_LINE("Initial power-on.");
    START_LINE("Checking all game files, please standby...");
  }
  int rc = gGame.diagCheckAllFiles(passed > 0 ? passed : 0);
  if (rc == GAME_FILE_CHECK_NONE) return;
  if (rc != 0) {
    START_LINE("Game file errors detected.");
    START_LINE("Please run file check in 'test' mode.");
    gStatus |= GAME_STATUS_FILE_ERROR;
    SysLog("GameStart(): .cf file check produced errors.\n");
  }
  if (passed <= 0 && !(gStatus & GAME_STATUS_FILE_ERROR)) AdjSet(ADJ_FILE_CHECK_PASSED, 1, 1);
}

// -p names a state-machine program; otherwise the start-up command runs, unless a tool already
// claimed the start (str1 "tool2") and the command is the default one.
void FirstProgram() {
  const SysState* st = SysGetState();
  if (st->gameParam && st->gameParamEnd > st->gameParam) {
    char name[64];
    size_t n = size_t(st->gameParamEnd - st->gameParam);
    if (n >= sizeof name) return;  // no program has a name that long
    memcpy(name, st->gameParam, n);
    name[n] = '\0';
    ObjRunProgram(nullptr, nullptr, name, nullptr, nullptr);
    return;
  }
  const char* text = st->startCmd ? st->startCmd : kDefaultStart;
  const char* end = st->startCmd ? st->startCmdEnd : text + strlen(text);
  const char* str1 = respStrVar(1);
  bool isDefault = size_t(end - text) == strlen(kDefaultStart) &&
                   strncmp(text, kDefaultStart, size_t(end - text)) == 0;
  if (str1 && strcmp(str1, "tool2") == 0 && isDefault) return;
  respExecStringEx(nullptr, nullptr, nullptr, text, end);
}

// The frames retry the start: a failure is logged when it differs from the one logged last, so a
// failure that lasts leaves one line, not one a frame.
char gFailedStep[32];
int gFailedCode;

int Report(const char* step, int rc) {
  if (rc >= 0 || (rc == gFailedCode && strcmp(step, gFailedStep) == 0)) return rc;
  SysLog("GameStart(): %s() FAILED! (%d), tried again every frame\n", step, rc);
  snprintf(gFailedStep, sizeof gFailedStep, "%s", step);
  gFailedCode = rc;
  return rc;
}

struct EngineStep {
  const char* name;
  int (*fn)();
};
const EngineStep kEngineSteps[] = {
    {"ResStartup", ResStartup},
    {"GameStateMachinesInit", GameStateMachinesInit},
    {"ObjWorldSetup", ObjWorldSetup},
};

int EngineStart() {
  for (const EngineStep& s : kEngineSteps)
    if (int rc = Report(s.name, s.fn()); rc < 0) return rc;
  gFailedStep[0] = 0;
  gFailedCode = 0;
  return 0;
}

// The stored counts load at the first try whatever the engine's part gives, so that the signal
// counts and the audit saves go on while the start is retried; never twice, so a later try does
// not read the files back over counts made since.
void LoadAudits() {
  if (AudIsLoaded()) return;
  AudLoadAllData();
  AudClearOperatorRecord();
  AudClearUnitServiceWords();
  AudLoadOperatorRecord();
  AudLoadUnitRecord();
}

}  // namespace

void GameInstallHooks() {
  const AudHooks aud = {
      .cabMode = AudCabMode,
      .gameClockMs = AudGameClock,
      .gamePlayerIsPlaying = GamePlayerIsPlaying,
      .gameZoneTicketValue = GameZoneTicketValue,
      .gameRecordInfo = RecordInfo,
      .adjRecalcPrizeValues = AdjRecalcPrizeValues,
  };
  AudSetHooks(&aud);
  const RespHooks resp = {
      .gameClockOp = GameClockOp,
      .getFrameFlags = GameFrameFlags,
      .setFrameFlags = GameSetFrameFlags,
  };
  respSetHooks(&resp);
  const SmActionHooks act = {
      .setGameSpeed = GameSetTimeScale,
      .tapoutEntry = GameSceneTapoutCallbackProc,
      .gameConf = ConfTable,
      .damageTemplates = TemplateTable,
  };
  SmSetActionHooks(&act);
  const DrawHooks draw = {.renderHook = GameRenderHookStub};
  DrawSetHooks(&draw);
  const SceneHooks scene = {.playerCount = ScenePlayers, .adjGet = AdjGet};
  SceneSetHooks(&scene);
  const GameFieldHooks field = {
      .payoutLevel = GamePayoutLevel,
      .sndPlayVol = ScreenSound,
      .showZonePrize = GameShowZonePrize,
      .showTicketValue = GameShowTicketValue,
      .showZoneFrame = GameShowZoneFrame,
      .killTextGroup = GameTextKillGroup,
  };
  GameFieldSetHooks(&field);
}

// ---- Configuration --------------------------------------------------------------------------------

int GameLoadCnnf() {
  int rc = LoadTable(gConf, "gameconf.txt");
  if (rc < 0) return rc;
  if ((rc = LoadTable(gTemplates, "dtemplates.txt")) < 0) return rc;
  gBridgeTime = CfgGetFloat(gConf, "OBJ_BRIDGE_TIME", kDefaultBridgeTime);
  if (ObjWorld* w = ObjGetWorldRecord()) w->bridgeTime = gBridgeTime;
  GameLoadSlotGroups();
  gGame.gunLoadWeaponConfig(gConf);
  return 0;
}

const HashTable* GameConf() { return gConf; }
float GameBridgeTime() { return gBridgeTime; }
uint8_t* GameStatusByte() { return &gStatus; }

// ---- Init -----------------------------------------------------------------------------------------

int gameInit() {
  GameTimingReset();
  GameSetGameStartBusy(0);
  gStatus = 0;
  InstallHooks();
  int result = 0;
  Step(GameLoadCnnf() < 0, "GameLoadCnnf() failed!", &result);
  Step(gGame.joystickThreadInit() < 0, "JoystickThreadInit() failed!", &result);
  Step(gGame.cardInit() < 0, "CardInit() failed!", &result);
  Step(GConInit() < 0, "GConInit() failed!", &result);
  Step(AudInit() < 0, "AudInit() failed!", &result);
  Step(SelInit() < 0, "SelInit() failed!", &result);
  Step(int16_t(AtInit() & 0xFFFF) < 0, "AtInit() failed!", &result);
  Step(gGame.prtsInfoInit() < 0, "PrtsInfoInit() failed!", &result);
  Step(GameDifficultyCountersInit() < 0, "PrtsInfoInit() failed!", &result);
  MathInitSinTable();
  SkelJointCacheClear();
  // The telemetry files are the one step whose failure ends the init at once.
  if (LoadTelemetry() < 0) return -1;
  return result;
}

// ---- GameStart --------------------------------------------------------------------------------------

int GameStart() {
  ObjSetCreateLevel(0);
  if (ResTreeInit(0) < 0 || ObjWorldReset(0) < 0) return -1;
  if (ObjWorld* w = ObjGetWorldRecord()) w->bridgeTime = gBridgeTime;
  ProcControl(nullptr, PROC_OP_SET_TIMEBASE, intptr_t(&GameGetTiming()->frameClock));
  VidSetDisplayFlags(VidGetDisplayFlags() | GAME_DISPLAY_BITS);
  Banner();
  int rc = EngineStart();
  if (rc < 0) {
    LoadAudits();
    return rc;
  }
  GameMakeStandingCameras();
  SwitchCallbacks();
  Communications();
  SoundAndRecords();
  Jamma();
  AudPayTicketsOwed();
  CardReader();
  FileCheck();
  START_LINE("System initialization complete.");
  START_LINE("Game starting...");
  FirstProgram();
  ResPushLoadTag('g', 'm');
  SysLog("GameStart(): the game is running\n");
  return 0;
}

// ---- Shutdown, names, stubs --------------------------------------------------------------------

int GameShutdown() {
  gGame.textInputClose();
  gGame.cardClose();
  GameScenePlayerClose();
  GameStateMachinesClose();
  HashFree(gConf);
  HashFree(gTemplates);
  return 0;
}

volatile int64_t g_startStamps[GAME_STAMPS];

void GameStampStart(GameStartStamp which, bool again) {
  if (which < 0 || which >= GAME_STAMPS || (g_startStamps[which] && !again)) return;
  constexpr int64_t kNsPerSecond = 1000000000;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  g_startStamps[which] = int64_t(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

const char* GameInternalName() { return "ordwyn"; }

const char* GameVersionSuffix() {
  static char suffix[8];
  suffix[0] = 0;
  return suffix;
}

void GameCoinHookStub() {}
void GameScenePlayerHookStub() {}

int GameRenderHookStub(DrawState* ds) {
  GameSceneDrawFlat(ds);
  return -1;
}

int GameMakeUnitName(char* name32) {
  int unit = 0;
  char path[512];
  if (SysRootPath(GAME_UNIT_NUMBER_FILE, path, sizeof path) >= 0)
    if (FILE* f = fopen(path, "r")) {
      if (fscanf(f, "%d", &unit) != 1 || unit < 0) unit = 0;
      fclose(f);
    }
  memset(gUnitName, 0, sizeof gUnitName);
  snprintf(gUnitName, sizeof gUnitName, "%d%s", unit, "-QUENZ");
  memcpy(AudUnitRecord(), gUnitName, AUD_UNIT_ID_SIZE);
  if (name32) memcpy(name32, gUnitName, sizeof gUnitName);
  return unit;
}

const char* GameUnitName() { return gUnitName; }
