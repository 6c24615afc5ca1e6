// The harness's "shots" view: the gun shell's test pieces loaded into the tree as the game loads
// its files, a crate (struck through a collider of its own), a drum and a skinned barrel in the
// world, player 1 joined through the game's own join with the cabinet's mounted gun, player 2
// with the mounted heat-seeker. The simulated JAMMA board's gun lines hold player 1's trigger at
// the crate, through the input layer and the cabinet's player loop as the game's frame runs
// them; the two simulated cameras see the LED bar as guns aiming at the crate and at the barrel,
// so that the tracker's aim moves player 1's reticles over the crate and player 2's seeker
// reticle over the barrel, where the pick by screen point finds a target to lock on. The mouse's
// middle and right buttons reload and throw (a grenade is given now and then); a grenade's burst
// launches its effects group (the current scene's, read from the view's emitter file) and runs
// its post-effect program (written into the root's programs folder). The world is drawn
// by the world camera (the pieces lie between the world's "3da" and "3dz" markers); the reticles
// by a 2-D camera after it.
#include "gunshell/harness/shots_view.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cabinet/cab.h"
#include "cabinet/inp.h"
#include "cmdlang/nbload.h"
#include "cmdlang/res.h"
#include "cmdlang/res_load.h"
#include "core/base/hash.h"
#include "core/base/settings.h"
#include "core/cryptstream.h"
#include "core/mem.h"
#include "core/qmath.h"
#include "core/wnd.h"
#include "game/game.h"
#include "game/game_slots.h"
#include "gunshell/harness/harness_layout.h"
#include "gunshell/reticle.h"
#include "gunshell/shots.h"
#include "gunshell/weapons.h"
#include "jamma_sim.h"
#include "objects/cam.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/sm.h"
#include "objects/util.h"
#include "render/draw.h"
#include "render/render.h"
#include "scene/scene.h"
#include "q7write.h"

namespace gunharness {
namespace {

constexpr char kChunk[] = "shots";
constexpr char kViewCam[] = "view";
constexpr char kCam2dName[] = "cam2d";
constexpr int kShooter = 0;  // player 1
// A quick repeat, so that a held trigger keeps the crate lit; a clip of some seconds' fire, which
// the reload button refills.
constexpr char kWeaponConf[] = "GUN_REPEAT_RATE_MS=120\nGUN_SHOTS_PER_RELOAD=40\n";
constexpr int kFrameMs = 40;  // the harness's frame period
constexpr int kAimFrame = 2;  // the first frame drawn gives the view's projection
constexpr int kFirstShotFrame = 25, kGrenadeEvery = 60;
constexpr float kTargetMiddle = 1.0f;  // a target's middle above its feet
constexpr int kMountedGun = 1;         // the cabinet's mounted weapons: the gun with its reticles,
constexpr int kMountedSeeker = 2;      // the heat-seeker with its own
constexpr int kSeeker = 1;             // player 2
constexpr float kHalfPixel = 0.5f;
constexpr float kPixelsPerUnit = 10.0f;  // the 2-D camera's text units
constexpr float kTrackerW = 800.0f, kTrackerH = 600.0f;  // the tracker's aim units over the screen

std::vector<uint8_t> gBytes;  // the loaded chunk's bytes, kept for the life of the process
JamSim* gBoard;
uint32_t gTargets[3];  // the crate, the drum, the barrel
int gFrame;
uint32_t gLastLight;
int gLights, gReloads, gLastRounds;
bool gLocked;
Scene* gEffects;  // the effects groups and emitters of the shots, as the current scene's
// What a grenade's burst makes, each reported when a new one appears: its light, its effects
// group and its post-effect program.
struct Watched {
  const char* name;
  int kind;
  const char* line;
  uint32_t last;
  int count;
};
Watched gWatched[] = {{"grenlight", OBJ_LIT, "grenade burst", 0, 0},
                      {"fxgGrenade", OBJ_FXGROUP, "effects group fxgGrenade", 0, 0},
                      {"grenadePostFX", OBJ_EXECONTEXT, "program grenadePostFX", 0, 0}};
float gCrateAt[2];  // the crate's middle in window pixels (y downwards)
bool gAiming;

bool LoadChunk() { return LoadDescription(QUENDLE_HARNESS_SHOTS_DATA, kChunk, &gBytes); }

// The shots' programs (the burst's post effect, the destructables'), written into the root's
// programs folder as the data tree holds its own: enciphered.
bool WritePrograms() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(QUENDLE_HARNESS_PROGRAMS, ec)) {
    std::ifstream in(e.path());
    std::ostringstream text;
    text << in.rdbuf();
    const std::string t = text.str(), to = std::string(SM_PROGRAM_DIR) + "/" + e.path().filename().string();
    if (!in || FsWriteCipherFile(to.c_str(), t.data(), int(t.size())) != 0) return false;
  }
  return !ec;
}

// The effects groups the hits launch and their emitters, read as a scene's emitter file, the
// scene made current as a level's is.
bool LoadEffects() {
  std::ifstream in(QUENDLE_HARNESS_SHOTS_FX);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  const std::string t = text.str();
  if (SceneCreate(&gEffects) != 0 || !gEffects || SceneReadEmitterList(gEffects, t.c_str()) != 0 ||
      SceneReadFxGroups(gEffects, t.c_str()) != 0)
    return false;
  SceneSetCurrent(gEffects);
  return SceneFindFxGroup(gEffects, "fxgGrenade") && SceneFindEmitterDef(gEffects, "gun_burst_spark");
}

// The gun's settings as gameconf.txt would give them.
bool LoadWeapons() { return LoadWeaponSettings(kWeaponConf); }

// The world camera set from the chunk's "view", fixed at its eye and looking at kLookAt.
bool PlaceWorldCamera() {
  Res* view = ResFind(nullptr, kViewCam, RES_CAMERA, nullptr);
  ObjCam* cam = ObjGetWorldRecord()->camera;
  if (!view || !cam || ObjCamSet(cam, view, 0, 0) < 0) {
    fprintf(stderr, "gunharness: view %p world camera %p\n", static_cast<void*>(view), static_cast<void*>(cam));
    return false;
  }
  cam->camFlags |= CAMF_FIXED;
  float to[3];
  for (int i = 0; i < 3; i++) {
    cam->position[i] = kEye[i];
    to[i] = kLookAt[i] - kEye[i];
  }
  Vec3DirToAngles(to, cam->angles);
  return true;
}

// A piece of the chunk in the world, standing at pos; its id, or 0. A skinned piece comes with its
// skeleton and its own skinned collider, as the pick by screen point wants them.
uint32_t PlaceTarget(const char* name, const float* pos, const char* shader, bool skinned = false) {
  ObjSetMark("3dz");
  char text[kCreateText];
  if (skinned) snprintf(text, sizeof text, "create(%s .f=d3 .v .sk=%s .shader=%s .nsr .nsc)", name, name, shader);
  else snprintf(text, sizeof text, "create(%s .f=d2 .v .shader=%s .nsr .nsc)", name, shader);
  Obj* made = nullptr;
  if (ObjExecString(text, nullptr, &made) < 0 || !made) return 0;
  auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(made));
  if (vel) memcpy(vel->translation, pos, 3 * sizeof(float));
  return made->oid;
}

// The chunk's ground and wall, as the game places a scene's colliders.
bool PlaceColliders() {
  for (const char* name : {"ground", "wall"}) {
    Res* r = ResFind(nullptr, name, RES_COL, nullptr);
    ObjSetMark("3dz");
    if (!r || ResPlaceObjects(r, RES_PLACE_NOW, nullptr) < 0) return false;
  }
  return true;
}

// The crate struck as a whole: its collider a child that moves with it, as a destructable's.
bool GiveCollider(uint32_t id, const char* colName) {
  auto* d = reinterpret_cast<ObjDisp*>(ObjFindById(id));
  Res* col = ResFind(nullptr, colName, RES_COL, nullptr);
  ObjColr* c = nullptr;
  if (!d || !col || ObjAllocT(&c, OBJ_COLR, OBJA_UNLINKED) < 0 || !c) return false;
  NodeListAppend(ObjKids(&d->h.o), &c->h.o.lnk);
  c->h.o.lnk.flags |= OBJF_INACTIVE;
  c->h.res = col;
  snprintf(c->h.name, sizeof c->h.name, "%s", colName);
  d->dispFlags |= DISPF_RIGID_COLLIDE;
  return true;
}

bool AddCam2d() {
  Res* cam2d = ResFind(nullptr, "cam2d", RES_CAMERA, nullptr);
  ObjCam* cam = nullptr;
  if (!cam2d || ObjAllocT(&cam, OBJ_CAM, OBJA_KIDS | OBJA_KIDS_FIRST | OBJA_ROOT) < 0 || !cam) return false;
  snprintf(cam->h.name, sizeof cam->h.name, "%s", kCam2dName);
  ObjCamSet(cam, cam2d, 0, 0);
  cam->camFlags |= CAMF_CLEAR_DEPTH;
  // The game's 2-D camera spans its screen in text units, a tenth of a pixel each, and so do the
  // reticles' aim points (a tenth of the window's pixels): in this half-size window the view's
  // camera spans the window's own.
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  if (w <= 0 || h <= 0) return false;
  cam->orthoHalfWidth = cam->position[0] = float(w) / kPixelsPerUnit / 2.0f;
  cam->orthoHalfHeight = cam->position[1] = float(h) / kPixelsPerUnit / 2.0f;
  return CamAdded(&cam->h.o) >= 0;
}

// Where a target's middle is in the window: pixels, y downwards, as the shots' aim takes it.
bool ScreenPoint(const float* feet, float* xy) {
  float at[3] = {feet[0], feet[1] + kTargetMiddle, feet[2]}, s[3];
  if (VidProject(at, s) < 0) return false;
  xy[0] = s[0];
  xy[1] = s[1];
  return true;
}

// The tracker's aim of each player at a target: the crate for player 1, the barrel for player 2.
bool StartAims() {
  float barrel[2];
  if (!ScreenPoint(kCratePos, gCrateAt) || !ScreenPoint(kBarrelPos, barrel)) return false;
  int w = 0, h = 0;
  FbGetSize(&w, &h);
  if (w <= 0 || h <= 0) return false;
  const float aims[2][2] = {{kTrackerW * gCrateAt[0] / float(w), kTrackerH * gCrateAt[1] / float(h)},
                            {kTrackerW * barrel[0] / float(w), kTrackerH * barrel[1] / float(h)}};
  if (!StartTrackerAt(aims)) return false;
  printf("shots: aim %.1f %.1f\n", gCrateAt[0], gCrateAt[1]);
  printf("shots: seeker aim %.1f %.1f\n", barrel[0], barrel[1]);
  return true;
}

// Player 1's trigger held at the crate: a trigger pull on the board's gun line every frame, as
// the board repeats it while the trigger is down (its coordinates the window's pixels: the
// driver's calibration leaves them as they are inside its 640 x 480 range). Now and then a
// grenade for the throw button.
void Script() {
  if (gFrame == kAimFrame && !StartAims()) fprintf(stderr, "gunharness: could not aim the cameras\n");
  if (gFrame < kFirstShotFrame) return;
  if ((gFrame - kFirstShotFrame) % kGrenadeEvery == 0) GunGivePowerUp(kShooter, GUN_SECONDARY_GRENADE);
  JamSimGun(gBoard, kShooter, true, int(gCrateAt[0] + kHalfPixel), int(gCrateAt[1] + kHalfPixel));
}

// A running program of the world's own (one started without an owner), by name.
Obj* Dispatcher(const char* name) {
  ObjGrp* d = ObjGetWorldRecord()->dispatchers;
  if (!d || !ObjHasKids(&d->h.o.lnk)) return nullptr;
  for (N2* n = ObjKids(&d->h.o)->next; n && n->type != N2_HEAD; n = n->next)
    if (n->type == N2_OBJ && n->sub == OBJ_EXECONTEXT && !(n->flags & OBJF_KILLED) &&
        strcmp(reinterpret_cast<ObjHead*>(n)->name, name) == 0)
      return reinterpret_cast<Obj*>(n);
  return nullptr;
}

// Each new shot light on the crate and what each grenade's burst makes, on a line of its own: what
// the window cannot tell apart (one light from the next) is read from here.
void Report() {
  Obj* crate = ObjFindById(gTargets[0]);
  ObjLit* light = crate ? ObjFindLightChild(crate, "shotlight") : nullptr;
  if (light && light->h.o.oid != gLastLight) {
    gLastLight = light->h.o.oid;
    printf("shots: crate lit (%d)\n", ++gLights);
  }
  for (Watched& w : gWatched) {
    Obj* o = w.kind == OBJ_EXECONTEXT ? Dispatcher(w.name) : ObjFindByName(w.name, w.kind);
    uint32_t id = o ? o->oid : 0;
    if (id && id != w.last) printf("shots: %s (%d)\n", w.line, ++w.count);
    w.last = id;
  }
  // Player 2's seeker reticle over the barrel: the lock test's pick found it.
  if (!gLocked && gTargets[2] && GunLockState[kSeeker].targetId == int32_t(gTargets[2])) {
    gLocked = true;
    printf("shots: seeker locked on the barrel\n");
  }
  int rounds = GunPlayerStates[kShooter].rounds;
  if (rounds > gLastRounds && gFrame > kFirstShotFrame) printf("shots: reloaded (%d)\n", ++gReloads);
  gLastRounds = rounds;
}

}  // namespace

bool LoadChunkBytes(const char* chunk, std::vector<uint8_t>* bytes) {
  uint32_t id = 0;
  if (NBLoadRequestBytes(chunk, bytes->data(), bytes->size(), nullptr, &id) != 0) return false;
  NBLoadWait(id);
  bool loaded = NBLoadStatus(id, nullptr) == NBLOAD_LOADED;
  NBLoadRelease(id);
  NBLoadStep();
  return loaded;
}

bool LoadDescription(const char* path, const char* chunk, std::vector<uint8_t>* bytes) {
  std::ifstream in(path);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  q7::File file;
  std::string error;
  if (!q7::Parse(text.str(), &file, &error)) {
    fprintf(stderr, "gunharness: %s: %s\n", path, error.c_str());
    return false;
  }
  *bytes = q7::Write(file);
  return LoadChunkBytes(chunk, bytes);
}

bool LoadWeaponSettings(const char* text) {
  HashTable conf = {};
  if (CfgParseText(&conf, text, nullptr, nullptr, MemAlloc, MemFree) < 0) return false;
  int rc = GunLoadWeaponConfig(&conf);
  HashFree(&conf);
  return rc >= 0;
}

bool ShotsBoard(const char* root) {
  gBoard = JamSimCreate(root);
  if (!gBoard) return false;
  JamSimStart(gBoard);
  return true;
}

JamSim* HarnessBoard() { return gBoard; }

void ShotsBoardEnd() {
  if (gEffects) {
    if (SceneGetCurrent() == gEffects) SceneSetCurrent(nullptr);
    SceneDestroy(gEffects);
    gEffects = nullptr;
  }
  if (!gBoard) return;
  JamSimStop(gBoard);
  JamSimDestroy(gBoard);
  gBoard = nullptr;
}

bool ShotsStart() {
  const char* failed = nullptr;
  if (ResStartup() < 0) failed = "the compiled image, the programs and the shaders";
  else if (!LoadChunk()) failed = "the test pieces";
  else if (!LoadEffects()) failed = "the effects groups";
  else if (!WritePrograms()) failed = "the programs";
  else if (ObjWorldSetup() < 0) failed = "the world";
  else if (!PlaceWorldCamera() || !AddCam2d()) failed = "the cameras";
  else if (!(gTargets[0] = PlaceTarget("crate", kCratePos, kLitShader)) ||
           !(gTargets[1] = PlaceTarget("drum", kDrumPos, kTargetShader)) ||
           !(gTargets[2] = PlaceTarget("barrel", kBarrelPos, kSkinnedShader, true)))
    failed = "the targets";
  else if (!PlaceColliders()) failed = "the ground and the wall";
  else if (!GiveCollider(gTargets[0], "crate_col") || !GiveCollider(gTargets[1], "drum_col"))
    failed = "the targets' colliders";
  else if (!LoadWeapons()) failed = "the weapons";
  else if (GameSetMountedWeapon(kMountedGun), GamePlayerJoin(kShooter) != 0) failed = "player 1's join";
  // The mounted gun's join made the reticles; in hand, the gun whose clip the reload refills.
  else if (GunSetupWeapon(kShooter, GUN_WEAPON_GUN) < 0) failed = "player 1's gun";
  // Player 2 joins with the mounted heat-seeker: its join makes both players' seeker reticles,
  // which look for a target to lock on (player 1's over the crate, which it cannot lock).
  else if (GameSetMountedWeapon(kMountedSeeker), GamePlayerJoin(kSeeker) != 0) failed = "player 2's join";
  if (failed) {
    fprintf(stderr, "gunharness: could not set up %s\n", failed);
    return false;
  }
  // Lights on, as a scene's display command turns them on: the shot lights fall on the crate.
  VidSetDisplayFlags(VidGetDisplayFlags() | GAME_DISPLAY_BITS | VID_DISPLAY_OBJECTS | VID_DISPLAY_LIGHTS);
  GunSetShotLight(1);
  return true;
}

void ShotsFrame() {
  gFrame++;
  // Object time steps a whole frame each frame, whatever the machine's load: the view's course is
  // the same on every run.
  ObjSetFrameClock(kFrameMs, uint32_t(gFrame) * kFrameMs);
  Script();
  // The game frame's input steps: the board's lines read, the fire timers, the players' buttons.
  InpLoop();
  GunUpdateFireTimers();
  CabLoop();
  ObjExecAll();
  DrawFrame();
  InpEndFrame();
  // As the game's frame: the probes struck in this walk call their handlers.
  ObjPreFrame();
  ObjSweep();
  Report();
}

}  // namespace gunharness
