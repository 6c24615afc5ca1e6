// The hardware tests of SYSTEM_TESTS: the ticket dispenser and the coin meter fire one output;
// the switch and watchdog tests take the whole screen.
#include "cabinet/io.h"
#include "cabinet/inp.h"
#include "cabinet/jamma.h"
#include "core/clock.h"
#include "operator/diag_local.h"

namespace {

enum {
  kDispenser = 0,
  kCoinMeter = 0,
  kOne = 1,
  kWatchdogSeconds = 12,
  kWatchdogSecondsIo = 10,  // the USB I/O board's own watchdog is quicker
  kIoWatchdogCommand = 2,
  kJammaWatchdogArm = 2,
  kJammaStateNormal = 3,
  kSecondMs = 1000,
  kNameSize = 64,
  kSwitchNames = 8,
};
constexpr float kColumnLeft = 5.0f, kColumnRight = 29.0f, kNamesTop = 38.0f, kNameStep = 2.0f;
constexpr float kCentreX = 0.5f, kBottomY = 0.041667f, kClockY = 4.0f;
constexpr float kDetectedX = 0.078125f, kDetectedY = 0.79167f;
constexpr float kWarningY = 0.625f, kCountY = 0.52083f, kCancelY = 0.41667f;

// The switch test's names, in the switch-name table's order.
const int kNamedSwitches[kSwitchNames] = {INP_SW_COIN1,  INP_SW_COIN2, INP_SW_START1, INP_SW_VOL_DOWN,
                                          INP_SW_VOL_UP, INP_SW_TEST,  INP_SW_BILL,   INP_SW_SERVICE};
// The switches that end the switch test together: one of each group held.
const int kSwitchExitA[] = {INP_SW_P1_TRIGGER, INP_SW_P2_TRIGGER, INP_SW_VOL_UP, INP_SW_VOL_DOWN};
const int kSwitchExitB[] = {INP_SW_START1, INP_SW_START2, INP_SW_TEST};
// The watchdog screen is cancelled by a new press of one of these.
const int kWatchdogCancel[] = {INP_SW_P1_TRIGGER, INP_SW_P2_TRIGGER, INP_SW_VOL_UP, INP_SW_VOL_DOWN,
                               INP_SW_START1,     INP_SW_START2,     INP_SW_P1_BUTTON2,  INP_SW_P2_BUTTON2,
                               INP_SW_TEST};

struct Watchdog {
  int countdown;
  uint64_t stepMs;
};
Watchdog gWatchdog;

template <size_t N>
bool AnyHeld(const int (&switches)[N]) {
  for (int sw : switches)
    if (DiagHeld(sw)) return true;
  return false;
}

// Takes the screen from the menu: its callbacks off, the snapshot taken, the test's functions in.
void TakeScreen(DiagFrameFn draw, DiagFrameFn update) {
  DiagClearInputCallbacks();
  DiagTakeSnapshot();
  DiagSetDrawFunction(draw);
  DiagSetUpdateFunction(update);
}

}  // namespace

int DiagTicketTestItem(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return event == DIAG_EV_GO ? 0 : DiagItemDefault(event, item);
  if (IoIsConnected()) IoAddTickets(kDispenser, kOne);
  else JammaOp(JAMMAOP_TICKETS_ADD, kDispenser, kOne);
  return 0;
}

int DiagCoinMeterTestItem(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return event == DIAG_EV_GO ? 0 : DiagItemDefault(event, item);
  if (IoIsConnected()) IoAddCoinMeter(kCoinMeter, kOne);
  else JammaOp(JAMMAOP_METER, kCoinMeter, kOne);
  return 0;
}

int DiagSwitchTestItem(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  // A start or test switch still held from the select must not end the test at once.
  InpState* s = InpGetState();
  for (int sw : kSwitchExitB)
    if (s->sw[sw] & 1) s->sw[sw] = 0;
  TakeScreen(DiagSwitchTestDraw, DiagSwitchTestExit);
  return 0;
}

void DiagSwitchTestDraw() {
  DiagKillMenuTexts();
  DiagKillBoxes();
  DiagTestHeader("SWITCH_TEST");
  for (int i = 0; i < kSwitchNames; i++) {
    char name[kNameSize];
    if (!DiagInputName(kNamedSwitches[i], name, sizeof name)) continue;
    float x = i % 2 ? kColumnRight : kColumnLeft, y = kNamesTop - kNameStep * float(i / 2);
    uint32_t colour = DiagHeld(kNamedSwitches[i]) ? DIAG_HIGHLIGHT : DIAG_WHITE;
    DiagPrintf(kDiagFont, colour, x / kDiagUnitsX, y / kDiagUnitsY, DIAG_ALIGN_LEFT, "%s", name);
  }
  DiagDrawClock(kClockY);
  DiagKey(DIAG_PROMPT, "Press_SV_Exit", DIAG_ALIGN_CENTRE, kCentreX, kBottomY);
}

void DiagSwitchTestExit() {
  if (AnyHeld(kSwitchExitA) && AnyHeld(kSwitchExitB)) DiagBackToPage(DIAG_PG_SYSTEM_TESTS);
}

int DiagWatchdogTestItem(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  InpGetState()->mode &= uint16_t(~INP_MODE_LOCK);
  gWatchdog.stepMs = SysTimeMs();
  gWatchdog.countdown = kWatchdogSeconds;
  if (IoIsConnected()) {
    IoEnableKeepAlive(0);
    IoSendCommand(kIoWatchdogCommand);
    gWatchdog.countdown = kWatchdogSecondsIo;
  } else {
    JammaOp(JAMMAOP_WATCHDOG_VALUE, kJammaWatchdogArm);
    JammaOp(JAMMAOP_WATCHDOG);
    JammaOp(JAMMAOP_WATCHDOG_OFF, 1);
  }
  TakeScreen(DiagWatchdogDraw, DiagWatchdogPoll);
  return 0;
}

void DiagWatchdogDraw() {
  DiagKillMenuTexts();
  DiagKillBoxes();
  DiagTestHeader("WATCHDOG_TEST");
  // Its answer is positive for a board on USB; without a board it is an error, not a detection.
  if (JammaOp(JAMMAOP_USB_OPEN) > 0)
    DiagKey(DIAG_WHITE, "WATCHDOG_DETECTED", DIAG_ALIGN_LEFT, kDetectedX, kDetectedY);
  DiagKey(DIAG_RED, "WARNING_RESET", DIAG_ALIGN_CENTRE, kCentreX, kWarningY);
  uint64_t now = SysTimeMs();
  if (now - gWatchdog.stepMs >= kSecondMs) {
    gWatchdog.stepMs = now;
    if (gWatchdog.countdown > 0) gWatchdog.countdown--;
  }
  if (gWatchdog.countdown < 1) DiagKey(DIAG_RED, "SYSTEM_RESETTING", DIAG_ALIGN_CENTRE, kCentreX, kCountY);
  else if (InpGetState()->mode & INP_MODE_LOCK) DiagKey(DIAG_RED, "ASSERT_RESET", DIAG_ALIGN_CENTRE, kCentreX, kCountY);
  else DiagKey(DIAG_RED, "SECONDS", DIAG_ALIGN_CENTRE, kCentreX, kCountY, gWatchdog.countdown);
  DiagKey(DIAG_RED, "Press_Cancel", DIAG_ALIGN_CENTRE, kCentreX, kCancelY);
  DiagDrawClock(kClockY);
}

void DiagWatchdogPoll() {
  bool cancel = false;
  for (int sw : kWatchdogCancel) cancel |= DiagNewPress(sw) != 0;
  if (!cancel) return;
  if (IoIsConnected()) {
    IoEnableKeepAlive(1);
  } else {
    JammaOp(JAMMAOP_WATCHDOG_VALUE, kJammaStateNormal);
    JammaOp(JAMMAOP_WATCHDOG, kJammaStateNormal);
    JammaOp(JAMMAOP_WATCHDOG_OFF, 0);
  }
  DiagBackToPage(DIAG_PG_SYSTEM_TESTS);
}

int DiagWatchdogCountdown() { return gWatchdog.countdown; }
