// The harness's "hud" view: the HUD's test pieces and sequences (tests/gunshell/data/hud.q7d and
// hud_seqs.txt, written by hud_gen.py) over the shots' pieces, the HUD-active flag set, "HUDFunc"
// made by a create command, both players joined through the game's join. A fixed script then
// runs on whole frames: the frames pop in, player 1 fires three shots, empties the clip, pulls
// on empty (the reload prompt), reloads, and is hurt; the tug meter leans to player 1's better
// number. Each stage prints a line ("hud: ...") once it is on the screen.
#include "gunshell/harness/hud_view.h"
#include "gunshell/harness/shots_view.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cabinet/cab.h"
#include "cmdlang/res.h"
#include "cmdlang/res_load.h"
#include "game/game.h"
#include "game/game_slots.h"
#include "gunshell/hud.h"
#include "gunshell/weapons.h"
#include "objects/cam.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "objects/util.h"
#include "render/draw.h"
#include "render/render.h"

namespace gunharness {
namespace {

constexpr char kHudCam[] = "hudcam";
constexpr char kHudMark[] = "cam3";
constexpr char kWeaponConf[] = "GUN_REPEAT_RATE_MS=40\nGUN_SHOTS_PER_RELOAD=30\n";
constexpr int kFrameMs = 40;
// The HUD numbers: player 1 leads, so the meter leans to its side.
constexpr int kNumbers[2] = {30, 10};
constexpr int kHurtHealth = 400;
constexpr float kAim[2] = {300, 200};  // window pixels: on the screen

// The script's frames: each stage holds a few seconds, so that a reader that polls sees it.
enum {
  AT_HEALTH = 5,        // a first health movement builds the frames
  AT_BUILT = 20,
  AT_SHOTS = 100,       // three shots, 5 frames apart
  SHOT_GAP = 5,
  AT_THREE = 120,
  AT_EMPTYING = 250,    // the rest of the clip, a shot every other frame, then empty pulls
  AT_PROMPT_CHECK = 330,
  AT_RELOAD = 450,
  AT_RELOADED = 460,
  AT_HURT = 560,
  AT_HURT_SHOWN = 610,
  PULL_GAP = 2,
};

std::vector<uint8_t> gBytes[3];  // the loaded chunks' bytes, kept for the life of the process
int gFrame;
bool gPromptSeen;

bool ReadFile(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}


bool JoinBoth() {
  for (int p = 0; p < 2; p++) {
    if (GamePlayerJoin(p) != 0) return false;
    CabPlayer* rec = CabGetPlayer(p);
    GamePlayerSlotRec* slot = GamePlayerSlot(p);
    if (!rec || !slot) return false;
    rec->flags |= CAB_PLAYER_REPORT;  // the weapon HUD is live
    rec->aim[0][0] = kAim[0];
    rec->aim[0][1] = kAim[1];
    slot->hudNumber = kNumbers[p];
    slot->healthPending = -1;
  }
  return true;
}

void Pull(int player) {
  CabPlayer* rec = CabGetPlayer(player);
  rec->aim[0][0] = kAim[0];
  rec->aim[0][1] = kAim[1];
  rec->flags |= CAB_PLAYER_MANUAL_AIM;
  GunEventHandler(GUN_EVENT_PRESS | GUN_BUTTON_TRIGGER, rec, 0, 0);
}

void Say(const char* line) { printf("hud: %s\n", line); }

void Script() {
  GamePlayerSlotRec* p1 = GamePlayerSlot(0);
  GamePlayerSlotRec* p2 = GamePlayerSlot(1);
  if (gFrame == AT_HEALTH) {
    p1->health = GAME_SLOT_HEALTH - 1;
    p2->health = GAME_SLOT_HEALTH - 1;
  }
  if (gFrame == AT_BUILT) Say("frames built");
  for (int i = 0; i < 3; i++)
    if (gFrame == AT_SHOTS + i * SHOT_GAP) Pull(0);
  if (gFrame == AT_THREE) Say("three shots");
  if (gFrame >= AT_EMPTYING && gFrame < AT_RELOAD && (gFrame - AT_EMPTYING) % PULL_GAP == 0) Pull(0);
  if (gFrame >= AT_PROMPT_CHECK && gFrame < AT_RELOAD && !gPromptSeen &&
      ObjFindDispByName("p1_reload*")) {
    gPromptSeen = true;
    Say("reload prompt");
  }
  if (gFrame == AT_RELOAD) {
    CabPlayer* rec = CabGetPlayer(0);
    GunEventHandler(GUN_EVENT_PRESS | GUN_BUTTON_RELOAD, rec, 0, 0);
    GunEventHandler(GUN_BUTTON_RELOAD, rec, 0, 0);
  }
  if (gFrame == AT_RELOADED) Say("reloaded");
  if (gFrame == AT_HURT) p1->health = kHurtHealth;
  if (gFrame == AT_HURT_SHOWN) Say("hurt");
}

}  // namespace

bool HudLoadFonts(const char* path, const char* chunk, std::vector<uint8_t>* bytes) {
  std::string data;
  if (!ReadFile(path, &data)) return false;
  bytes->assign(data.begin(), data.end());
  return LoadChunkBytes(chunk, bytes);
}

// Each line of the sequence file is a "seq" command.
bool HudLoadSequences(const char* path) {
  std::string text;
  if (!ReadFile(path, &text)) return false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (ObjExecString(line.c_str(), nullptr, nullptr) < 0) {
      fprintf(stderr, "gunharness: %s\n", line.c_str());
      return false;
    }
  }
  return true;
}

// The HUD's camera at the end of the root list, the mark "cam3" after it: what the HUD makes at
// the mark comes after the camera and is drawn by it.
bool HudAddCamera() {
  Res* res = ResFind(nullptr, kHudCam, RES_CAMERA, nullptr);
  ObjCam* cam = nullptr;
  if (!res || ObjAllocT(&cam, OBJ_CAM, OBJA_KIDS | OBJA_KIDS_FIRST | OBJA_ROOT) < 0 || !cam) return false;
  snprintf(cam->h.name, sizeof cam->h.name, "%s", kHudCam);
  ObjCamSet(cam, res, 0, 0);
  cam->camFlags |= CAMF_CLEAR_DEPTH | CAMF_FIXED;
  if (CamAdded(&cam->h.o) < 0) return false;
  ObjMrk* mark = nullptr;
  if (ObjAllocT(&mark, OBJ_MRK, OBJA_ROOT) < 0 || !mark) return false;
  snprintf(mark->h.name, sizeof mark->h.name, "%s", kHudMark);
  return true;
}

bool HudMake() {
  GameSetHudActive(1);
  ObjSetMark(kHudMark);
  Obj* made = nullptr;
  return ObjExecString("create(HUDFunc)", nullptr, &made) >= 0 && HUDGetData();
}

bool HudStart() {
  const char* failed = nullptr;
  if (ResStartup() < 0) failed = "the compiled image, the programs and the shaders";
  else if (!LoadDescription(QUENDLE_HARNESS_SHOTS_DATA, "shots", &gBytes[0])) failed = "the shots' pieces";
  else if (!LoadDescription(QUENDLE_HARNESS_HUD_DATA, "hud", &gBytes[1])) failed = "the HUD's pieces";
  else if (!HudLoadFonts(QUENDLE_HARNESS_HUD_FONTS, "hudfonts", &gBytes[2])) failed = "the HUD's fonts";
  else if (!HudLoadSequences(QUENDLE_HARNESS_HUD_SEQS)) failed = "the HUD's sequences";
  else if (ObjWorldSetup() < 0) failed = "the world";
  else if (!HudAddCamera()) failed = "the HUD's camera";
  else if (!LoadWeaponSettings(kWeaponConf)) failed = "the weapons";
  else if (!HudMake()) failed = "the HUD object";
  else if (!JoinBoth()) failed = "the players' joins";
  if (failed) {
    fprintf(stderr, "gunharness: could not set up %s\n", failed);
    return false;
  }
  VidSetDisplayFlags(VidGetDisplayFlags() | GAME_DISPLAY_BITS | VID_DISPLAY_OBJECTS);
  return true;
}

void HudFrame() {
  gFrame++;
  ObjSetFrameClock(kFrameMs, uint32_t(gFrame) * kFrameMs);
  Script();
  GunUpdateFireTimers();
  HUDTugStep();
  ObjExecAll();
  DrawFrame();
  ObjPreFrame();
  ObjSweep();
}

}  // namespace gunharness
