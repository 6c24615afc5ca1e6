// PROJECTOR_MENU: the device's brightness, contrast and keystone, the lamp schedule kept in the
// adjustments, the lamp hours and the error state. Every exchange with the projector blocks, so a
// cooperative process reads the values once a visit while the page shows its progress; a page
// without a projector keeps only EXIT.
#include <cstdio>
#include <cstring>

#include "audits/adj.h"
#include "cabinet/proj.h"
#include "core/clock.h"
#include "core/proc.h"
#include "core/sys.h"
#include "operator/diag_local.h"

namespace {

enum {
  kProgressMs = 100,
  kDotsLast = 2,
  kValueTextSize = 64,
  kProcSleepTicks = 1,
};
constexpr float kCentreX = 0.5f, kCentreY = 0.5f, kProgressX = 0.375f, kHelpY = 0.15625f;
constexpr uint32_t kYellow = 0xFFFF00, kGreen = 0x00FF00;
const char* const kProgressFont = "sans20";
const char* const kDots[kDotsLast + 1] = {".  ", ".. ", "..."};

DiagProjectorSetting gSettings[DIAG_PROJ_SETTINGS] = {
    {DIAG_PROJ_EXIT, 0, ""},
    {DIAG_PROJ_BRIGHTNESS, 0, "Use Vol+/Vol- to adjust brightness"},
    {DIAG_PROJ_CONTRAST, 0, "Use Vol+/Vol- to adjust contrast"},
    {DIAG_PROJ_KEYSTONE, 0, "Use Vol+/Vol- to adjust vertical keystone"},
    {DIAG_PROJ_LAMP_SAVING, 0, "Vol+/Vol- to choose whether lamp should dim in attract mode"},
    {DIAG_PROJ_OFF_TIME, 0, "Use Vol+/Vol- to select time of day projector will turn off"},
    {DIAG_PROJ_ON_TIME, 0, "Use Vol+/Vol- to select time of day projector will turn on"},
    {DIAG_PROJ_LAMP_HOURS, 0, "Displays the number of hours lamp has been used"},
    {DIAG_PROJ_ERROR_STATUS, 0, "Displays the current error status of the projector"},
};

// The device's own settings: how each is read, stepped and limited, and the words of its text.
struct Device {
  int setting;
  int (*get)();
  int (*up)();
  int (*down)();
  int (*min)();
  int (*max)();
  const char* word;
};
const Device kDevices[] = {
    {DIAG_PROJ_BRIGHTNESS, qndn_projector_get_brightness, qndn_projector_brightness_up,
     qndn_projector_brightness_down, qndn_projector_brightness_min, qndn_projector_brightness_max,
     "BRIGHTNESS"},
    {DIAG_PROJ_CONTRAST, qndn_projector_get_contrast, qndn_projector_contrast_up,
     qndn_projector_contrast_down, qndn_projector_contrast_min, qndn_projector_contrast_max, "CONTRAST"},
    {DIAG_PROJ_KEYSTONE, qndn_projector_get_keystone, qndn_projector_keystone_up,
     qndn_projector_keystone_down, qndn_projector_keystone_min, qndn_projector_keystone_max, "KEYSTONE"},
};
constexpr int kDeviceCount = int(sizeof(kDevices) / sizeof(kDevices[0]));

// What the statistics process reads, in order.
struct Read {
  int setting;
  int (*get)();
};
const Read kReads[] = {
    {DIAG_PROJ_BRIGHTNESS, qndn_projector_get_brightness},
    {DIAG_PROJ_CONTRAST, qndn_projector_get_contrast},
    {DIAG_PROJ_KEYSTONE, qndn_projector_get_keystone},
    {DIAG_PROJ_LAMP_HOURS, qndn_projector_get_lamp_hours},
    {DIAG_PROJ_ERROR_STATUS, qndn_projector_get_error},
};

struct Limits {
  int known;  // a projector without the setting (a serial one has no keystone) gives none
  int min, max;
};

struct PageState {
  int state;
  int started;
  uint64_t stepMs;
  int dots;
  Limits limits[kDeviceCount];
  char errorText[kValueTextSize];
};
PageState gPage;

const Device* DeviceOf(int setting) {
  for (const Device& d : kDevices)
    if (d.setting == setting) return &d;
  return nullptr;
}
int DeviceIndex(const Device* d) { return int(d - kDevices); }

void KillStats() {
  const int32_t mv[2] = {-1, DIAG_PROJ_PROC_ID};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(mv));
}

// A process that cannot start is a projector that cannot be read: the page keeps only EXIT.
void StartStats() {
  gPage.started = 1;
  gPage.state = DIAG_PROJ_COLLECTING;
  gPage.stepMs = SysTimeMs();
  gPage.dots = 0;
  KillStats();  // one left from a visit that ended while it read
  int rc = ProcCreate(nullptr, "GetProjectorStatsProc", DIAG_PROC_STACK, 0, DIAG_PROJ_PROC_ID,
                      GetProjectorStatsProc);
  if (rc < 0) {
    SysLog("GetProjectorStatsProc could not start (%d)\n", rc);
    gPage.state = DIAG_PROJ_NONE;
  }
}

void Leave() {
  gPage.started = 0;
  gPage.state = DIAG_PROJ_COLLECTING;
  DiagEnterPage(DiagPage(DIAG_PG_MAIN_MENU));
}

void Progress(const DiagMenuItem* item) {
  uint64_t now = SysTimeMs();
  if (now - gPage.stepMs >= uint64_t(kProgressMs)) {
    gPage.stepMs = now;
    gPage.dots = gPage.dots >= kDotsLast ? 0 : gPage.dots + 1;
  }
  // Every item of the page comes here each frame: the text is made once.
  if (item->target != DIAG_PROJ_EXIT) return;
  DiagPrintf(kProgressFont, kYellow, kProgressX, kCentreY, DIAG_ALIGN_LEFT, "Collecting data from projector%s",
             kDots[gPage.dots]);
}

void NoProjector(int event, DiagMenuItem* item) {
  item->editing = 0;
  if (DiagMenuPage* p = DiagGetState()->current) p->cursor = 0;
  if (item->target != DIAG_PROJ_EXIT) return;
  if (event == DIAG_EV_SELECT) {
    Leave();
    return;
  }
  if (event != DIAG_EV_DRAW) return;
  DiagItemDefault(DIAG_EV_DRAW, item);
  DiagPrintf(kDiagFont, DIAG_RED, kCentreX, kCentreY, DIAG_ALIGN_CENTRE,
             "COULD NOT CONNECT TO PROJECTOR!\nCHECK USB CONNECTION TO PROJECTOR.");
}

// A device step then the value read back; any failure is the projector gone.
void StepDevice(const Device* d, int up) {
  DiagProjectorSetting& s = gSettings[d->setting];
  const Limits& l = gPage.limits[DeviceIndex(d)];
  if (!l.known || (up ? s.value >= l.max : s.value <= l.min)) return;
  if ((up ? d->up() : d->down()) != 0) {
    gPage.state = DIAG_PROJ_NONE;
    return;
  }
  int v = d->get();
  if (v == PROJ_FAIL) gPage.state = DIAG_PROJ_NONE;
  else s.value = v;
}

void StepLampSaving(int up) {
  const AdjEntry* r = AdjGetRecord(ADJ_LAMP_SAVING_MODE);
  if (!r) return;
  int v = up ? (r->value >= r->max ? r->min : r->value + 1) : (r->value <= r->min ? r->max : r->value - 1);
  AdjSet(ADJ_LAMP_SAVING_MODE, v, 1);
}

void Step(int setting, int up) {
  if (const Device* d = DeviceOf(setting)) StepDevice(d, up);
  else if (setting == DIAG_PROJ_LAMP_SAVING) StepLampSaving(up);
  else if (setting == DIAG_PROJ_OFF_TIME) AdjSet(ADJ_OFF_TIME, DiagProjectorTimeStep(ADJ_OFF_TIME, ADJ_ON_TIME, up), 1);
  else if (setting == DIAG_PROJ_ON_TIME) AdjSet(ADJ_ON_TIME, DiagProjectorTimeStep(ADJ_ON_TIME, ADJ_OFF_TIME, up), 1);
}

void HalfHourText(int id, char* out, int size) { DiagFormatValue(DIAG_KIND_HALF_HOUR, out, size, AdjGet(id)); }

// The value text of a setting, and whether it is a translation key.
int ValueText(int setting, char* out, int size) {
  const DiagProjectorSetting& s = gSettings[setting];
  if (const Device* d = DeviceOf(setting)) {
    const Limits& l = gPage.limits[DeviceIndex(d)];
    const char* end = !l.known ? nullptr : s.value == l.max ? "MAX" : s.value == l.min ? "MIN" : nullptr;
    if (end) snprintf(out, size_t(size), "%d  %s %s", s.value, end, d->word);
    else snprintf(out, size_t(size), "%d", s.value);
    return 0;
  }
  switch (setting) {
    case DIAG_PROJ_LAMP_SAVING: snprintf(out, size_t(size), "%s", AdjGet(ADJ_LAMP_SAVING_MODE) != 0 ? "YES" : "NO"); return 0;
    case DIAG_PROJ_OFF_TIME: HalfHourText(ADJ_OFF_TIME, out, size); return DiagKindIsKey(DIAG_KIND_HALF_HOUR);
    case DIAG_PROJ_ON_TIME: HalfHourText(ADJ_ON_TIME, out, size); return DiagKindIsKey(DIAG_KIND_HALF_HOUR);
    case DIAG_PROJ_LAMP_HOURS: snprintf(out, size_t(size), "%d", s.value); return 0;
    case DIAG_PROJ_ERROR_STATUS: snprintf(out, size_t(size), "%s", gPage.errorText); return 0;
    default: out[0] = 0; return 0;
  }
}

void DrawReady(DiagMenuItem* item, int setting) {
  if (item->editing) item->highlight = 0;
  DiagItemDefault(DIAG_EV_DRAW, item);
  if (setting == DIAG_PROJ_EXIT) return;
  char text[kValueTextSize] = "";
  int key = ValueText(setting, text, sizeof text);
  uint32_t colour = DiagValueColour(item);
  if (setting == DIAG_PROJ_ERROR_STATUS) colour = gSettings[setting].value != 0 ? DIAG_RED : kGreen;
  float x = (item->x + kDiagValueOffset) / kDiagUnitsX, y = item->y / kDiagUnitsY;
  // The error text is the projector's own: drawn as it is, never read as markup.
  if (key) DiagKey(colour, text, DIAG_ALIGN_LEFT, x, y);
  else if (setting == DIAG_PROJ_ERROR_STATUS) DiagLiteral(kDiagFont, colour, x, y, DIAG_ALIGN_LEFT, text);
  else DiagPrintf(kDiagFont, colour, x, y, DIAG_ALIGN_LEFT, "%s", text);
}

void Ready(int event, DiagMenuItem* item, int setting) {
  if (item->highlight && gSettings[setting].help[0])
    DiagPrintf(kDiagFont, kYellow, kCentreX, kHelpY, DIAG_ALIGN_CENTRE, "%s", gSettings[setting].help);
  switch (event) {
    case DIAG_EV_PREVIOUS:
    case DIAG_EV_NEXT:
      if (item->editing) Step(setting, event == DIAG_EV_PREVIOUS);
      else if (event == DIAG_EV_PREVIOUS) DiagCursorUp();
      else DiagCursorDown();
      break;
    case DIAG_EV_SELECT:
      if (setting == DIAG_PROJ_EXIT) Leave();
      else if (item->editing) item->editing = 0;
      else if (setting != DIAG_PROJ_LAMP_HOURS && setting != DIAG_PROJ_ERROR_STATUS) item->editing = 1;
      break;
    case DIAG_EV_DRAW: DrawReady(item, setting); break;
    default: break;
  }
}

}  // namespace

DiagProjectorSetting* DiagProjectorSettingOf(int setting) {
  return setting >= 0 && setting < DIAG_PROJ_SETTINGS ? &gSettings[setting] : nullptr;
}

int DiagProjectorState() { return gPage.state; }

void DiagProjectorReset() {
  KillStats();
  gPage = PageState{};
  for (DiagProjectorSetting& s : gSettings) s.value = 0;
}

void DiagProjectorFlags() {
  const AdjEntry* off = AdjGetRecord(ADJ_OFF_TIME);
  if (off && off->value == off->max) DiagClearPageFlags(DIAG_FLAG_OFF_TIME_SET);
  else DiagSetPageFlags(DIAG_FLAG_OFF_TIME_SET);
}

int DiagProjectorTimeStep(int id, int otherId, int up) {
  const AdjEntry* r = AdjGetRecord(id);
  if (!r) return 0;
  int other = AdjGet(otherId);
  int32_t n;
  if (up) {
    n = r->value + 1 == other ? r->value + 2 : r->value + 1;
    if (n > r->max || n < r->min) n = r->min;
  } else {
    n = r->value - 1 == other ? r->value - 2 : r->value - 1;
    if (uint32_t(n) > uint32_t(r->max) || n < r->min) n = r->max;
  }
  return n;
}

int DiagProjectorItem(int event, DiagMenuItem* item) {
  if (!item || item->target < 0 || item->target >= DIAG_PROJ_SETTINGS) return 0;
  int setting = int(item->target);
  if (!gPage.started) StartStats();
  // A reader killed before it finished (the world cleared under the menus) leaves no projector.
  if (gPage.state == DIAG_PROJ_COLLECTING && !ProcControl(nullptr, PROC_OP_ID_EXISTS, DIAG_PROJ_PROC_ID))
    gPage.state = DIAG_PROJ_NONE;
  switch (gPage.state) {
    case DIAG_PROJ_COLLECTING: Progress(item); break;
    case DIAG_PROJ_NONE: NoProjector(event, item); break;
    default: Ready(event, item, setting); break;
  }
  return 0;
}

void GetProjectorStatsProc(Proc* self) {
  if (qndn_projector_probe() < 0) {
    gPage.state = DIAG_PROJ_NONE;
    return;
  }
  for (const Read& r : kReads) {
    ProcControl(self, PROC_OP_SLEEP, kProcSleepTicks);
    int v = r.get();
    if (v == PROJ_FAIL) {
      gPage.state = DIAG_PROJ_NONE;
      return;
    }
    gSettings[r.setting].value = v;
  }
  const char* error = qndn_projector_error_text(gSettings[DIAG_PROJ_ERROR_STATUS].value);
  snprintf(gPage.errorText, sizeof gPage.errorText, "%s", error ? error : "");
  // The limits are the model's: read once, and last, since a setting the projector lacks closes
  // the link (the next exchange finds it again).
  for (int i = 0; i < kDeviceCount; i++) {
    Limits& l = gPage.limits[i];
    l.min = kDevices[i].min();
    l.max = kDevices[i].max();
    l.known = l.min != PROJ_FAIL && l.max != PROJ_FAIL && l.min <= l.max;
  }
  ProcControl(self, PROC_OP_SLEEP, kProcSleepTicks);
  gPage.state = DIAG_PROJ_READY;
}
