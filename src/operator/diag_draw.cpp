// The page draw: the message line, the version and unit lines, the clock, the title and the shown
// items, rebuilt every frame; the small drawers the other pages share; and the two per-frame
// functions of the menu objects.
#include <time.h>

#include <cstdio>
#include <cstring>

#include "audits/aud_counters.h"
#include "core/clock.h"
#include "core/loc.h"
#include "game/game.h"
#include "objects/obj.h"
#include "operator/diag_local.h"

namespace {

enum { kVersionMajor = 1, kVersionMinor = 80, kVersionBuild = 0, kTimeTextSize = 64 };

constexpr float kMessageX = 0.0781f, kMessageY = 0.25f;
constexpr float kHeaderY = 0.958333f, kVersionX = 0.03125f, kUnitX = 0.9375f;
constexpr float kClockLabelX = 0.3125f, kClockX = 0.578125f, kPageClockY = 4.0f;
constexpr float kUseVolX = 0.5f, kUseVolY = 0.047917f;
constexpr float kLastResetX = 0.5f, kLastResetY = 0.147917f;
constexpr float kTitleX = 0.09375f, kTitleY = 0.875f, kSubTextX = 0.078125f, kSubTextY = 0.791667f;
constexpr float kItemX = 5.0f, kItemBase = 38.0f, kItemBaseWithText = 35.0f, kItemStep = 2.5f;

// The pages that show when the audits were last reset.
const int kAuditPages[] = {DIAG_PG_AUDITS, DIAG_PG_GENERAL_AUDITS, DIAG_PG_GAME_AUD,
                           DIAG_PG_SYSTEM_AUDITS, DIAG_PG_COIN_AUDITS};

bool IsAuditPage(const DiagMenuPage* p) {
  for (int id : kAuditPages)
    if (DiagPage(id) == p) return true;
  return false;
}

void LastReset() {
  struct tm t;
  if (SysTimeBreakDown(AudResetTimes()[AUD_RTIME_AUDIT], &t, 0) != 0) return;
  DiagPrintf(kDiagFont, DIAG_HEADER, kLastResetX, kLastResetY, DIAG_ALIGN_CENTRE,
             "Last Reset: %02d.%02d.%04d   %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
             t.tm_hour, t.tm_min, t.tm_sec);
}

ObjFunc* MenuObject(uint32_t id) {
  Obj* o = id ? ObjFindById(id) : nullptr;
  if (!o || o->lnk.sub != OBJ_FUNC || (o->lnk.flags & OBJF_KILLED)) return nullptr;
  return reinterpret_cast<ObjFunc*>(o);
}

void SetFunction(uint32_t id, DiagFrameFn fn) {
  if (ObjFunc* f = MenuObject(id)) f->fn = reinterpret_cast<ObjCallbackFn>(fn);
}

DiagFrameFn GetFunction(uint32_t id) {
  ObjFunc* f = MenuObject(id);
  return f ? reinterpret_cast<DiagFrameFn>(f->fn) : nullptr;
}

}  // namespace

void DiagVersionText(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  snprintf(buffer, size_t(size), "<f %s><c 0x%x>%s Ver: %02d.%02d.%02d.%s%s", kDiagFont,
           unsigned(DIAG_HEADER), kDiagTitle, kVersionMajor, kVersionMinor, kVersionBuild,
           localizationGetCountryCode(), GameVersionSuffix());
}

void DiagDrawClock(float y) {
  struct tm t;
  if (SysTimeNow(&t, 0) < 0) return;
  const char* zone = tzname[t.tm_isdst > 0 ? 1 : 0];
  DiagPrintf(kDiagFont, DIAG_HEADER, kClockLabelX, y / kDiagUnitsY, DIAG_ALIGN_CENTRE,
             "Current Time (%s):", zone ? zone : "");
  DiagPrintf(kDiagFont, DIAG_HEADER, kClockX, y / kDiagUnitsY, DIAG_ALIGN_LEFT,
             "<w 1.1> %02d.%02d.%04d %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
             t.tm_hour, t.tm_min, t.tm_sec);
}

void DiagDrawPage() {
  DiagMenuState* st = DiagGetState();
  DiagMenuPage* p = st->current;
  if (!p) return;
  DiagKillMenuTexts();
  DiagUseLabelFont();
  if (st->diagMessageFrames > 0) {
    if (st->diagMessage[0])
      DiagWide("<f sans16>", st->diagMessage, DIAG_RED, kMessageX, kMessageY, DIAG_ALIGN_LEFT);
    st->diagMessageFrames--;
  }
  char version[DIAG_PAGE_TEXT_SIZE];
  DiagVersionText(version, sizeof version);
  DiagMarkup(version, DIAG_HEADER, kVersionX, kHeaderY, DIAG_ALIGN_LEFT);
  DiagPrintf(kDiagFont, DIAG_HEADER, kUnitX, kHeaderY, DIAG_ALIGN_RIGHT, "Unit: %s", GameUnitName());
  DiagDrawClock(kPageClockY);
  DiagKey(DIAG_PROMPT, "USE_VOL", DIAG_ALIGN_CENTRE, kUseVolX, kUseVolY);
  if (IsAuditPage(p)) LastReset();
  DiagKey(DIAG_TITLE, p->title, DIAG_ALIGN_LEFT, kTitleX, kTitleY);
  float base = kItemBase;
  if (p->text[0]) {
    DiagKey(DIAG_SUBTEXT, p->text, DIAG_ALIGN_LEFT, kSubTextX, kSubTextY);
    base = kItemBaseWithText;
  }
  int n = 0;
  for (int i = 0; i < p->count && st->current == p; i++) {
    DiagMenuItem& it = p->items[i];
    if (!DiagItemShown(&it)) continue;
    it.x = kItemX;
    it.y = base - kItemStep * float(n++);
    it.highlight = i == p->cursor ? 1 : 0;
    it.handler(DIAG_EV_DRAW, &it);
    DiagRefreshFlags();
    if (p->initHook) p->initHook();
    DiagCursorFix();
  }
}

void DiagDrawValueText(const char* text, float x, float y, uint32_t colour) {
  DiagPrintf(kDiagFont, colour, x / kDiagUnitsX, y / kDiagUnitsY, DIAG_ALIGN_RIGHT, "%s", text ? text : "");
}

void DiagDrawLabelText(const char* text, float x, float y, uint32_t colour) {
  DiagPrintf(kDiagFont, colour, x / kDiagUnitsX, y / kDiagUnitsY, DIAG_ALIGN_LEFT, "%s", text ? text : "");
}

void DiagDrawTime(int64_t time, float x, float y, uint32_t colour) {
  char text[kTimeTextSize] = "Never";
  if (time > 0) {
    time_t t = time_t(time);
    if (!ctime_r(&t, text)) snprintf(text, sizeof text, "%s", "Never");
    text[strcspn(text, "\n")] = 0;
  }
  DiagDrawValueText(text, x, y, colour);
}

void DiagTestHeader(const char* titleKey) {
  char version[DIAG_PAGE_TEXT_SIZE];
  DiagVersionText(version, sizeof version);
  DiagMarkup(version, DIAG_HEADER, 0.015625f, kHeaderY, DIAG_ALIGN_LEFT);
  DiagKey(DIAG_TITLE, titleKey, DIAG_ALIGN_LEFT, 0.078125f, kTitleY);
}

void DiagSetDrawFunction(DiagFrameFn fn) { SetFunction(DiagGetState()->drawId, fn); }
void DiagSetUpdateFunction(DiagFrameFn fn) { SetFunction(DiagGetState()->updateId, fn); }
DiagFrameFn DiagDrawFunction() { return GetFunction(DiagGetState()->drawId); }
DiagFrameFn DiagUpdateFunction() { return GetFunction(DiagGetState()->updateId); }
