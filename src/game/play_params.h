// The members of the game's program parameter blocks that the block, tile and zone actions use,
// and those actions' own parameter structures. The type header
// "game_statemachines_datatypes.h" describes the same layouts.
#pragma once
#include <cstdint>

#include "objects/sm.h"

enum { BLOCK_TOUCHED_MAX = 27 };

// What the block actions keep per block, within SM_Block_Params.
struct GameBlockFields {
  uns32 elapsed;
  float startPos[3], endPos[3];
  float startColor[3], endColor[3];
  int onNode, nodeHeight;
  uns32 settleStart;
  int landed;
  int touched[BLOCK_TOUCHED_MAX];
  int highBlock;
};

// What the tile actions keep per tile, within SM_TileParams.
struct GameTileFields {
  int tileZone;
  int phase;
  uns32 elapsed;
};

// Action parameters.
struct SM_BlockCreateParams { char program[32]; };
struct SM_BlockDropIntervalParams { int interval; };
struct SM_InitParams { float r, g, b; };
struct SM_BlockDropParams { int maxWait; int prompted; };
struct SM_ChangeColorParams { float r, g, b, a; int duration; float start[4]; };
struct SM_BlockCheckLandedParams { int unused; };
struct SM_ExplodeParams {
  int tMin, tMax;
  float spinMin, spinMax;
  float dest[3], start[3];  // set by the first call
  int duration;
};
struct SM_TileCreateParams { char name[32]; int flag; };
struct SM_SetZoneParams { int zone; };
struct SM_GameplayInitParams { int zone; int keepPrev; };

// The wave of the tile actions.
struct GameTileWave {
  int colFromMiddle, mirrorCols, colDelay;
  int rowFromMiddle, mirrorRows, rowDelay;
};
struct GameTileSel { int selA, selB, selC; };
struct SM_TileCascadeParams { int reverse; GameTileWave wave; };
struct SM_TileColorFadeParams { GameTileWave wave; GameTileSel sel; int duration; float r, g, b; };
struct SM_TileScaleParams { GameTileWave wave; GameTileSel sel; int duration; float sx, sy; };
struct SM_TileMotionParams {
  GameTileWave wave;
  GameTileSel sel;
  int duration;
  int move, dRow, dCol;
  float heightOffset;
  int rotate;
  float rx, ry, rz;
};
struct SM_TileLaunchGameProgsParams { char program[32]; int onlyHigh, onlyLow, always; };

// The program parameter blocks: the scene prefix, then the playfield's members.
struct SM_Block_Params {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
  uns32 timerStart;
  GameBlockFields b;
};
struct SM_TileParams {
  Obj* owner;
  ObjExeContext* context;
  ObjVel* vel;
  ObjAniRes* ani;
  int channel;
  int recoveryPoint;
  int recoveryCount;
  uns32 timerStart;
  GameTileFields t;
};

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
typedef int (*GameActionSetFn)(uns32 id, SM_Handler handler);
int GamePlayfieldRegister(GameActionSetFn set);
struct GameActionRow {
  uns32 id;
  SM_Handler handler;
};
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
