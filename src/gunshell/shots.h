// Shots: small flying display objects made from a screen point, with a collision probe that
// hands its hit to a handler; the nearest target on the screen and the radius search of splash
// damage.
#pragma once
#include <cstdint>

#include "cabinet/cab.h"
#include "objects/obj.h"

struct DList;

enum GunShotOption : int {
  GUN_SHOT_BRIGHT = 0x1,   // the additive shader, drawn blended
  GUN_SHOT_LOB = 0x2,      // tumbling, thrown up and falling
  GUN_SHOT_HOMING = 0x8,
  GUN_SHOT_LARGE = 0x10,
  GUN_SHOT_SMALL = 0x20,
};
enum {
  GUN_PROBE_CLASS = 7,        // bit 0: tested against the ground too
  GUN_PROBE_FLAGS = 6,
  GUN_PROBE_LIFE_MS = 1920,
  GUN_PROBE_LIST = 0,
  GUN_PICK_NONE = -1,
  GUN_ATTACH_NO_OBJECT = -1,
  GUN_LIGHT_RES_TYPE = 12,
};
constexpr float kGunHomingGain = 0.05f;
constexpr float kGunHomingGainEx = 1.0f;
constexpr float kGunHomingNear = 15.0f;
constexpr float kGunHomingSlow = 0.25f;

// Whether shots make their light: set with the gun lights, cleared when they go.
extern int GunShotLightOn;
void GunSetShotLight(int on);

int GunFireProjectile(CabPlayer* record, int player, int dx, int dy, const char* name0, const char* name1,
                      const char* seq, const char* trail, int damageKind, ObjColaHitFn hitHandler,
                      int options, float speed);
int GunFireProjectileEx(CabPlayer* record, int player, int dx, int dy, const char* name0,
                        const char* name1, const char* seq, const char* trail1, const char* trail2,
                        int damageKind, ObjColaHitFn hitHandler, int options, float speed);
int GunLaunchMissile(CabPlayer* record, int player, int options);
int GunAttachProbe(Obj* object, int player, int damageKind, ObjColaHitFn hitHandler, ObjVel* vel,
                   ObjCola** outProbe);

// A light's animation (started from the animation resource of its resource's name when it has
// none running) is marked to end the light; false when it has none.
bool GunLightEndsWithAnimation(ObjLit* light);

// With a vel: binds the probe to it; without: one step of the probe along its vel.
void ObjColaUpdate(ObjCola* probe, ObjVel* vel);
int ObjPickNearestOnScreen(int x, int y, uint32_t* outId);
int ObjCollectInRadius(const float* centre, float radius, DList* list);
