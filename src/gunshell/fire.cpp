// One fire routine per weapon type: the clip and the fire timer decide how many shots a pull
// makes; the shots themselves are made by the shot builders.
#include <cmath>

#include "cabinet/gun_aim.h"
#include "gunshell/hitfx.h"
#include "gunshell/shots.h"
#include "gunshell/weapons_local.h"
#include "objects/util.h"

namespace {

constexpr float kShotSpeed = 1.0f;
constexpr float kThrowSpeed = 0.5f;
constexpr float kPelletJitterY = 20.0f;
constexpr float kTracerSpread = 2.5f;
// SHOTGUN_PELLETS also sizes the corner table in ShotgunRound, which holds exactly four rows: a
// larger count would add rows of zeros, a smaller one would not compile.
enum { SHOTGUN_PELLETS = 4, SHOTGUN_TRACERS = 4 };
const char kSeq[] = "projSeq";
const char kName0[] = "p1b3d";
const char kName1[] = "p2b3d";

struct Repeating {
  const char* sound0;
  const char* sound1;
  // False leaves the clip untouched, yet FireRepeating still refuses to fire while the clip holds
  // less than one round.
  bool usesRounds;
  bool dryGoesToGun;  // an empty clip switches back to the gun
  bool needsCamera;
  int damageKind;
  // Null selects ShotgunRound instead of a single shot; damageKind is then not read.
  ObjColaHitFn handler;
};

// Reads rec without a check, so each caller tests it for null first.
int Shot(CabPlayer* rec, int dx, int dy, int kind, ObjColaHitFn handler, int options) {
  return GunFireProjectile(rec, rec->player, dx, dy, kName0, kName1, kSeq, nullptr, kind, handler,
                           options, kShotSpeed);
}

// The truncated sum of an offset and the integer part of a jitter.
int Jitter(float offset, float a, float b) { return int(offset + float(int(RandFloatRange(a, b)))); }

// One round of the clip becomes 14 projectiles: a centre shot, four pellets around it and four
// towards the corners, all with a hit handler, then five more with no handler and damage kind 0.
void ShotgunRound(CabPlayer* rec) {
  const float s = GunWeaponTable.shotgunSpread;
  Shot(rec, 0, 0, GUN_DAMAGE_SHOTGUN, HitFxShotgunCentre, GUN_SHOT_BRIGHT);
  for (int i = 0; i < SHOTGUN_PELLETS; i++) {
    int dx = Jitter(0, -s, s);
    int dy = Jitter(0, -s, s);
    Shot(rec, dx, dy, GUN_DAMAGE_GUN, HitFxProj, GUN_SHOT_BRIGHT);
  }
  const float corners[SHOTGUN_PELLETS][2] = {{2 * s, 2 * s}, {2 * s, -2 * s}, {-2 * s, -2 * s}, {-2 * s, 2 * s}};
  for (const auto& c : corners) {
    // Only whole units of jitter are added: with s at 10, a corner at 20 and a random -3.7 give 20
    // - 3 = 17.
    int dx = Jitter(c[0], -s, s);
    int dy = Jitter(c[1], -kPelletJitterY, kPelletJitterY);
    Shot(rec, dx, dy, GUN_DAMAGE_GUN, HitFxProj, GUN_SHOT_BRIGHT);
  }
  Shot(rec, 0, 0, 0, nullptr, GUN_SHOT_BRIGHT | GUN_SHOT_LARGE);
  for (int i = 0; i < SHOTGUN_TRACERS; i++) {
    // Here the product is truncated once, after scaling: with s at 10 the offset stays within 25
    // units either way, and a random 0.5 gives 12.
    int dx = int(kTracerSpread * s * RandFloatRange(-1, 1));
    int dy = int(kTracerSpread * s * RandFloatRange(-1, 1));
    Shot(rec, dx, dy, 0, nullptr, GUN_SHOT_BRIGHT | GUN_SHOT_SMALL);
  }
}

// Returns 1 when at least one shot was made and 0 when nothing was fired. The order of the tests
// matters: the dry clip is handled before camera and timer, so its reaction does not wait for the
// repeat period.
int FireRepeating(CabPlayer* rec, const Repeating& w) {
  if (!rec || rec->player >= GUN_PLAYERS) return 0;
  int player = rec->player;
  GunPlayerState& s = GunPlayerStates[player];
  if (s.rounds < 1) {
    if (w.dryGoesToGun) {
      GunSetupWeapon(player, GUN_WEAPON_GUN);
    } else {
      GunReloadPrompt(player);
      GunSetOutputMode(player, GUN_OUTPUT_OFF, 0);
    }
    return 0;
  }
  // Leaving here changes neither rounds nor timer.
  if (w.needsCamera && !ObjFindFirstCam()) return 0;
  // A period of 0 or less is mended at load; a table filled by hand still must not loop forever.
  if (s.repeatPeriod <= 0 || s.fireTimer < s.repeatPeriod) return 0;
  do {
    // Subtracting the period rather than clearing the timer keeps the remainder for the next call:
    // a timer of 250 with a period of 100 makes two shots and leaves 50. The loop also ends when
    // the last round is spent, whatever time is left.
    s.fireTimer -= s.repeatPeriod;
    GunPlayFor(player, w.sound0, w.sound1);
    if (w.usesRounds) s.rounds--;
    // Counts once per round, so a shotgun blast is one shot however many projectiles it makes.
    GunCountShot(player);
    if (w.handler) {
      Shot(rec, 0, 0, w.damageKind, w.handler, GUN_SHOT_BRIGHT);
    } else {
      ShotgunRound(rec);
    }
  } while (s.fireTimer >= s.repeatPeriod && s.rounds != 0);
  return 1;
}

// Grenades and sticky bombs: no fire timer, one throw a pull.
int Throw(CabPlayer* rec, const char* name, const char* seq, ObjColaHitFn handler) {
  if (!rec || rec->player >= GUN_PLAYERS) return 0;
  int player = rec->player;
  GunPlayerState& s = GunPlayerStates[player];
  if (s.grenades < 1) {
    GunReloadPrompt(player);
    return 0;
  }
  // Tested before the sound and the decrement, so a pull without a camera costs no grenade.
  if (!ObjFindFirstCam()) return 0;
  GunPlayFor(player, "P0_GrenShot", "P1_GrenShot");
  s.grenades--;
  // The same name goes in for both players' projectiles, unlike Shot, which passes one for each.
  GunFireProjectile(rec, player, 0, 0, name, name, seq, "grenSmokeTrail", GUN_DAMAGE_GRENADE, handler, 0,
                    kThrowSpeed);
  GunCountShot(player);
  return 1;
}

}  // namespace

int GunFireGun(CabPlayer* rec) {
  // The initialisers go by position: two sounds, usesRounds, dryGoesToGun, needsCamera, damage
  // kind, handler. Swapping two of the flags would still compile.
  static const Repeating w = {"P0_GunShot", "P1_GunShot", true, false, false, GUN_DAMAGE_GUN, HitFxProj};
  return FireRepeating(rec, w);
}
int GunFireMinigun(CabPlayer* rec) {
  static const Repeating w = {"P0_MiniGunShot", "P1_MiniGunShot", true, true, false, GUN_DAMAGE_MINIGUN,
                              HitFxMgun};
  return FireRepeating(rec, w);
}
int GunFireTurret(CabPlayer* rec) {
  static const Repeating w = {"P0_TurretShot", "P1_TurretShot", false, false, false, GUN_DAMAGE_TURRET,
                              HitFxTurret};
  return FireRepeating(rec, w);
}
int GunFireShotgun(CabPlayer* rec) {
  static const Repeating w = {"P0_ShotGunShot", "P1_ShotGunShot", true, true, true, GUN_DAMAGE_SHOTGUN,
                              nullptr};
  return FireRepeating(rec, w);
}

// Makes one shot a call and neither reads nor changes the fire timer, so the pace is up to the
// caller.
int GunFireSingle(CabPlayer* rec) {
  if (!rec || rec->player >= GUN_PLAYERS) return 0;
  int player = rec->player;
  GunPlayerState& s = GunPlayerStates[player];
  if (s.rounds < 1) {
    GunReloadPrompt(player);
    GunSetOutputMode(player, GUN_OUTPUT_OFF, 0);
    return 0;
  }
  if (!ObjFindFirstCam()) return 0;
  GunPlayFor(player, "P0_GunShot", "P1_GunShot");
  s.rounds--;
  GunCountShot(player);
  Shot(rec, 0, 0, GUN_DAMAGE_GUN, HitFxProj, GUN_SHOT_BRIGHT);
  return 1;
}

int GunFireGrenade(CabPlayer* rec) { return Throw(rec, "grenproj", kSeq, HitFxGrenade); }
int GunThrowStickyBomb(CabPlayer* rec) { return Throw(rec, "sbombproj", "sBombProjSeq", HitFxStickyBomb); }

int GunFireMissile(CabPlayer* rec) {
  if (!rec || rec->player >= GUN_PLAYERS) return 0;
  int player = rec->player;
  GunPlayerState& s = GunPlayerStates[player];
  // With this weapon the missile needs no grenade, takes none and is launched without the homing
  // option; with any other it costs one grenade and homes.
  bool mounted = rec->weapon == GUN_WEAPON_SEEKER;
  if (s.grenades < 1 && !mounted) {
    GunReloadPrompt(player);
    return 0;
  }
  if (!ObjFindFirstCam()) return 0;
  GunPlayFor(player, "P0_GrenShot", "P1_GrenShot");
  int options = 0;
  if (!mounted) {
    s.grenades--;
    options = GUN_SHOT_HOMING;
  }
  GunLaunchMissile(rec, player, options);
  GunCountShot(player);
  return 1;
}
