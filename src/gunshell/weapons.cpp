// The players' weapons: the settings, the per-player state, the gun layer's event handler, the
// reload rules and the per-player set-up.
#include "gunshell/weapons.h"

#include <cstdio>
#include <cstring>

#include "cabinet/gun_aim.h"
#include "core/base/settings.h"
#include "core/sys.h"
#include "game/game_slots.h"
#include "game/gcon.h"
#include "gunshell/gun_state.h"
#include "gunshell/reticle.h"
#include "gunshell/weapons_local.h"
#include "objects/objects.h"
#include "objects/smact.h"
#include "objects/util.h"

// Turns the configuration into per-weapon settings and uses them to arm the players and answer
// their gun buttons. The set-up calls copy clip size and repeat period from the weapon table into
// a player's state, so the configuration has to be loaded before a weapon is set up. They also
// register the event handler, which takes each button event to a fire routine or to the reload
// rules and then has the HUD redrawn. The frame-driven parts, the fire timer and the reload
// prompt, work on the same per-player state, and a finished reload resets both.
GunWeaponTableRec GunWeaponTable;
// Indexed by player, 0 or 1. The gun layer is handed the address of an entry as callback argument
// and context, so the entries must stay where they are.
GunPlayerState GunPlayerStates[GUN_PLAYERS];
int32_t GunShotCounters[GUN_PLAYERS];

namespace {

// A null rounds key marks a type without settings; the loader skips it.
struct WeaponKeys {
  const char* rounds;
  const char* repeat;
};
// Types 3 and 5 both read the turret's keys; 4 and 6 have none.
const WeaponKeys kWeaponKeys[GUN_WEAPON_TYPES] = {
    {"SHOTGUN_SHOTS_PER_RELOAD", "SHOTGUN_REPEAT_RATE_MS"},
    {"GUN_SHOTS_PER_RELOAD", "GUN_REPEAT_RATE_MS"},
    {"MINIGUN_SHOTS_PER_RELOAD", "MINIGUN_REPEAT_RATE_MS"},
    {"TURRET_SHOTS_PER_RELOAD", "TURRET_REPEAT_RATE_MS"},
    {nullptr, nullptr},
    {"TURRET_SHOTS_PER_RELOAD", "TURRET_REPEAT_RATE_MS"},
    {nullptr, nullptr},
};
struct DamageKey {
  const char* key;
  float def;
};
// The position is the damage kind: entry 2, MINIGUN_DAM, fills WeaponDamageTable[2]. Keep the
// order in step with GunDamageKind.
const DamageKey kDamageKeys[] = {
    {"PROJ_DAM", 1.0f}, {"SHOTGUN_DAM", 1.0f}, {"MINIGUN_DAM", 2.0f}, {"TURRET_DAM", 4.0f}};

// Grenades a grenade launcher gets by the player's secondary type.
const int kPowerUpCounts[GUN_POWERUP_KINDS] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0};

bool ValidPlayer(int player) { return player >= 0 && player < GUN_PLAYERS; }

// Types 6 and above share the table's last row.
int TypeRow(int type) { return type < 0 ? 0 : type >= GUN_WEAPON_TYPES ? GUN_WEAPON_TYPES - 1 : type; }

// The seeker is not among these although it has a repeat period, so set-up gives it single-shot
// output.
bool AutoFires(int type) {
  return type == GUN_WEAPON_SHOTGUN || type == GUN_WEAPON_GUN || type == GUN_WEAPON_MINIGUN ||
         type == GUN_WEAPON_TURRET;
}

// Fire timer, grenades and prompt are left as they were. An out-of-range type still finds a row:
// -1 takes row 0, 9 takes row 6.
void Arm(int player, int type) {
  GunPlayerState& s = GunPlayerStates[player];
  s.rounds = GunWeaponTable.rounds[TypeRow(type)];
  s.repeatPeriod = GunWeaponTable.repeatMs[TypeRow(type)];
}

// Clears both counters, even when only one player is being set up.
void ResetShotCounters() { GunShotCounters[0] = GunShotCounters[1] = 0; }

// The reload prompt's pieces; both players' are placed the same but for x.
const char* const kPromptLarge[] = {
    "create(p%d_reload2 .f=d2 .v .shader=shader1 .nsr .blend .la)",
    "create(p%d_reload2_gun .f=d2 .v .shader=shader1 .nsr .blend .la)",
    "create(p%d_reload2_clip .f=d2 .v .s=reloadClipSeq .shader=shader1 .nsr .blend .la)",
    "create(p%d_reload2_box .f=d2 .v .s=reloadBoxSeq .shader=shader1 .nsr .blend .la)",
    "create(p%d_reload2_hit .f=d2 .v .s=reloadBoxSeq .shader=shader1 .nsr .blend .la)",
};
const char kPromptSmall[] = "create(p%d_reload1 .f=d2 .v .s=reloadSeq .shader=shader1 .nsr .blend .la)";
const float kPromptX[GUN_PLAYERS] = {14.4f, 57.6f};
constexpr float kPromptY = 79.2279f;
constexpr float kPromptZ = -1.0f;
// The periods count calls of GunReloadPrompt. PROMPT_TEXT must hold the longest prompt line, the
// clip's, which is 81 characters once the player's digit is in.
enum { PROMPT_CLICK_EVERY = 6, PROMPT_SMALL_EVERY = 20, PROMPT_TEXT = 96 };

// The pattern covers the small piece (reload1) and all the large ones (reload2...), so either kind
// can replace the other.
void KillPrompt(int player) { ObjKillDispByName(player == 0 ? "p1_reload*" : "p2_reload*"); }

void CreatePromptPiece(int player, const char* format) {
  char text[PROMPT_TEXT];
  // Object names count players from 1: player 0 gets p1_reload1.
  snprintf(text, sizeof text, format, player + 1);
  ObjPlacement place = {{kPromptX[player], kPromptY, kPromptZ}, {0, 0, 0}, {1, 1, 1}};
  ObjExecStringSetVel(text, &place, nullptr, nullptr);
}

// The prompt's pieces are made in the 2-D camera's area; the creation mark goes back after.
template <typename F>
void InPromptArea(F make) {
  Obj* mark = ObjGetMark();
  ObjExecString("mark(cam2dT)", nullptr, nullptr);
  make();
  // With no earlier mark to return to, creation goes to cam3 instead of staying in the 2-D area.
  if (mark) {
    ObjSetMarkObj(mark);
  } else {
    ObjExecString("mark(cam3)", nullptr, nullptr);
  }
}

}  // namespace

void GunPlay(const char* name) { SmGetActionHooks()->kfxPlayName(name); }

void GunPlayFor(int player, const char* p0, const char* p1) { GunPlay(player == 0 ? p0 : p1); }

// The player must be 0 or 1, as the index is not checked. The counter starts again at each set-up,
// while the slot's total is not reset here.
void GunCountShot(int player) {
  GunShotCounters[player]++;
  if (GamePlayerSlotRec* s = GamePlayerSlot(player)) s->shotStats[GAME_SHOTS_FIRED]++;
}

// A player already armed keeps the old repeat period until the next set-up or enable; the clip
// size is read from the table again at each reload.
int GunLoadWeaponConfig(const HashTable* conf) {
  GunWeaponTableRec& t = GunWeaponTable;
  // Types without keys keep these zeros, so they are armed with 0 rounds and a period of 0.
  memset(&t, 0, sizeof t);
  for (int type = 0; type < GUN_WEAPON_TYPES; type++) {
    const WeaponKeys& k = kWeaponKeys[type];
    if (!k.rounds) continue;
    t.rounds[type] = CfgGetInt(conf, k.rounds, GUN_DEFAULT_ROUNDS);
    t.repeatMs[type] = CfgGetInt(conf, k.repeat, GUN_DEFAULT_REPEAT_MS);
    // A period of 0 would never let a held trigger's shot loop end.
    if (t.repeatMs[type] <= 0) {
      // Logged before the replacement, so that the message shows the value that was read.
      SysLog("gameconf: %s %d is not a period, %d ms taken\n", k.repeat, t.repeatMs[type],
             int(GUN_DEFAULT_REPEAT_MS));
      t.repeatMs[type] = GUN_DEFAULT_REPEAT_MS;
    }
  }
  // Kinds without a key in kDamageKeys stay at 0.
  for (float& d : WeaponDamageTable) d = 0;
  for (size_t kind = 0; kind < sizeof kDamageKeys / sizeof kDamageKeys[0]; kind++)
    WeaponDamageTable[kind] = CfgGetFloat(conf, kDamageKeys[kind].key, kDamageKeys[kind].def);
  t.shotgunSpread = CfgGetFloat(conf, "SHOTGUN_SPREAD", 1.0f);
  t.grenadesPerPowerUp = CfgGetInt(conf, "GRENADES_PER_PU", GUN_DEFAULT_GRENADES_PER_PU);
  t.missileLargeDistance = CfgGetInt(conf, "MISSILEHIT_LG_DIST", GUN_DEFAULT_MISSILE_LG_DIST);
  return 0;
}

void GunClearPlayerStates() { memset(GunPlayerStates, 0, sizeof GunPlayerStates); }

// While the trigger is held the timer may grow past the period. Once released it is cut back to
// one period, so idle time does not pile up into a burst: with a period of 100, 90 plus a 16 ms
// frame gives 106 and is stored as 100. A player without a record counts as released.
void GunUpdateFireTimers() {
  for (int player = 0; player < GUN_PLAYERS; player++) {
    GunPlayerState& s = GunPlayerStates[player];
    s.fireTimer += FrameStepMs;
    CabPlayer* rec = CabGetPlayer(player);
    bool held = rec && (rec->last[0] & 1);
    if (!held && s.fireTimer > s.repeatPeriod) s.fireTimer = s.repeatPeriod;
  }
}

// Returns the ammo bar's result when the HUD is redrawn, otherwise that of the last output call; 0
// for an invalid player.
int GunSetupWeapon(int player, int type) {
  if (!ValidPlayer(player)) return 0;
  ResetShotCounters();
  GunLockState[player].hold = 0;
  // The HUD is touched only if its object exists and the player's part shows the gun state. The
  // answer is taken once, so removal and redraw go together.
  bool redraw = GameObjFindByName("HUDFunc", OBJ_FUNC) && HUDPlayerState(player) == HUD_STATE_GUN;
  if (redraw) HUDRemovePrimary(player);
  GunOp(GUN_OP_CALLBACK, player, reinterpret_cast<intptr_t>(&GunEventHandler),
        reinterpret_cast<intptr_t>(&GunPlayerStates[player]));
  GunOp(GUN_OP_WEAPON, player, type, 0);
  GunOp(GUN_OP_CONTEXT, player, reinterpret_cast<intptr_t>(&GunPlayerStates[player]), 0);
  GunOp(GUN_OP_ENABLE, player, 0, 0);
  // Must come before the output period is set below, which reads the period stored here.
  Arm(player, type);
  int result;
  if (AutoFires(type)) {
    GunOp(GUN_OP_AUTOFIRE_ON, player, 0, 0);
    GunSetOutputMode(player, GUN_OUTPUT_REPEAT, 0);
    result = GunSetOutputPeriod(player, GunPlayerStates[player].repeatPeriod, 0);
  } else {
    GunOp(GUN_OP_AUTOFIRE_OFF, player, 0, 0);
    result = GunSetOutputMode(player, GUN_OUTPUT_SINGLE, 0);
  }
  // The bar of the weapon just set up (not a fixed kind: that would draw another weapon's strip).
  if (redraw) return HUDDrawAmmoBar(player, type, HUD_AMMO_SETUP);
  return result;
}

namespace {
// The result is the second player's; the first one's is dropped.
int SetupBoth(int type) {
  GunSetupWeapon(0, type);
  return GunSetupWeapon(1, type);
}
}  // namespace

int GunSetupBothTurret() { return SetupBoth(GUN_WEAPON_TURRET); }
int GunSetupBothGun() { return SetupBoth(GUN_WEAPON_GUN); }
int GunSetupBothSingle() { return SetupBoth(GUN_WEAPON_SINGLE); }
int GunSetupBothShotgun() { return SetupBoth(GUN_WEAPON_SHOTGUN); }
int GunSetupBothGrenade() {
  int r = SetupBoth(GUN_WEAPON_GRENADE);
  // Arming leaves the grenade count alone, so it is set here from the player's secondary type: 3
  // for types 0 to 8, otherwise 0.
  for (int player = 0; player < GUN_PLAYERS; player++)
    if (CabPlayer* rec = CabGetPlayer(player)) GunPlayerStates[player].grenades = GunPowerUpCounts(rec->param);
  return r;
}

int GunPowerUpCounts(int secondary) {
  return secondary >= 0 && secondary < GUN_POWERUP_KINDS ? kPowerUpCounts[secondary] : 0;
}

// Like a weapon set-up, but the weapon in the player's record is kept and the HUD is not redrawn.
// Output is single-shot whatever the weapon.
int GunEnablePlayer(int player) {
  if (!ValidPlayer(player) || GamePlayerIsPlaying(player) != 1) return 0;
  ResetShotCounters();
  GunOp(GUN_OP_CALLBACK, player, reinterpret_cast<intptr_t>(&GunEventHandler),
        reinterpret_cast<intptr_t>(&GunPlayerStates[player]));
  GunOp(GUN_OP_CONTEXT, player, reinterpret_cast<intptr_t>(&GunPlayerStates[player]), 0);
  GunOp(GUN_OP_ENABLE, player, 0, 0);
  if (CabPlayer* rec = CabGetPlayer(player)) Arm(player, rec->weapon);
  return GunSetOutputMode(player, GUN_OUTPUT_SINGLE, 0);
}

int GunEnableAll() {
  ResetShotCounters();
  for (int player = 0; player < GUN_PLAYERS; player++) GunEnablePlayer(player);
  return 0;
}

// Switches both guns off first, then every output channel of each.
void GunResetAll() {
  GunOp(GUN_OP_DISABLE_BOTH, 0, 0, 0);
  for (int player = 0; player < GUN_PLAYERS; player++)
    for (int channel = 0; channel < GUN_CHANNELS; channel++) GunSetOutputMode(player, GUN_OUTPUT_OFF, channel);
}

// Kinds 0 to 8 are secondary weapons, 10 and 11 replace the primary one, and other values do
// nothing.
int GunGivePowerUp(int player, int kind) {
  if (!ValidPlayer(player)) return 0;
  CabPlayer* rec = CabGetPlayer(player);
  if (!rec) return 0;
  if (kind >= 0 && kind <= GUN_SECONDARY_MISSILE) {
    HUDRemoveSecondary(player);
    // Grenades add up only within one kind. With 2 left and 1 per power-up, the same kind gives 3
    // and another kind gives 1. The comparison has to precede GUN_OP_PARAM, which passes on the
    // new kind.
    if (kind != rec->param) GunPlayerStates[player].grenades = 0;
    GunOp(GUN_OP_PARAM, player, kind, 0);
    GunPlayerStates[player].grenades += GunWeaponTable.grenadesPerPowerUp;
    HUDDrawSecondary(player, kind, nullptr, HUD_AMMO_REFILL);
  } else if (kind == GUN_POWERUP_MINIGUN) {
    GunSetupWeapon(player, GUN_WEAPON_MINIGUN);
  } else if (kind == GUN_POWERUP_SHOTGUN) {
    GunSetupWeapon(player, GUN_WEAPON_SHOTGUN);
  }
  return 0;
}

// Refills the clip outside the button events; fire timer, prompt and output mode stay untouched.
// Without a record the gun's clip is used.
int GunReloadOut(int player) {
  if (!ValidPlayer(player)) return 0;
  CabPlayer* rec = CabGetPlayer(player);
  int type = rec ? rec->weapon : GUN_WEAPON_GUN;
  GunPlayFor(player, "P0_ReloadOut", "P1_ReloadOut");
  GunPlayerStates[player].rounds = GunWeaponTable.rounds[TypeRow(type)];
  return HUDDrawAmmoBar(player, type, HUD_AMMO_REFILL);
}

namespace {

// A non-zero result tells the event handler to redraw the ammo bar. Types above the turret fire as
// single, negative ones not at all.
int FireByType(CabPlayer* rec) {
  switch (rec->weapon) {
    case GUN_WEAPON_SHOTGUN: return GunFireShotgun(rec);
    case GUN_WEAPON_GUN: return GunFireGun(rec);
    case GUN_WEAPON_MINIGUN: return GunFireMinigun(rec);
    case GUN_WEAPON_SEEKER: return GunFireMissile(rec);
    case GUN_WEAPON_GRENADE: return GunFireGrenade(rec);
    case GUN_WEAPON_TURRET: return GunFireTurret(rec);
    default: return rec->weapon < 0 ? 0 : GunFireSingle(rec);
  }
}

// Secondary types other than these three fire nothing, and the 0 keeps the HUD from being redrawn.
int FireSecondary(CabPlayer* rec) {
  switch (rec->param) {
    case GUN_SECONDARY_STICKY: return GunThrowStickyBomb(rec);
    case GUN_SECONDARY_GRENADE: return GunFireGrenade(rec);
    case GUN_SECONDARY_MISSILE: return GunFireMissile(rec);
    default: return 0;
  }
}

// The gun reloads in two steps, the press starting it and the release filling the clip. The
// grenade and single types refill on the press already.
void Reload(CabPlayer* rec, int player, bool press) {
  GunPlayerState& s = GunPlayerStates[player];
  // Done before the type check, so the button restarts the timer even for weapons that do not
  // reload.
  s.fireTimer = 0;
  int type = rec->weapon;
  if (type == GUN_WEAPON_SHOTGUN || type == GUN_WEAPON_MINIGUN || type == GUN_WEAPON_SEEKER ||
      type == GUN_WEAPON_TURRET)
    return;
  // Both players' reloads sound the first player's sounds.
  if (type == GUN_WEAPON_GUN) {
    if (press) {
      GunPlay("P0_ReloadIn");
    } else {
      GunPlay("P0_ReloadOut");
      s.rounds = GunWeaponTable.rounds[TypeRow(type)];
      HUDDrawAmmoBar(player, type, HUD_AMMO_REFILL);
      // Puts the gun back on repeating output, which GunEnablePlayer leaves on single.
      GunSetOutputMode(player, GUN_OUTPUT_REPEAT, 0);
      GunSetOutputPeriod(player, s.repeatPeriod, 0);
    }
  } else if (press) {
    GunPlay("P0_ReloadOut");
    s.rounds = GunWeaponTable.rounds[TypeRow(type)];
    GunSetOutputMode(player, GUN_OUTPUT_SINGLE, 0);
    HUDDrawAmmoBar(player, type, HUD_AMMO_REFILL);
  } else {
    GunPlay("P0_ReloadIn");
  }
  // Counter and pieces are cleared together, on press and release alike, so the prompt begins
  // again from its first step.
  s.prompt = 0;
  KillPrompt(player);
}

}  // namespace

// The low byte of the event is the button and bit 0x100 the press: 0x101 is a trigger press, 0x002
// a reload release. Trigger and grenade act on the press only, reload on both.
int GunEventHandler(int event, CabPlayer* rec, intptr_t, intptr_t) {
  // Only two players have a state: a player byte above 1 would read past both.
  if (!rec || !ValidPlayer(rec->player) || GamePlayerIsPlaying(rec->player) != 1) return 0;
  int player = rec->player;
  int button = event & GUN_EVENT_BUTTON_MASK;
  bool press = (event & GUN_EVENT_PRESS) != 0;
  // Both coordinates must be negative; such an aim lets only the reload button through.
  bool offScreen = rec->aim[0][0] < 0 && rec->aim[0][1] < 0;
  if (offScreen && button != GUN_BUTTON_RELOAD) return 0;
  if (button == GUN_BUTTON_TRIGGER && press) {
    if (FireByType(rec)) HUDDrawAmmoBar(player, rec->weapon, HUD_AMMO_SHOT);
  } else if (button == GUN_BUTTON_GRENADE && press) {
    // The count is only tested here, not lowered.
    if (GunPlayerStates[player].grenades != 0 && FireSecondary(rec))
      HUDDrawSecondary(player, rec->param, nullptr, HUD_AMMO_SHOT);
  } else if (button == GUN_BUTTON_RELOAD) {
    Reload(rec, player, press);
  }
  return 0;
}

// Advances the prompt by one step per call. Call 1 only moves the counter from 0 to 1; at 1 come
// speech, click and small prompt, at 100 speech and the large prompt, and after 200 it starts
// over.
int GunReloadPrompt(int player) {
  if (!ValidPlayer(player)) return 0;
  int32_t& c = GunPlayerStates[player].prompt;
  if (c == GUN_PROMPT_LARGE) {
    GunPlay("Speech_Reload");
    InPromptArea([player] {
      KillPrompt(player);
      for (const char* piece : kPromptLarge) CreatePromptPiece(player, piece);
    });
  }
  // Clicks at 1, 7, 13 and on to 199, under the large prompt too.
  if (c % PROMPT_CLICK_EVERY == 1) GunPlayFor(player, "P0_GunClick", "P1_GunClick");
  // The small prompt is made anew at 1, 21, 41, 61 and 81; the limit keeps 101 and later from
  // replacing the large one.
  if (c % PROMPT_SMALL_EVERY == 1 && c < GUN_PROMPT_LARGE) {
    if (c == 1) GunPlay("Speech_Reload");
    InPromptArea([player] {
      KillPrompt(player);
      CreatePromptPiece(player, kPromptSmall);
    });
  }
  c = c == GUN_PROMPT_WRAP ? 0 : c + 1;
  return 0;
}

// Expects a sorted table. A tie takes the place of the equal entry: descending 90, 80, 70 with
// value 80 gives 1.
int HSTableRank(int value, const int32_t* table, int, int, int player, int ascending) {
  if (!table) return -1;
  GamePlayerSlot(player);  // looked up, as the table's callers expect, and not used
  const int last = GUN_HS_TABLE_SIZE - 1;
  if (ascending) {
    // In ascending tables 0 means an empty entry, so only a full table can turn a value away here.
    // With 10, 20, 30 and then zeros, 25 gives 2 and 40 gives 3.
    if (table[last] != 0 && table[last] < value) return -1;
    for (int i = 0; i < GUN_HS_TABLE_SIZE; i++)
      if (table[i] == 0 || table[i] >= value) return i;
    return -1;
  }
  if (value < table[last]) return -1;
  for (int i = 0; i < GUN_HS_TABLE_SIZE; i++)
    if (table[i] <= value) return i;
  return -1;
}
