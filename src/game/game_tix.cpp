// The out-of-tickets screen: the cabinet's mode 6 when a dispenser runs dry (between games or
// during the play-again offer), the screen while it stays dry, and the way back once everything
// owed is paid.
#include <cstdio>
#include <cstring>

#include "audits/adj.h"
#include "audits/audits.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/resp.h"
#include "core/proc.h"
#include "game/game.h"
#include "game/game_local.h"
#include "game/game_text.h"
#include "game/gcon.h"
#include "game/scene_player.h"
#include "objects/cam.h"
#include "objects/dispres.h"
#include "objects/obj.h"
#include "render/font.h"

namespace {

// Switches the cabinet into its out-of-tickets mode and polls until it can leave. GameOutOfTickets
// checks that the mode may start, clears the running scene and remembers the dispenser;
// GameOutOfTicketsPoll then reads that dispenser and the tickets owed to show the screen, take it
// down or go back to the start. Both share gScreen, which holds the ids of the objects on show,
// and gDispenser, which must be set before the first poll.
enum { DISPENSER_EMPTY = 1, kSoundVolume = 255, LAMP_SEQ_IDLE = 0 };
constexpr uint32_t kRed = 0xFFFF0000;
constexpr float kInfoDepth = 10.0f;

struct Screen {
  bool shown;
  uint32_t frame, fill, text;
} gScreen;
int gDispenser;

int Owed() { return AudCoinWord(AUD_COIN_CURR_TIX_OWED); }

// In the middle of the screen after the last marker, raised over the screen plane.
uint32_t MakeInfo(const char* name, const char* program) {
  return GameDispAt(name, name, program, "lastMrk", 0.5f * GAME_SCREEN_W, 0.5f * GAME_SCREEN_H, "shader0",
                    kInfoDepth);
}

void ShowScreen() {
  gGame.sndPlayVol("out_of_tickets", kSoundVolume);
  gScreen.frame = MakeInfo("infoframe", "OutOfTicketsFrame");
  gScreen.fill = MakeInfo("infofill", "OutOfTicketsColor");
  ObjStr* s = nullptr;
  if (FontPrintLocalized(kRed, "OUT_OF_TICKETS", FONT_CREATE | FONT_H_CENTRE, 1.0f, 1.0f, 0.5f * GAME_SCREEN_W,
                         0.59f * GAME_SCREEN_H, &s) >= 0 && s) {
    snprintf(s->h.name, sizeof s->h.name, "OuttaTixStr");
    // Without the marker the text goes to the end of the world's root list, so it is linked in
    // either case.
    if (Obj* m = ObjFindMark("lastMrk")) NodeListInsertAfter(&m->lnk, &s->h.o.lnk);
    else NodeListAppend(&ObjGetWorldRecord()->root, &s->h.o.lnk);
    gScreen.text = s->h.o.oid;
  }
  gScreen.shown = true;
}

void RemoveScreen() {
  // An id stays 0 when its object could not be made, so zeros are skipped.
  for (uint32_t id : {gScreen.frame, gScreen.fill, gScreen.text})
    if (id) ObjKillById(id);
  ObjKillAllByName("notix", OBJ_DISP);
  gScreen = {};
}

void BackToStart() {
  GameClearWorld(0);
  GameRestartClock();
  GameInstallSwitchCallbacks();
  respExecString("ani(- atstart)");
}

}  // namespace

int GameOutOfTicketsShown() { return gScreen.shown ? 1 : 0; }

void GameOutOfTickets(int dispenser) {
  int mode = GameGetCabMode();
  if (mode == CAB_MODE_OPERATOR) return;
  // During a game only the play-again offer may be interrupted; in any other game state the call
  // changes nothing.
  if (mode == CAB_MODE_GAME && GameGetState() != GAME_STATE_PLAY_AGAIN) return;
  if (AdjGet(ADJ_OUTOFTIXSCREEN) == 0 || AdjGet(ADJ_TICK_USE) == 0) return;
  if (ProcFindById(GAME_ID_FILE_WARNING)) return;
  GameSceneStop();
  gGame.lampSeqStart(LAMP_SEQ_IDLE, -1);
  GameClearWorld(1);
  GameRestartClock();
  gGame.sndStopAll();
  GameKillProcGroup2();
  for (int32_t id : {1, int32_t(GAME_ID_FILE_WARNING)}) {
    const int32_t mv[2] = {-1, id};
    ProcControl(nullptr, PROC_OP_KILL_GROUP, intptr_t(mv));
  }
  GameSetCabMode(CAB_MODE_OUT_OF_TICKETS);
  gDispenser = dispenser;
  respExecString("load(ordwyn)");
  respExecString("add(ordwyn)");
  gGame.sndSetVolume(AdjGet(ADJ_GAME_VOLUME));
  // The status is read afresh: if the dispenser is no longer empty, only the sound plays and
  // gScreen.shown stays false, which leaves the screen to a later poll.
  if (gGame.ioTicketStatus(dispenser) == DISPENSER_EMPTY) ShowScreen();
  else gGame.sndPlayVol("out_of_tickets", kSoundVolume);
  if (ObjCam* cam = reinterpret_cast<ObjCam*>(ObjFindFirstCam()))
    ObjCamSet(cam, ResFind(nullptr, "gamecam", RES_CAMERA, nullptr), 0, 0);
  if (Owed() > 0) GameShowTicketError(Owed(), 10.1f);
}

void GameOutOfTicketsPoll() {
  if (gGame.ioTicketStatus(gDispenser) == DISPENSER_EMPTY) {
    const int32_t mv[2] = {-1, GAME_ID_FILE_WARNING};
    ProcControl(nullptr, PROC_OP_KILL_GROUP, intptr_t(mv));
    // The shown flag keeps the sound and the objects from being started again on each poll while
    // the dispenser stays empty.
    if (!gScreen.shown) ShowScreen();
  } else if (Owed() <= 0) {
    GameForgetTicketErrorText();
    BackToStart();
    // BackToStart has already cleared the world, so the ids are just forgotten here instead of
    // being killed one by one.
    gScreen = {};
    return;
  } else {
    const int32_t mv[2] = {-1, GAME_ID_FILE_WARNING};
    ProcControl(nullptr, PROC_OP_KILL_GROUP, intptr_t(mv));
    // The dispenser has tickets again but some are still owed: the screen goes, while the mode
    // stays until the debt reaches 0.
    if (gScreen.shown) RemoveScreen();
  }
  if (Owed() > 0) GameShowTicketError(Owed(), 10.1f);
  if (gGame.switchWord(INP_SW_TEST) & 1) {
    if (gScreen.shown) RemoveScreen();
    BackToStart();
    GameSceneStop();
    gGame.lampSeqStart(LAMP_SEQ_IDLE, -1);
    gGame.diagStartMenus();
  } else if (GameGetCabMode() != CAB_MODE_OPERATOR && GConLatch()) {
    GConSetLatch(0);
  }
}
