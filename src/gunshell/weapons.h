// The players' weapons: settings from the game configuration, per-player clip, grenades, fire
// timer and reload prompt, the gun layer's event handler and one fire routine per weapon type.
#pragma once
#include <cstdint>

#include "cabinet/cab.h"
#include "gunshell/hud.h"

struct HashTable;

enum {
  GUN_PLAYERS = 2,
  GUN_WEAPON_TYPES = 7,
  GUN_BUTTON_TRIGGER = 1, GUN_BUTTON_RELOAD = 2, GUN_BUTTON_GRENADE = 3,
  GUN_EVENT_BUTTON_MASK = 0xFF, GUN_EVENT_PRESS = 0x100,
  GUN_POWERUP_KINDS = 12,
  GUN_PROMPT_LARGE = 100, GUN_PROMPT_WRAP = 200,
  GUN_HS_TABLE_SIZE = 10,
};
enum GunWeaponType {
  GUN_WEAPON_SHOTGUN = 0, GUN_WEAPON_GUN = 1, GUN_WEAPON_MINIGUN = 2, GUN_WEAPON_SEEKER = 3,
  GUN_WEAPON_GRENADE = 4, GUN_WEAPON_TURRET = 5, GUN_WEAPON_SINGLE = 6,
};
enum GunSecondaryType { GUN_SECONDARY_STICKY = 0, GUN_SECONDARY_GRENADE = 3, GUN_SECONDARY_MISSILE = 8 };
enum GunPowerUp { GUN_POWERUP_MINIGUN = 10, GUN_POWERUP_SHOTGUN = 11 };
// The damage kinds a shot carries (the index of the damage table).
enum GunDamageKind {
  GUN_DAMAGE_GUN = 0, GUN_DAMAGE_SHOTGUN = 1, GUN_DAMAGE_MINIGUN = 2, GUN_DAMAGE_TURRET = 3,
  GUN_DAMAGE_GRENADE = 4, GUN_DAMAGE_MISSILE = 5,
};
enum { GUN_DEFAULT_REPEAT_MS = 1000, GUN_DEFAULT_ROUNDS = 1, GUN_DEFAULT_GRENADES_PER_PU = 1,
       GUN_DEFAULT_MISSILE_LG_DIST = 100 };

struct GunPlayerState {
  int32_t repeatPeriod;  // ms of the current weapon
  int32_t fireTimer;     // ms towards the next shot
  int32_t rounds;        // left in the clip
  int32_t grenades;      // secondary-weapon count
  int32_t prompt;        // frames of the running reload prompt, 0 idle
};
static_assert(sizeof(GunPlayerState) == 20, "two of them make the 40-byte block");

struct GunWeaponTableRec {
  int32_t rounds[GUN_WEAPON_TYPES];
  int32_t repeatMs[GUN_WEAPON_TYPES];
  // The other settings the routines read.
  float shotgunSpread;
  int32_t grenadesPerPowerUp;
  int32_t missileLargeDistance;
};
extern GunWeaponTableRec GunWeaponTable;
extern GunPlayerState GunPlayerStates[GUN_PLAYERS];
extern int32_t GunShotCounters[GUN_PLAYERS];

// Fills the weapon table and the damage table (WeaponDamageTable) from the configuration table
// (null: every default). A repeat period of 0 or less takes the default, logged. 0.
int GunLoadWeaponConfig(const HashTable* conf);
void GunClearPlayerStates();
void GunUpdateFireTimers();
int GunSetupWeapon(int player, int type);
int GunSetupBothTurret();
int GunSetupBothGun();
int GunSetupBothSingle();
int GunSetupBothGrenade();
int GunSetupBothShotgun();
int GunEnableAll();
int GunEnablePlayer(int player);
void GunResetAll();
int GunGivePowerUp(int player, int kind);
int GunReloadOut(int player);
int GunEventHandler(int event, CabPlayer* record, intptr_t, intptr_t);
int GunReloadPrompt(int player);
// Grenades a power-up of that secondary type gives a grenade launcher; 0 outside the table.
int GunPowerUpCounts(int secondary);

int GunFireGun(CabPlayer* record);
int GunFireMinigun(CabPlayer* record);
int GunFireTurret(CabPlayer* record);
int GunFireShotgun(CabPlayer* record);
int GunFireSingle(CabPlayer* record);
int GunFireGrenade(CabPlayer* record);
int GunThrowStickyBomb(CabPlayer* record);
int GunFireMissile(CabPlayer* record);

// The place a value takes in a ten-entry score table, or -1.
int HSTableRank(int value, const int32_t* table, int, int, int player, int ascending);

