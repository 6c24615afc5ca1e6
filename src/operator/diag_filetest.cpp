// FILE_TEST of the system tests: one data file checked a frame so the screen keeps moving, the
// totals and the last ten failed names on screen, until every group is through or the operator
// aborts. The first press aborts (or, when done, arms the exit); the press after a release leaves.
#include <cstdio>

#include "cabinet/inp.h"
#include "cabinet/io.h"
#include "cabinet/jamma.h"
#include "operator/diag_local.h"

namespace {

enum {
  kIoFileTestCommand = 60,
  kJammaFileTestWatchdog = 14,  // the board waits longer while the test reads
  kJammaStateNormal = 3,
};
enum ExitState { kExitIdle, kExitArmed, kExitReleased };

constexpr float kLeftX = 0.078125f, kNameX = 0.3203125f, kStatusX = 0.390625f;
constexpr float kFileY = 0.791667f, kSizeY = 0.739583f, kCheckedY = 0.666667f, kFailedY = 0.604167f;
constexpr float kResultY = 0.5625f, kCentreX = 0.5f, kBottomY = 0.041667f, kClockY = 4.0f;
constexpr float kBaseRunning = 27.0f, kBaseDone = 25.0f, kListStep = 1.5f;
constexpr uint32_t kGreen = 0x00FF00;

// The groups in the order the screen takes them.
const int kTestOrder[DIAG_FILE_GROUPS] = {
    DIAG_FG_CF,     DIAG_FG_RESOURCES, DIAG_FG_LANG_RESOURCES, DIAG_FG_SOUNDS,  DIAG_FG_CERTS,
    DIAG_FG_XML,    DIAG_FG_SHADERS,   DIAG_FG_SCENES,         DIAG_FG_PROGRAMS, DIAG_FG_CONFIG,
    DIAG_FG_HEADERS, DIAG_FG_TEXTS,    DIAG_FG_GAME_TEXTS,
};
const int kExitSwitches[] = {INP_SW_VOL_UP, INP_SW_VOL_DOWN, INP_SW_START1, INP_SW_START2, INP_SW_TEST};

DiagFileTest gTest;
int gExit = kExitIdle;

int TotalRecords() {
  int n = 0;
  for (const DiagFileTable& t : DiagFileTables()->groups) n += t.count;
  return n;
}

// The next record not yet done, with its group; false when every group is through.
bool NextRecord(int* group, const DiagFileRecord** record) {
  const DiagFileTableSet* set = DiagFileTables();
  for (int g : kTestOrder) {
    if (gTest.position[g] < set->groups[g].count) {
      *group = g;
      *record = &set->groups[g].records[gTest.position[g]];
      return true;
    }
  }
  return false;
}

void CheckNext() {
  int group = 0;
  const DiagFileRecord* r = nullptr;
  if (!NextRecord(&group, &r)) {
    gTest.done = 1;
    return;
  }
  bool ok = DiagCheckRecord(group, r, nullptr, 0) == 0;
  uint32_t colour = ok ? DIAG_WHITE : DIAG_RED;
  DiagKey(colour, "FILE", DIAG_ALIGN_LEFT, kLeftX, kFileY);
  DiagLiteral(kDiagFont, colour, kNameX, kFileY, DIAG_ALIGN_LEFT, r->name);
  DiagKey(colour, "SIZE", DIAG_ALIGN_LEFT, kLeftX, kSizeY, int(r->size));
  if (ok) {
    DiagKey(colour, "STATUS_OK", DIAG_ALIGN_LEFT, kStatusX, kSizeY);
    gTest.passed++;
  } else {
    DiagKey(colour, "STATUS_FAILED", DIAG_ALIGN_LEFT, kStatusX, kSizeY);
    snprintf(gTest.ring[gTest.failed % DIAG_FILE_RING], DIAG_FILE_NAME_SIZE, "%s", r->name);
    gTest.failed++;
  }
  gTest.position[group]++;
  gTest.tested++;
}

void DrawResult() {
  gTest.done = 1;
  if (gTest.tested == TotalRecords())
    DiagKey(gTest.failed ? DIAG_RED : kGreen, "Test_Completed", DIAG_ALIGN_LEFT, kLeftX, kResultY);
  else
    DiagKey(DIAG_RED, "Test_Aborted", DIAG_ALIGN_LEFT, kLeftX, kResultY);
}

void DrawFailedList(float base) {
  for (int i = 0; i < gTest.failed && i < DIAG_FILE_RING; i++) {
    float y = (base - kListStep * float(i)) / kDiagUnitsY;
    DiagKey(DIAG_RED, "ERR_FILE", DIAG_ALIGN_LEFT, kLeftX, y);
    DiagLiteral(kDiagFont, DIAG_RED, kNameX, y, DIAG_ALIGN_LEFT, gTest.ring[i]);
  }
}

}  // namespace

int DiagFileTestItem(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  DiagClearInputCallbacks();
  DiagTakeSnapshot();
  if (IoIsConnected()) IoSendCommand(kIoFileTestCommand);
  JammaOp(JAMMAOP_WATCHDOG_VALUE, kJammaFileTestWatchdog);
  gTest = DiagFileTest{};
  gExit = kExitIdle;
  DiagSetDrawFunction(DiagFileTestDraw);
  DiagSetUpdateFunction(DiagFileTestExitCheck);
  return 0;
}

void DiagFileTestDraw() {
  DiagKillMenuTexts();
  DiagKillBoxes();
  DiagTestHeader("FILE_TEST");
  DiagKey(DIAG_WHITE, "FILES_CHECKED", DIAG_ALIGN_LEFT, kLeftX, kCheckedY, gTest.tested, gTest.passed);
  DiagKey(DIAG_RED, "_FAILED", DIAG_ALIGN_LEFT, kLeftX, kFailedY, gTest.failed);
  float base = kBaseRunning;
  if (!gTest.done) CheckNext();
  if (gTest.done) {
    DrawResult();
    base = kBaseDone;
  }
  DrawFailedList(base);
  DiagDrawClock(kClockY);
  DiagKey(DIAG_PROMPT, gTest.done ? "START_TO_EXIT_20" : "Press_Abort", DIAG_ALIGN_CENTRE, kCentreX, kBottomY);
}

void DiagFileTestExitCheck() {
  bool pressed = false, held = false;
  for (int sw : kExitSwitches) {
    pressed |= DiagNewPress(sw) != 0;
    held |= DiagHeld(sw) != 0;
  }
  switch (gExit) {
    case kExitIdle:
      if (!pressed) return;
      gTest.done = 1;  // an abort when files are left; the next frame shows it
      gExit = kExitArmed;
      return;
    case kExitArmed:
      if (held) return;  // still the arming press (or another one with it)
      gExit = kExitReleased;
      break;  // a tap that came and went inside the frame is the next press
    default: break;
  }
  if (!pressed) return;
  JammaOp(JAMMAOP_WATCHDOG_VALUE, kJammaStateNormal);
  DiagBackToPage(DIAG_PG_SYSTEM_TESTS);
}

const DiagFileTest* DiagFileTestState() { return &gTest; }
