// The display callback: the first calls run the game's start until it succeeds; every call then
// takes the frame time and runs each module's per-frame step in one fixed order, the loader
// within its budget, the scene player, and the ticket-error line. Also the standing cameras and
// the idle cabinet process.
#include <GL/freeglut.h>

#include <cstring>

#include "audits/adj.h"
#include "audits/audits.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/nbload.h"
#include "core/core.h"
#include "core/proc.h"
#include "core/rand.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/game_text.h"
#include "game/gcon.h"
#include "game/scene_player.h"
#include "objects/cam.h"
#include "objects/obj.h"
#include "objects/objects.h"
#include "physics/physics.h"
#include "render/font.h"
#include "render/render.h"
#include "render/shader.h"
#include "scene/postfx.h"
#include "scene/trig.h"

namespace {

uint32_t gTixId;       // the ticket-error line of this frame (an id: a world clear may free it)
bool gSwitchedOn;      // the first call switched the display objects on
int gLoggedFailure;    // the start's failure logged last (0: none)

enum : uint32_t { kConCamFlags = 0x12 };
enum { kCabProcStack = 2048, kCabProcFirstSleep = 30 };
constexpr uint32_t kTixColour = 0xFFFF0000;
// The top line: centred, hanging from 0.0125 of the screen below its top edge, in the 2-D
// camera's units (x from the left, y up from the bottom).
constexpr float kTixX = 0.5f, kTixY = 0.0125f;
// The programs of the blocks and tiles a game draws from its first frame.
constexpr const char* kPlayPrograms[] = {"shader201", "shader202"};
bool gLoaderWorked;  // a step of this frame's loader loop had work

int LoaderStep() {
  int rc = NBLoadStep();
  if (rc) gLoaderWorked = true;
  return rc;
}

// Programs link at their first use; those a game starts with are linked beforehand, one on each
// frame whose loader had nothing to do, so that the game's first frame does not wait for them.
void LinkStep() {
  if (DrawLinkNextPassProgram()) return;
  for (const char* name : kPlayPrograms)
    if (ShaderLinkIfPending(ResFind(nullptr, name, RES_SHADERPROGRAM, nullptr))) return;
}

// A camera of the root set from "cam2d" (named, or unnamed), announced to the renderer.
bool AddCamera(const char* name, Res* from, uint32_t flags) {
  ObjCam* cam = nullptr;
  if (ObjAllocT(&cam, OBJ_CAM, OBJA_KIDS | OBJA_KIDS_FIRST | OBJA_ROOT) < 0 || !cam) return false;
  if (name) strncpy(cam->h.name, name, sizeof cam->h.name - 1);
  if (from) ObjCamSet(cam, from, 0, 0);
  cam->camFlags = uint16_t(cam->camFlags | flags);
  return CamAdded(&cam->h.o) >= 0;
}

bool AddMarker(const char* name) {
  ObjMrk* m = nullptr;
  if (ObjAllocT(&m, OBJ_MRK, OBJA_ROOT) < 0 || !m) return false;
  strncpy(m->h.name, name, sizeof m->h.name - 1);
  return true;
}

// The first call's start: the seed, the game's start, the cabinet process. False while it fails;
// each failure is logged when it differs from the one logged last.
bool StartGame() {
  RandSeed(int(SysTimeLocal()));
  WndReleaseLibraryCode();
  if (GameStart() < 0) return false;  // GameStart logs its own failures
  WndReleaseLibraryCode();
  int rc = ProcCreate(nullptr, "GameCabProc", kCabProcStack, 0, GAME_ID_CAB_PROC, GameCabProc);
  if (rc < 0) {
    if (rc != gLoggedFailure) SysLog("GameStart(): ProcCreate() FAILED! (%d), tried again every frame\n", rc);
    gLoggedFailure = rc;
    return false;
  }
  gLoggedFailure = 0;
  gGame.jammaOp(JAMMAOP_WATCHDOG_VALUE, JAMMA_WATCHDOG_RUNNING, 0);
  GameScenePlayerInit();
  return true;
}

// A frame whose start failed draws nothing of the game, but the next frame is asked for (there
// is no idle callback), paced by the empty frame's swap; the audits the first try loaded keep
// counting and saving.
void FailedStartFrame() {
  if (AudIsLoaded()) {
    SysSignalSafePoint();
    AudLoop();
  }
  if (WndGetState()->ready) DrawFrame();
}

void SwitchDisplayObjectsOn() {
  if (gSwitchedOn) return;
  gSwitchedOn = true;
  VidSetDisplayFlags(VidGetDisplayFlags() | VID_DISPLAY_OBJECTS);
}

}  // namespace

void GameMakeStandingCameras() {
  Res* cam2d = ResFind(nullptr, "cam2d", RES_CAMERA, nullptr);
  // The composite leaves the depth of its full-screen quad, nearer than anything of a 2-D
  // layer: the layers that test depth start from a cleared depth buffer.
  if (cam2d && !AddCamera(nullptr, cam2d, CAMF_CLEAR_DEPTH)) return;
  if (!AddMarker("cam3") || !AddMarker("camf3")) return;
  if (cam2d && !AddCamera("cam2dF", cam2d, CAMF_CLEAR_DEPTH)) return;
  if (!AddMarker("camf2") || !AddMarker("hud") || !AddMarker("camScr")) return;
  if (cam2d && !AddCamera("cam2dT", cam2d, CAMF_NO_DEPTH)) return;
  if (!AddMarker("lastMrk")) return;
  AddCamera("concam", nullptr, kConCamFlags);
}

void GameCabProc(Proc* self) {
  ProcControl(self, PROC_OP_SLEEP_PASSES, kCabProcFirstSleep);
  for (;;) ProcControl(self, PROC_OP_SLEEP_PASSES, 1);
}

// By id: the line may already be gone with the world's levelled objects, and one that is not
// must not stay beside the next frame's.
static void KillTicketErrorText() {
  if (gTixId) ObjKillById(gTixId);
  gTixId = 0;
}

void GameForgetTicketErrorText() { KillTicketErrorText(); }

void GameShowTicketError(int owed, float depth) {
  KillTicketErrorText();
  ObjStr* text = nullptr;
  float x = (kTixX + GameAttractJitter()) * GAME_SCREEN_W;
  float y = (1.0f - kTixY) * GAME_SCREEN_H;
  uint32_t flags = FONT_CREATE | FONT_H_CENTRE | FONT_V_TOP_CLEAR;
  int rc = owed > 0 ? FontPrintLocalized(kTixColour, "TIX_ERR_OWE", flags, 1.0f, 1.0f, x, y, &text, owed)
                    : FontPrintLocalized(kTixColour, "TIX_ERR", flags, 1.0f, 1.0f, x, y, &text);
  if (rc < 0 || !text) return;
  (void)depth;
  Obj* mark = ObjFindMark("lastMrk");
  if (mark) NodeListInsertAfter(&mark->lnk, &text->h.o.lnk);
  else NodeListAppend(&ObjGetWorldRecord()->root, &text->h.o.lnk);
  gTixId = text->h.o.oid;
}

void GameTicketErrorText() {
  KillTicketErrorText();
  int mode = GameGetCabMode();
  if (mode == CAB_MODE_OPERATOR || mode == CAB_MODE_OUT_OF_TICKETS) return;
  if (AudCoinWord(AUD_COIN_TICKET_ERROR) != 1) return;
  GameShowTicketError(AudCoinWord(AUD_COIN_CURR_TIX_OWED), 0.0f);
}

void GameDisplayFrame() {
  SwitchDisplayObjectsOn();
  GameTiming* t = GameGetTiming();
  bool first = !t->started;
  if (first) {
    if (!StartGame()) {
      FailedStartFrame();
      SysSetOneFrame(0);
      return;
    }
    t->started = true;
  }
  GameTimingStep(SysTimeMs(), first);
  // A step back moves the game clock only: objects and physics get a step of 0.
  ObjSetFrameClock(t->frameDelta > 0 ? t->frameDelta : 0, t->frameClock);
  int kept = 0;
  GameVolumeButtons();
  SysSignalSafePoint();
  AudLoop();
  kept |= SysFrameTick();
  kept |= gGame.netModemLoop();
  gGame.telemetrySave();
  kept |= WndJoyPoll();
  kept |= WndJoyPoll2();
  kept |= gGame.inpLoop();
  gGame.cardLoop();
  gGame.gunUpdateFireTimers();
  kept |= gGame.cabLoop();
  kept |= TrigFrameUpdate();
  GameSlotStep(t->frameDelta);
  kept |= ObjExecAll();
  PhysXStep();
  PostFxUpdate(float(GameFrameStepMs()));
  kept |= DrawFrame();
  kept |= ProcSchedule();
  kept |= GConLoop();
  ObjPreFrame();
  gGame.hwDataSave();
  gGame.lampSeqStep(t->prevDelta);
  gLoaderWorked = false;
  GameLoaderLoop(LoaderStep, SysTimeMs, t->loaderBudgetMs);
  if (!gLoaderWorked) LinkStep();
  GameScenePlayerStep(1000, 10);
  GameTicketErrorText();
  ObjSweep();
  ResFlushUnloaded();
  kept |= gGame.inpEndFrame();
  gGame.coinQueueLoop();
  gGame.netMsgLoop();
  gGame.dispatchLoop();
  gGame.netCabLinkPoll();
  SysSetOneFrame(0);
  (void)kept;  // the callback's result: nothing reads it
}
