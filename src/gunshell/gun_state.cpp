// The gun shell's settings and damage table; filled from the game configuration by the weapons
// once they exist, at their defaults until then.
#include "gunshell/gun_state.h"

float GunSpeedFactor = 1.0f;
int ProjLightGroup = 0;
float WeaponDamageTable[GUN_WEAPON_KINDS] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

void GunStateReset() {
  GunSpeedFactor = 1.0f;
  ProjLightGroup = 0;
  for (float& d : WeaponDamageTable) d = 1.0f;
}

float GunWeaponDamage(int kind) {
  return kind >= 0 && kind < GUN_WEAPON_KINDS ? WeaponDamageTable[kind] : 1.0f;
}
