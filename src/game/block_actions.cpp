// The block actions: a block is made, rises from a tile of the wall to its drop point, hovers,
// drops into the physics world, and is watched until it lands on the tower or falls.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "core/rand.h"
#include "game/game.h"
#include "game/play_objects.h"
#include "game/play_params.h"
#include "game/tower.h"
#include "game/zone.h"
#include "objects/control.h"
#include "objects/util.h"
#include "physics/physics.h"
#include "render/draw.h"

namespace {

// Steps one block through its life, each action being a function that the script machine calls
// until it stops returning SM_WAIT. BlockInit fills the start and end values in the block's
// params, BlockAssignPlace and BlockInitPlace move the block between them, and a drop action hands
// it to physics. BlockCheckLanded then watches its height and speed and reports a landing or a
// strike. The actions share the elapsed field, so the one that ends a wait must zero it for the
// next. StackUpdate keeps the tower's records, which the landing check looks up by object id.
constexpr float kHidden = 1000.0f;
constexpr float kRiseScale = 0.75f;
// A block below this height counts as fallen and costs a strike.
constexpr float kFallenY = -4.0f;
// Vertical speeds below this count as rest; a solver seldom leaves a resting body at exactly zero.
constexpr float kMovingSpeed = 0.005f;
// The first block is let go once the handle is this near, as a share of the drop range. With a
// range from -2 to 2 that is 1 unit.
constexpr float kAimShare = 0.25f;
constexpr float kDensity = 100.0f;
constexpr float kNoCameraZ = -50.0f;
enum : uint32_t { kTileMarked = 0x40, kSettleMs = 500 };
enum { kStrikeShows = 3 };

SM_Block_Params* P(void* params) { return static_cast<SM_Block_Params*>(params); }
Obj* Owner(void* params) { return params ? P(params)->owner : nullptr; }
ObjVel* VelP(void* params) { return params ? GameVelOf(P(params)->owner) : nullptr; }

void Lerp3(float* out, const float* a, const float* b, float t) {
  for (int k = 0; k < 3; k++) out[k] = a[k] + t * (b[k] - a[k]);
}
void SetScale(ObjVel* v, float s) {
  v->velFlags |= VELF_SCALE;
  for (float& c : v->scale) c = s;
}
// Reads the colour first so that the alpha passes through unchanged.
void SetRgb(Obj* o, const float* c) {
  float r, g, b, a = 1;
  ObjGetColor(o, &r, &g, &b, &a);
  ObjSetColor(o, COLOR_SET, c[0], c[1], c[2], a);
}
int Snd(const char* name) { return GameField().sndPlayVol(name, 255); }
bool GameMode() { return GameField().cabMode() == CAB_MODE_GAME; }

int BlockCreate(SM_Instance*, void*, void* arg, uns32*) {
  auto* a = static_cast<SM_BlockCreateParams*>(arg);
  if (!a) return SM_ERROR;
  char name[32];
  // The counter makes the name unique, and the "cube" prefix is what the "cube*" event in Landed
  // addresses.
  snprintf(name, sizeof name, "cube%u", GameZone.blockCounter);
  ObjVel* v = nullptr;
  ObjDisp* d = GameMakeDisp(name, "cube", "shader202", a->program[0] ? a->program : nullptr, GAME_BLOCK_FLAGS, &v);
  if (d) GameRunSecondProgram(&d->h.o, "cube_col");
  if (v) {
    // Kept far above the scene until BlockAssignPlace puts the block at its start.
    v->translation[1] = kHidden;
    SetScale(v, 1);
  }
  GameZone.blockCounter++;
  GameGetPlay()->blocksCreated++;
  return SM_NEXT;
}

int BlockDropInterval(SM_Instance* inst, void*, void* arg, uns32*) {
  int d = GameDiffValue2();
  auto* a = static_cast<SM_BlockDropIntervalParams*>(arg);
  if (a) {
    // Drawn once, on the first call, and kept in the argument; a fresh draw on each call would
    // keep shifting the deadline. A difficulty value of 2000 gives an interval between 2000 and
    // 3000 ms.
    if (inst->instrCalls == 0) a->interval = d + (int)(RandRange(0, 0.5f) * (float)d);
    d = a->interval;
  }
  return inst->instrMs >= (uns32)d ? SM_NEXT : SM_WAIT;
}

// The tile of the rising row whose x is nearest the target (the first on a tie), or null.
Obj* NearestTile(int row, float x) {
  Obj* best = nullptr;
  float bestD = 0;
  for (int j = 0; j < TILE_COLS; j++) {
    char name[TILE_NAME_MAX];
    if (TileNameFormat(name, sizeof name, row, j) != 0) continue;
    Obj* t = GameFindTop(name, OBJ_DISP);
    ObjVel* v = GameVelOf(t);
    // Tiles that do not exist at the moment are passed over, so a row with gaps still yields its
    // nearest tile.
    if (!v) continue;
    float d = std::fabs(v->translation[0] - x);
    if (!best || d < bestD) best = t, bestD = d;
  }
  return best;
}

// Must run before BlockAssignPlace and BlockInitPlace, which read the positions and colours stored
// here.
int BlockInit(SM_Instance*, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_InitParams*>(arg);
  if (!params || !a) return SM_ERROR;
  SM_Block_Params* f = P(params);
  const GameZoneRow& row = GameZone.zoneRow;
  float x = GameBlockDropTarget(row.dropLeft, row.dropRight);
  GameGetPlay()->dropTargetX = x;
  f->endPos[0] = x, f->endPos[1] = row.dropHeight, f->endPos[2] = row.dropDepth;
  f->endColor[0] = a->r, f->endColor[1] = a->g, f->endColor[2] = a->b;
  Obj* tile = NearestTile(row.tileRow, x);
  if (tile) {
    ObjVel* v = GameVelOf(tile);
    for (int k = 0; k < 3; k++) f->startPos[k] = v->translation[k];
    float alpha;
    ObjGetColor(tile, &f->startColor[0], &f->startColor[1], &f->startColor[2], &alpha);
    reinterpret_cast<ObjDisp*>(tile)->dispFlags |= kTileMarked;
  } else {
    // Without a tile, start and end are the same, so the block appears at its drop point and only
    // its scale changes during the rise.
    for (int k = 0; k < 3; k++) f->startPos[k] = f->endPos[k], f->startColor[k] = f->endColor[k];
  }
  return SM_NEXT;
}

int BlockAssignPlace(SM_Instance*, void* params, void*, uns32*) {
  ObjVel* v = VelP(params);
  if (!v) return SM_ERROR;
  for (int k = 0; k < 3; k++) v->translation[k] = P(params)->startPos[k];
  // The same scale that BlockInitPlace starts from, so the first step of the rise does not jump.
  SetScale(v, kRiseScale);
  return SM_NEXT;
}

int BlockInitPlace(SM_Instance*, void* params, void*, uns32* frame) {
  ObjVel* v = VelP(params);
  if (!v) return SM_ERROR;
  Obj* o = Owner(params);
  SM_Block_Params* f = P(params);
  float r, g, b, a;
  ObjGetColor(o, &r, &g, &b, &a);
  // Makes the block opaque; the SetRgb calls below keep this alpha.
  ObjSetColor(o, COLOR_SET, r, g, b, 1.0f);
  f->elapsed += frame ? *frame : 0;
  uns32 rise = (uns32)GameDiffValue3();
  // A rise time of 0 skips the branch and with it the division. With 400 ms and 100 elapsed, t is
  // 0.25 and the scale 0.8125.
  if (f->elapsed < rise) {
    float t = (float)f->elapsed / (float)rise, c[3];
    SetScale(v, kRiseScale + (1 - kRiseScale) * t);
    Lerp3(v->translation, f->startPos, f->endPos, t);
    Lerp3(c, f->startColor, f->endColor, t);
    SetRgb(o, c);
    return SM_WAIT;
  }
  // Sets the exact end values, since the last step before this one normally falls short of them.
  SetScale(v, 1);
  for (int k = 0; k < 3; k++) v->translation[k] = f->endPos[k];
  SetRgb(o, f->endColor);
  // The drop actions count their hover time in the same field.
  f->elapsed = 0;
  return SM_NEXT;
}

// From here on physics moves the block, and GameBlockContact is told of its contacts. Both drop
// actions let go through this function, so they drop alike.
void Drop(Obj* o) {
  PhysXAddDynamicEx(o, kDensity, PHYSX_KEY_BLOCK, 1);
  PhysXSetMaterial(o, 0, 1.0f, 1.0f);
  ObjAddCallback(o, GameBlockContact);
}

int BlockDrop(SM_Instance*, void* params, void* arg, uns32* frame) {
  if (!params || !arg || !Owner(params)) return SM_ERROR;
  SM_Block_Params* f = P(params);
  f->elapsed += frame ? *frame : 0;
  // The block hovers at its drop point until the difficulty's hover time has passed since the rise
  // ended.
  if (f->elapsed < (uns32)GameDiffValue4()) return SM_WAIT;
  Drop(Owner(params));
  f->elapsed = 0;
  return SM_NEXT;
}

// How far the handle is from the block, as a share of the drop range's width.
float AimShare(Obj* block) {
  ObjVel* bv = GameVelOf(block);
  // The stack root's id is the handle's, kept up to date by StackUpdate.
  ObjVel* hv = GameVelOf(ObjFindById(GameStackRoot.blockId));
  float w = std::fabs(GameZone.zoneRow.dropRight - GameZone.zoneRow.dropLeft);
  // 1 reads as "far off", so a missing object or an empty range makes the first drop wait for its
  // time limit instead of dividing by zero.
  if (!bv || !hv || w == 0) return 1;
  return std::fabs(hv->translation[0] - bv->translation[0]) / w;
}

int BlockFirstDrop(SM_Instance* inst, void* params, void* arg, uns32* frame) {
  auto* a = static_cast<SM_BlockDropParams*>(arg);
  if (!params || !a || !Owner(params)) return SM_ERROR;
  SM_Block_Params* f = P(params);
  // The argument keeps its value between runs, so the flag is cleared when the action starts.
  if (inst->instrCalls == 0) a->prompted = 0;
  f->elapsed += frame ? *frame : 0;
  // The spoken hint comes once, after a third of the longest wait: with maxWait at 9000, just past
  // 3000 ms.
  if (f->elapsed > (uns32)(a->maxWait / 3) && !a->prompted) {
    Snd("useController");
    a->prompted = 1;
  }
  if (f->elapsed < (uns32)GameDiffValue4()) return SM_WAIT;
  // Past the minimum hover, the block waits for the handle to come near, but no longer than
  // maxWait.
  if (f->elapsed < (uns32)a->maxWait && AimShare(Owner(params)) > kAimShare) return SM_WAIT;
  GameGetPlay()->dropStop = 0;
  // The control hints have done their work once the first block drops; any that are already gone
  // are skipped.
  for (const char* hint : {"arrow_L", "move_handle", "arrow_R"})
    if (Obj* o = GameFindTop(hint, OBJ_DISP)) ObjKill(o);
  Drop(Owner(params));
  f->elapsed = 0;
  return SM_NEXT;
}

int BlockKillCulled(SM_Instance*, void* params, void*, uns32*) {
  ObjVel* v = VelP(params);
  if (!v) return SM_ERROR;
  auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
  // Radius 0 tests the block's centre alone. Without a camera the block is left in place.
  if (cam && CamCullSphere(cam, v->translation, 0, nullptr) < 0) ObjKill(Owner(params));
  return SM_NEXT;
}

// Runs until the game is won or lost, and only a loss clears the tower.
int StackUpdate(SM_Instance*, void*, void*, uns32*) {
  int s = GameField().gameState();
  if (s == GAME_STATE_LOST) {
    GameStackClear();
    return SM_NEXT;
  }
  if (s == GAME_STATE_WON) return SM_NEXT;
  // Set before the walk, because the walk starts from the root and the handle may have been made
  // anew under another id.
  if (Obj* handle = GameFindTop("handle", OBJ_DISP)) GameStackRoot.blockId = handle->oid;
  GameStackWalk(&GameStackRoot, 0);
  return SM_WAIT;
}

int ColorChange(SM_Instance* inst, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_ChangeColorParams*>(arg);
  Obj* o = Owner(params);
  if (!a || !o) return SM_ERROR;
  // The start colour is taken once; reading it again on later calls would blend from an already
  // blended colour.
  if (inst->instrCalls == 0) ObjGetColor(o, &a->start[0], &a->start[1], &a->start[2], &a->start[3]);
  // A duration of 0 or less gives t = 1, an immediate change. Over 200 ms, red going from 0.2 to 1
  // stands at 0.4 after 50 ms.
  float t = a->duration > 0 ? (float)inst->instrMs / (float)a->duration : 1;
  if (t < 1) {
    const float* s = a->start;
    ObjSetColor(o, COLOR_SET, s[0] + t * (a->r - s[0]), s[1] + t * (a->g - s[1]), s[2] + t * (a->b - s[2]),
                s[3] + t * (a->a - s[3]));
    return SM_WAIT;
  }
  ObjSetColor(o, COLOR_SET, a->r, a->g, a->b, a->a);
  return SM_NEXT;
}

// Takes the number of strikes before this one, so 0 is the first and 2 the last. Higher counts are
// ignored, so blocks that fall after the loss neither replay the ending nor read past the tables.
void Strike(int s) {
  static const char* const kSound[kStrikeShows] = {"strike_1", "strike_2", "strike_3"};
  static const char* const kX[kStrikeShows] = {"strikeX1", "strikeX2", "strikeX3"};
  static const char* const kDrop[kStrikeShows] = {"strikeDrop1", "strikeDrop2", "strikeDrop3"};
  if (s < 0 || s >= kStrikeShows) return;
  if (s == kStrikeShows - 1) {
    // The running music is told to quit before the game-over piece starts.
    GameProgEvent("gamemusic", "quit");
    GameProgEvent("gamecubedrop", "quit");
    Snd("music_gameover");
  }
  Snd("strike");
  if (GameMode()) Snd(kSound[s]);
  GameEventToNamed(kX[s], "show");
  GameEventToNamed(kDrop[s], "show");
  if (s == kStrikeShows - 1) GameField().setState(GAME_STATE_LOST);
}

int Landed(Obj* o, SM_Block_Params* f) {
  int h = f->nodeHeight;
  if (!f->nodeFlag && h == 0)
    if (GameStackNode* n = GameStackLookup(o->oid); n && n != &GameStackRoot) h = n->depth;
  // At rest but not part of the tower: landed stays 0, so the check comes back on the next call.
  if (h <= 0) return SM_WAIT;
  // Sounds only for a block at the tower's highest level, such as depth 4 in a height of 5.
  if (h + 1 == GameStackRoot.height) GameLandingSound(h);
  // Keeps the flash, the event and the zone check to one time per landing, until the block moves
  // again.
  f->landed = 1;
  ObjDoEventActions(o, "colorFlash", nullptr);
  GameEventToNamed("cube*", "blockLanded");
  GameZoneCheck((uint32_t)h);
  return SM_WAIT;
}

int BlockCheckLanded(SM_Instance*, void* params, void* arg, uns32*) {
  Obj* o = Owner(params);
  ObjVel* v = GameVelOf(o);
  if (!arg || !v) return SM_ERROR;
  SM_Block_Params* f = P(params);
  if (v->translation[1] < kFallenY) {
    ObjKill(o);
    // The count is raised after it is passed, so the first fallen block hands over 0. SM_END then
    // stops watching the killed block.
    Strike(GameGetPlay()->strikes++);
    return SM_END;
  }
  // Flag and height are stored only while the block is found, so the last known depth remains if
  // it drops out of the tower.
  if (GameStackNode* n = GameStackLookup(o->oid); n && n != &GameStackRoot) {
    f->nodeFlag = 1;
    f->nodeHeight = n->depth;
  }
  float vx = 0, vy = v->velocity[1], vz = 0;
  // The physics body's speed replaces the object's own, which serves only while there is no body.
  if (PhysXFindActor(o->oid)) PhysXGetVelocity(o, &vx, &vy, &vz);
  // Only the vertical speed counts, so a block sliding level is treated as resting.
  if (std::fabs(vy) >= kMovingSpeed) {
    // A landed block that moves again forgets whom it touched, so its next collisions sound again;
    // the settling time and the landing start over as well.
    if (f->landed)
      for (uns32& t : f->touched) t = 0;
    f->settleStart = 0;
    f->landed = 0;
    return SM_WAIT;
  }
  if (f->landed) return SM_WAIT;
  uint32_t now = GameField().clockMs();
  // 0 stands for "not started", so the first quiet call only notes the time.
  if (f->settleStart == 0) {
    f->settleStart = now;
    return SM_WAIT;
  }
  // More than 500 ms of unbroken rest is needed: quiet from 1000, the block still waits at 1500
  // and lands at 1501.
  if (now - f->settleStart <= kSettleMs) return SM_WAIT;
  return Landed(o, f);
}

int BlockNewLanded(SM_Instance*, void* params, void*, uns32*) {
  if (!params) return SM_ERROR;
  if (P(params)->nodeFlag > 3) P(params)->highBlock = 1;
  return SM_NEXT;
}

int BlockCol(SM_Instance* inst, void* params, void*, uns32*) {
  const auto* ev = static_cast<const GameColEvent*>(inst->eventData);
  if (!params || !ev) return SM_ERROR;
  SM_Block_Params* f = P(params);
  // One sound per object touched, however often the contact repeats. A 0 entry is free, and once
  // the entries are used up new contacts stay silent.
  for (uns32 t : f->touched)
    if (t == ev->oid) return SM_NEXT;
  for (uns32& t : f->touched)
    if (t == 0) {
      t = ev->oid;
      Snd("RAND_cols");
      return SM_NEXT;
    }
  return SM_NEXT;
}

int BlockExplode(SM_Instance* inst, void* params, void* arg, uns32*) {
  auto* a = static_cast<SM_ExplodeParams*>(arg);
  ObjVel* v = VelP(params);
  if (!a || !v) return SM_ERROR;
  return GameExplodeStep(inst, v, a);
}

// Ties each action id to its function; an action written here is reachable only through its row.
const GameActionRow kRows[] = {
    {ACT_BLOCK_CREATE, BlockCreate},
    {ACT_BLOCK_DROP_INTERVAL, BlockDropInterval},
    {ACT_BLOCK_INIT, BlockInit},
    {ACT_BLOCK_ASSIGN_PLACE, BlockAssignPlace},
    {ACT_BLOCK_INIT_PLACE, BlockInitPlace},
    {ACT_BLOCK_DROP, BlockDrop},
    {ACT_BLOCK_FIRST_DROP, BlockFirstDrop},
    {ACT_BLOCK_KILL_CULLED, BlockKillCulled},
    {ACT_STACK_UPDATE, StackUpdate},
    {ACT_COLOR_CHANGE, ColorChange},
    {ACT_BLOCK_CHECK_LANDED, BlockCheckLanded},
    {ACT_BLOCK_NEW_LANDED, BlockNewLanded},
    {ACT_BLOCK_COL, BlockCol},
    {ACT_BLOCK_EXPLODE, BlockExplode},
};

}  // namespace

// The first call draws the targets into the argument and later calls only interpolate, so the
// argument must stay untouched until the flight ends.
int GameExplodeStep(SM_Instance* inst, ObjVel* v, SM_ExplodeParams* a) {
  if (inst->instrCalls == 0) {
    const GameZoneRow& row = GameZone.zoneRow;
    auto* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam());
    a->dest[0] = RandFloatRange(row.dropLeft, row.dropRight);
    a->dest[1] = RandFloatRange(0, row.dropHeight);
    // Aims as far behind the camera as the block is in front of it, so the block flies past the
    // viewer: from z 0 with the camera at 10, it goes to 20.
    a->dest[2] = cam ? v->translation[2] + 2 * (cam->position[2] - v->translation[2]) : kNoCameraZ;
    for (int k = 0; k < 3; k++) a->start[k] = v->translation[k];
    for (float& s : v->angVelocity) s = RandFloatRange(a->spinMin, a->spinMax);
    int span = a->tMax - a->tMin;
    a->duration = span > 0 ? (int)RandInt((uint32_t)span) : 0;
  }
  // A duration of 0 puts the block at its target on the first call.
  float t = a->duration > 0 ? (float)inst->instrMs / (float)a->duration : 1;
  if (t < 1) {
    Lerp3(v->translation, a->start, a->dest, t);
    return SM_WAIT;
  }
  for (int k = 0; k < 3; k++) v->translation[k] = a->dest[k];
  return SM_NEXT;
}

// The table is static, so the caller neither frees it nor needs to copy it, and the count follows
// when rows are added.
const GameActionRow* GameBlockActionRows(int* count) {
  *count = (int)(sizeof kRows / sizeof kRows[0]);
  return kRows;
}
