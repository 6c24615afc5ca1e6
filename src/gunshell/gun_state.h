// The gun shell's settings that the state machines write and its damage table: the speed factor,
// the light group of its projectiles and the damage of each weapon
// kind. The hit records it hands the destructables are GunHitRecord (objects/smact.h).
#pragma once
#include "objects/smact.h"

extern float GunSpeedFactor;      // 1.0 after GunStateReset
extern int ProjLightGroup;        // the light-group option of the projectiles it creates
extern float WeaponDamageTable[GUN_WEAPON_KINDS];

void GunStateReset();             // speed 1.0, light group 0, damage 1.0 a kind
// The damage of a weapon kind; kinds outside the table count 1.0.
float GunWeaponDamage(int kind);
