// The zones' playfield: the zone state of a game, the zone table that shapes each zone (drop
// range, rising tile row, drop point, handle range, camera) and the difficulty table the tower
// reads, with the zone change on each landing.
#pragma once
#include "game/game_lamps.h"
#include <cstdint>

#include "game/game.h"

enum { ZONE_COUNT = 5, ZONE_TOP = 3, ZONE_FALLBACK = 2, ZONE_HEIGHTS = 3 };
enum { DIFF_LEVELS = 7, DIFF_STEPS = 9, DIFF_COLS = 7 };
enum { ZONE_BLEND_MS = 2200 };

// One row of the zone table: 12 four-byte words.
struct GameZoneRow {
  float dropLeft, dropRight;
  int32_t tileRow;
  float dropHeight, dropDepth;
  float handleLeft, handleRight;
  float camX, camY, camZ;
  int32_t spare10, spare11;
};
static_assert(sizeof(GameZoneRow) == 12 * 4);

// One difficulty row: columns 0, 1, 5, 6 floats, 2, 3, 4 ms.
struct GameDiffRow {
  float breakBase, blend;
  int32_t dropInterval, riseMs, hoverMs;
  float minOffset, maxOffset;
};
static_assert(sizeof(GameDiffRow) == DIFF_COLS * 4);

extern const GameZoneRow GameZoneTable[ZONE_COUNT];
extern const GameDiffRow GameDiffTable[DIFF_LEVELS][DIFF_STEPS];
extern const uint32_t GameZoneHeights[ZONE_HEIGHTS];  // 3, 6, 9

// The playfield's own state of a game beside the game's words (GameGetPlay: zone, prevZone,
// ticketsWon, strikes, maxHeight, blocksCreated, dropStop, dropTargetX, winFlash, and the
// handle range, which follows zoneRow).
struct GameZoneState {
  int32_t payoutLevel;
  GameZoneRow zoneRow;
  uint32_t blockCounter; // names "cube%i"
};
extern GameZoneState GameZone;

void GameLoadZoneRow();
int GameSetZone(uint32_t z, int keepPrev);
uint32_t GameZoneTicketValue(int z);
int GameZoneCheck(uint32_t height);

// What the playfield asks of the game and the cabinet: by default the game's state, mode and
// clock, its hook table's sound and lamps; the attract pass counter 0 and payout level 0 until
// the attract pass table and the payout controller give them, and no screens until the game's
// screens do. Tests install their own.
struct GameFieldHooks {
  int (*gameState)();
  void (*setState)(int state);
  int (*isOver)();
  int (*cabMode)();
  uint32_t (*clockMs)();
  int (*attractPass)();
  int (*payoutLevel)();
  int (*sndPlayVol)(const char* name, int volume);
  // The zone flash: two 50 ms steps (all lamps and outputs on, then off) repeated.
  int (*lampZoneFlash)(int repeat);
  // Screens: the zone-prize display (form 1 or 2), the ticket value of a zone, the zone frame
  // and text, the text group kill by name.
  void (*showZonePrize)(int form);
  void (*showTicketValue)(uint32_t zone);
  void (*showZoneFrame)();
  void (*killTextGroup)(const char* name);
};
void GameFieldSetHooks(const GameFieldHooks* hooks);
const GameFieldHooks* GameFieldGetHooks();
inline const GameFieldHooks& GameField() { return *GameFieldGetHooks(); }

enum { GAME_DEMO_PASS_MOD = 8, GAME_DEMO_PASS = 4 };
// The lamp sequence of the zone flash (two 50 ms steps: every lamp and output on, then off).
enum { GAME_LAMP_SEQ_ZONE_FLASH = GAME_LAMPS_ZONE_FLASH };
// The zone row into zoneRow and the game's handle range.
void GameZoneRowApply(const GameZoneRow& row);
