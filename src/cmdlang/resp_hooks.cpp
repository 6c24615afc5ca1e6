// The services of the layers above that the command words call, with the least each caller needs
// until the layer that owns the service installs its own.
#include "cmdlang/resp.h"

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

const RespHooks kLeast = {
    LeastClockOp, LeastGetFrameFlags, LeastSetFrameFlags, LeastGunSpeed, LeastSndNum,
    LeastSndNumVol, LeastSndName, LeastSndName, LeastSndVolume, LeastAniControl,
};

RespHooks gHooks = kLeast;

template <typename F>
void Take(F& slot, F fn) {
  if (fn) slot = fn;
}

}  // namespace

void respSetHooks(const RespHooks* h) {
  if (!h) {
    gHooks = kLeast;
    return;
  }
  Take(gHooks.gameClockOp, h->gameClockOp);
  Take(gHooks.getFrameFlags, h->getFrameFlags);
  Take(gHooks.setFrameFlags, h->setFrameFlags);
  Take(gHooks.setGunSpeed, h->setGunSpeed);
  Take(gHooks.sndPlayNum, h->sndPlayNum);
  Take(gHooks.sndPlayNumVol, h->sndPlayNumVol);
  Take(gHooks.sndLoadBank, h->sndLoadBank);
  Take(gHooks.sndUnloadBank, h->sndUnloadBank);
  Take(gHooks.sndSetVolume, h->sndSetVolume);
  Take(gHooks.aniControl, h->aniControl);
}

const RespHooks* respGetHooks() { return &gHooks; }
