// Markers that follow each player's aim: the mounted weapons' reticles and the calibration dots,
// each a 2-D display object whose callback child moves it once a frame.
#pragma once
#include <cstdint>

#include "objects/obj.h"

enum { GUN_RETICLES_SEEKER = 1, GUN_RETICLES_TURRET = 0 };

struct GunLockStateRec {
  int32_t hold;      // cleared by the player set-up; nothing here sets it
  int32_t targetId;
  int32_t timer;     // ms
};
extern GunLockStateRec GunLockState[2];

int GunCreateReticles(int kind);
int GunKillReticles();
int GunShowCalibrationDots();
// Callbacks: the function object, whose SmPlayerCallback::player is 1 or 2 (for the follower,
// the id of the followed object).
int GunReticleUpdate(Obj* func);
int GunReticleSeekerUpdate(Obj* func);
int GunMarkerFollowTarget(Obj* func);
// Whether a display object can be locked on: its geometry's option text holds "lock=1".
int GunIsLockable(Obj* object);
