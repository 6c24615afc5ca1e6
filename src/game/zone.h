// The zones' playfield: the zone state of a game, the zone table that shapes each zone (drop
// range, rising tile row, drop point, handle range, camera) and the difficulty table the tower
// reads, with the zone change on each landing.
#pragma once
#include <cstdint>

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

struct GameZoneState {
  uint32_t zone, prevZone;
  uint32_t ticketsWon;
  int32_t strikes;
  uint32_t maxHeight;
  int32_t blocksCreated;
  int32_t payoutLevel;
  int32_t dropStop;
  GameZoneRow zoneRow;
  float dropTargetX;     // the current drop target (also read by the self-play look)
  uint32_t blockCounter; // names "cube%i"
};
extern GameZoneState GameZone;

void GameLoadZoneRow();
int GameSetZone(uint32_t z, int keepPrev);
uint32_t GameZoneTicketValue(int z);
int GameZoneCheck(uint32_t height);
// Installs the zone value as the audits' hook.
void GameZoneInstallHooks();

// What the playfield asks of the game frame and the cabinet. Until the game installs its own,
// each does the least: a local game state (state 2 to 6 over), cabinet mode 0, the objects'
// game clock, pass counter 0, payout level 0, no sound, no lamps, no screens.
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

enum {
  GAME_STATE_NONE = 0, GAME_STATE_RUNNING = 1, GAME_STATE_WON = 3, GAME_STATE_STRUCK = 5,
  GAME_CAB_GAME = 1, GAME_CAB_ATTRACT = 2, GAME_DEMO_PASS_MOD = 8, GAME_DEMO_PASS = 4,
};
