// SHOW_COIN_MESS: a viewer of the coin audit log's month files, twelve lines a page. The volume
// switches change the month while the page is up; the menu's own callbacks come back on leaving.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cabinet/inp.h"
#include "core/root.h"
#include "operator/diag_local.h"
#include "operator/diag_online.h"

namespace {

constexpr uint32_t kMonthColour = 0x71B7FF;
constexpr float kWeight = 72.192f;
constexpr const char* kHintFont = "sansfx16";
#define COIN_AUDIT_FOLDER "/ordwynuser/coinaud/"

enum {
  kLines = DIAG_COIN_LINES_PER_PAGE,
  kOffsets = kLines + 1,
  kMonths = 12,
  kLineText = 256,
  kPathSize = 512,
};
enum { kLoaded = 0, kLoadCurrent = 1, kLoadChosen = 2 };

float X(float units) { return units / kDiagUnitsX; }
float Y(float units) { return units / kDiagUnitsY; }

struct Viewer {
  int month = 0, year = 0;
  int page = 0, lastPage = 0;
  FILE* file = nullptr;
  long offsets[kOffsets] = {};
  int offsetCount = 0;
  int reload = kLoadCurrent;
  int pageMarked = 0;
} gView;

void CloseFile() {
  if (gView.file) fclose(gView.file);
  gView.file = nullptr;
}

void Reload() {
  if (gView.reload == kLoadCurrent) {
    time_t now = time_t(DiagUtcNow());
    struct tm tm;
    if (localtime_r(&now, &tm)) {
      gView.month = tm.tm_mon + 1;
      gView.year = tm.tm_year + 1900;
    }
  }
  CloseFile();
  char name[kPathSize], path[kPathSize];
  snprintf(name, sizeof name, "%s/%d-%02d.txt", COIN_AUDIT_FOLDER, gView.year, gView.month);
  gView.file = SysRootPath(name, path, sizeof path) >= 0 ? fopen(path, "rb") : nullptr;
  if (gView.file) {
    int lines = 0, c, last = '\n';
    while ((c = fgetc(gView.file)) != EOF) {
      if (c == '\n') lines++;
      last = c;
    }
    if (last != '\n') lines++;  // a last line without its end
    int pages = (lines + kLines - 1) / kLines;
    gView.lastPage = pages > 0 ? pages - 1 : 0;
    gView.page = 0;
    gView.pageMarked = 1;
  }
  gView.reload = kLoaded;
}

// The byte offsets of up to 13 lines from the page's first, so the 12 shown have known ends.
void LoadPage() {
  gView.pageMarked = 0;
  gView.offsetCount = 0;
  if (!gView.file || fseek(gView.file, 0, SEEK_SET) != 0) return;
  int line = 0, first = gView.page * kLines;
  long at = 0;
  if (first == 0) gView.offsets[gView.offsetCount++] = 0;
  int c;
  while (gView.offsetCount < kOffsets && (c = fgetc(gView.file)) != EOF) {
    at++;
    if (c == '\n' && ++line >= first) gView.offsets[gView.offsetCount++] = at;
  }
  if (gView.offsetCount < kOffsets && gView.offsetCount > 0 && gView.offsets[gView.offsetCount - 1] < at)
    gView.offsets[gView.offsetCount++] = at;  // the end of a last line without its line feed
}

void StepMonth(int direction) {
  gView.month += direction;
  if (gView.month > kMonths) {
    gView.month = 1;
    gView.year++;
  } else if (gView.month < 1) {
    gView.month = kMonths;
    gView.year--;
  }
  gView.reload = kLoadChosen;
}

int OnVolumeUp(int sw, InpState* state) {
  if (DiagPresses(sw, state) > 0) StepMonth(1);
  return 0;
}
int OnVolumeDown(int sw, InpState* state) {
  if (DiagPresses(sw, state) > 0) StepMonth(-1);
  return 0;
}

void DrawLines(const DiagMenuItem* item) {
  char prefix[64];
  snprintf(prefix, sizeof prefix, "<b %f><w 1.0>", kWeight);
  DiagPrintf(kDiagFont, DIAG_TITLE, X(44.5f), Y(item->y + 0.5f), DIAG_ALIGN_LEFT, "Page %d of %d", gView.page + 1,
             gView.lastPage + 1);
  DiagPrintf(kDiagFont, DIAG_TITLE, X(2), Y(33.5f), DIAG_ALIGN_LEFT, "%s%-8s  %-4s  %-6s  %-6s %-9s  %s", prefix,
             "  PayID", "Type", "Amnt", "Trny", "Currency", "Timestamp");
  float y = 31.5f;
  for (int i = 0; i + 1 < gView.offsetCount && i < kLines; i++, y -= 2) {
    char line[kLineText];
    long length = gView.offsets[i + 1] - gView.offsets[i];
    if (length >= long(sizeof line)) length = long(sizeof line) - 1;
    if (fseek(gView.file, gView.offsets[i], SEEK_SET) != 0) break;
    size_t got = fread(line, 1, size_t(length), gView.file);
    line[got] = 0;
    line[strcspn(line, "\r\n")] = 0;
    DiagPlainText(kDiagFont, DIAG_WHITE, prefix, line, X(2), Y(y), DIAG_ALIGN_LEFT);
  }
}

}  // namespace

int OnlineCoinAuditExit(int event, DiagMenuItem* item) {
  InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(OnVolumeUp), INP_SW_VOL_UP);
  InpOp(nullptr, INP_OP_WATCH, reinterpret_cast<intptr_t>(OnVolumeDown), INP_SW_VOL_DOWN);
  if (gView.reload != kLoaded) Reload();
  if (gView.pageMarked) LoadPage();
  switch (event) {
    case DIAG_EV_PREVIOUS:
      DiagH().sndPlay("diag_MenuUp");
      if (gView.page > 0) gView.page--, gView.pageMarked = 1;
      return 0;
    case DIAG_EV_NEXT:
      DiagH().sndPlay("diag_MenuDown");
      if (gView.page < gView.lastPage) gView.page++, gView.pageMarked = 1;
      return 0;
    case DIAG_EV_SELECT:
      if (gView.reload == kLoaded) {
        gView.reload = kLoadCurrent;
        DiagInstallInputCallbacks();
      }
      CloseFile();
      gView.page = gView.lastPage = gView.offsetCount = gView.pageMarked = 0;
      return DiagItemDefault(DIAG_EV_SELECT, item);
    case DIAG_EV_DRAW: break;
    default: return 0;
  }
  DiagPrintf(kDiagFont, kMonthColour, X(24), Y(35.5f), DIAG_ALIGN_LEFT, "<b %f><w 1.0>%02d - %4d", kWeight,
             gView.month, gView.year);
  if (gView.file)
    DrawLines(item);
  else
    DiagDrawLabelText("No records available.", 20, 20, DIAG_TITLE);
  DiagPrintf(kHintFont, DIAG_TITLE, X(32.5f), Y(7.2f), DIAG_ALIGN_CENTRE, "<w 1.0>%s",
             "Use VOL+/VOL- to Change Month");
  return DiagItemDefault(DIAG_EV_DRAW, item);
}

void OnlineCoinAuditView(int* month, int* year, int* page, int* lastPage) {
  if (month) *month = gView.month;
  if (year) *year = gView.year;
  if (page) *page = gView.page;
  if (lastPage) *lastPage = gView.file ? gView.lastPage : -1;
}

void OnlineCoinAuditReset() {
  CloseFile();
  gView = Viewer{};
}
