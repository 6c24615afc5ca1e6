// The tower model: which block rests on which (a tree of at most three children a node, rooted
// at the base), how high the tower stands, which blocks have tipped or sunk and leave, where the
// next block drops, and the wall of tiles on a cylinder behind the tower. Main thread only; the
// physics contact report and the state-machine actions call it.
#pragma once
#include <cstddef>
#include <cstdint>

struct Obj;

enum { GAME_STACK_KIDS = 3 };

struct GameStackNode {
  uint32_t jointId;   // the physjoint object tying this block to its parent; 0 in the root
  uint32_t blockId;   // the block; in the root the base ("handle")
  int32_t restFace;   // 0..5, the face resting on the parent
  int32_t jointed;    // 1 once the walk has seen the joint in the scene
  int32_t height;     // 1 + the greatest child height
  int32_t count;      // 1 + the children's counts
  int32_t depth;      // distance from the root
  GameStackNode* parent;
  GameStackNode* kids[GAME_STACK_KIDS];
};

extern GameStackNode GameStackRoot;

// Tuning of the walk, all 0 until the first GameStackReset.
struct GameStackTuning {
  float tiltLimit;      // radians
  int32_t breakMode;    // 1 v x h, 2 v x 2h, 3 v x h x h, else v
  float speedLimit;     // scene units a second
};
extern GameStackTuning GameStackTune;

constexpr float GAME_TILT_LIMIT = 0.43632346f;  // 25 degrees
constexpr float GAME_SPEED_LIMIT = 9.5f;
enum { GAME_BREAK_MODE = 3 };

// The data of the "col" event a block gets when it joins the tower: the object touched and the
// mean contact point.
struct GameColEvent {
  uint32_t oid;
  float point[3];
};

// ---- Stack ----
// The contact callback of a falling block (an ObjContactFn): joins it to the tower.
int GameBlockContact(Obj* block, Obj* other, const void* contact);
int GameBlockRestFace(uint32_t blockId, uint32_t jointId);
GameStackNode* GameStackFindNode(uint32_t blockId, GameStackNode* subtree);
// The node of the block anywhere in the tree (the root when it is the base), or null.
GameStackNode* GameStackLookup(uint32_t blockId);
void GameStackWalk(GameStackNode* node, int depth);
void GameStackRelease(GameStackNode* node);
void GameStackClear();
void GameStackReset(uint32_t baseId);
// The tilt the walk compares with the limit: the physics angle folded into 0..pi, so a
// quaternion of either sign reads the same.
float GameStackTilt(Obj* block, int face);

// ---- Difficulty row (the current payout level, row = root height - 1, kept within 0..8) ----
int GameDiffRowIndex();
float GameDiffRamp();
float GameDiffValue0();
float GameDiffValue1();
int GameDiffValue2();
int GameDiffValue3();
int GameDiffValue4();
float GameDiffValue5();
float GameDiffValue6();

// The x at which the next block drops, inside the current drop range [lo, hi].
float GameBlockDropTarget(float lo, float hi);

// ---- Tile grid ----
enum { TILE_ROWS = 19, TILE_COLS = 14, TILE_HIGH_ROW = 13, TILE_NAME_MAX = 128 };
constexpr float TILE_RADIUS = 10.0f;
constexpr float TILE_ROW_STEP = 1.98f;
constexpr float TILE_ROW_BASE = -10.31f;
constexpr double TILE_COL_STEP = 10.421052631578949;
constexpr double TILE_COL_BASE = 16.849999999999994;

struct GameTile {
  int32_t i, j;             // row (height), column (angle)
  int32_t high;             // row above 13
  float scale[2];           // x, y
  float color[3];
  float angle, height, radius;  // cylinder position
  float facing;             // angle - 90 degrees
  float rot[4];             // degrees: x, y, z and a spare copy of y
  int32_t rotating;
  float rotAccum[3];
  int32_t culled;
};
extern GameTile GameTileGrid[TILE_ROWS][TILE_COLS];

GameTile* TileAt(int i, int j);
int TileNameFormat(char* buffer, size_t size, int i, int j);
int TileNameParse(const char* name, size_t length, int* i, int* j);
GameTile* TileFromObject(Obj* obj);
int TileIsHighRow(int i);
float TileWrapToRange(float value, float lo, float hi);
void TileGridToCylinder(int i, int j, float* height, float* radius, float* angle);
void TileGridToScene(int i, int j, float* x, float* y, float* z);
void TileCylinderToScene(float height, float radius, float angle, float* point);
void TileCylinderToGrid(float height, float radius, float angle, float* i, float* j);
int GameCreateTiles(const char* program, int plainTiles);

// ---- Events, sounds, effects ----
void GameZoneChange(int zone);
const char* GameZoneEventName(int zone);  // "zone_zero", "zone_one", "zone_win" (3), else "zone_two"
void GameLandingSound(int height);
void GameLandingSoundsClear();
int GameEventToNamed(const char* pattern, const char* event);
int GameProgEvent(const char* name, const char* event);
int GameParticleBurst(int count, float x, float y, float z, float r, float g, float b);
struct Proc;
void WinFlashProc(Proc* proc);
enum { GAME_WINFLASH_STACK = 4096 };
