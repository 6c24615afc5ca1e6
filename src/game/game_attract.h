// The attract loop: "AtProc" plays one attract scene per pass under the credit line, shows the
// coin page every fifth pass or while credits stand, switches the attract sound, starts the lamp
// chases, runs the daily update check; the network start-up screens, the data-file warning, and
// the script commands of the attract screens (credit line, connection state, signal bars).
#pragma once
#include <cstdint>

struct Obj;
struct Proc;
struct RespCtx;

// Services of the subsystems above (sound, operator menus, online services) and the pieces a test
// replaces (scene player, world clear, clocks). Each default does the least: silence, no menus,
// no network, no ads, the game's own scene player.
struct GameAttractHooks {
  int (*sndPlayNum)(int number);
  int (*sndSetVolume)(int level);
  void (*sndMute)();
  int (*sndGetVolume)();
  int (*sndPlayNumVol)(int number, int volume);
  int (*scenePlay)(const char* name);
  int (*sceneBusy)();  // running or loading
  void (*clearWorld)(int flags);
  int64_t (*timeNow)();  // seconds since 1970
  uint64_t (*timeMs)();  // the system's millisecond clock
  // Operator menus: started because the cabinet was never calibrated; 1 while their hand-over
  // flag stands.
  int (*diagStartFromAttract)();
  int (*diagHandOver)();
  // Online services: the update process ("DoPatchProc") and the server-info process
  // ("UpdateServerInfoProc"), each created by its start (0 or negative) and done when its flag
  // says so; the WiFi adapter's interface name (0 none); an interface's IPv4 address (1 when it
  // has one); the effective online mode, the Ethernet link, the client's back-off at its maximum;
  // the modem's signal poll. The update check's restart flag is set for the daily check only: a
  // start-up check never restarts the cabinet.
  int (*patchStart)(int restart);
  int (*patchDone)();
  int (*serverInfoStart)();
  int (*serverInfoDone)();
  int (*wifiFindUsbAdapter)(char* ifname, int size);
  int (*netIfHasAddress)(const char* ifname);
  int (*netOnlineModeIs0)();
  int (*netEth0LinkUp)();
  int (*netRetryAtMax)();
  int (*cellSigStrengthStart)(void (*callback)(int value));
  // Advertisements: record i of AT_AD_RECORDS (schedule state 1 = running), its display end
  // (timeMs), the next display time set, its file name, whether the file is there.
  int (*adScheduleState)(int i);
  uint64_t (*adDisplayEnd)(int i);
  void (*adSetDisplayTime)(int i);
  const char* (*adFileName)(int i);
  int (*adFileExists)(const char* name);
  int (*adImageType)(const char* name);
  int (*fc3DText)(Obj* owner, RespCtx* ctx);
};
void GameAttractSetHooks(const GameAttractHooks* hooks);  // null restores every default
const GameAttractHooks& GameAttract();

enum {
  AT_AD_RECORDS = 50,
  AT_TUNE_PLAYLIST = 111,
  AT_ID_RESOLVE_IP = 36,
  AT_ID_PATCH = 28,
  AT_ID_SERVER_INFO = 29,
  AT_COIN_PAGE_EVERY = 5,
  AT_SCENE_PASSES = 8,
  AT_CREDIT_REDRAW_MS = 1200,
  AT_PATCH_GAP_S = 82800,
};

// The attract state; tests read it and set its flags.
struct AtState {
  int32_t pass;
  int32_t resume;
  int32_t startupPass;
  int32_t firstRun;
  int32_t menusEntered;
  int32_t resolveState;
  int32_t soundOn;
  int32_t soundPasses;
  int32_t tuneCountdown;
  int32_t lastTune;
  int32_t lastLampA, lastLampB;
  uint32_t adCounter;
  float jitterX, jitterY;
  uint32_t creditTextId;
  uint32_t creditTime;
  int32_t creditAlternator;
  int32_t signalBars;
  int32_t attractLock;
  int32_t startLock;
  int32_t fileErrorContinue;
  char creditText[96];  // the credit line's markup as last drawn
  char onlyScene[32];   // fcAtStart's optional scene: every pass plays it, the coin page only for credits
};
AtState* AtGetState();

int AtRestart();
int AtPassCounter();
int AtStartLocked();
void AtSoundStep();
// Runs the update check; sleeps (as proc) while the update runs. 1 when it ran, else 0.
int AtPatchCheck(Proc* proc);
void AtSigBarsCallback(int value);

// The attract screens' script commands ("sys" entries).
int fcAtStart(Obj* owner, RespCtx* ctx);
int fcCredits(Obj* owner, RespCtx* ctx);
// Takes the credit line away (the coin page shows the money in and the price itself); the next
// fcCredits draws it again.
void AtHideCredits();
int fcBrTallex(Obj* owner, RespCtx* ctx);
int fcSigStrength(Obj* owner, RespCtx* ctx);
// The network start-up screens and the data-file warning (process bodies).
void AtResolveIpProc(Proc* self);
// The start buttons' callback on those screens: pressed (bit 0), it ends AtResolveIpProc (every
// process with its id), whose clean-up then runs.
void AtResolveIpSkip(int sw, int pressed);
void fileErrorProc(Proc* self);
void AtWaitDots(Proc* self);
