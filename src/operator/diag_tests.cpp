// Screen, colour, sound and lamp tests: each takes over the menu's two per-frame objects and gives
// them back when it returns to its page; and the switch snapshot the full-screen tests share.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cabinet/cab.h"
#include "cabinet/inp.h"
#include "cabinet/lamp.h"
#include "cmdlang/resp.h"
#include "core/clock.h"
#include "objects/obj.h"
#include "objects/util.h"
#include "operator/diag_local.h"

// Runs the operator's full-screen picture and lamp tests and the sound test. A menu handler reacts
// to DIAG_EV_SELECT, fills gTest and swaps the menu's draw and update functions for the test's
// own, which then run the test frame by frame until a press puts the page back. Picture tests
// learn of presses through a watch callback that sets gTest.select, while the lamp test compares
// switch words with a snapshot, so DiagTakeSnapshot has to come before DiagNewPress. The sound
// test stays inside the menu and takes nothing over.
const int kDiagSnapshotSwitches[DIAG_SNAPSHOT_SWITCHES] = {
    INP_SW_START1, INP_SW_START2, INP_SW_VOL_UP, INP_SW_VOL_DOWN, INP_SW_P1_TRIGGER,
    INP_SW_P2_TRIGGER, INP_SW_P1_BUTTON2, INP_SW_P2_BUTTON2, INP_SW_P1_BUTTON3, INP_SW_P2_BUTTON3, INP_SW_TEST,
};

namespace {

// The three picture test numbers arrive as the target numbers 0, 1 and 2 of the SCREEN_TESTS rows
// in diag_tree.cpp, so both places must change together.
enum {
  kTestNone = -1,
  kTestColourPattern = 0,
  kTestGrid = 1,
  kTestColourScreens = 2,
  kColours = 6,
  kLampRows = 18,
  kLampRowsPerColumn = 9,
  kLampStepMs = 1000,
  kLampOn = 255,
  kLampOffStepMs = 50,
  kNameSize = 64,
  kCommandSize = 96,
};
constexpr float kScreenScaleX = 1.2f, kScreenScaleY = 2.8458333f, kScreenScaleZ = 1.0f;
constexpr float kCentreX = 0.5f, kMiddleY = 0.541667f, kBottomY = 0.041667f;
constexpr float kLampLeftX = 10.0f, kLampRightX = 30.0f, kLampTopY = 40.0f, kLampRowStep = 3.0f;
constexpr float kClockY = 4.0f;
constexpr uint32_t kLampNameColour = 0x0000FF;

// Indexed by gTest.colour in step with kColourKeys. The common "color_" prefix is what lets one
// kill("color_*") clear whichever is up.
const char* const kColourResources[kColours] = {"color_red",   "color_green", "color_blue",
                                                "color_white", "color_grey",  "color_black"};
const char* const kColourKeys[kColours] = {"RED", "GREEN", "BLUE", "WHITE", "GREY", "BLACK"};

// The lamp test: a row a lamp (its state's place among the sequencer's 18), its name and place.
struct LampRow {
  int state;
  char key[24];
  float x, y;
};

struct TestState {
  int select;         // set by DiagTestSelect, consumed by the test
  // Needs its own start value because 0 is a real test, the colour pattern.
  int screenTest = kTestNone;
  int colour;
  int lampRow;
  uint64_t lampMs;
  int snapshot[INP_SW_COUNT];
};
TestState gTest;

// The lamp test's reset: every lamp off, 50 ms, repeated for ever.
const LampStep kAllOff[] = {{{0}, 0, {0}, 0, {0}, kLampOffStepMs}, {{0}, 0, {0}, 0, {0}, 0}};

// Fills nine rows down the left column, then nine down the right. Row 11 gives key
// CABLIGHT_TEST12, x 30 and y 40 - 3 * 2 = 34.
LampRow Row(int i) {
  LampRow r{};
  r.state = i;
  snprintf(r.key, sizeof r.key, "CABLIGHT_TEST%d", i + 1);
  r.x = i < kLampRowsPerColumn ? kLampLeftX : kLampRightX;
  r.y = kLampTopY - kLampRowStep * float(i % kLampRowsPerColumn);
  return r;
}

// One row's lamp lit alone, held until the next step. The table lives on: the sequencer keeps a
// looping table as its background to come back to.
LampStep gRowSteps[2];
// The row must be 0 to 17, as it indexes the state bytes. The second step stays zero, ending the
// table the way kAllOff ends.
void LightRow(int row) {
  uint8_t states[LAMP_STATES] = {};
  states[Row(row).state] = kLampOn;
  gRowSteps[0] = LampStep{};
  memcpy(&gRowSteps[0], states, sizeof states);  // the step begins with the 18 states in order
  gRowSteps[0].durationMs = kLampStepMs;
  gRowSteps[1] = LampStep{};
  LampSeqStart(gRowSteps, -1);
}

// "create(name .f=d2 .v .la .shader=shader0)" scaled to the whole screen.
void FullScreen(const char* name) {
  char text[kCommandSize];
  snprintf(text, sizeof text, "create(%s .f=d2 .v .la .shader=shader0)", name);
  Obj* made = nullptr;
  if (ObjExecString(text, nullptr, &made) < 0 || !made) return;
  auto* vel = reinterpret_cast<ObjVel*>(ObjFindVel(made));
  if (!vel) return;
  vel->velFlags |= VELF_SCALE;
  vel->scale[0] = kScreenScaleX, vel->scale[1] = kScreenScaleY, vel->scale[2] = kScreenScaleZ;
}

// Runs each frame, so the last frame's object is killed first; otherwise copies would pile up.
void GridDraw() {
  respExecString("kill(screentest)");
  FullScreen("screentest");
}

void PatternDraw() {
  respExecString("kill(colortest)");
  FullScreen("colortest");
}

void ColourDraw() {
  respExecString("kill(color_*)");
  if (gTest.colour >= 0 && gTest.colour < kColours) FullScreen(kColourResources[gTest.colour]);
}

// Serves both the grid and the pattern, hence the two kills. The draw function is replaced first,
// so nothing creates the picture again.
void ScreenTestExit() {
  if (!gTest.select) return;
  DiagRestorePage();
  respExecString("kill(colortest)");
  respExecString("kill(screentest)");
  DiagEnterPage(DiagPage(DIAG_PG_SCREEN_TESTS));
  gTest.select = 0;
  gTest.screenTest = kTestNone;
}

// Declared early because ColourStep and ScreenTestStart refer to each other.
void ScreenTestStart();

void ColourStep() {
  DiagKillMenuTexts();
  DiagKey(DIAG_HIGHLIGHT, "START_TO_EXIT_20", DIAG_ALIGN_CENTRE, kCentreX, kBottomY);
  if (gTest.colour >= 0 && gTest.colour < kColours) {
    wchar_t name[DIAG_MESSAGE_SIZE];
    FontFormatLocalized(name, DIAG_MESSAGE_SIZE, kColourKeys[gTest.colour]);
    DiagWide("<f sans20><c 0x71B7FF>", name, DIAG_HIGHLIGHT, kCentreX, kMiddleY, DIAG_ALIGN_CENTRE);
  }
  if (!gTest.select) return;
  gTest.select = 0;
  // Six presses walk through the test: the first takes colour 0 to 1, the sixth takes 5 to 6 and
  // leaves. The index then stays at 6 until a picture test is selected again.
  if (++gTest.colour >= kColours) {
    respExecString("kill(color_*)");
    DiagRestorePage();
    DiagEnterPage(DiagPage(DIAG_PG_SCREEN_TESTS));
    GunOp(GUN_OP_DISABLE_BOTH, 0, 0, 0);
    gTest.screenTest = kTestNone;
    return;
  }
  DiagSetDrawFunction(ScreenTestStart);
}

// One frame: the test's drawer and exit take the two objects.
void ScreenTestStart() {
  DiagKillMenuTexts();
  switch (gTest.screenTest) {
    case kTestGrid:
      DiagSetDrawFunction(GridDraw);
      DiagSetUpdateFunction(ScreenTestExit);
      DiagKey(DIAG_HIGHLIGHT, "ADJUST_GRID", DIAG_ALIGN_CENTRE, kCentreX, kMiddleY);
      break;
    case kTestColourPattern:
      DiagSetDrawFunction(PatternDraw);
      DiagSetUpdateFunction(ScreenTestExit);
      break;
    case kTestColourScreens:
      DiagSetDrawFunction(ColourDraw);
      DiagSetUpdateFunction(ColourStep);
      break;
    default: DiagRestorePage(); return;
  }
  // Grid and pattern get their prompt once, here, since their frame functions leave texts alone.
  // ColourStep kills the texts each frame and so draws its own prompt.
  if (gTest.screenTest != kTestColourScreens)
    DiagKey(DIAG_HIGHLIGHT, "START_TO_EXIT_20", DIAG_ALIGN_CENTRE, kCentreX, kBottomY);
}

}  // namespace

void DiagKillBoxes() {
  ObjKillAllByName("", OBJ_DISP);
  ObjKillAllByName("diabox", OBJ_DISP);
}

// Zero and out-of-range numbers read as 0, a switch not held, which also keeps the index inside
// the array.
int DiagSwitchWord(int sw) {
  return sw > 0 && sw < INP_SW_COUNT ? InpGetState()->sw[sw] : 0;
}
int DiagHeld(int sw) { return DiagSwitchWord(sw) & 1; }

void DiagTakeSnapshot() {
  for (int sw : kDiagSnapshotSwitches) gTest.snapshot[sw] = DiagSwitchWord(sw);
}

// A press since the snapshot: the switch held with a word of its own, or presses counted in
// between (a tap may come and go inside one frame). It is taken, so it counts once.
int DiagNewPress(int sw) {
  if (sw <= 0 || sw >= INP_SW_COUNT) return 0;
  int now = DiagSwitchWord(sw), then = gTest.snapshot[sw];
  // The word is odd while held, and (word + 1) / 2 counts presses. From 2 to 3 is a press; from 2
  // to 4 is a whole tap, 2 presses against 1; from 3 to 4 is only a release. The first half also
  // catches a word that was set back, such as 5 to 1.
  int pressed = ((now & 1) && now != then) || (now > then && (now + 1) / 2 > (then + 1) / 2);
  if (pressed) gTest.snapshot[sw] = now;
  return pressed;
}

// Only swaps the functions and drops both gun callbacks; the caller still has to enter a page.
void DiagRestorePage() {
  GunOp(GUN_OP_CALLBACK, 0, 0, 0);
  GunOp(GUN_OP_CALLBACK, 1, 0, 0);
  DiagSetDrawFunction(DiagDrawPage);
  DiagSetUpdateFunction(DiagInstallInputCallbacks);
}

void DiagBackToPage(int pageId) {
  DiagSetDrawFunction(DiagDrawPage);
  DiagSetUpdateFunction(DiagInstallInputCallbacks);
  DiagEnterPage(DiagPage(pageId));
}

int DiagTestSelect(int sw, InpState* state) {
  if (DiagPresses(sw, state) > 0) gTest.select = 1;
  return 0;
}

int DiagScreenTestItem(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  DiagKillBoxes();
  DiagClearInputCallbacks();
  // Cleared before the watches go in, so a press left from an earlier test cannot end this one.
  gTest.select = 0;
  for (int sw : {INP_SW_START1, INP_SW_START2, INP_SW_TEST})
    InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(DiagTestSelect), sw);
  gTest.screenTest = int(item->target);
  gTest.colour = 0;
  DiagSetDrawFunction(ScreenTestStart);
  // No update for one frame: ScreenTestStart runs as the draw function and installs the real pair.
  DiagSetUpdateFunction(nullptr);
  DiagGetState()->diagMessageFrames = DIAG_MESSAGE_FRAMES_OTHER;
  return 0;
}

int DiagScreenTest() { return gTest.screenTest; }
int DiagColourIndex() { return gTest.colour; }

int DiagSoundTestItem(int event, DiagMenuItem* item) {
  if (!item || item->editing) return 0;
  switch (event) {
    case DIAG_EV_SELECT:
      DiagH().sndStopAll();
      DiagH().sndPlay(reinterpret_cast<const char*>(item->target));
      return 0;
    // Moving the cursor silences the sound before the default handler moves on.
    case DIAG_EV_PREVIOUS:
    case DIAG_EV_NEXT: DiagH().sndStopAll(); return DiagItemDefault(event, item);
    case DIAG_EV_DRAW: return DiagItemDefault(event, item);
    default: return 0;
  }
}

void DiagLampTestDraw() {
  DiagKillMenuTexts();
  DiagKillBoxes();
  DiagTestHeader("CABLIGHT_TEST_HEAD");
  uint64_t now = SysTimeMs();
  // A late frame still advances one row only, as the time restarts from now. After row 17 comes
  // row 0.
  if (now - gTest.lampMs > kLampStepMs) {
    gTest.lampMs = now;
    gTest.lampRow = (gTest.lampRow + 1) % kLampRows;
    LightRow(gTest.lampRow);
  }
  LampRow r = Row(gTest.lampRow);
  DiagKey(kLampNameColour, r.key, DIAG_ALIGN_CENTRE, r.x / kDiagUnitsX, r.y / kDiagUnitsY);
  DiagDrawClock(kClockY);
  DiagKey(DIAG_PROMPT, "Press_Exit", DIAG_ALIGN_CENTRE, kCentreX, kBottomY);
}

void DiagLampTestPoll() {
  bool any = false, leave = false;
  // No early break: each pending press is taken out of the snapshot, so none is left for the next
  // frame.
  for (int sw : kDiagSnapshotSwitches) {
    if (!DiagNewPress(sw)) continue;
    any = true;
    leave |= sw == INP_SW_START1 || sw == INP_SW_START2 || sw == INP_SW_TEST;
  }
  if (!any) return;
  if (leave) {
    InpSetLamp(DIAG_LAMP_A, DIAG_LAMP_FULL);
    InpSetLamp(DIAG_LAMP_B, DIAG_LAMP_FULL);
    DiagRestorePage();
    DiagEnterPage(DiagPage(DIAG_PG_SYSTEM_TESTS));
  }
  // Reached on any press, leaving or not. It replaces the looping row table, which would otherwise
  // keep its lamp lit after the exit; if the test goes on, the next row lights when its second is
  // up.
  LampSeqStart(kAllOff, -1);
}

int DiagLampsTestItem(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  DiagClearInputCallbacks();
  DiagTakeSnapshot();
  // Starting the clock here gives row 0 its full second.
  gTest.lampMs = SysTimeMs();
  gTest.lampRow = 0;
  LightRow(0);
  DiagSetDrawFunction(DiagLampTestDraw);
  DiagSetUpdateFunction(DiagLampTestPoll);
  return 0;
}

int DiagLampRow() { return gTest.lampRow; }

void DiagTestsReset() { gTest = TestState{}; }
