// The services of the layers above that the command words call, with the least each caller needs
// until the layer that owns the service installs its own.
#include "cmdlang/resp.h"
#include "core/hooks.h"

namespace {

uint32_t gFrameFlags;  // the display callback's pause bits until the game keeps its own
int gFrameClockMs;

int LeastClockOp(int op, int value) {
  if (op == RESP_CLOCK_SET) gFrameClockMs = value;
  return op == RESP_CLOCK_GET ? gFrameClockMs : 0;
}
uint32_t LeastGetFrameFlags() { return gFrameFlags; }
void LeastSetFrameFlags(uint32_t f) { gFrameFlags = f; }
void LeastGunSpeed(int, float) {}
int LeastSndNum(int) { return 0; }
int LeastSndNumVol(int, int) { return 0; }
int LeastSndName(const char*) { return 0; }
int LeastSndVolume(int) { return 0; }
int LeastAniControl(Obj*, Res*, int, int, Obj** out) {
  if (out) *out = nullptr;
  return -1;
}
int LeastInputCount(int, uint32_t*) { return -1; }  // no input state: nothing breaks a wait

const RespHooks kLeast = {
    .gameClockOp = LeastClockOp,
    .getFrameFlags = LeastGetFrameFlags,
    .setFrameFlags = LeastSetFrameFlags,
    .setGunSpeed = LeastGunSpeed,
    .sndPlayNum = LeastSndNum,
    .sndPlayNumVol = LeastSndNumVol,
    .sndLoadBank = LeastSndName,
    .sndUnloadBank = LeastSndName,
    .sndSetVolume = LeastSndVolume,
    .aniControl = LeastAniControl,
    .inputCount = LeastInputCount,
};

RespHooks gHooks = kLeast;

}  // namespace

void respSetHooks(const RespHooks* h) {
  HookInstall(gHooks, kLeast, h, &RespHooks::gameClockOp, &RespHooks::getFrameFlags,
              &RespHooks::setFrameFlags, &RespHooks::setGunSpeed, &RespHooks::sndPlayNum,
              &RespHooks::sndPlayNumVol, &RespHooks::sndLoadBank, &RespHooks::sndUnloadBank,
              &RespHooks::sndSetVolume, &RespHooks::aniControl, &RespHooks::inputCount);
}

const RespHooks* respGetHooks() { return &gHooks; }
