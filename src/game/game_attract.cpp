// The attract loop: AtStart enters attract mode and makes "AtProc", which plays a scene per pass
// (by the pass number modulo 8) and the coin page every fifth pass or while credits stand; the
// sound step, the daily update check and the advertisements.
#include "game/game_attract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "audits/audits.h"
#include "cmdlang/resp.h"
#include "core/hooks.h"
#include "core/proc.h"
#include "core/rand.h"
#include "core/sys.h"
#include "core/text.h"
#include "core/base/net.h"
#include "core/clock.h"
#include "game/game.h"
#include "game/game_lamps.h"
#include "game/game_local.h"
#include "game/game_script.h"
#include "game/game_text.h"
#include "game/play_objects.h"
#include "game/scene_player.h"
#include "objects/obj.h"
#include "objects/util.h"
#include "render/img.h"

namespace {

enum { kStack = 4096, kUserData = 32, kStartLamp = 2, kAttractTimeKind = 2 };
enum { kSoundOffAfter = 5, kSoundOnAfter = 7, kTuneEvery = 9, kTuneRedraws = 100, kAdSleep = 560 };
enum { kSoundsOff = 0, kSoundsAlways = 2 };
constexpr float kAdDepth = 1.0f;
constexpr int kTunes[] = {AT_TUNE_PLAYLIST};
constexpr float kJitter = 0.01f;

// ---- Least services -----------------------------------------------------------------------------

int NoSound(int) { return 0; }
void NoMute() {}
int FullVolume() { return 255; }
int NoSoundVol(int, int) { return 0; }
int SceneBusy() { return GameSceneIsRunning() || GameSceneIsLoading(); }
int64_t Now() { return int64_t(time(nullptr)); }
int Zero() { return 0; }
int Done() { return 1; }
int NoPatch(int) { return 0; }
int NoAdapter(char*, int) { return 0; }
int HasAddress(const char* ifname) {
  uint32_t addr = 0, mask = 0;
  return NetIfGetAddress(ifname, &addr, &mask) == 0 && addr != 0;
}
int EthLink() { return NetIfLinkUp("eth0") == 1; }
int NoPoll(void (*)(int)) { return 0; }
int NotRunning(int) { return 0; }
uint64_t NoEnd(int) { return 0; }
void NoDisplayTime(int) {}
const char* NoName(int) { return ""; }
int NoFile(const char*) { return 0; }
int NoType(const char*) { return -1; }
int No3DText(Obj*, RespCtx*) { return 0; }

const GameAttractHooks kDefaults = {
    .sndPlayNum = NoSound, .sndSetVolume = NoSound, .sndMute = NoMute, .sndGetVolume = FullVolume,
    .sndPlayNumVol = NoSoundVol, .scenePlay = GameScenePlay, .sceneBusy = SceneBusy,
    .clearWorld = GameClearWorld, .timeNow = Now, .timeMs = SysTimeMs,
    .diagStartFromAttract = Zero, .diagHandOver = Zero, .patchStart = NoPatch, .patchDone = Done,
    .serverInfoStart = Zero, .serverInfoDone = Done, .wifiFindUsbAdapter = NoAdapter,
    .netIfHasAddress = HasAddress, .netOnlineModeIs0 = Done, .netEth0LinkUp = EthLink,
    .netRetryAtMax = Zero, .cellSigStrengthStart = NoPoll, .adScheduleState = NotRunning,
    .adDisplayEnd = NoEnd, .adSetDisplayTime = NoDisplayTime, .adFileName = NoName,
    .adFileExists = NoFile, .adImageType = NoType, .fc3DText = No3DText,
};
GameAttractHooks gH = kDefaults;

AtState Fresh() {
  AtState s{};
  s.firstRun = 1;
  s.soundOn = 1;
  return s;
}
AtState gAt = Fresh();

void Sleep(Proc* self, int ticks) { ProcControl(self, PROC_OP_SLEEP, ticks); }
void SleepPass(Proc* self) { ProcControl(self, PROC_OP_SLEEP_PASSES, 1); }
// The credit line over every attract screen, through the script command the screens use; its
// variable keeps the credits last shown.
RespCell gCreditVars[RESP_BLOCK_HEAD + 1];
void CreditTick() {
  if (gCreditVars[0] == 0) RespBlockInit(gCreditVars, RESP_BLOCK_HEAD + 1);
  respExecStringEx(nullptr, nullptr, gCreditVars, "fc(fcCredits $0)", nullptr);
}

// A scene was just started: sleep at least once, then while it plays; the credit line over it
// unless the scene shows the credits itself.
void WaitScene(Proc* self, bool creditLine = true) {
  if (!creditLine) AtHideCredits();
  do {
    if (creditLine) CreditTick();
    Sleep(self, 1);
  } while (gH.sceneBusy());
}

void NoCleanup(Proc*) {}

// ---- Lamps ---------------------------------------------------------------------------------------

// A variant of the set other than its last one, looping, and the flash in front of it.
void Lamps(int set) {
  int32_t& last = set ? gAt.lastLampB : gAt.lastLampA;
  int v;
  do v = int(RandInt(3));
  while (v == last);
  last = v;
  static const int kA[3] = {GAME_LAMPS_A0, GAME_LAMPS_A1, GAME_LAMPS_A2};
  static const int kB[3] = {GAME_LAMPS_B0, GAME_LAMPS_B1, GAME_LAMPS_B2};
  gGame.lampSeqStart(set ? kB[v] : kA[v], -1);
  gGame.lampSeqStart(GAME_LAMPS_FLASH, GAME_LAMPS_FLASH_REPEAT);
}
enum { kSetA = 0, kSetB = 1 };

// ---- Sound ---------------------------------------------------------------------------------------

void PlayTune(int index) { gH.sndPlayNum(kTunes[index]); }

// ---- Ads ------------------------------------------------------------------------------------------

// The running record that the counter selects, when its display time has come; -1 otherwise.
int PickAd() {
  int n = 0;
  for (int i = 0; i < AT_AD_RECORDS; i++) n += gH.adScheduleState(i) == 1;
  if (n == 0) return -1;
  int k = 0, want = int(gAt.adCounter % uint32_t(n));
  for (int i = 0; i < AT_AD_RECORDS; i++) {
    if (gH.adScheduleState(i) != 1) continue;
    if (k++ == want && gH.timeMs() >= gH.adDisplayEnd(i)) return i;
  }
  return -1;
}

void AtAdsScene(Proc* self) {
  int i = PickAd();
  if (i < 0) {
    gAt.adCounter++;
    return;
  }
  gH.adSetDisplayTime(i);
  gAt.adCounter++;
  const char* name = gH.adFileName(i);
  // The name comes from the server: a name that is no plain name counts as a missing file.
  if (!name || !respIsPlainName(name, nullptr) || !gH.adFileExists(name)) return;
  // Linked after the cam3 marker, so that it draws through the screen camera at the centre.
  if (GameDispAt("ads", "ads", nullptr, "cam3", GAME_SCREEN_W / 2, GAME_SCREEN_H / 2, "shader1", kAdDepth)) {
    Lamps(kSetA);
    char path[256];
    snprintf(path, sizeof path, "/ordwynuser/ads/%s", name);
    int type = gH.adImageType(name);
    if (type >= 0) VideoLoadImageToObjects("ads", path, type);
    GameRestartClock();
    Sleep(self, kAdSleep);
  }
  respExecString("kill(ads)");
}

// ---- The passes -----------------------------------------------------------------------------------

// The name that makes every pass the advertisements' pass.
constexpr char kAdsPassName[] = "ads";

// A scene that failed is tried again on the next pass, without a line for each try.
char gFailedScene[sizeof gAt.onlyScene];

void PlayScene(const char* name) {
  gH.clearWorld(1);
  bool again = strcmp(name, gFailedScene) == 0;
  if (!again) SysLog("AtProc: pass %d plays %s\n", int(gAt.pass), name);
  if (gH.scenePlay(name) < 0) StrCopy(gFailedScene, name, int(sizeof gFailedScene));
  else if (again) gFailedScene[0] = 0;
}

void ScenePass(Proc* self) {
  if (gAt.onlyScene[0]) {
    Lamps(kSetA);
    if (strcmp(gAt.onlyScene, kAdsPassName) == 0) {
      gH.clearWorld(1);
      AtAdsScene(self);
    } else {
      PlayScene(gAt.onlyScene);
    }
    return;
  }
  switch (gAt.pass % AT_SCENE_PASSES) {
    case 0:
      gH.clearWorld(1);
      AtAdsScene(self);
      break;
    case 2: Lamps(kSetB), PlayScene("ordwynqn"); break;
    case 4: Lamps(kSetA), PlayScene("atautoplay"); break;
    case 6: Lamps(kSetB), PlayScene("ordwynattract"); break;
    case 7: Lamps(kSetA), PlayScene("instructionspage"); break;
    default:
      if (AdjGet(ADJ_TICK_USE)) Lamps(kSetA), PlayScene("ateasytoplay");
      break;
  }
}

void Pass(Proc* self) {
  gAt.jitterX = RandFloatRange(-kJitter, kJitter);
  gAt.jitterY = RandFloatRange(-kJitter, kJitter);
  if (!gAt.resume) AtSoundStep();
  AudAddTimeStat(kAttractTimeKind, AudTimeNow() - AudReferenceStamp());
  AudMarkTime();
  AtPatchCheck(self);
  bool due = gAt.pass % AT_COIN_PAGE_EVERY == 0 && !gAt.onlyScene[0];
  if (due || AudCoinWord(AUD_COIN_COINS_IN) != 0) {
    Lamps(kSetB);
    GameSetCabMode(CAB_MODE_COIN_PAGE);
    PlayScene("coinpage");
    WaitScene(self, false);
  }
  GameSetCabMode(CAB_MODE_ATTRACT);
  ScenePass(self);
  WaitScene(self);
  gAt.resume = 0;
  gAt.pass++;
}

// Once after start-up: the menus when the cabinet was never calibrated, the network screens, the
// first update check.
void FirstRun(Proc* self) {
  if (AudCalibrationMissing() < 0 && !gAt.menusEntered && gAt.startupPass) {
    SleepPass(self);
    gGame.lampSeqStart(GAME_LAMPS_MENU_ENTRY, -1);
    gH.diagStartFromAttract();
    gAt.menusEntered = 1;
    while (gH.diagHandOver()) SleepPass(self);
  }
  gAt.resolveState = 0;
  if (ProcCreate(nullptr, "AtResolveIpProc", kStack, 0, AT_ID_RESOLVE_IP, AtResolveIpProc) < 0)
    gAt.resolveState = -1;
  while (gAt.resolveState == 0) SleepPass(self);
  AtPatchCheck(self);
}

void AtProc(Proc* self) {
  ProcControl(self, PROC_OP_SET_CLEANUP, intptr_t(NoCleanup));
  if (gAt.firstRun) {
    gAt.firstRun = 0;
    FirstRun(self);
  }
  GameSetCabMode(CAB_MODE_ATTRACT);
  GameInstallSwitchCallbacks();
  if (!gAt.resume) gAt.pass = 0;
  gAt.startupPass = 0;
  GamePlayerCount = 0;
  PlayTune(gAt.lastTune);
  if (AdjGet(ADJ_ATTRACT_SOUNDS)) gH.sndSetVolume(AdjGet(ADJ_ATTRACT_VOLUME));
  else gH.sndMute();
  AudPayTicketsOwed();
  for (;;) Pass(self);
}

bool StartLampOn() {
  return AdjGet(ADJ_START_COST) - int(AudCoinWord(AUD_COIN_COINS_IN)) <= 0 || AdjGet(ADJ_FREEPLAY_DIAG) ||
         AudAuditWord(AUD_POWER_LOSS_GAME);
}

}  // namespace

void GameAttractSetHooks(const GameAttractHooks* h) {
  using H = GameAttractHooks;
  HookInstall(gH, kDefaults, h, &H::sndPlayNum, &H::sndSetVolume, &H::sndMute, &H::sndGetVolume,
              &H::sndPlayNumVol, &H::scenePlay, &H::sceneBusy, &H::clearWorld, &H::timeNow, &H::timeMs,
              &H::diagStartFromAttract, &H::diagHandOver, &H::patchStart, &H::patchDone,
              &H::serverInfoStart, &H::serverInfoDone, &H::wifiFindUsbAdapter, &H::netIfHasAddress,
              &H::netOnlineModeIs0, &H::netEth0LinkUp, &H::netRetryAtMax, &H::cellSigStrengthStart,
              &H::adScheduleState, &H::adDisplayEnd, &H::adSetDisplayTime, &H::adFileName,
              &H::adFileExists, &H::adImageType, &H::fc3DText);
}
const GameAttractHooks& GameAttract() { return gH; }

AtState* AtGetState() { return &gAt; }
int AtPassCounter() { return gAt.pass; }
int AtStartLocked() { return gAt.startLock; }
int GameAttractLocked() { return gAt.attractLock; }
float GameAttractJitter() { return gAt.jitterX; }

int AtInit() {
  gAt = Fresh();
  return 0;
}

int AtStart() {
  GameSetCabMode(CAB_MODE_ATTRACT);
  gAt.startLock = 0;
  GameMakeUnitName(nullptr);
  GameLampOutput(kStartLamp, StartLampOn() ? 1 : 0);
  gGame.clearStations();
  respExecString("set(level 1)");
  GameKillProcGroup2();  // a second loop would share the one attract state
  Proc* p = nullptr;
  int r = ProcCreate(&p, "AtProc", kStack, kUserData, GAME_ID_AT_PROC, AtProc);
  if (r < 0) return r;
  ProcControl(p, PROC_OP_SET_WAKE, intptr_t(GameInputWakeCallback));
  gH.cellSigStrengthStart(AtSigBarsCallback);
  return 0;
}

int AtRestart() {
  GameKillProcGroup2();
  gAt.resume = 1;
  return AtStart();
}

void GameKillProcGroup2() {
  const int32_t mv[2] = {0xFFFF, GAME_ID_AT_PROC};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, intptr_t(mv));
}

void AtSoundStep() {
  gAt.soundPasses++;
  gAt.tuneCountdown--;
  int sounds = AdjGet(ADJ_ATTRACT_SOUNDS);
  if (gAt.soundOn) {
    if (gAt.soundPasses > kSoundOffAfter && sounds != kSoundsAlways) {
      gH.sndMute();
      gAt.soundOn = 0;
      gAt.soundPasses = 0;
    }
  } else if (gAt.soundPasses > kSoundOnAfter && sounds != kSoundsOff) {
    gH.sndSetVolume(AdjGet(ADJ_ATTRACT_VOLUME));
    gAt.soundOn = 1;
    gAt.soundPasses = 0;
  }
  if (gAt.tuneCountdown > 0) return;
  gAt.tuneCountdown = kTuneEvery;
  int n = int(sizeof kTunes / sizeof kTunes[0]);
  int index = int(RandInt(uint32_t(n)));
  for (int i = 0; i < kTuneRedraws && index == gAt.lastTune && n > 1; i++) index = int(RandInt(uint32_t(n)));
  PlayTune(index);
  gAt.lastTune = index;
}

int AtPatchCheck(Proc* proc) {
  time_t now = time_t(gH.timeNow());
  struct tm local;
  localtime_r(&now, &local);
  int unit = atoi(GameUnitName());
  int64_t since = int64_t(now) - int64_t(uint32_t(AudAuditWord(AUD_LAST_UPDATE_CHECK)));
  bool due = (local.tm_hour == AdjGet(ADJ_GAME_UPDATE_HR) && local.tm_min >= unit % 30 &&
              since > AT_PATCH_GAP_S) || gAt.startupPass;
  if (!due) return 0;
  AudAuditWords()[AUD_LAST_UPDATE_CHECK] = int32_t(now);
  AudSetDirty(AUD_BLK_AUDIT);
  AudSaveBlock(AUD_BLK_AUDIT);
  if (gAt.startupPass) GameStampStart(GAME_STAMP_CHECK_START, false);
  gAt.startLock = gAt.attractLock = 1;
  if (gH.patchStart(gAt.startupPass ? 0 : 1) >= 0)
    while (!gH.patchDone()) ProcControl(proc, PROC_OP_SLEEP, 1);
  gAt.startLock = gAt.attractLock = 0;
  if (gAt.startupPass) GameStampStart(GAME_STAMP_CHECK_END, false);
  return 1;
}

void AtSigBarsCallback(int value) {
  if (value == 99 || value <= 0) gAt.signalBars = 0;
  else gAt.signalBars = (value * 5 + 30) / 31;  // value / 31 x 5, raised to the next whole
}

// An optional scene name (a plain word) makes every pass play that scene alone ("ads": the
// advertisements' pass): the process tests start the cabinet so to see one scene again and again.
int fcAtStart(Obj*, RespCtx* ctx) {
  char scene[sizeof gAt.onlyScene] = {};
  if (GameScArg(ctx, 's', sizeof scene, scene) >= 0 && respIsWord(scene))
    memcpy(gAt.onlyScene, scene, sizeof scene);
  gAt.resume = 0;
  GameSetCabMode(CAB_MODE_START);
  if (*GameStatusByte() & GAME_STATUS_FILE_ERROR) {
    // A second start while the warning stands keeps the one warning (a second process of the
    // same body is refused as a lockup).
    if (ProcFindById(GAME_ID_FILE_WARNING)) return 0;
    int r = ProcCreate(nullptr, "fileErrorProc", kStack, 0, GAME_ID_FILE_WARNING, fileErrorProc);
    return r < 0 ? r : 0;
  }
  AudMarkTime();
  gAt.startupPass = 1;
  return AtStart();
}
