// A visit to the menus: the way in from the game, the process that owns the visit with its four
// menu objects, and the way out back to the game's start program.
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "audits/adj.h"
#include "audits/aud_counters.h"
#include "audits/aud_store.h"
#include "cabinet/cab.h"
#include "cabinet/gun_aim.h"
#include "cabinet/inp.h"
#include "cabinet/jamma.h"
#include "cabinet/proj.h"
#include "cmdlang/resp.h"
#include "core/base/thread.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/game.h"
#include "game/gcon.h"
#include "objects/obj.h"
#include "objects/res.h"
#include "operator/diag_local.h"

namespace {

enum {
  kPauseBit = 0x1,         // of the game's frame flags
  kAttractGroup = 2,       // process group of the attract loop
  kGameCabProcId = 1,      // the processes DiagStartMenus ends besides the attract loop
  kFileWarningId = 22,
  kGuns = 2,
  kGunChannels = 3,
  kGunOutputOff = 0,
  kMenuObjects = 4,
  kSleepTicks = 1,
};

// What DiagProc loads and runs before it draws, in this order.
const char* const kLoads[] = {
    "load(fntsans16)", "load(fntsans20)", "load(fntsans48)", "load(fntsansfx16)",
    "load(sigstrength)", "load(sigstrengthWifi)", "load(diag)", "load(calib)",
    "load(opswipenow)", "load(initBox)", "run(screen)",
};

// The wide-text font in force when the visit began, given back when it ends: the menu's own
// fonts may be unloaded with the world once the game runs again.
char gWideFont[FONT_NAME_SIZE];

void LampNormal(void*) { qndn_projector_lamp_normal(); }

int StartProjectorThread() {
  pthread_t thread = 0;
  const ThreadStart start = {LampNormal, nullptr};
  return ThreadStartDetached(&thread, &start);
}

void KillGroup(int32_t mask, int32_t value) {
  const int32_t mv[2] = {mask, value};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(mv));
}

// A function object after the current mark; its id, or the negative result of the allocation.
int MakeMenuObject(DiagFrameFn fn, uint32_t* id) {
  ObjFunc* f = nullptr;
  int rc = ObjAllocT(&f, OBJ_FUNC, OBJA_AFTER_MARK);
  if (rc < 0 || !f) return rc < 0 ? rc : OBJ_ERR_NO_MEMORY;
  f->callKind = FUNC_CALL_PLAIN;
  f->fn = reinterpret_cast<ObjCallbackFn>(fn);
  *id = f->h.o.oid;
  return 0;
}

}  // namespace

int DiagMakeMenuObjects() {
  DiagMenuState* st = DiagGetState();
  DiagFrameFn fns[kMenuObjects] = {DiagDrawPage, DiagInstallInputCallbacks, nullptr, nullptr};
  uint32_t* ids[kMenuObjects] = {&st->drawId, &st->updateId, &st->gunId, &st->calibId};
  for (int i = 0; i < kMenuObjects; i++) {
    int rc = MakeMenuObject(fns[i], ids[i]);
    if (rc < 0) return rc;
  }
  return 0;
}

void DiagKillMenuObjects() {
  DiagMenuState* st = DiagGetState();
  for (uint32_t* id : {&st->drawId, &st->updateId, &st->gunId, &st->calibId}) {
    if (*id) ObjKillById(*id);
    *id = 0;
  }
}

namespace {

// An edit the operator did not confirm leaves the adjustment as it was.
void DropUnconfirmedEdits() {
  for (int p = 0; p < DIAG_PAGE_COUNT; p++) {
    DiagMenuPage* page = DiagPage(p);
    for (DiagMenuItem& it : page->items) {
      if (!it.editing) continue;
      it.editing = 0;
      auto* d = DiagIsValueHandler(it.handler) ? reinterpret_cast<DiagValueDesc*>(it.target) : nullptr;
      if (d && d->value) static_cast<AdjEntry*>(d->value)->value = d->saved;
    }
  }
}

void AddMenuTime() {
  // The audit clock moves in whole seconds; between them the save would add nothing.
  if (DiagTimeDue()) AudAddUpTime();
}

}  // namespace

void DiagRememberWideFont() {
  Res* r = FontGetWideFont();
  snprintf(gWideFont, sizeof gWideFont, "%s", r ? r->name : "");
}

void DiagRestoreWideFont() {
  // None at the start, or that one gone: the menu's own would be left selected as it is freed.
  if (!gWideFont[0] || FontSelectByName(gWideFont) != 0) FontForgetWideFont();
}

int DiagTimeDue() { return AudTimeNow() != AudReferenceStamp() ? 1 : 0; }

int DiagStartMenus() {
  if (ProcControl(nullptr, PROC_OP_ID_EXISTS, DIAG_PROC_ID)) return 0;
  GameClearWorld(0);
  GameRestartClock();
  GameSetFrameFlags(GameFrameFlags() & ~uint32_t(kPauseBit));
  GameSetTimeScale(1.0f);
  if (AdjGet(ADJ_LAMP_SAVING_MODE) != 0) {
    int rc = StartProjectorThread();
    if (rc != 0) {
      SysLog("Unable to start gProjectorControlThread: %d\n", rc);
      return rc < 0 ? rc : -rc;
    }
  }
  GameKillProcGroup2();
  KillGroup(-1, kGameCabProcId);
  KillGroup(-1, kFileWarningId);
  GameGetHooks()->clearStations();
  DiagH().sndStopAll();
  GameSetCabMode(CAB_MODE_OPERATOR);
  int rc = ProcCreate(nullptr, "DiagProc", DIAG_PROC_STACK, 0, DIAG_PROC_ID, DiagProc);
  if (rc < 0) {
    AtStart();
    return rc;
  }
  JammaOp(JAMMAOP_H_AFTER_C);
  for (int p = 0; p < kGuns; p++)
    for (int ch = 0; ch < kGunChannels; ch++) GunSetOutputMode(p, kGunOutputOff, ch);
  GunSetCameraScan(1);
  return 0;
}

void DiagProc(Proc* self) {
  DiagMenuState* st = DiagGetState();
  st->exitFlag = 0;
  st->subState = 0;
  st->proc = self;
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(DiagProcExit));
  DiagH().netAllocLocationList();
  DiagRememberWideFont();
  for (const char* text : kLoads) respExecString(text);
  GameSetCabMode(CAB_MODE_OPERATOR);
  GunOp(GUN_OP_DISABLE_BOTH, 0, 0, 0);
  DiagH().sndSetVolume(AdjGet(ADJ_GAME_VOLUME));
  InpSetLamp(DIAG_LAMP_A, DIAG_LAMP_FULL);
  InpSetLamp(DIAG_LAMP_B, DIAG_LAMP_FULL);
  DiagH().netMsgDetachAll();
  ObjSetMark("cam2d");
  int rc = DiagMakeMenuObjects();
  if (rc < 0) {
    SysLog("DiagProc(): the menu objects could not be made (%d)\n", rc);
    return;
  }
  SysLog("DiagProc(): the operator menus are open\n");
  DiagEnterPage(DiagPage(DIAG_PG_MAIN_MENU));
  while (!st->exitFlag) {
    ProcControl(self, PROC_OP_SLEEP, kSleepTicks);
    AddMenuTime();
  }
}

void DiagProcExit(Proc*) {
  DiagMenuState* st = DiagGetState();
  DiagKillMenuTexts();
  DiagClearInputCallbacks();
  DiagTestsReset();
  DiagInfoReset();
  DropUnconfirmedEdits();
  DiagKillMenuObjects();
  st->current = nullptr;
  st->proc = nullptr;
  st->diagMessageFrames = 0;
  GunOp(GUN_OP_CALLBACK, 0, 0, 0);
  GunOp(GUN_OP_CALLBACK, 1, 0, 0);
  GunOp(GUN_OP_DISABLE_BOTH, 0, 0, 0);
  DiagH().sndStopAll();
  int lower = AdjGet(ADJ_MINIMUM_VOLUME);
  DiagH().sndVolumeLimits(&lower, nullptr, 1);
  InpSetLamp(DIAG_LAMP_A, 0);
  InpSetLamp(DIAG_LAMP_B, 0);
  DiagH().netFreeLocationList();
  GunSetCameraScan(0);
  AudPayTicketsOwed();
  GConSetLatch(1);
  DiagRestoreWideFont();
  SysLog("DiagProcExit(): the operator menus are closed\n");
  GameReturnToStart();
}

int DiagExitMenus(int event, DiagMenuItem* item) {
  if (event == DIAG_EV_SELECT) {
    DiagMenuState* st = DiagGetState();
    st->exitFlag = 1;
    st->subState = 0;
    AudSaveAll();
    return 0;
  }
  // It goes nowhere: the cursor moves and it draws as any item does.
  return event == DIAG_EV_GO ? 0 : DiagItemDefault(event, item);
}
