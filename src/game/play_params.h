// The playfield's actions: their ids, the wave timing of the tile actions, and the registration
// of the handlers in the game's action tables.
#pragma once
#include <cstdint>

#include "game/game.h"
#include "game/game_sm_types.h"
#include "objects/sm.h"

enum { BLOCK_TOUCHED_MAX = GAME_TOUCHED_IDS };

// The wave of the tile actions and their selection flags, as their parameters begin.
struct GameTileWave {
  int colFromMiddle, mirrorCols, colDelay;
  int rowFromMiddle, mirrorRows, rowDelay;
};
struct GameTileSel { int selA, selB, selC; };
template <typename T>
GameTileWave TileWaveOf(const T& a) {
  return {a.colFromMiddle, a.mirrorCols, a.colDelay, a.rowFromMiddle, a.mirrorRows, a.rowDelay};
}
template <typename T>
GameTileSel TileSelOf(const T& a) {
  return {a.selA, a.selB, a.selC};
}

// Action ids of the playfield.
enum : uns32 {
  ACT_GAMEPLAY_INIT = 157, ACT_ZONE_SET = 159, ACT_BLOCKS_CAM_CHANGE = 160,
  ACT_BLOCK_KILL_CULLED = 162, ACT_STACK_UPDATE = 163, ACT_COLOR_CHANGE = 164,
  ACT_BLOCK_INIT = 166, ACT_BLOCK_ASSIGN_PLACE = 167, ACT_BLOCK_INIT_PLACE = 168,
  ACT_BLOCK_DROP = 169, ACT_BLOCK_FIRST_DROP = 170, ACT_BLOCK_CHECK_LANDED = 171,
  ACT_BLOCK_NEW_LANDED = 172, ACT_BLOCK_COL = 173, ACT_BLOCK_EXPLODE = 174, ACT_BLOCK_CREATE = 175,
  ACT_BLOCK_DROP_INTERVAL = 177, ACT_TILES_CREATE = 180, ACT_TILE_CASCADE = 181, ACT_TILE_INIT = 182,
  ACT_TILE_LAUNCH_PROG = 183, ACT_TILE_ZONE_SYNC = 184, ACT_TILE_MOTION = 185, ACT_TILE_SCALE = 186,
  ACT_TILE_COLOR = 187, ACT_TILE_EXPLODE = 188, ACT_TILES_SPEW = 232, ACT_TILES_SPEW_NOW = 233,
};

// Hands every playfield handler to set (the game's action tables); the number handed, or the
// first negative result of set.
int GamePlayfieldRegister(GameActionSetFn set);
const GameActionRow* GameBlockActionRows(int* count);
const GameActionRow* GameTileActionRows(int* count);
const GameActionRow* GameZoneActionRows(int* count);

// The explosion shared by blocks and tiles: the first call draws the flight, then the object
// moves toward its destination; 0 wait, 2 next.
int GameExplodeStep(SM_Instance* inst, ObjVel* vel, SM_ExplodeParams* p);

// The wave timing of the tile actions: arrived at time t (ms) for the tile at row i, column j;
// the selection filter; a / b capped at 1 (1 when b <= 0).
int TileWaveArrived(uns32 t, int i, int j, const GameTileWave& wave);
int TileSelected(int i, int j, const GameTileSel& sel);
float TileRatio(float a, float b);
