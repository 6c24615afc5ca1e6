// What a shot's hit does: the event to the object hit, impact lights and effects, splash damage,
// and the small effects around them (debris bits, the gun pop).
#pragma once
#include <cstdint>

#include "objects/obj.h"
#include "objects/smact.h"

struct RespCtx;

enum {
  HITFX_FAULT_EVENT = -1,      // a handler called with an event other than a hit
  HITFX_NO_RESOURCE = -1,
  HITFX_KEY_SIZE = 32,
  HITFX_EVENT_KIND_MASK = 0xFF,  // the low byte of an event is its kind
  HITFX_GRENADE_RADIUS = 20, HITFX_MISSILE_RADIUS = 40,
};

// The per-player records of the last hit and of the last splash ("splashDam" data; its kind is
// the amount, GUN_EXPLOSION_GRENADE or GUN_EXPLOSION_MISSILE).
extern GunHitRecord GunHitRecords[2];
extern GunExplosionRecord GunSplashRecord[2];

int HitFxTurret(int event, ObjCola* probe);
int HitFxMgun(int event, ObjCola* probe);
int HitFxProj(int event, ObjCola* probe);
int HitFxShotgunCentre(int event, ObjCola* probe);
int HitFxStickyBomb(int event, ObjCola* probe);
int HitFxGrenade(int event, ObjCola* probe);
int HitFxMissile(int event, ObjCola* probe);

int HitFxShotLight(Obj* object, ObjCola* probe);
int GunSplashDamage(Obj* exclude, ObjCola* probe, float radius, int amount);
int HitFxGrenadeLight();
int HitFxLightAt(const char* resourceName, const float* position);
int GunPop(Obj* seqObject);
int GunDebrisBit(Obj* parentRef, const char* name);
int GunDebrisBitSeq(Obj* parentRef, const char* name, const char* seq);
// The script function "gun.ObjBelowGround" and the registration of its table.
int ObjBelowGround(Obj* object, RespCtx* parser);
int GunRegisterScriptTable();
