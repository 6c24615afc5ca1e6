// The game's hook table over the subsystems above it, with the least each member needs until its
// subsystem installs its own.
#include <cstring>

#include "core/hooks.h"
#include "game/game.h"
#include "game/game_local.h"

namespace {

int Zero() { return 0; }
void Nothing() {}
// The joystick rests in the middle of both axes.
int Centred(int* x, int* y) {
  // Either pointer may be null, and 50 is the middle of the axis.
  if (x) *x = 50;
  if (y) *y = 50;
  return 0;
}
int NoCard(int, char* version, int size) {
  // The buffer is emptied so that the caller can still read it as a string. A null buffer or a
  // size of 0 is left alone.
  if (version && size > 0) version[0] = 0;
  return GAME_CARD_NONE;
}
int NoSwitchCallback(int, GameSwitchFn) { return 0; }
uint32_t NeverPressed(int) { return 0; }
int NoBoardOp(int, int, int) { return 0; }
int NoOutput(int, int) { return 0; }
// As a ticket status, 0 stands for a dispenser that is working normally.
int Dispensing(int) { return 0; }
int NoSequence(int, int) { return 0; }
void NoStep(int) {}
int NothingChecked(int) { return GAME_FILE_CHECK_NONE; }
// Unlike most defaults this one reports failure, -1, along with an empty text.
int NoVersion(int, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return -1;
}
// Neither limit is written, so a caller must set its own values beforehand or check the result
// before it reads them.
int NoLimits(int*, int*, int) { return 0; }
int Silent(const char*) { return 0; }
int SilentVol(const char*, int) { return 0; }
int NoLevel(int) { return 0; }
int NoTelemetry(const char*, int, const char*, int) { return 0; }
void NoFlag(int) {}
int NoRequest(const char*) { return 0; }
int NoWeapons(const HashTable*) { return 0; }
int NoWeapon(int, int) { return 0; }
int NoPrompt(int) { return 0; }

// Every member needs an entry: one left out would be null, and the game calls through gGame
// without testing. The entries must also keep the order in which GameHooks declares its members.
const GameHooks kLeast = {
    .joystickThreadInit = Zero,
    .joystickGetPosition = Centred,
    .cardInit = Zero,
    .cardOpen = NoCard,
    .cardLoop = Zero,
    .cardClose = Nothing,
    .setSwitchCallback = NoSwitchCallback,
    .switchWord = NeverPressed,
    .inpLoop = Zero,
    .inpEndFrame = Zero,
    .cabLoop = Zero,
    .clearStations = Nothing,
    .jammaOp = NoBoardOp,
    .ioIsConnected = Zero,
    .ioSetOutput = NoOutput,
    .ioTicketStatus = Dispensing,
    .lampSeqStart = NoSequence,
    .lampSeqStep = NoStep,
    .coinQueueLoop = Zero,
    .diagCheckAllFiles = NothingChecked,
    .diagStartMenus = Zero,
    .textInputClose = Nothing,
    .sndGetVersionText = NoVersion,
    .sndVolumeLimits = NoLimits,
    .sndStopAll = Nothing,
    .kfxStopName = Silent,
    .sndPlayVol = SilentVol,
    .sndSetVolume = NoLevel,
    .prtsInfoInit = Zero,
    .telemetryInit = NoTelemetry,
    .telemetrySave = Zero,
    .netModemLoop = Zero,
    .hwDataSave = Zero,
    .netMsgLoop = Zero,
    .dispatchLoop = Zero,
    .netCabLinkPoll = Zero,
    .netApplyLocationTimeZone = Nothing,
    .setCommsActive = NoFlag,
    .netReqSetImei = NoRequest,
    .modemNext = Zero,
    .gunLoadWeaponConfig = NoWeapons,
    .gunUpdateFireTimers = Nothing,
    .gunResetAll = Nothing,
    .gunGameReset = Nothing,
    .gunPlayerJoin = NoFlag,
    .gunPlayerLeave = NoFlag,
    .gunSetupWeapon = NoWeapon,
    .gunCreateReticles = NoFlag,
    .hudRemoveJoinPrompt = NoPrompt,
};

}  // namespace

// The game calls through this live table, which starts as a copy of the defaults and so works
// before GameSetHooks has run. It must stay below kLeast, since objects in one file are
// initialised in order of definition.
GameHooks gGame = kLeast;

void GameSetHooks(const GameHooks* h) {
  using G = GameHooks;
  // HookInstall learns of the members only from this list. A new hook therefore needs an entry
  // both here and in kLeast, or the installed function would not reach gGame.
  HookInstall(gGame, kLeast, h, &G::joystickThreadInit, &G::joystickGetPosition, &G::cardInit,
              &G::cardOpen, &G::cardLoop, &G::cardClose, &G::setSwitchCallback, &G::switchWord,
              &G::inpLoop, &G::inpEndFrame, &G::cabLoop, &G::clearStations, &G::jammaOp,
              &G::ioIsConnected, &G::ioSetOutput, &G::ioTicketStatus, &G::lampSeqStart,
              &G::lampSeqStep, &G::coinQueueLoop, &G::diagCheckAllFiles, &G::diagStartMenus,
              &G::textInputClose, &G::sndGetVersionText, &G::sndVolumeLimits, &G::sndStopAll,
              &G::kfxStopName, &G::sndPlayVol, &G::sndSetVolume, &G::prtsInfoInit,
              &G::telemetryInit, &G::telemetrySave, &G::netModemLoop, &G::hwDataSave,
              &G::netMsgLoop, &G::dispatchLoop, &G::netCabLinkPoll, &G::netApplyLocationTimeZone, &G::setCommsActive,
              &G::netReqSetImei, &G::modemNext, &G::gunLoadWeaponConfig, &G::gunUpdateFireTimers,
              &G::gunResetAll, &G::gunGameReset, &G::gunPlayerJoin, &G::gunPlayerLeave, &G::gunSetupWeapon,
              &G::gunCreateReticles, &G::hudRemoveJoinPrompt);
}

// Returns the live table and not a copy, so a later GameSetHooks shows through a pointer obtained
// earlier.
const GameHooks* GameGetHooks() { return &gGame; }
