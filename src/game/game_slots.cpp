// The two player slots. This game is played from one station; a slot marks the player who
// started, lights that player's start lamp and resets the shell's per-player figures.
#include "game/game_slots.h"

#include <cstdio>
#include <cstring>

#include "audits/audits.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/game_credits.h"
#include "game/game_local.h"
#include "objects/util.h"

namespace {

// Joining and leaving run through the slot records: GamePlayerJoin marks the slot, resets its
// figures, arms the player for the mounted weapon and lights the start lamp, and GamePlayerLeave
// clears the marks and puts the lamp out. The mounted weapon has to be set before a join, because
// ArmPlayer reads it only then. Slot indexes run from 0 to GAME_SLOTS - 1 and are checked on
// entry.
int32_t gPlayerEntries[GAME_SLOTS][GAME_PLAYER_ENTRY_WORDS];
GamePlayerSlotRec gSlots[GAME_SLOTS];
uint32_t gStartTime[GAME_SLOTS];
int gPlayersIn;
int gMountedWeapon;
int gHudActive;

bool Valid(int i) { return i >= 0 && i < GAME_SLOTS; }
int StartLamp(int i) { return i == 0 ? GAME_LAMP_START_P1 : GAME_LAMP_START_P2; }

// The shell's weapon types a joining player is armed with.
enum { WEAPON_TURRET = 5, WEAPON_SEEKER = 3, WEAPON_SINGLE = 6, WEAPON_GUN = 1 };
enum { MOUNTED_GUN = 1, MOUNTED_SEEKER = 2 };
enum { RETICLES_TURRET = 0, RETICLES_SEEKER = 1 };

// In the game the mounted weapon's own display pieces give way to its reticles.
void KillMountPieces(int i, const char* a, const char* b) {
  if (GameGetCabMode() != CAB_MODE_GAME) return;
  char pattern[16];
  // Names count players from 1, so slot 0 with "mount" gives "p1_mount*"; the buffer of 16 bounds
  // how long a piece name may be.
  snprintf(pattern, sizeof pattern, "p%d_%s*", i + 1, a);
  ObjKillDispByName(pattern);
  if (!b) return;
  snprintf(pattern, sizeof pattern, "p%d_%s*", i + 1, b);
  ObjKillDispByName(pattern);
}

void ArmPlayer(int i) {
  switch (gMountedWeapon) {
    case MOUNTED_GUN:
      gGame.gunSetupWeapon(i, WEAPON_TURRET);
      gGame.gunCreateReticles(RETICLES_TURRET);
      KillMountPieces(i, "mount", "mtd");
      break;
    case MOUNTED_SEEKER:
      gGame.gunSetupWeapon(i, WEAPON_SEEKER);
      gGame.gunCreateReticles(RETICLES_SEEKER);
      KillMountPieces(i, "htsk", nullptr);
      break;
    default: {
      int mode = GameGetCabMode();
      // Outside a running game, on the start and coin pages, the player gets the single weapon.
      bool single = mode == CAB_MODE_STARTING || mode == CAB_MODE_COIN_PAGE;
      gGame.gunSetupWeapon(i, single ? WEAPON_SINGLE : WEAPON_GUN);
    }
  }
}
}  // namespace

GamePlayerSlotRec* GamePlayerSlot(int i) { return Valid(i) ? &gSlots[i] : nullptr; }

int GamePlayerIsPlaying(int i) {
  if (!Valid(i)) {
    SysLockup(GAME_FAULT_BAD_SLOT);
    return -1;
  }
  return (gSlots[i].flags & GAME_SLOT_IN_GAME) ? 1 : 0;
}

int GamePlayerJoin(int i) {
  if (!Valid(i)) {
    SysLockup(GAME_FAULT_BAD_SLOT);
    return -1;
  }
  gGame.hudRemoveJoinPrompt(i);
  GamePlayerSlotRec& s = gSlots[i];
  // The count is held at GAME_SLOTS, as leaving holds it at 0.
  gPlayersIn = gPlayersIn + 1 > GAME_SLOTS ? GAME_SLOTS : gPlayersIn + 1;
  // Both marks are set before the weapon calls below, so GamePlayerIsPlaying already answers 1
  // while they run.
  s.flags |= GAME_SLOT_JOINED | GAME_SLOT_IN_GAME;
  s.score = s.bonus = 0;
  memset(s.shotStats, 0, sizeof s.shotStats);
  s.health = GAME_SLOT_HEALTH;
  s.continueState = -1;
  gStartTime[i] = GameFrameClock();
  ArmPlayer(i);
  gGame.gunPlayerJoin(i);
  AudCountPlayerJoin(i);
  GameCredit().setLamp(StartLamp(i), GAME_LAMP_FULL);
  return 0;
}

void GamePlayerLeave(int i) {
  if (!Valid(i)) return;
  // Only the marks and the continue state change; score and shot figures stay readable until the
  // next join.
  gSlots[i].flags &= ~uint32_t(GAME_SLOT_JOINED | GAME_SLOT_IN_GAME);
  gSlots[i].continueState = -1;
  gPlayersIn = gPlayersIn > 0 ? gPlayersIn - 1 : 0;
  gGame.gunPlayerLeave(i);
  GameCredit().setLamp(StartLamp(i), 0);
}

void GameSlotClearNames(int i) {
  if (!Valid(i)) return;
  GamePlayerSlotRec& s = gSlots[i];
  s.score = 0;
  s.continueState = -1;
  s.name1[0] = s.name2[0] = s.name3[0] = 0;
}

int GamePlayersIn() { return gPlayersIn; }
int GameGetMountedWeapon() { return gMountedWeapon; }
void GameSetMountedWeapon(int mode) { gMountedWeapon = mode; }
int GameHudActive() { return gHudActive; }
void GameSetHudActive(int on) { gHudActive = on; }

int32_t* GamePlayerEntry(int player) {
  return player == 0 || player == 1 ? gPlayerEntries[player] : nullptr;
}

void GamePlayerEntryClear(int player) {
  // The size is taken from the array row, 3 words or 12 bytes, because sizeof e would give only
  // the size of a pointer.
  if (int32_t* e = GamePlayerEntry(player)) memset(e, 0, sizeof gPlayerEntries[0]);
}
