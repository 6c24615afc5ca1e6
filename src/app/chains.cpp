// The start-up and shutdown chains: the one place that names every module's init, reset and close.
#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/app.h"
#include "audits/audits.h"
#include "audits/money.h"
#include "cabinet/cabinet.h"
#include "cabinet/inp.h"
#include "cabinet/gun_aim.h"
#include "cabinet/usb_seam.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/resp.h"
#include "core/core.h"
#include "core/crypt.h"
#include "core/cryptstream.h"
#include "core/loc.h"
#include "game/game.h"
#include "game/game_attract.h"
#include "game/game_credits.h"
#include "gunshell/gun_state.h"
#include "gunshell/hitfx.h"
#include "gunshell/join_prompt.h"
#include "gunshell/letters.h"
#include "gunshell/hud.h"
#include "gunshell/rackup.h"
#include "gunshell/reticle.h"
#include "gunshell/shots.h"
#include "gunshell/weapons.h"
#include "gunshell/tracker/tracker.h"
#include "media/media.h"
#include "media/video.h"
#include "media/soundlib/kfx.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "objects/smact.h"
#include "online/hwdata.h"
#include "online/links/modem.h"
#include "online/links/wifi.h"
#include "online/net_app_hooks.h"
#include "online/net_requests.h"
#include "online/net_results.h"
#include "online/online.h"
#include "operator/diag_online.h"
#include "operator/initials_form.h"
#include "operator/operator.h"
#include "operator/text_input.h"
#include "physics/physics.h"
#include "render/render.h"
#include "render/res_fixup.h"
#include "scene/scene.h"

static const AppInit kPhase1[] = {
    {"localizationInit", localizationInit},
    {"SysInit", xSysInit},
    {"IntInit", IntInit},
    {"MemInit", MemInit},
    {"ProcInit", ProcInit},
    {"FbInit", FbInit},
    {"WndInit", WndInit},
    {"InpInit", InpInit},
    {"GunInit", GunInit},
    {"CabInit", CabInit},
    {"VidInit", VidInit},
    {"DrawInit", DrawInit},
    {"FsInit", FsInit},
    {"NetInit", NetInit},
    {"SndInit", SndInit},
    {"ResInit", ResInit},
    {"ObjInit", ObjInit},
    {"TriggersInit", TriggersInit},
    {"NBLoadInit", NBLoadInit},
    {"FontInit", FontInit},
    {"PhysXInit", PhysXInit},
    {"DispatchInit", DispatchInit},
    {"HardwareDataInit", HardwareDataInit},
    {"PostFxInit", PostFxInit},
    {"gameInit", gameInit},
};

void AppFailureLine(const char* format, ...) {
  char line[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  SysLog("%s\n", line);
  // The person who started the program sees at once what stopped it, without the log.
  fprintf(stderr, "%s\n", line);
}

void AppReportStop(int status) {
  char log[512];
  if (SysLogPath(log, sizeof log) < 0) snprintf(log, sizeof log, "%s", "(no log path)");
  fprintf(stderr, "%s: start-up stopped (exit status %d); the system log is %s\n", APP_TITLE, status, log);
}

int AppRunInits(const AppInit* inits, int count) {
  int failed = 0;
  for (int i = 0; i < count; i++) {
    if (inits[i].fn() < 0) {
      AppFailureLine("%s() FAILED!", inits[i].name);
      failed++;
    }
  }
  return failed;
}

const AppInit* AppPhase1Table(int* count) {
  *count = int(sizeof(kPhase1) / sizeof(kPhase1[0]));
  return kPhase1;
}

int AppInitPhase1() {
  int count;
  const AppInit* table = AppPhase1Table(&count);
  return AppRunInits(table, count);
}

static void AppSndPlayVol(const char* name, int volume) { SndPlayVol(name, volume); }
static void AppSndPlayAtObject(const char* name, uint32_t oid) { SndPlayAtObject(name, oid); }
static void AppSetGunSpeed(float factor) { GunSpeedFactor = factor; }
static void AppSetProjLightGroup(int group) { ProjLightGroup = group; }
static void AppGunSetCamMotion(const float* extents) { GunSetCamMotion(extents); }
static void AppReticleUpdate(Obj* callback) { GunReticleUpdate(callback); }
// A player's aim point on the screen: the gun record's trigger aim, none while it is negative.
static int AppGunAimPoints(int player, float* xy) {
  CabPlayer* rec = CabGetPlayer(player);
  if (!rec || rec->aim[0][0] < 0 || rec->aim[0][1] < 0) {
    if (xy) xy[0] = xy[1] = 0;
    return -1;
  }
  if (xy) {
    xy[0] = rec->aim[0][0];
    xy[1] = rec->aim[0][1];
  }
  return 0;
}
// The weapon settings come with the configuration; the shell's script table goes into the tree
// loaded by then.
static int AppGunLoadWeaponConfig(const HashTable* conf) {
  GunRegisterScriptTable();
  return GunLoadWeaponConfig(conf);
}
static void AppGunCreateReticles(int kind) { GunCreateReticles(kind); }

// The state machines' actions over the sound layer and the gun shell; their tables go in before
// the game's start runs SmInit.
static void AppInstallActionHooks() {
  const SmActionHooks act = {
      .kfxPlayName = kfx_play_name,
      .kfxStopName = kfx_stop_name,
      .sndSetVolumeByName = SndSetVolumeByName,
      .sndSetTracksVolume = SndSetTracksVolume,
      .setGunSpeed = AppSetGunSpeed,
      .gunSetCamMotion = AppGunSetCamMotion,
      .setProjLightGroup = AppSetProjLightGroup,
      .weaponDamage = GunWeaponDamage,
      .reticleCallback = AppReticleUpdate,
      .aimPoint = AppGunAimPoints,
      .setShotLight = GunSetShotLight,
  };
  SmSetActionHooks(&act);
  SmInstallEngineActions();
}

// Pay records go to the server unless the operator record is marked invalid.
static int AppPayRecordsAllowed() { return AudOperatorRecordState() != AUD_OPERATOR_INVALID ? 1 : 0; }

// The attract loop asks whether online play is off.
static int AppNetOnlineModeIs0() { return NetOnlineModeIs(0); }

// The operator menus reach the sound layer through theirs.
static void AppInstallDiagHooks() {
  const DiagHooks d = {
      .sndPlay = SndPlay,
      .sndPlayNum = SndPlayNum,
      .sndSetVolume = SndSetVolume,
      .sndVolumeLimits = SndVolumeLimits,
      .sndStopAll = SndStopAll,
      .sndGetVersionText = SndGetVersionText,
  };
  DiagSetHooks(&d);
}

// The game and the scenes reach the sound layer through their hook tables (the cabinet's members
// went in before the inits, CabInstallHooks).
static void AppInstallGameHooks() {
  AppInstallDiagHooks();
  // The start-up check and the certificate choice check the built tree's files against its tables.
  DiagSetFileTables(&kDiagBuiltFileTables);
  const GameHooks game = {
      .diagCheckAllFiles = DiagCheckAllFiles,
      .diagStartMenus = DiagStartMenus,
      .textInputClose = TextInputClose,
      .sndGetVersionText = SndGetVersionText,
      .sndVolumeLimits = SndVolumeLimits,
      .sndStopAll = SndStopAll,
      .kfxStopName = kfx_stop_name,
      .sndPlayVol = SndPlayVol,
      .sndSetVolume = SndSetVolume,
      .gunLoadWeaponConfig = AppGunLoadWeaponConfig,
      .gunUpdateFireTimers = GunUpdateFireTimers,
      .gunResetAll = GunResetAll,
      .gunGameReset = HUDGameReset,
      .gunPlayerJoin = HUDPlayerJoined,
      .gunPlayerLeave = HUDPlayerLeft,
      .gunSetupWeapon = GunSetupWeapon,
      .gunCreateReticles = AppGunCreateReticles,
      .hudRemoveJoinPrompt = HUDRemoveJoinPrompt,
  };
  GameSetHooks(&game);
  // The compiled image's "HUDFunc" routine, before the game's start loads the image.
  HUDInstallRoutine();
  const SceneHooks scene = {.SndPlayAtPoint = SndPlayAtPoint};
  SceneSetHooks(&scene);
  const GameCreditHooks credit = {.payRecordsAllowed = AppPayRecordsAllowed, .sndGetVolume = SndGetVolume};
  GameCreditSetHooks(&credit);
  const GameAttractHooks attract = {
      .sndPlayNum = SndPlayNum,
      .sndSetVolume = SndSetVolume,
      .sndMute = SndMute,
      .sndGetVolume = SndGetVolume,
      .sndPlayNumVol = SndPlayNumVol,
      .diagStartFromAttract = DiagStartFromAttract,
      .diagHandOver = DiagHandOver,
      .patchStart = DiagPatchStart,
      .patchDone = DiagPatchDone,
      .serverInfoStart = OnlineServerInfoStart,
      .serverInfoDone = OnlineServerInfoDone,
      .netOnlineModeIs0 = AppNetOnlineModeIs0,
      .fc3DText = fc3DText,
  };
  GameAttractSetHooks(&attract);
  const RackUpHooks rackup = {.initialsP1 = InitialsSmP1Proc, .initialsP2 = InitialsSmP2Proc};
  RackUpSetHooks(&rackup);
}

// The video words' services over the video module.
static void* AppVideoFind(const char* pattern) { return getVideoFromObject(pattern); }
static void AppVideoPlay(void* video, uint32_t flags) {
  VideoPlay(static_cast<VideoDecoder*>(video), flags);
}
static void AppVideoReady(void* video) { VideoReady(static_cast<VideoDecoder*>(video)); }
static void AppVideoEndText(void* video, const char* text) {
  VideoSetEndText(static_cast<VideoDecoder*>(video), text);
}

static void AppInstallOnlineCabHooks();

void AppInstallHooks() {
  AppInstallTrackerHooks();
  const RespHooks resp = {
      .sndPlayNum = SndPlayNum,
      .sndPlayNumVol = SndPlayNumVol,
      .sndLoadBank = SndLoadBank,
      .sndUnloadBank = SndUnloadBank,
      .sndSetVolume = SndSetVolume,
      .videoPlaneTextures = VideoPlanesOfTexture,
      .sndListBanks = SndListBanks,
      .videoAttach = VideoAttachToObject,
      .videoFind = AppVideoFind,
      .videoPlay = AppVideoPlay,
      .videoReady = AppVideoReady,
      .videoSetEndText = AppVideoEndText,
      .videoSetObjectTexture = VideoSetObjectTexture,
      .videoScanObjects = VideoScanObjects,
  };
  respSetHooks(&resp);
  const ObjHooks obj = {
      .sndPlayVol = AppSndPlayVol,
      .sndPlayAtObject = AppSndPlayAtObject,
      .videoPlaneTextures = VideoPlanesOfImage,
      .sndPlayNum = SndPlayNum,
      .videoUnbind = VideoUnbind,
  };
  ObjSetHooks(&obj);
  const ResGlHooks gl = {.videoFree = VideoFree};
  ResSetGlHooks(&gl);
  AppInstallActionHooks();
  AppInstallGameHooks();
  AppInstallOnlineCabHooks();
}

void AppLampsDefault() {
  LampAllOff();
  LampSeqStart(LampDefaultSequence(), -1);
}

static void SetIfEmpty(char* setting, size_t size, const char* value) {
  if (setting[0] == 0) snprintf(setting, size, "%s", value);
}

void AppFillDefaults(SysState* st, int regionIndex) {
  if (!st->startCmdGiven) {
    st->startCmd = regionIndex == 5 ? "set(str1 atstart) run(perm_chn)" : "set(str1 atstart) run(perm)";
    st->startCmdEnd = st->startCmd + strlen(st->startCmd);
  }
  SetIfEmpty(st->searchPath, sizeof(st->searchPath),
             "/q7/ordwyndata/hd_pc;/q7/ordwyndata/ecf;/q7/ordwyndata/snd");
  SetIfEmpty(st->cfDir, sizeof(st->cfDir), "/q7/ordwyndata/ecf");
  SetIfEmpty(st->sndDir, sizeof(st->sndDir), "/q7/ordwyndata/snd");
  SetIfEmpty(st->adjDir, sizeof(st->adjDir), "/ordwynuser/adj");
  SetIfEmpty(st->audDir, sizeof(st->audDir), "/ordwynuser/aud");
  SetIfEmpty(st->encDir, sizeof(st->encDir), "/q7/ordwyndata/ehd_pc/");
  SysSetLogDir(SYS_LOG_DEFAULT_DIR, 1);
}

int AppMakeFolders(const SysState* st) {
  int rc = 0;
  for (const char* dir : {st->adjDir, st->audDir, st->encDir, st->logDir}) {
    if (FsMakePath(dir) != 0) {
      SysLog("FsMakePath(%s) FAILED!\n", dir);
      rc = -1;
    }
  }
  return rc;
}

static void AppNetworkAvailable(int) {}

// The cabinet's pay events and telemetry go to the online client; online does not see the
// cabinet, so the hooks are joined here.
static const char* AppStampNowUtc() {
  NetStampNowUtc();
  return NetTimeText();
}
static int AppSubmitPayInfo(const char* timeText, int kind, float money,
                            const CurrencyRecord* currency, int extra) {
  char label[sizeof currency->name + 1] = "";
  if (currency) NetFieldText(currency->name, sizeof currency->name, label, sizeof label);
  return NetSubmitPayInfo(timeText, kind, money, label, extra);
}
static int AppSubmitPayInfoTrail(uint32_t trail, const char* timeText, int kind, float money,
                                 const CurrencyRecord* currency, int extra) {
  char label[sizeof currency->name + 1] = "";
  if (currency) NetFieldText(currency->name, sizeof currency->name, label, sizeof label);
  return NetSubmitPayInfoTrail(trail, timeText, kind, money, label, extra);
}
static void AppInstallOnlineCabHooks() {
  CabHooks cab{};
  cab.netStampNowUtc = AppStampNowUtc;
  cab.netSubmitPayInfo = AppSubmitPayInfo;
  cab.netSubmitPayInfoTrail = AppSubmitPayInfoTrail;
  cab.netReqSubmitTelemetry = NetReqSubmitTelemetry;
  cab.hwDataMarkEvent = HwDataMarkEvent;
  CabSetHooks(&cab);
  // The guns' report and the USB device count, which the online jobs use.
  NetAppHooks drivers{};
  drivers.gunReportStats = GunReportStats;
  drivers.usbCount = [](uint16_t vendor, uint16_t product) { return UsbCount(vendor, product, USB_BACKEND_LIBUSB1); };
  NetSetAppHooks(&drivers);
}

// The modem's reply fills in the identity text; until it answers the text says so.
int AppModemSetup(SysState* st) {
  snprintf(st->modemId, sizeof(st->modemId), "%s", "UNABLE TO READ IMEI");
  // The game's identity check takes the answer, then hands the modem back to the reply list.
  ModemRequest handler = {MODEMOP_SETHANDLER, reinterpret_cast<const void*>(NetModemImeiCallback), 0};
  if (ModemOp(&handler) < 0) return -1;
  ModemRequest ati = {MODEMOP_SEND, "ati5\r", 5};
  return ModemOp(&ati);
}

int AppRunServices(const AppInit* services, int count) {
  int failed = 0;
  for (int i = 0; i < count; i++) {
    int rc = services[i].fn();
    if (rc < 0) {
      AppFailureLine("%s() FAILED! (%d)", services[i].name, rc);
      failed++;
    }
  }
  return failed ? -1 : 0;
}

// The online client keeps what it is handed and its threads read it long after start-up: the
// configuration and the copy of the unit name live as long as the process.
static char g_clientUnit[32];
static NetClientConfig g_clientCfg;
static uint8_t g_clientSeed[CRYPT_SEED_MAX];

static int AppStartClient() {
  WifiSetUsbWalk(UsbWalk);  // the WiFi adapter is looked for on the cabinet's USB busses
  return NetClientInit(&g_clientCfg);
}

static const AppInit kServices[] = {
    {"NetClientInit", AppStartClient},
    {"CoinQueueInit", CoinQueueInit},
    {"NetCabLinkInit", NetCabLinkInit},
};

int AppStartServices(SysState* st) {
  char unitName[32] = {};
  GameMakeUnitName(unitName);
  AppModemSetup(st);
  snprintf(g_clientUnit, sizeof(g_clientUnit), "%s", unitName);
  NetRefreshServers(0);
  NetFindCertPaths();
  g_clientCfg = {
      .messageDir = "/ordwynuser/messages",
      .queryCacheDir = "/ordwynuser/querycache",
      .auditDir = st->audDir,
      .downloadDir = "/ordwynuser/downloads",
      .unitName = g_clientUnit,
      .networkAvailable = AppNetworkAvailable,
      .gamesHost = localizationGetGamesHost(),
      .gamesPort = localizationGetGamesPort(),
      .gamesCaPath = NetGamesCertPath(),
      .filesHost = localizationGetFilesHost(),
      .filesPort = localizationGetFilesPort(),
      .filesCaPath = NetFilesCertPath(),
      .seed = g_clientSeed,
      .seedLen = CryptIdentitySeed(g_clientSeed, sizeof g_clientSeed),
      .mayWork = GameOnlineMayWork,
  };
  return AppRunServices(kServices, int(sizeof(kServices) / sizeof(kServices[0])));
}

void AppResetModules() {
  SysReset(0);
  IoStart(0);
  FsReset(0);
  FbReset(0);
  particle_init(0);
  WndReset(0);
  FontReset(0);
  ResTreeInit(0);
  ObjWorldReset(0);
  InpReset(0);
  DrawResetState(0);
  DrawReset(0);
  FsReset2(0);
}

void AppLogBanner() {
  SysLog("------------------------------\n");
  SysLog("Welcome to %s\n", APP_TITLE);
  SysLog("------------------------------\n");
  char line[128];
  StrFormat(line, sizeof(line), "Version: %02d.%02d.%02d.%s RELEASE", APP_VERSION_MAJOR,
            APP_VERSION_MINOR, APP_VERSION_PATCH, APP_VERSION_REGION);
  SysLog("%s\n", line);
  StrFormat(line, sizeof(line), "Build: %s %s", __DATE__, __TIME__);
  SysLog("%s\n", line);
  struct tm tm;
  char now[96] = "";
  if (SysTimeNow(&tm, 0) >= 0) SysTimeFormat(&tm, now, sizeof(now), "%B %d %Y %H:%M:%S");
  SysLog("Current time: %s\n", now);
}

int AppOpenWindow(const SysState* st) {
  int rc = FbSetMode(st->screenMode);
  if (rc < 0) {
    AppFailureLine("FbSetMode(%d) FAILED! (%d)", st->screenMode, rc);
    return rc;
  }
  int width = 0, height = 0;
  FbGetSize(&width, &height);
  VidSetViewport(0, 0, width, height);
  if ((rc = WndOpen(width, height, st->fullScreen)) < 0) {
    AppFailureLine("WndOpen() FAILED! (%d)", rc);
    return rc;
  }
  if ((rc = VidStart()) < 0) {
    AppFailureLine("VidStart() FAILED! (%d)", rc);
    return rc;
  }
  return 0;
}

void AppShutdownChain() {
  WndStop();
  // A start-up that stops early may leave the check's files being read and the client key being
  // searched on their threads: they end before anything they use is closed.
  DiagReadAheadStop();
  ClientIdentityShutdown();
  GameShutdown();
  // Blocks that are not saved each frame (reset stamps, the watchdog count) would otherwise hold
  // their last counts only in memory; the store does nothing before the audits were loaded.
  AudFlushAll();
  FbClose();
  ObjClose();
  SmClose();  // the classes and programs, before the resource tree that holds them
  SndShutdown();
  ResTreeClose();
  NetShutdown();
  FsShutdown();
  VidClose();
  GunClose();
  CabClose();
  InpClose();
  WndJoyClose();
  FbClose();
  ProcCloseList();
  MemClose();
  IoClose();
  localizationClose();
  CryptKeysReset();  // wipes the key material
  SysClose();
  SysLog("Shutdown complete\n");
}
