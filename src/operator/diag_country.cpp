// COUNTRY_CODE_INPUT: the cabinet's region, picked from the seven rows of the region table with
// the guns (reload steps, a shot at OK accepts). An accepted region is stored for the next start
// and the program ends with its own exit status, so the cabinet comes up again in that region.
#include <cstdio>
#include <cstdlib>

#include "cabinet/cab.h"
#include "cabinet/jamma.h"
#include "cmdlang/resp.h"
#include "core/loc.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/difficulty.h"
#include "game/game.h"
#include "objects/obj.h"
#include "objects/strgrp.h"
#include "operator/diag_local.h"

namespace {

enum {
  kTrigger = 1,
  kLastButton = 3,
  kRowsAround = 3,
  kButtonRow = 0,
  kButtonLines = 1,
  kWatchdogValue = 120,
  kWatchdogOff = 1,
  kPassTicks = 1,
};
constexpr uint32_t kSelectedColour = 0xFFEC80, kTitleColour = 0xD8A761;
constexpr float kTitleX = 0.03125f, kTitleY = 0.95417f, kHelpX = 0.5f, kHelpY = 0.4167f;
constexpr float kRowX = 0.1875f, kRowTop = 40.0f, kRowStep = 2.5f;
const DiagButtonRect kOkButton[] = {{0.5f, 0.12f, 0.16f, 0.13f}};
const char kStaticGroup[] = "CountryCodeTexts";

struct Page {
  int started;
  DiagCountryCode cc;
};
Page gPage;

void KillDialog() {
  ObjKillAllByName("initBox*", OBJ_DISP);
  ObjKillAllByName("diabox", OBJ_DISP);
  ObjKillAllByName("diabar", OBJ_DISP);
  ObjKillAllByName("diabttn", OBJ_DISP);
  StrGrpKill(kStaticGroup);
}

// "<f <game font>24><c 0x..>" and the text: the game's own font family at size 24.
void GameFontText(ObjGrp** group, uint32_t colour, float x, float y, int align, const char* text) {
  char markup[DIAG_PAGE_TEXT_SIZE];
  snprintf(markup, sizeof markup, "<f %s24><c 0x%X>%s", GameInternalName(), unsigned(colour), text);
  DiagTrace(markup, 0, colour, x, y, align);
  StrGrpAddText(markup, x, y, FONT_CREATE | uint32_t(align), group);
}

void DrawDialog() {
  ObjGrp* group = StrGrpCreate(kStaticGroup, nullptr);
  GameFontText(&group, DIAG_WHITE, kTitleX, kTitleY, DIAG_ALIGN_LEFT, "SELECT COUNTRY CODE");
  respExecString("create(diabox .f=d2 .v .lb)");
  respExecString("create(diabar .f=d2 .v .lb)");
  GameFontText(&group, kTitleColour, kHelpX, kHelpY, DIAG_ALIGN_CENTRE, "Reload to Change Country Code");
  DiagMakeButton("OK", kButtonLines, kOkButton, kButtonRow, &group);
}

void DrawRows() {
  DiagKillMenuTexts();
  ObjGrp* group = DiagMenuTexts();
  for (int n = 0; n < DIAG_COUNTRY_ROWS; n++) {
    int row = ((gPage.cc.selection + n - kRowsAround) % DIAG_COUNTRY_ROWS + DIAG_COUNTRY_ROWS) % DIAG_COUNTRY_ROWS;
    const LocRegion* r = localizationGetRegion(row);
    uint32_t colour = row == gPage.cc.selection ? kSelectedColour : DIAG_WHITE;
    GameFontText(&group, colour, kRowX, (kRowTop - kRowStep * float(n)) / kDiagUnitsY, DIAG_ALIGN_LEFT,
                 r ? r->country : "");
  }
}

}  // namespace

int DiagCountryCodeGun(int code, CabPlayer* player, intptr_t, intptr_t) {
  // Once accepted the choice stands: a reload on the way out must not change what is stored.
  if (gPage.cc.done || !player) return 0;
  if (code == CAB_EV_PRESSED + kTrigger) {
    DiagH().sndPlay("P0_GunShot");
    int x = int(player->aim[0][0]), y = int(player->aim[0][1]);
    GameShotMarker2D(x, y, player->player);
    if (DiagHitTest(player->aim[0][0], player->aim[0][1], &kOkButton[kButtonRow])) gPage.cc.done = 1;
  } else if (code >= kTrigger && code <= kLastButton) {
    DiagH().sndPlay("P0_ReloadIn");
    gPage.cc.selection = (gPage.cc.selection + 1) % DIAG_COUNTRY_ROWS;
  }
  return 0;
}

void DiagCountryCodeCleanup(Proc*) {
  DiagSetDrawFunction(DiagDrawPage);
  DiagSetUpdateFunction(DiagInstallInputCallbacks);
  GunOp(GUN_OP_CALLBACK, 0, 0, 0);
  GunOp(GUN_OP_CALLBACK, 1, 0, 0);
  KillDialog();
}

void DiagCountryCodeProc(Proc* self) {
  ProcControl(self, PROC_OP_SLEEP_PASSES, 1);
  DiagSetDrawFunction(nullptr);
  DiagSetUpdateFunction(nullptr);
  DiagKillMenuTexts();
  // The menu's screen behind is already bare once its texts are gone: the command language has no
  // nameless create, and a create without a resource name stops the cabinet.
  respExecString("mark(cam3)");
  DiagKillMenuTexts();
  DiagClearInputCallbacks();
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(DiagCountryCodeCleanup));
  for (int p = 0; p < 2; p++) GunOp(GUN_OP_CALLBACK, p, reinterpret_cast<intptr_t>(DiagCountryCodeGun), 0);
  GunOp(GUN_OP_ENABLE_BOTH, 0, 0, 0);
  DrawDialog();
  while (!gPage.cc.done) {
    DrawRows();
    ProcControl(self, PROC_OP_SLEEP, kPassTicks);
  }
  DiagKillMenuTexts();
  gPage.cc.result = localizationStoreRegionIndex(gPage.cc.selection) == 0 ? 1 : -1;
  SysLog("COUNTRY_CODE_INPUT: region %d %s\n", gPage.cc.selection,
         gPage.cc.result == 1 ? "stored" : "could not be stored");
}

void DiagCountryCodeExit() {
  JammaOp(JAMMAOP_WATCHDOG_VALUE, kWatchdogValue);
  JammaOp(JAMMAOP_WATCHDOG);
  JammaOp(JAMMAOP_WATCHDOG_OFF, kWatchdogOff);
  SysShutdown();
  exit(DIAG_COUNTRY_EXIT_STATUS);
}

int DiagCountryCodeItem(int event, DiagMenuItem* item) {
  if (!gPage.started) {
    gPage.started = 1;
    gPage.cc = DiagCountryCode{};
    int rc = ProcCreate(nullptr, "InitialsCCProc", DIAG_COUNTRY_PROC_STACK, 0, 0, DiagCountryCodeProc);
    if (rc < 0) {
      SysLog("InitialsCCProc could not start (%d)\n", rc);
      gPage.cc.result = -1;
    }
  }
  switch (event) {
    case DIAG_EV_SELECT:
      gPage.started = 0;
      return DiagItemDefault(event, item);
    case DIAG_EV_PREVIOUS:
    case DIAG_EV_NEXT: return DiagItemDefault(event, item);
    case DIAG_EV_DRAW:
      DiagItemDefault(event, item);
      if (gPage.cc.result == -1) DiagShowStatus("Country code not accepted");
      if (gPage.cc.result == 1) {
        DiagShowStatus("Country code accepted");
        DiagCountryCodeExit();
      }
      return 0;
    default: return 0;
  }
}

DiagCountryCode* DiagCountryCodeState() { return &gPage.cc; }
void DiagCountryCodeReset() { gPage = Page{}; }
