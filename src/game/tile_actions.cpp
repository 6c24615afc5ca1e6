// The tile actions: waves of colour, scale and motion that sweep across the wall, the tiles'
// set-up on the cylinder, and the tiles that fly out when the top zone is won.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/rand.h"
#include "game/game.h"
#include "game/play_objects.h"
#include "game/play_params.h"
#include "game/tower.h"
#include "game/zone.h"
#include "objects/control.h"
#include "render/draw.h"

namespace {

// Runs the per-tile handlers that a state machine calls frame after frame, plus those that create
// tiles or throw loose ones out. A handler finds its tile record through the program's owner
// object, computes from the tile's grid cell when the wave reaches it, and answers wait, next, end
// or error. Colour, scale and motion share one three-phase timer kept in the program's parameters.
// The tile record holds the resting values a change starts from; the object shows the blend and
// the record takes the target at the end. The table at the bottom ties handlers to action ids.
constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265f;
// Applied when a scale is written to the object; TileScale stores the plain target in the tile
// record, so the factor does not build up.
constexpr float kTileScale = 1.1f;
constexpr float kFacing = 90.0f;
constexpr float kSpewDepth = 1.5f;
constexpr float kSpewSpin = 0.003f, kSpewDrift = 0.002f, kSpewOutMin = 0.1f, kSpewOutMax = 0.5f;
constexpr float kSpewDefault[3] = {0.4f, 0.4f, 0.62f};
// Row 9 is the exact middle of rows 0 to 18; of columns 0 to 13, column 7 is the first past the
// middle.
enum { kSpewCount = 10, kMidCol = 7, kMidRow = 9 };
enum { PHASE_WAIT = 0, PHASE_RUN = 1, PHASE_RETURN = 2 };

SM_TileParams* P(void* params) { return static_cast<SM_TileParams*>(params); }
Obj* Owner(void* params) { return params ? P(params)->owner : nullptr; }

// The tile record of the program's object; without one the tile is killed.
GameTile* TileOf(void* params) {
  Obj* o = Owner(params);
  GameTile* t = TileFromObject(o);
  if (!t && o) ObjKill(o);
  return t;
}

}  // namespace

// The delay grows with the distance in rows and columns from the wave's origin: cell 0,0 or the
// middle. With rowDelay 50, colDelay 20 and no flags, tile 2,3 is due at 2 * 50 + 3 * 20 = 160.
// Mirroring counts the distance down from a fixed total, so the far tiles go first: row 2 then
// counts 19 - 2 = 17 steps.
int TileWaveArrived(uns32 t, int i, int j, const GameTileWave& w) {
  int a = std::abs(kMidCol * (w.colFromMiddle ? 1 : 0) - j);
  int b = std::abs(kMidRow * (w.rowFromMiddle ? 1 : 0) - i);
  int rows = w.mirrorRows ? (w.rowFromMiddle ? 10 : 19) - b : b;
  int cols = w.mirrorCols ? (w.colFromMiddle ? 7 : 14) - a : a;
  long due = (long)w.rowDelay * rows + (long)w.colDelay * cols;
  return (long)t >= due ? 1 : 0;
}

// With selC, A and B test i + j and give a checkerboard; without it they test the row alone. B
// alone takes the even ones, A and B together the odd ones. A with C takes odd columns, C alone
// even columns, A alone nothing, and no flag at all every tile. Tile 3,4 under all three flags has
// k = 7 and is selected.
int TileSelected(int i, int j, const GameTileSel& s) {
  int k = s.selC ? i + j : i;
  if (s.selA && s.selB) return k % 2 != 0;
  if (s.selA) return s.selC && j % 2 != 0;
  if (s.selB) return k % 2 == 0;
  return s.selC ? j % 2 == 0 : 1;
}

// A zero or negative duration counts as complete, which also avoids the division; a late frame
// such as 150 of 100 is held at 1.
float TileRatio(float a, float b) {
  if (b <= 0) return 1;
  float r = a / b;
  return r > 1 ? 1 : r;
}

namespace {

// Flipping both mirrors makes the second wait the complement of the first. With rowDelay 50, row 2
// waits 100 before and 850 after, row 10 waits 500 and 450: 950 each, so tiles that keep their
// cell finish the action together, give or take a frame.
GameTileWave Returning(GameTileWave w) {
  w.mirrorRows = !w.mirrorRows;
  w.mirrorCols = !w.mirrorCols;
  return w;
}

// The three phases shared by colour, scale and motion: apply(f) each frame of phase 1, done(f)
// once the duration has run. Returns the handler result.
template <typename Apply, typename Done>
int Phases(void* params, GameTile* t, const GameTileWave& w, int duration, uns32* frame, bool endAtOrAbove,
           Apply apply, Done done) {
  // Phase and elapsed time live in the program's parameters, not in the tile, and carry over from
  // call to call; the last phase leaves both at 0 for the next action.
  SM_TileParams* f = P(params);
  f->elapsed += frame ? *frame : 0;
  switch (f->phase) {
    case PHASE_WAIT:
      // The clock restarts at each change of phase, so time beyond the due moment is not carried
      // over.
      if (TileWaveArrived(f->elapsed, t->i, t->j, w)) f->elapsed = 0, f->phase = PHASE_RUN;
      return SM_WAIT;
    case PHASE_RUN: {
      float r = TileRatio((float)f->elapsed, (float)duration);
      apply(r);
      bool over = endAtOrAbove ? f->elapsed >= (uns32)duration : f->elapsed > (uns32)duration;
      // The duration test must stay beside the comparison: a negative duration cast to unsigned is
      // huge, and the phase would hardly ever end. By the time this holds, apply has already been
      // called with ratio 1.
      if (duration <= 0 || over) {
        done();
        f->phase = PHASE_RETURN;
        f->elapsed = 0;
      }
      return SM_WAIT;
    }
    default:
      // The cell is read afresh, so after a move the closing wait counts from the tile's new row
      // and column.
      if (TileWaveArrived(f->elapsed, t->i, t->j, Returning(w))) {
        f->elapsed = 0;
        f->phase = PHASE_WAIT;
        return SM_NEXT;
      }
      return SM_WAIT;
  }
}

int TileColor(SM_Instance*, void* params, void* arg, uns32* frame) {
  auto* a = static_cast<SM_TileColorFadeParams*>(arg);
  if (!params || !a) return SM_ERROR;
  GameTile* t = TileOf(params);
  if (!t) return SM_END;
  // An unselected tile goes on at once, without sitting out the wave.
  if (!TileSelected(t->i, t->j, TileSelOf(*a))) return SM_NEXT;
  Obj* o = Owner(params);
  const float target[3] = {a->r, a->g, a->b};
  return Phases(
      params, t, TileWaveOf(*a), a->duration, frame, false,
      [&](float f) {
        float c[3];
        // The start colour stays untouched in the record until the fade is over, so each frame
        // blends from the same start: 0.2 towards 1.0 at a quarter gives 0.4.
        for (int k = 0; k < 3; k++) c[k] = t->color[k] + f * (target[k] - t->color[k]);
        ObjSetColor(o, COLOR_SET, c[0], c[1], c[2], 1.0f);
      },
      [&] {
        // The object needs no update here, as the last blend at ratio 1 has already set the
        // target.
        for (int k = 0; k < 3; k++) t->color[k] = target[k];
      });
}

int TileScale(SM_Instance*, void* params, void* arg, uns32* frame) {
  auto* a = static_cast<SM_TileScaleParams*>(arg);
  if (!params || !a) return SM_ERROR;
  GameTile* t = TileOf(params);
  if (!t) return SM_END;
  if (!TileSelected(t->i, t->j, TileSelOf(*a))) return SM_NEXT;
  ObjVel* v = GameVelOf(Owner(params));
  const float target[2] = {a->sx, a->sy};
  return Phases(
      params, t, TileWaveOf(*a), a->duration, frame, true,
      [&](float f) {
        // Without a velocity record nothing is shown, yet the phases run on and the record still
        // takes the target, which keeps the tile in step.
        if (!v) return;
        v->velFlags |= VELF_SCALE;
        for (int k = 0; k < 2; k++) v->scale[k] = kTileScale * (t->scale[k] + f * (target[k] - t->scale[k]));
      },
      [&] {
        for (int k = 0; k < 2; k++) {
          t->scale[k] = target[k];
          if (v) v->scale[k] = kTileScale * target[k];
        }
      });
}

void PlaceOnCylinder(ObjVel* v, float height, float angle) {
  if (v) TileCylinderToScene(height, TILE_RADIUS, angle, v->translation);
}

// The tile keeps degrees and the object takes radians. The facing enters the y angle alone: facing
// 30, accumulated 90 and extra 45 give 165 degrees.
void SetRotation(ObjVel* v, const GameTile* t, const float* extra) {
  if (!v) return;
  v->angles[0] = (t->rotAccum[0] + extra[0]) * kDegToRad;
  v->angles[1] = (t->facing + t->rotAccum[1] + extra[1]) * kDegToRad;
  v->angles[2] = (t->rotAccum[2] + extra[2]) * kDegToRad;
}

// Tests the tile's centre with radius 0; without a camera or a velocity record the tile counts as
// visible.
bool Culled(ObjVel* v) {
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  return v && cam && CamCullSphere(cam, v->translation, 0, nullptr) < 0;
}

// Order matters: the wrapped cell gives height and angle, these give the facing and the position,
// and the culling test reads the position just written.
void MoveEnd(GameTile* t, ObjVel* v, const SM_TileMotionParams* a) {
  t->i = (int)TileWrapToRange((float)(t->i + a->dRow), 0, TILE_ROWS);
  t->j = (int)TileWrapToRange((float)(t->j + a->dCol), 0, TILE_COLS);
  t->high = TileIsHighRow(t->i);
  TileGridToCylinder(t->i, t->j, &t->height, &t->radius, &t->angle);
  t->height += a->heightOffset;
  t->facing = t->angle - kFacing;
  PlaceOnCylinder(v, t->height, t->angle);
  t->culled = Culled(v) ? 1 : 0;
}

int TileMotion(SM_Instance*, void* params, void* arg, uns32* frame) {
  auto* a = static_cast<SM_TileMotionParams*>(arg);
  if (!params || !a) return SM_ERROR;
  GameTile* t = TileOf(params);
  if (!t) return SM_END;
  if (!TileSelected(t->i, t->j, TileSelOf(*a))) return SM_NEXT;
  ObjVel* v = GameVelOf(Owner(params));
  const float turn[3] = {a->rx, a->ry, a->rz};
  return Phases(
      params, t, TileWaveOf(*a), a->duration, frame, true,
      [&](float f) {
        if (a->move) {
          float h, ang;
          // The target cell is not wrapped here: from row 18 with dRow 2 the tile glides on
          // towards row 20, and MoveEnd brings it back into the grid. Since i and j change only
          // there, the target holds still during the glide.
          TileGridToCylinder(t->i + a->dRow, t->j + a->dCol, &h, nullptr, &ang);
          PlaceOnCylinder(v, t->height + f * (h + a->heightOffset - t->height), t->angle + f * (ang - t->angle));
        }
        if (a->rotate) {
          float part[3] = {f * turn[0], f * turn[1], f * turn[2]};
          SetRotation(v, t, part);
        }
      },
      [&] {
        // The move is settled before the rotation so that SetRotation uses the facing of the new
        // cell.
        if (a->move) MoveEnd(t, v, a);
        if (a->rotate) {
          // Turns are relative and add up: two actions of 90 degrees leave 180.
          for (int k = 0; k < 3; k++) t->rotAccum[k] += turn[k];
          const float none[3] = {0, 0, 0};
          SetRotation(v, t, none);
        }
      });
}

int TileCascade(SM_Instance* inst, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_TileCascadeParams*>(arg);
  if (!params || !a) return SM_ERROR;
  GameTile* t = TileOf(params);
  if (!t) return SM_END;
  GameTileWave w = TileWaveOf(*a);
  // Flips the column order but forces the rows to run unmirrored, whatever the parameters say.
  if (a->reverse) {
    w.mirrorCols = !w.mirrorCols;
    w.mirrorRows = 0;
  }
  // Measures with the instruction's own clock, so the phase and elapsed time of the other actions
  // stay untouched.
  return TileWaveArrived(inst->instrMs, t->i, t->j, w) ? SM_NEXT : SM_WAIT;
}

int TileInit(SM_Instance*, void* params, void*, uns32*) {
  Obj* o = Owner(params);
  if (!o) return SM_ERROR;
  P(params)->zone = (int)GameGetPlay()->zone;
  const char* name = ObjGetName(o);
  int i = 0, j = 0;
  // The object's name decides which cell it fills; an object whose name does not parse is removed.
  if (!name || TileNameParse(name, strlen(name), &i, &j) != 0) {
    ObjKill(o);
    return SM_END;
  }
  GameTile* t = TileAt(i, j);
  t->i = i, t->j = j;
  t->high = TileIsHighRow(i);
  TileGridToCylinder(i, j, &t->height, &t->radius, &t->angle);
  t->facing = t->angle - kFacing;
  ObjVel* v = GameVelOf(o);
  if (v) {
    // The object's own angles are saved before the facing is added below. A second run on the same
    // object would read the facing back as part of rot[1] and add it again.
    for (int k = 0; k < 3; k++) t->rot[k] = v->angles[k] * kRadToDeg;
    t->rot[3] = t->rot[1];
    t->scale[0] = v->scale[0], t->scale[1] = v->scale[1];
    PlaceOnCylinder(v, t->height, t->angle);
    v->angles[0] = t->rot[0] * kDegToRad;
    v->angles[1] = (t->rot[3] + t->facing) * kDegToRad;
    v->angles[2] = t->rot[2] * kDegToRad;
  }
  return SM_NEXT;
}

int TileZoneSync(SM_Instance*, void* params, void*, uns32*) {
  if (!params) return SM_ERROR;
  if (!TileOf(params)) return SM_END;
  // While dropStop is set the program keeps the zone it last took.
  if (!GameGetPlay()->dropStop) P(params)->zone = (int)GameGetPlay()->zone;
  return SM_NEXT;
}

int TileLaunchProg(SM_Instance*, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_TileLaunchGameProgsParams*>(arg);
  if (!params || !a) return SM_ERROR;
  GameTile* t = TileOf(params);
  if (!t) return SM_END;
  // The always flag overrides both filters; without it, onlyHigh and onlyLow together let no tile
  // through.
  if (((a->onlyHigh && !t->high) || (a->onlyLow && t->high)) && !a->always) return SM_NEXT;
  char name[sizeof a->program + 1];
  // The precision bounds the read, so a name that fills the whole field without a closing zero is
  // copied intact; the extra byte holds the terminator.
  snprintf(name, sizeof name, "%.*s", (int)sizeof a->program, a->program);
  ObjExeContext* ctx = nullptr;
  return ObjRunProgram(&ctx, Owner(params), name, nullptr, nullptr) < 0 ? SM_END : SM_NEXT;
}

int TilesCreate(SM_Instance*, void*, void* arg, uns32*) {
  auto* a = static_cast<SM_TileCreateParams*>(arg);
  if (!a) return SM_ERROR;
  GameCreateTiles(a->name[0] ? a->name : nullptr, a->flag);
  return SM_NEXT;
}

void SpewOne(const char* program, const float* lo, const float* hi, float z, const float* rgb) {
  ObjVel* v = nullptr;
  ObjDisp* d = GameMakeDisp("spewTile", "ubertile1", "shader201", program, GAME_CREATE_FLAGS, &v);
  if (!d) return;
  ObjSetColor(&d->h.o, COLOR_SET, rgb[0], rgb[1], rgb[2], 1.0f);
  // The colour is set before this point, so an object without a velocity record is still coloured
  // but gets no position or speed.
  if (!v) return;
  v->translation[0] = RandRange(lo[0], hi[0]);
  v->translation[1] = RandRange(lo[1], hi[1]);
  v->translation[2] = z;
  v->velFlags |= VELF_SCALE;
  for (float& s : v->scale) s = kTileScale;
  for (float& s : v->angVelocity) s = RandRange(-kSpewSpin, kSpewSpin);
  v->velocity[0] = RandRange(-kSpewDrift, kSpewDrift);
  v->velocity[1] = RandRange(-kSpewDrift, kSpewDrift);
  v->velocity[2] = RandRange(kSpewOutMin, kSpewOutMax);
}

int Spew(void* arg) {
  auto* a = static_cast<SM_TileCreateParams*>(arg);
  if (!a) return SM_ERROR;
  float lo[3], hi[3];
  // Two opposite corners of the grid span the area in which the loose tiles start.
  TileGridToScene(0, TILE_COLS - 1, &lo[0], &lo[1], &lo[2]);
  TileGridToScene(TILE_ROWS - 1, 0, &hi[0], &hi[1], &hi[2]);
  float z = lo[2];
  // Puts the start at 1.5 times the wall's distance from the camera along z: camera at 20 and wall
  // at -4 give 20 + 1.5 * -24 = -16. Without a camera they start at the wall's own depth.
  if (auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam())) z = cam->position[2] + kSpewDepth * (lo[2] - cam->position[2]);
  float rgb[3] = {kSpewDefault[0], kSpewDefault[1], kSpewDefault[2]};
  // The loose tiles take the present colour of tile 0,0, so they match a wall that has been
  // recoloured; the default serves when that tile is absent.
  if (Obj* first = GameFindTop("tile_0_0", OBJ_DISP)) {
    float alpha;
    ObjGetColor(first, &rgb[0], &rgb[1], &rgb[2], &alpha);
  }
  for (int k = 0; k < kSpewCount; k++) SpewOne(a->name[0] ? a->name : nullptr, lo, hi, z, rgb);
  return SM_NEXT;
}

int TilesSpew(SM_Instance*, void*, void* arg, uns32*) {
  // Checked ahead of the game state, so a missing argument is an error even when the game is not
  // won.
  if (!arg) return SM_ERROR;
  return GameField().gameState() == GAME_STATE_WON ? Spew(arg) : SM_NEXT;
}
int TilesSpewNow(SM_Instance*, void*, void* arg, uns32*) { return Spew(arg); }

int TileExplode(SM_Instance* inst, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_ExplodeParams*>(arg);
  if (!params || !a) return SM_ERROR;
  if (!TileOf(params)) return SM_END;
  ObjVel* v = GameVelOf(Owner(params));
  if (!v) return SM_ERROR;
  // GameExplodeStep's result is passed on, so it decides how long the action lasts.
  return GameExplodeStep(inst, v, a);
}

// A handler can be reached through this table only if it has a row here; the count handed out
// follows the array's size.
const GameActionRow kRows[] = {
    {ACT_TILES_CREATE, TilesCreate},     {ACT_TILES_SPEW, TilesSpew},
    {ACT_TILES_SPEW_NOW, TilesSpewNow},  {ACT_TILE_CASCADE, TileCascade},
    {ACT_TILE_INIT, TileInit},           {ACT_TILE_LAUNCH_PROG, TileLaunchProg},
    {ACT_TILE_ZONE_SYNC, TileZoneSync},  {ACT_TILE_MOTION, TileMotion},
    {ACT_TILE_SCALE, TileScale},         {ACT_TILE_COLOR, TileColor},
    {ACT_TILE_EXPLODE, TileExplode},
};

}  // namespace

const GameActionRow* GameTileActionRows(int* count) {
  *count = (int)(sizeof kRows / sizeof kRows[0]);
  return kRows;
}
