// The tile wall: 19 rows by 14 columns on a cylinder of radius 10 behind the tower, the names of
// its tile objects, and the conversions between grid, cylinder and scene.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmdlang/resp.h"
#include "game/play_objects.h"
#include "game/tower.h"
#include "objects/control.h"
#include "objects/obj.h"

// Holds the wall's tiles and converts between grid index, object name, cylinder position and scene
// position. Tiles are created hidden under names built from row and column, and an object is later
// traced back to its grid cell by parsing that name, so formatter and parser must stay in step.
// The conversions share one set of row and column steps and bases, with angles in degrees around a
// vertical axis.
GameTile GameTileGrid[TILE_ROWS][TILE_COLS];

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr float kHeightLo = -10.31f, kHeightHi = 27.31f;
constexpr float kAngleLo = 16.85f, kAngleHi = 162.74474f;
constexpr float kPushBack = 45.0f;
constexpr float kTileScale = 1.1f;
enum { kDigitsMax = 4 };

// Reads a decimal of at most kDigitsMax digits at p (before end); -1 when there is none.
int ReadIndex(const char*& p, const char* end) {
  int v = 0, n = 0;
  for (; p < end && *p >= '0' && *p <= '9'; p++, n++) {
    // A fifth digit is refused, which also keeps v at 9999 or less and far from overflow.
    if (n == kDigitsMax) return -1;
    v = v * 10 + (*p - '0');
  }
  return n ? v : -1;
}

const char* FindUnderscore(const char* p, const char* end) {
  for (; p < end && *p; p++)
    if (*p == '_') return p;
  return nullptr;
}

}  // namespace

GameTile* TileAt(int i, int j) {
  // The unsigned cast turns a negative row into a huge one, so a single comparison covers both
  // ends.
  if (j < 0 || (unsigned)i >= TILE_ROWS || j >= TILE_COLS) return nullptr;
  return &GameTileGrid[i][j];
}

int TileNameFormat(char* buffer, size_t size, int i, int j) {
  if (!buffer || size == 0) return -1;
  int n = snprintf(buffer, size, "tile_%d_%d", i, j);
  // A name that did not fit counts as a failure, since a cut-off one could parse as another tile.
  return n < 0 || (size_t)n >= size ? -1 : 0;
}

// Reads "tile_3_12" as row 3, column 12, and refuses "tile_3_14" because columns end at 13. The
// text before the first underscore and after the last number is not checked. The outputs are
// written only once both numbers pass, and either may be null.
int TileNameParse(const char* name, size_t length, int* i, int* j) {
  if (!name) return -1;
  const char* end = name + length;
  const char* p = FindUnderscore(name, end);
  if (!p) return -1;
  p++;
  int a = ReadIndex(p, end);
  if (a < 0 || a >= TILE_ROWS) return -1;
  p = FindUnderscore(p, end);
  if (!p) return -1;
  p++;
  int b = ReadIndex(p, end);
  if (b < 0 || b >= TILE_COLS) return -1;
  if (i) *i = a;
  if (j) *j = b;
  return 0;
}

GameTile* TileFromObject(Obj* obj) {
  const char* name = obj ? ObjGetName(obj) : nullptr;
  int i = 0, j = 0;
  if (!name || TileNameParse(name, strlen(name), &i, &j) != 0) return nullptr;
  return TileAt(i, j);
}

int TileIsHighRow(int i) { return i > TILE_HIGH_ROW ? 1 : 0; }

// A range whose width is not positive cannot be stepped into: the bound on that side is the
// answer, so no loop runs for ever.
float TileWrapToRange(float v, float lo, float hi) {
  // The result lies in lo up to but not including hi: for 0 to 10, 23 becomes 3, -4 becomes 6 and
  // 10 becomes 0.
  float w = hi - lo;
  if (v < lo) {
    if (w <= 0) return lo;
    while (v < lo) v += w;
  }
  if (v >= hi && v > lo) {
    if (w <= 0) return hi;
    while (v >= hi && v > lo) v -= w;
  }
  return v;
}

void TileGridToCylinder(int i, int j, float* height, float* radius, float* angle) {
  if (height) *height = TILE_ROW_STEP * (float)i + TILE_ROW_BASE;
  if (radius) *radius = TILE_RADIUS;
  if (angle) *angle = (float)(TILE_COL_STEP * j + TILE_COL_BASE);
}

void TileGridToScene(int i, int j, float* x, float* y, float* z) {
  float a = (float)(TILE_COL_STEP * j + TILE_COL_BASE);
  float px = (float)(TILE_RADIUS * std::cos(a * kDegToRad));
  float pz = (float)(-TILE_RADIUS * std::sin(a * kDegToRad));
  int t = (int)a;
  int r = t % 360;
  // Angles on the near half of the circle move 45 along z: 200 and -90 are shifted, 90 and -200
  // are not. The test uses whole degrees, so 180.5 counts as 180 and stays.
  if ((a >= 0 && r > 180) || (a < 0 && r >= -179)) pz += kPushBack;
  if (x) *x = px;
  if (y) *y = TILE_ROW_STEP * (float)i + TILE_ROW_BASE;
  if (z) *z = pz;
}

// The radius argument is ignored in favour of TILE_RADIUS. Height and angle are wrapped into the
// wall first, so height 30 becomes 30 - 37.62 = -7.62. The point needs room for three floats.
void TileCylinderToScene(float height, float, float angle, float* point) {
  if (!point) return;
  float h = TileWrapToRange(height, kHeightLo, kHeightHi);
  float a = TileWrapToRange(angle, kAngleLo, kAngleHi);
  point[0] = (float)(TILE_RADIUS * std::cos(a * kDegToRad));
  point[1] = h;
  point[2] = (float)(-TILE_RADIUS * std::sin(a * kDegToRad));
}

void TileCylinderToGrid(float height, float, float angle, float* i, float* j) {
  // The results are fractional and not bounded: 3.5 is midway between rows 3 and 4.
  if (i) *i = (height - TILE_ROW_BASE) / TILE_ROW_STEP;
  if (j) *j = (float)((angle - TILE_COL_BASE) / TILE_COL_STEP);
}

int GameCreateTiles(const char* program, int plainTiles) {
  // The tag stays 1 for the whole loop, which has no early return; a new exit there would skip the
  // change to 2.
  respExecString("set(tag 1)");
  const GameTile& first = GameTileGrid[0][0];
  for (int i = 0; i < TILE_ROWS; i++)
    for (int j = 0; j < TILE_COLS; j++) {
      char name[TILE_NAME_MAX];
      if (TileNameFormat(name, sizeof name, i, j) != 0) continue;
      ObjVel* vel = nullptr;
      ObjDisp* d = GameMakeDisp(name, plainTiles ? "tile" : "ubertile1", "shader201", program,
                                GAME_CREATE_FLAGS, &vel);
      if (!d) continue;
      d->dispFlags |= DISPF_HIDDEN;
      // All tiles start in the colour of grid cell 0, 0, whatever their own cell holds.
      ObjSetColor(&d->h.o, COLOR_SET, first.color[0], first.color[1], first.color[2], 1.0f);
      if (vel) {
        vel->velFlags |= VELF_SCALE;
        for (float& s : vel->scale) s = kTileScale;
      }
    }
  respExecString("set(tag 2)");
  return 0;
}
