// The live pages of SYSTEM_INFORMATION (the telemetry sensors, the per-switch usage counts) and
// VIEW_LOG, the system log fourteen lines a page, newest first. Sensor names, switch data and log
// lines are outside text: they are drawn literally.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "audits/aud_hooks.h"
#include "core/base/file.h"
#include "core/clock.h"
#include "core/root.h"
#include "operator/diag_local.h"

namespace {

// Draws two live information pages and pages through the log file, each from an item handler that
// receives the menu events. The telemetry page keeps its visit in gTel: the sensors are sampled
// once, a collecting text runs first, then values appear by elapsed time, and select clears the
// visit. The switch page keeps no state and fetches its entries at each draw. The log page holds
// an open file in gLog; moving to another page only marks it for loading, and the next event reads
// its line offsets before anything is drawn.
enum {
  kRevealMs = 100,
  kCollectMs = 1500,
  kDotFrames = 50,
  kDotCycle = 150,
  kPathSize = 512,
  kSecondsPerDay = 86400,
  kSecondsPerHour = 3600,
  kSecondsPerMinute = 60,
  kLogOffsets = DIAG_LOG_PAGE_LINES + 1,
};
const char* const kLogPath = "/ordwynuser/log/syslog_tz5.txt";
const char* const kCountFont = "sansfx16";
const char* const kBoxTag = "<b 72.192>";
constexpr uint32_t kSensorValue = 0xFFCC00, kGreen = 0x00FF00, kLogPrompt = 0xD8A761;
constexpr float kLeftX = 0.078125f, kValueX = 0.46875f, kSensorStep = 2.5f;
constexpr float kCountX = 0.3125f, kTimeX = 0.546875f, kSwitchStep = 1.7f;
constexpr float kHeaderDrop = 3.0f, kFirstRowDrop = 6.0f;
constexpr float kUnableX = 0.3125f, kUnableY = 0.4167f, kPageX = 0.6953f, kPageLift = 0.5f;
constexpr float kLineX = 0.0625f, kLineTop = 34.5f, kLineStep = 2.0f;

// The telemetry page's visit.
struct Telemetry {
  // Both times start at the first event of the visit; revealMs then moves on in steps of
  // kRevealMs.
  uint64_t startMs, revealMs;
  int started, sampled, count, revealed, frames;
  // Set by the sampling hook; nothing here frees the rows, a reset just drops the pointer.
  const DiagSensorRow* rows;
};
Telemetry gTel;

struct LogView {
  FILE* file;
  // Starts at 1, so assigning a fresh LogView is enough to make the next event open the file
  // again.
  int reopen = 1;
  int lines, lastPage, page, load;
  // Entry i is where line i of the page starts and entry i + 1 is where it ends, hence one entry
  // more than there are lines. -1 marks an entry the scan did not fill.
  long offsets[kLogOffsets];
};
LogView gLog;

float Row(float y, float drop) { return (y - drop) / kDiagUnitsY; }

// A limit of 0 means no limit. Reaching the limit already counts as over: with a limit of 10, 9 is
// green and 10 is red.
uint32_t LimitColour(int64_t value, int64_t limit) {
  if (limit == 0) return DIAG_WHITE;
  return value < limit ? kGreen : DIAG_RED;
}

void DrawSensor(const DiagSensorRow& r, int i, float y0, bool reveal) {
  float y = y0 - kSensorStep * float(i) / kDiagUnitsY;
  char name[DIAG_SENSOR_NAME + 1];
  // The precision bounds the read, so the name need not be terminated, and it leaves room for the
  // colon and the terminator.
  snprintf(name, sizeof name, "%.*s:", DIAG_SENSOR_NAME - 1, r.name);
  DiagLiteralText(kDiagFont, DIAG_WHITE, "", name, int(strlen(name)), kLeftX, y, DIAG_ALIGN_LEFT);
  if (!reveal) return;
  // A text reading takes precedence over the number, and a number of exactly -1 stands for no
  // reading.
  if (r.text[0]) {
    DiagLiteralText(kDiagFont, kSensorValue, "", r.text, int(strnlen(r.text, sizeof r.text)), kValueX, y, DIAG_ALIGN_LEFT);
  } else if (r.value == -1.0f) {
    DiagPrintf(kDiagFont, DIAG_RED, kValueX, y, DIAG_ALIGN_LEFT, "N/A");
  } else {
    char value[DIAG_LOG_LINE_TEXT];
    // %f prints six decimals, so 21.5 with the unit C becomes 21.500000C.
    snprintf(value, sizeof value, "%f%.*s", double(r.value), int(sizeof r.unit), r.unit);
    DiagLiteralText(kDiagFont, kSensorValue, "", value, int(strlen(value)), kValueX, y, DIAG_ALIGN_LEFT);
  }
}

void DrawTelemetry(const DiagMenuItem* item) {
  DiagKey(DIAG_HIGHLIGHT, item->label, DIAG_ALIGN_LEFT, item->x / kDiagUnitsX, item->y / kDiagUnitsY);
  uint64_t now = SysTimeMs();
  float y0 = Row(item->y, kHeaderDrop);
  if (now - gTel.startMs < uint64_t(kCollectMs)) {
    // Frames 0 to 49 show one dot, 50 to 99 two and 100 to 149 three, cut from the three-dot
    // string by the precision.
    int dots = gTel.frames / kDotFrames + 1;
    gTel.frames = (gTel.frames + 1) % kDotCycle;
    DiagPrintf(kDiagFont, DIAG_WHITE, kLeftX, y0, DIAG_ALIGN_LEFT, "Collecting Data%.*s", dots, "...");
    return;
  }
  // Catches up on all the time passed, whatever the frame rate. revealMs starts with the visit, so
  // the first draw after the 1500 ms wait already reveals 15 rows.
  while (now - gTel.revealMs >= uint64_t(kRevealMs)) {
    gTel.revealMs += kRevealMs;
    gTel.revealed++;
  }
  for (int i = 0; i < gTel.count && gTel.rows; i++) DrawSensor(gTel.rows[i], i, y0, i < gTel.revealed);
}

void DrawEntry(const DiagHwDataEntry& e, float y, int64_t now) {
  // An entry with an empty or blank name still draws its count and time, only without a label.
  if (e.name[0] && e.name[0] != ' ') {
    char key[DIAG_HW_NAME + 1];
    snprintf(key, sizeof key, "%.*s", DIAG_HW_NAME, e.name);
    DiagKey(DIAG_WHITE, key, DIAG_ALIGN_LEFT, kLeftX, y);
  }
  DiagPrintf(kCountFont, LimitColour(e.count, e.countLimit), kCountX, y, DIAG_ALIGN_LEFT, "%s%d", kBoxTag, e.count);
  // An entry with no event yet, or one stamped ahead of the clock, shows zero and never a negative
  // time.
  int64_t since = e.lastEvent > 0 && now > e.lastEvent ? now - e.lastEvent : 0;
  // Each remainder feeds the next smaller unit: 93784 seconds print as 1d 02:03:04.
  DiagPrintf(kCountFont, LimitColour(since, e.timeLimit), kTimeX, y, DIAG_ALIGN_LEFT, "%s%dd %02d:%02d:%02d",
             kBoxTag, int(since / kSecondsPerDay), int(since % kSecondsPerDay / kSecondsPerHour),
             int(since % kSecondsPerHour / kSecondsPerMinute), int(since % kSecondsPerMinute));
}

// ---- The log ----------------------------------------------------------------------------------------

void CloseLog() {
  if (gLog.file) fclose(gLog.file);
  gLog = LogView{};
}

void OpenLog() {
  char path[kPathSize];
  FILE* f = SysRootPath(kLogPath, path, sizeof path) >= 0 ? fopen(path, "rb") : nullptr;
  CloseLog();
  // Cleared before the file is checked, so a log that cannot be opened is not tried again at every
  // event, only after CloseLog has run.
  gLog.reopen = 0;
  // Something that opens but is no file (a folder in its place) cannot be read as the log.
  struct stat st;
  if (f && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
    fclose(f);
    f = nullptr;
  }
  if (!f) return;
  gLog.file = f;
  gLog.lines = FileCountLines(f, nullptr);
  // Rounded up so that a partly filled page counts: at 14 lines a page, 29 lines make 3 pages and
  // lastPage is 2.
  int pages = gLog.lines / DIAG_LOG_PAGE_LINES + (gLog.lines % DIAG_LOG_PAGE_LINES ? 1 : 0);
  gLog.lastPage = pages > 0 ? pages - 1 : 0;
  // The view opens on the last page, which holds the end of the file.
  gLog.page = gLog.lastPage;
  gLog.load = 1;
}

void LoadPage() {
  int first = gLog.page * DIAG_LOG_PAGE_LINES;
  if (first > gLog.lines) first = gLog.lines;
  // An entry the scan leaves lies before its predecessor: the list ends there.
  for (long& o : gLog.offsets) o = -1;
  // Earlier line reads have moved the file position and may have set the end-of-file flag; rewind
  // undoes both before the scan.
  rewind(gLog.file);
  FileLineOffsets(gLog.file, nullptr, gLog.offsets, kLogOffsets, first);
  gLog.load = 0;
}

void DrawLogLine(int i) {
  char text[DIAG_LOG_LINE_TEXT];
  long from = gLog.offsets[i], length = gLog.offsets[i + 1] - from;
  // A longer line is cut to the buffer. No terminator is added, because the text is passed on with
  // its length.
  if (length > long(sizeof text) - 1) length = long(sizeof text) - 1;
  if (fseek(gLog.file, from, SEEK_SET) != 0) return;
  int n = int(fread(text, 1, size_t(length), gLog.file));
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) n--;
  DiagLiteralText(kDiagFont, DIAG_WHITE, kBoxTag, text, n, kLineX, (kLineTop - kLineStep * float(i)) / kDiagUnitsY,
                  DIAG_ALIGN_LEFT);
}

void DrawLog(DiagMenuItem* item) {
  if (!gLog.file) {
    DiagKey(kLogPrompt, "UNABLE_LOG", DIAG_ALIGN_LEFT, kUnableX, kUnableY);
    DiagItemDefault(DIAG_EV_DRAW, item);
    return;
  }
  DiagKey(kLogPrompt, "PAGE_X", DIAG_ALIGN_LEFT, kPageX, (item->y + kPageLift) / kDiagUnitsY, gLog.page + 1,
          gLog.lastPage + 1);
  for (int i = 0; i < DIAG_LOG_PAGE_LINES; i++) {
    // An unfilled entry stops the list either as the start of a line or, being -1, as an end that
    // lies before its start.
    if (gLog.offsets[i] < 0 || gLog.offsets[i + 1] < gLog.offsets[i]) break;
    DrawLogLine(i);
  }
  DiagItemDefault(DIAG_EV_DRAW, item);
}

}  // namespace

int DiagTelemetryItem(int event, DiagMenuItem* item) {
  if (!item) return 0;
  if (!gTel.started) {
    gTel.startMs = gTel.revealMs = SysTimeMs();
    gTel.started = 1;
  }
  if (!gTel.sampled) {
    // Sampled once per visit; later draws show the same rows until select clears gTel.
    gTel.count = DiagH().telemetrySampleSensors(&gTel.rows);
    // A failed sampling becomes an empty list, so the draw loop needs no error case.
    if (gTel.count < 0 || !gTel.rows) gTel.count = 0;
    gTel.sampled = 1;
  }
  if (event == DIAG_EV_SELECT) {
    gTel = Telemetry{};
    return DiagItemDefault(event, item);
  }
  if (event == DIAG_EV_DRAW) {
    DrawTelemetry(item);
    return 0;
  }
  return DiagItemDefault(event, item);
}

int DiagSwitchTelemetryItem(int event, DiagMenuItem* item) {
  if (!item) return 0;
  if (event != DIAG_EV_DRAW) return DiagItemDefault(event, item);
  uint32_t exitColour = item->highlight ? DIAG_HIGHLIGHT : DIAG_WHITE;
  DiagKey(exitColour, item->label, DIAG_ALIGN_LEFT, item->x / kDiagUnitsX, item->y / kDiagUnitsY);
  float header = Row(item->y, kHeaderDrop);
  DiagKey(DIAG_WHITE, "SW_SWITCH", DIAG_ALIGN_LEFT, kLeftX, header);
  DiagKey(DIAG_WHITE, "SW_GAMES", DIAG_ALIGN_LEFT, kCountX, header);
  DiagKey(DIAG_WHITE, "SW_TIME", DIAG_ALIGN_LEFT, kTimeX, header);
  int count = 0;
  const DiagHwDataEntry* e = DiagH().hwDataEntries(&count);
  if (!e || count < 0) return 0;
  if (count > DIAG_HW_ENTRIES) count = DIAG_HW_ENTRIES;
  int64_t now = AudGetHooks()->timeUtc();  // the clock the entries are stamped by
  float y = Row(item->y, kFirstRowDrop);
  for (int i = 0; i < count; i++) {
    // Hidden entries leave no gap, since y moves down only after an entry is drawn.
    if (e[i].flags & DIAG_HW_HIDDEN) continue;
    DrawEntry(e[i], y, now);
    y -= kSwitchStep / kDiagUnitsY;
  }
  return 0;
}

int DiagViewLogItem(int event, DiagMenuItem* item) {
  if (!item) return 0;
  // Opening has to come before loading: OpenLog sets the load flag, so the first event of a visit
  // already has the offsets its draw needs.
  if (gLog.reopen) OpenLog();
  if (gLog.file && gLog.load) LoadPage();
  switch (event) {
    case DIAG_EV_PREVIOUS:
      DiagCursorUp();
      if (gLog.page > 0) gLog.page--;
      // Only marks the page; the offsets still belong to the old page until the next event runs
      // LoadPage.
      gLog.load = 1;
      return 0;
    case DIAG_EV_NEXT:
      if (gLog.page < gLog.lastPage) gLog.page++;
      gLog.load = 1;
      DiagCursorDown();
      return 0;
    case DIAG_EV_SELECT:
      // Releases the file and sets reopen again, so the next visit reads the log afresh, with
      // lines added since.
      CloseLog();
      return DiagItemDefault(event, item);
    case DIAG_EV_DRAW: DrawLog(item); return 0;
    default: return DiagItemDefault(event, item);
  }
}

DiagLogView DiagLogState() { return {gLog.file ? 1 : 0, gLog.lines, gLog.lastPage, gLog.page}; }

void DiagLogReset() { CloseLog(); }

void DiagInfoReset() {
  CloseLog();
  gTel = Telemetry{};
  DiagCalibrationReset();
}
