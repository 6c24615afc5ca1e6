// "SetClockproc": takes the screen from the menu, lets the operator pick the time zone on the
// data-entry form, asks year to second and the half of the day on the on-screen keyboard, then
// sets the cabinet's time. A cancel anywhere sets nothing; the cleanup gives the screen back.
#include "cabinet/cab.h"
#include "cabinet/jamma.h"
#include "cmdlang/resp.h"
#include "core/loc.h"
#include "core/proc.h"
#include "core/sys.h"
#include "game/game.h"
#include "operator/diag_local.h"
#include "operator/initials_form.h"
#include "operator/text_input.h"

namespace {

enum {
  kFrameTicks = 1,
  kOutputLine = 0,
  kOutputOn = 1,
  kHalfClass = 0x80,  // the keyboard's A and P keys
  kHalfLength = 1,
};
const char kHalfPrompt[] = "ENTER A FOR AM (MORNING) OR P FOR PM (AFTERNOON)";
const char kHalfHint[] = "A/P";

void Cleanup(Proc*) {
  if (GameGetCabMode() == CAB_MODE_OPERATOR) {
    DiagKillBoxes();
    DiagSetDrawFunction(DiagDrawPage);
    DiagSetUpdateFunction(DiagInstallInputCallbacks);
  }
  GunOp(GUN_OP_CALLBACK, 0, 0, 0);
  GunOp(GUN_OP_CALLBACK, 1, 0, 0);
}

void TakeScreen() {
  DiagSetDrawFunction(nullptr);
  DiagSetUpdateFunction(nullptr);
  DiagKillBoxes();
  DiagKillBoxes();
  DiagKillMenuTexts();
  // The menu's screen behind is already bare once its texts are gone: the command language has no
  // nameless create, and a create without a resource name stops the cabinet.
  respExecString("mark(cam3)");
  DiagClearInputCallbacks();
}

// The zone pick alone: false when the operator did not accept a zone.
bool PickZone(Proc* self, int* offset, int* dst) {
  InitialsFormState* form = InitialsGetFormState();
  InitialsResetForm();
  form->finished = 0;
  form->cancelled = 0;
  int region = localizationGetRegionIndex();
  int field = INITIALS_TZ_FIELD;
  if (region >= 0 && region < INITIALS_REGIONS) field = InitialsRegionProfiles()[region].slots[INITIALS_TZ_SLOT];
  InitialsEnableField(field);
  if (InitialsStartForm() < 0) return false;
  while (!form->finished) ProcControl(self, PROC_OP_SLEEP, kFrameTicks);
  if (form->cancelled || !form->accepted) return false;
  *offset = form->tzOffset;
  *dst = form->tzDst;
  return true;
}

// One value, asked until it is valid: false on a keyboard cancel.
bool AskValue(Proc* self, int field, DiagClockEntry* entry) {
  char prompt[DIAG_CLOCK_PROMPT_SIZE];
  const char* hint = "";
  int minDigits = 0, maxDigits = 0;
  int repeat = 0, rejected = 0;
  for (;;) {
    DiagClockPrompt(field, repeat, rejected, entry, prompt, sizeof prompt, &hint, &minDigits, &maxDigits);
    SysLog("SetClockproc: %s\n", prompt);  // what the operator was asked, for the service log
    int value = DIAG_CLOCK_UNSET;
    if (TextInputGetNumber(self, &value, prompt, hint, minDigits, maxDigits) != 0) return false;
    if (DiagClockValid(field, value, entry)) {
      entry->value[field] = value;
      return true;
    }
    repeat = 1;
    rejected = value;
  }
}

bool AskHalf(Proc* self, DiagClockEntry* entry) {
  char text[kHalfLength + 1];
  for (;;) {
    text[0] = 0;
    if (TextInputGetText(self, text, sizeof text, kHalfPrompt, kHalfHint, kHalfLength, kHalfLength, kHalfClass, 0) != 0)
      return false;
    if (text[0] == 'A' || text[0] == 'P') {
      entry->half = text[0];
      return true;
    }
  }
}

void Cancelled() {
  SysLog("SET_CLOCK: cancelled, nothing was set\n");
  DiagClockSetStatus(DIAG_CLOCK_CANCELED);
}

}  // namespace

void DiagSetClockProc(Proc* self) {
  DiagClockEntry* entry = DiagClockLiveEntry();
  DiagClockEntryReset(entry);
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(Cleanup));
  JammaOp(JAMMAOP_OUTPUT, kOutputLine, kOutputOn);
  TakeScreen();
  int offset = 0, dst = 0;
  if (!PickZone(self, &offset, &dst)) {
    Cancelled();
    return;
  }
  for (int field = 0; field < DIAG_CLOCK_FIELDS; field++) {
    if (!AskValue(self, field, entry)) {
      Cancelled();
      return;
    }
  }
  if (!AskHalf(self, entry)) {
    Cancelled();
    return;
  }
  int status = DiagClockApply(entry, offset, dst);
  SysLog("SET_CLOCK: %s\n", status == DIAG_CLOCK_SET ? "the clock was set" : "the clock could not be set");
  DiagClockSetStatus(status);
}

int DiagSetClockItem(int event, DiagMenuItem* item) {
  if (!DiagClockStarted()) {
    DiagClockSetStarted(1);
    DiagClockSetStatus(DIAG_CLOCK_NONE);
    int rc = ProcCreate(nullptr, "SetClockproc", DIAG_CLOCK_PROC_STACK, 0, 0, DiagSetClockProc);
    if (rc < 0) {
      SysLog("SetClockproc could not start (%d)\n", rc);
      DiagClockSetStatus(DIAG_CLOCK_FAILED);
    }
  }
  switch (event) {
    case DIAG_EV_SELECT:
      DiagClockSetStarted(0);
      return DiagItemDefault(event, item);
    case DIAG_EV_PREVIOUS:
    case DIAG_EV_NEXT: return DiagItemDefault(event, item);
    case DIAG_EV_DRAW:
      DiagItemDefault(event, item);
      DiagShowStatus(DiagClockStatusText(DiagSetClockStatus()));
      return 0;
    default: return 0;
  }
}
