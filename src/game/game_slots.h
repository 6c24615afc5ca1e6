// Player slots: who joined and plays, and the per-player figures of the gun shell's HUD, reset at
// each start.
#pragma once
#include <cstdint>

enum { GAME_SLOTS = 2, GAME_SLOT_JOINED = 0x1, GAME_SLOT_IN_GAME = 0x2, GAME_SLOT_HEALTH = 1000 };
enum { GAME_FAULT_BAD_SLOT = -1 };
enum { GAME_LAMP_START_P1 = 13, GAME_LAMP_START_P2 = 11, GAME_LAMP_FULL = 4095 };

// The words of a slot's shotStats.
enum { GAME_SHOTS_FIRED = 0 };
struct GamePlayerSlotRec {
  uint32_t flags;
  int score, bonus;
  char name1[21], name2[21], name3[11];
  int health;
  int shotStats[4];
  int continueState;  // -1: no continue runs
  // The gun shell's figures: hits, the HUD's three-digit number (also the tug-of-war score), a
  // word whose negative value lets the health bar move, kills, the best streak, the streak bonus
  // and the mission time (ms).
  int hits, hudNumber, healthPending, kills, bestStreak, streakBonus, missionTime;
  int resultShown;  // -1 once the gun shell's results screen has handed the record back
};

GamePlayerSlotRec* GamePlayerSlot(int i);  // null for i other than 0 and 1
int GamePlayerIsPlaying(int i);            // the in-game bit; -1 with a fault for a bad index
int GamePlayerJoin(int i);                 // 0, or -1 with a fault
void GamePlayerLeave(int i);
void GameSlotClearNames(int i);
int GamePlayersIn();
int GameGetMountedWeapon();
// 1 while the gun shell's HUD is in use; this game leaves it 0.
int GameHudActive();
void GameSetHudActive(int on);
void GameSetMountedWeapon(int mode);
// Each player's entry in the player-slot block: three words.
enum { GAME_PLAYER_ENTRY_WORDS = 3 };
// Zeroes the player's (0 or 1) entry.
void GamePlayerEntryClear(int player);
int32_t* GamePlayerEntry(int player);  // its three words; null for another player
