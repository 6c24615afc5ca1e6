// The online branch's status pages: connection details, the cellular modem's answers, the ad
// list, the servers with their refresh, the client certificate, the message counts, the query
// statistics and the online tasks' confirmations. Everything the online client knows comes
// through the menus' hooks; its threads write those figures without a lock, so a torn value
// shows for one frame at most.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "audits/aud_hooks.h"
#include "core/base/net.h"
#include "core/proc.h"
#include "core/sys.h"
#include "objects/obj.h"
#include "operator/diag_local.h"
#include "operator/diag_online.h"
#include "operator/diag_wifi.h"

namespace {

constexpr uint32_t kLabel = DIAG_TITLE;
constexpr uint32_t kDots = 0xFFCC00;
constexpr uint32_t kAdRunning = 0xFFEC80;
constexpr uint32_t kAdIdle = 0xA0A0A0;
constexpr uint32_t kCellLabel = 0xFFFF00;
constexpr const char* kCellFont = "sansfx16";

enum {
  kTextSize = 256,
  kTimeSize = 32,
  kAdsPerPage = 4,
  kAdPages = 13,
  kQueryRows = DIAG_QUERY_LAST - DIAG_QUERY_FIRST + 1,
  kQueryPerPage = 6,
  kQueryPages = 5,
  kDotFrames = 30,
  kRefreshStack = 8192,
  kRefreshSleepFrames = 120,
  kAdListTimeout = 86400,
  kOnlineWindow = 604800,  // seconds without a database connection before online play stops
};

// ---- Drawing helpers -------------------------------------------------------------------------

float X(float units) { return units / kDiagUnitsX; }
float Y(float units) { return units / kDiagUnitsY; }

void Label(const char* text, float x, float y) { DiagDrawLabelText(text, x, y, kLabel); }
void Value(const char* text, float x, float y) { DiagDrawLabelText(text, x, y, DIAG_WHITE); }

void IpText(uint32_t address, char* out, int size) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
  snprintf(out, size_t(size), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

void TimeText(int64_t t, char* out, int size, const char* never) {
  snprintf(out, size_t(size), "%s", never);
  if (t <= 0) return;
  time_t tt = time_t(t);
  char text[kTimeSize];
  if (!ctime_r(&tt, text)) return;
  text[strcspn(text, "\n")] = 0;
  snprintf(out, size_t(size), "%s", text);
}

// The connection-details page's record, filled once per entry.
struct ConnPage {
  int filled;
  DiagConnDetails details;
} gConn;

struct CellPage {
  int state;  // 0 start, 1 collecting, 2 done
  int sent;
  int failed;
  char answers[DIAG_CELL_QUESTIONS][DIAG_CELL_ANSWER];
} gCell;

int gAdPage;
int gQueryPage;
int gFrames;  // the animated dots' frame counter

const DiagCellQuestion kQuestions[DIAG_CELL_QUESTIONS] = {
    {"Manufacturer", "at+gmi\r", 34},    {"Model", "at+gmm\r", 31},
    {"Signal Strength", "at+csq\r", 28}, {"IMEI", "at+gsn\r", 25},
    {"Battery Charge", "at+cbc\r", 22},  {"Roaming", "at+cgreg?\r", 19},
    {"ICCID", "at!iccid?\r", 16},        {"Subscriber  #", "at+cnum\r", 13},
};

// ---- Modem reply cuts ------------------------------------------------------------------------

// The first line after the echo: the reply's lines with the empty ones passed over.
int AnswerLine(const char* reply, char* out, int size) {
  out[0] = 0;
  if (!reply) return 0;
  int line = 0;
  for (const char* p = reply; *p;) {
    size_t n = strcspn(p, "\r\n");
    if (n > 0 && line++ == 1) {
      snprintf(out, size_t(size), "%.*s", int(n), p);
      return 1;
    }
    p += n;
    while (*p == '\r' || *p == '\n') p++;
  }
  return 0;
}

// From just after the first `from` (the start when 0) up to the next comma or the end.
void FieldAfter(const char* line, char from, char* out, int size) {
  const char* p = line;
  if (from) {
    p = strchr(line, from);
    p = p ? p + 1 : line + strlen(line);
  }
  snprintf(out, size_t(size), "%.*s", int(strcspn(p, ",")), p);
}

int DigitCount(const char* text) {
  int n = 0;
  for (const char* p = text; *p; p++) n += *p >= '0' && *p <= '9';
  return n;
}

bool StartsNumber(const char* text) { return (text[0] >= '0' && text[0] <= '9') || text[0] == '+'; }

void Unquote(char* text) {
  size_t n = strlen(text);
  if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
    memmove(text, text + 1, n - 2);
    text[n - 2] = 0;
  }
}

// ---- SHOW_ADS --------------------------------------------------------------------------------

bool PageHasAd(int page) {
  for (int i = 0; i < kAdsPerPage; i++) {
    int slot = page * kAdsPerPage + i;
    DiagAdRow row;
    if (slot < DIAG_AD_SLOTS && DiagH().adSlot(slot, &row) > 0 && row.id > 0) return true;
  }
  return false;
}

void DrawAds() {
  ObjKillAllByName("diabox", OBJ_DISP);
  Label("NAME:--------------------------------------------------START-------END", 5, 35);
  float y = 32;
  for (int i = 0; i < kAdsPerPage; i++) {
    int slot = gAdPage * kAdsPerPage + i;
    DiagAdRow row;
    if (slot >= DIAG_AD_SLOTS || DiagH().adSlot(slot, &row) <= 0 || row.id <= 0) continue;
    uint32_t colour = row.state == 1 ? kAdRunning : kAdIdle;
    char text[kTextSize];
    row.name[DIAG_AD_NAME - 1] = 0;
    snprintf(text, sizeof text, "%02d. %s", slot + 1, row.name);
    DiagPlainText(kDiagFont, colour, "", text, X(5), Y(y), DIAG_ALIGN_LEFT);
    snprintf(text, sizeof text, "%02d.%02d.%02d", row.startMonth, row.startDay, row.startYear % 100);
    DiagDrawValueText(text, 52, y, colour);
    snprintf(text, sizeof text, "%02d.%02d.%02d", row.endMonth, row.endDay, row.endYear % 100);
    DiagDrawValueText(text, 62, y, colour);
    snprintf(text, sizeof text, "id: %d", row.id);
    DiagDrawLabelText(text, 8, y - 2, colour);
    DiagDrawLabelText("--------------------------------", 8, y - 4, colour);
    y -= 6;
  }
}

// ---- Server details ----------------------------------------------------------------------------

void Dots(float x, float y, int count) {
  static const char* const kTexts[] = {".", "..", "..."};
  char text[16];
  snprintf(text, sizeof text, "%s\n%s\n%s", kTexts[count], kTexts[count], kTexts[count]);
  DiagPrintf(kDiagFont, kDots, X(x), Y(y), DIAG_ALIGN_LEFT, "%s", text);
}

void DrawServerColumn(const char* title, float y, const char* host, const char* address, int port,
                      bool refreshing) {
  Label(title, 5, y);
  Label("HOSTNAME:\nIP ADDRESS:\nPORT:", 10, y - 3);
  if (refreshing) {
    Dots(35, y - 3, (gFrames / kDotFrames) % 3);
    return;
  }
  char text[kTextSize];
  snprintf(text, sizeof text, "%s\n%s\n%d", host, address, port);
  DiagPlainText(kDiagFont, DIAG_WHITE, "", text, X(35), Y(y - 3), DIAG_ALIGN_LEFT);
}

int gServerInfoDone = 1;

void ServerInfoEnd(Proc*) { gServerInfoDone = 1; }

// ---- Query statistics ------------------------------------------------------------------------

struct QueryEntry {
  int id;
  DiagQueryRow row;
};

int ByReceived(const void* a, const void* b) {
  uint32_t x = static_cast<const QueryEntry*>(a)->row.received;
  uint32_t y = static_cast<const QueryEntry*>(b)->row.received;
  return x < y ? 1 : x > y ? -1 : 0;
}

void DrawQueryStats() {
  QueryEntry entries[kQueryRows];
  for (int i = 0; i < kQueryRows; i++) {
    entries[i].id = DIAG_QUERY_FIRST + i;
    if (DiagH().netQueryRow(entries[i].id, &entries[i].row) < 0) entries[i].row = DiagQueryRow{};
  }
  qsort(entries, kQueryRows, sizeof entries[0], ByReceived);
  DiagNetStats s;
  DiagH().netGetStats(&s);
  char since[kTimeSize], text[kTextSize];
  TimeText(s.statsBegin, since, sizeof since, "NA");
  snprintf(text, sizeof text, "Stats Since %s", s.statsBegin > 0 ? since + 4 : since);
  DiagPrintf(kCellFont, kLabel, X(5), Y(35.5f), DIAG_ALIGN_LEFT, "%s", text);
  DiagPrintf(kCellFont, kLabel, X(45), Y(35.5f), DIAG_ALIGN_LEFT, "Page %d of %d", gQueryPage + 1, kQueryPages);
  float y = 33.5f;
  for (int i = gQueryPage * kQueryPerPage; i < (gQueryPage + 1) * kQueryPerPage && i < kQueryRows; i++) {
    const DiagQueryRow& r = entries[i].row;
    char name[DIAG_NET_TEXT], used[kTimeSize];
    snprintf(name, sizeof name, "%s", r.procedure);
    const char* under = strchr(name, '_');
    TimeText(r.lastUse, used, sizeof used, "NA");
    snprintf(text, sizeof text, "%s - %s", under ? under + 1 : name, r.lastUse > 0 ? used + 4 : used);
    DiagPlainText(kCellFont, DIAG_WHITE, "<w 1.0>", text, X(5), Y(y), DIAG_ALIGN_LEFT);
    DiagPrintf(kCellFont, DIAG_WHITE, X(7), Y(y - 2), DIAG_ALIGN_LEFT,
               "<w 1.0>Count:%4d  AvgAge:%6ds  TX:%7u  RX:%7u", r.count, r.averageAge, r.sent, r.received);
    y -= 4.5f;
  }
}

}  // namespace

// ---- Shared ------------------------------------------------------------------------------------

int64_t DiagUtcNow() { return AudGetHooks()->timeUtc(); }

void DiagPlainText(const char* font, uint32_t colour, const char* tags, const char* text, float x, float y,
                   int align) {
  char clean[kTextSize];
  int n = 0;
  for (const char* p = text ? text : ""; *p && n < int(sizeof clean) - 1; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if ((c < 0x20 && c != '\n') || c == 0x7F) continue;
    clean[n++] = char(c);
  }
  clean[n] = 0;
  DiagLiteralText(font, colour, tags, clean, n, x, y, align);
}

void OnlineDrawConnTimes() {
  DiagNetStats s;
  DiagH().netGetStats(&s);
  const struct {
    const char* label;
    int64_t time;
    float y;
  } rows[] = {
      {"Last Successful DB Query:", s.lastQuery, 16.5f},
      {"Last Successful DB Connection:", s.lastDbConnect, 14.25f},
      {"Last Failed DB Connection:", s.lastDbFail, 12.0f},
      {"Last Successful FS Connection:", s.lastFsConnect, 9.75f},
      {"Last Failed FS Connection:", s.lastFsFail, 7.5f},
  };
  for (const auto& r : rows) {
    Label(r.label, 5, r.y);
    DiagDrawTime(r.time, 59, r.y, DIAG_WHITE);
  }
}

void OnlineMacText(char* out, int size) {
  static const char* const kWifi[] = {"rausb0", "ra0", "wlan0"};
  char mac[DIAG_NET_ADDRESS_TEXT];
  for (const char* name : kWifi)
    if (DiagNetIf().mac(name, mac) == 0) {
      snprintf(out, size_t(size), "%s (%s)", mac, name);
      return;
    }
  uint32_t address = 0;
  if (DiagNetIf().address("ppp0", &address) == 0 && address) {
    snprintf(out, size_t(size), "%s", "N/A (ppp0)");
    return;
  }
  if (DiagNetIf().mac("eth0", mac) == 0) {
    snprintf(out, size_t(size), "%s (eth0)", mac);
    return;
  }
  snprintf(out, size_t(size), "%s", "N/A");
}

int OnlineConnDetailsExit(int event, DiagMenuItem* item) {
  if (!gConn.filled) {
    DiagH().netGetConnDetails(&gConn.details);
    gConn.filled = 1;
  }
  switch (event) {
    case DIAG_EV_PREVIOUS: DiagCursorUp(); return 0;
    case DIAG_EV_NEXT: DiagCursorDown(); return 0;
    case DIAG_EV_SELECT: gConn.filled = 0; break;
    case DIAG_EV_DRAW: break;
    default: return 0;
  }
  const DiagConnDetails& d = gConn.details;
  char mac[kTextSize], address[DIAG_NET_ADDRESS_TEXT], mask[DIAG_NET_ADDRESS_TEXT], text[kTimeSize];
  OnlineMacText(mac, sizeof mac);
  IpText(d.address, address, sizeof address);
  IpText(d.netmask, mask, sizeof mask);
  const char* labels[] = {"CONNECTION TYPE:", "MAC ADDRESS:", "IP ADDRESS:", "NET MASK:", "GATEWAY:",
                          "ACTIVE DB SESSIONS:", "QUEUED MESSAGES:"};
  const float ys[] = {35.5f, 33.25f, 31, 28.75f, 26.5f, 24.25f, 22};
  for (int i = 0; i < 7; i++) Label(labels[i], 5, ys[i]);
  DiagPlainText(kDiagFont, DIAG_WHITE, "", d.description, X(32), Y(ys[0]), DIAG_ALIGN_LEFT);
  Value(mac, 32, ys[1]);
  Value(address, 32, ys[2]);
  Value(mask, 32, ys[3]);
  DiagPlainText(kDiagFont, DIAG_WHITE, "", d.gateway, X(32), Y(ys[4]), DIAG_ALIGN_LEFT);
  snprintf(text, sizeof text, "%d", d.dbSessions);
  Value(text, 32, ys[5]);
  snprintf(text, sizeof text, "%d", d.queued);
  Value(text, 32, ys[6]);
  OnlineDrawConnTimes();
  DiagItemDefault(DIAG_EV_DRAW, item);
  if (event == DIAG_EV_SELECT) DiagItemDefault(DIAG_EV_SELECT, item);
  return 0;
}

// ---- CELL_DETAILS ------------------------------------------------------------------------------

const DiagCellQuestion* OnlineCellQuestions() { return kQuestions; }

void OnlineCellAnswer(int question, const char* reply, char* out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  char line[DIAG_CELL_ANSWER], field[DIAG_CELL_ANSWER];
  if (question == DIAG_CELL_SUBSCRIBER) {
    if (!reply || DigitCount(reply) <= 9) {
      snprintf(out, size_t(size), "%s", "Not stored on SIM");
      return;
    }
    AnswerLine(reply, line, sizeof line);
    FieldAfter(line, ' ', field, sizeof field);
    Unquote(field);
    if (!StartsNumber(field)) {
      // The third double-quoted piece: after the third quote, up to the next.
      const char* p = line;
      for (int i = 0; i < 3 && p; i++) p = strchr(p, '"') ? strchr(p, '"') + 1 : nullptr;
      snprintf(field, sizeof field, "%.*s", p ? int(strcspn(p, "\",")) : 0, p ? p : "");
    }
    snprintf(out, size_t(size), "%s", field);
    return;
  }
  AnswerLine(reply, line, sizeof line);
  switch (question) {
    case DIAG_CELL_SIGNAL: {
      FieldAfter(line, ' ', field, sizeof field);
      int n = atoi(field);
      int bars = n == DIAG_CELL_NO_SIGNAL ? 0 : int(std::ceil(double(n) / double(DIAG_CELL_FULL_SIGNAL) * 5.0));
      if (bars < 0) bars = 0;
      if (bars > 5) bars = 5;
      snprintf(out, size_t(size), "%d / 5", bars);
      return;
    }
    case DIAG_CELL_BATTERY:
      FieldAfter(line, ',', field, sizeof field);
      snprintf(out, size_t(size), "%s  percent", field);
      return;
    case DIAG_CELL_ROAMING:
      FieldAfter(line, ',', field, sizeof field);
      snprintf(out, size_t(size), "%s", field[0] == '5' ? "Yes" : "No");
      return;
    case DIAG_CELL_ICCID: FieldAfter(line, ' ', field, sizeof field); break;
    default: snprintf(field, sizeof field, "%.*s", int(strcspn(line, ",")), line); break;
  }
  snprintf(out, size_t(size), "%s", field);
}

static void CellStep() {
  const DiagHooks& h = DiagH();
  if (!h.modemIsOpen()) return;
  if (gCell.state == 0) {
    h.modemClearReplies();
    gCell.state = 1;
    gCell.sent = 0;
  }
  if (gCell.state != 1) return;
  int in = h.modemReplyCount();
  if (in >= DIAG_CELL_QUESTIONS) {
    for (int i = 0; i < DIAG_CELL_QUESTIONS; i++) {
      char reply[DIAG_CELL_REPLY];
      if (h.modemReply(i, reply, sizeof reply) == DIAG_MODEM_FAILED) {
        snprintf(gCell.answers[i], DIAG_CELL_ANSWER, "%s", "Fail");
        gCell.failed = 1;
      } else {
        OnlineCellAnswer(i, reply, gCell.answers[i], DIAG_CELL_ANSWER);
      }
    }
    gCell.state = 2;
  } else if (in == gCell.sent && gCell.sent < DIAG_CELL_QUESTIONS) {
    const char* c = kQuestions[gCell.sent].command;
    h.modemSend(c, int(strlen(c)));
    gCell.sent++;
  }
}

int OnlineCellDetailsExit(int event, DiagMenuItem* item) {
  switch (event) {
    case DIAG_EV_PREVIOUS: DiagCursorUp(); return 0;
    case DIAG_EV_NEXT: DiagCursorDown(); return 0;
    case DIAG_EV_SELECT: gCell = CellPage{}; break;
    case DIAG_EV_DRAW: CellStep(); break;
    default: return 0;
  }
  if (!DiagH().modemIsOpen()) {
    DiagPrintf(kCellFont, DIAG_WHITE, X(5), Y(34), DIAG_ALIGN_LEFT, "%s", " Modem Not Found");
  } else if (gCell.state != 2) {
    DiagPrintf(kCellFont, DIAG_WHITE, X(25), Y(25), DIAG_ALIGN_LEFT, ":  %s %d", "Collecting Data... ",
               DiagH().modemReplyCount());
  } else {
    for (int i = 0; i < DIAG_CELL_QUESTIONS; i++) {
      DiagPrintf(kCellFont, kCellLabel, X(5), Y(kQuestions[i].y), DIAG_ALIGN_LEFT, "%s", kQuestions[i].label);
      char text[DIAG_CELL_ANSWER + 4];
      snprintf(text, sizeof text, ":  %s", gCell.answers[i]);
      DiagPlainText(kCellFont, DIAG_WHITE, "", text, X(20), Y(kQuestions[i].y), DIAG_ALIGN_LEFT);
    }
    if (gCell.failed)
      DiagPrintf(kCellFont, DIAG_RED, X(5), Y(10), DIAG_ALIGN_LEFT, "%s",
                 "Make  sure  SIM  is  installed  and  active.  It  may  simply  be  busy.");
  }
  DiagItemDefault(DIAG_EV_DRAW, item);
  if (event == DIAG_EV_SELECT) DiagItemDefault(DIAG_EV_SELECT, item);
  return 0;
}

// ---- SHOW_ADS ----------------------------------------------------------------------------------

int OnlineAdsPage() { return gAdPage; }

int OnlineAdsExit(int event, DiagMenuItem* item) {
  switch (event) {
    case DIAG_EV_NEXT:
      DiagH().sndPlay("diag_MenuDown");
      do gAdPage = (gAdPage + 1) % kAdPages;
      while (gAdPage != 0 && !PageHasAd(gAdPage));
      return 0;
    case DIAG_EV_PREVIOUS:
      DiagH().sndPlay("diag_MenuUp");
      do gAdPage = (gAdPage + kAdPages - 1) % kAdPages;
      while (gAdPage != 0 && !PageHasAd(gAdPage));
      return 0;
    case DIAG_EV_SELECT:
    case DIAG_EV_DRAW:
      DrawAds();
      DiagItemDefault(DIAG_EV_DRAW, item);
      if (event == DIAG_EV_SELECT) DiagItemDefault(DIAG_EV_SELECT, item);
      return 0;
    default: return 0;
  }
}

// ---- SERVER_DETAILS ----------------------------------------------------------------------------

int OnlineServerDetailsExit(int event, DiagMenuItem* item) {
  DiagItemDefault(event, item);
  if (event > DIAG_EV_DRAW) return 0;
  gFrames++;
  DiagServers s;
  DiagH().netGetServers(&s);
  bool refreshing = ProcControl(nullptr, PROC_OP_ID_EXISTS, DIAG_SERVER_INFO_PROC_ID) != 0;
  DrawServerColumn("DATABASE SERVER", 32, s.dbHost, s.dbAddress, s.dbPort, refreshing);
  DrawServerColumn("FILE SERVER", 19, s.fileHost, s.fileAddress, s.filePort, refreshing);
  return 0;
}

void UpdateServerInfoProc(Proc* self) {
  gServerInfoDone = 0;
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(ServerInfoEnd));
  DiagH().netUpdateServerInfo();
  ProcControl(self, PROC_OP_SLEEP, kRefreshSleepFrames);
}

int OnlineServerInfoStart() {
  if (ProcControl(nullptr, PROC_OP_ID_EXISTS, DIAG_SERVER_INFO_PROC_ID)) return 0;
  gServerInfoDone = 0;
  int rc = ProcCreate(nullptr, "UpdateServerInfoProc", kRefreshStack, 0, DIAG_SERVER_INFO_PROC_ID,
                      UpdateServerInfoProc);
  if (rc < 0) {
    gServerInfoDone = 1;
    SysLog("UpdateServerInfoProc could not start (%d)\n", rc);
  }
  return rc;
}

int OnlineServerInfoDone() { return gServerInfoDone; }

int OnlineRefreshServersItem(int event, DiagMenuItem* item) {
  if (event == DIAG_EV_SELECT) {
    OnlineServerInfoStart();
    return 0;
  }
  if (event == DIAG_EV_GO) return 0;
  return DiagItemDefault(event, item);
}

// ---- CERT_DETAILS and ONLINE_MSG_DETAILS -------------------------------------------------------

int OnlineCertDetailsExit(int event, DiagMenuItem* item) {
  DiagItemDefault(event, item);
  if (event > DIAG_EV_DRAW) return 0;
  DiagPrintf(kCellFont, kLabel, X(3), Y(35), DIAG_ALIGN_LEFT, "<w 0.9>%s", "Client Certificate");
  char cert[kTextSize];
  if (DiagH().netCertText(cert, sizeof cert) < 0) cert[0] = 0;
  DiagPlainText(kCellFont, DIAG_WHITE, "<w 0.9>", cert, X(3), Y(33), DIAG_ALIGN_LEFT);
  return 0;
}

int OnlineMsgDetailsExit(int event, DiagMenuItem* item) {
  DiagItemDefault(event, item);
  if (event > DIAG_EV_DRAW) return 0;
  DiagNetStats s;
  DiagH().netGetStats(&s);
  auto value = [](float x, float y, const char* format, auto... args) {
    DiagPrintf(kDiagFont, DIAG_WHITE, X(x), Y(y), DIAG_ALIGN_LEFT, format, args...);
  };
  auto label = [](float x, float y, const char* text) {
    DiagPrintf(kDiagFont, kLabel, X(x), Y(y), DIAG_ALIGN_LEFT, "%s", text);
  };
  label(5, 35, " Message Counts:");
  value(5, 33, "  Total Messages: %d", s.messages);
  value(5, 31, "  Active Messages: %d (%d Prst)", s.activeMessages, s.persistent);
  value(5, 29, "  Stored Messages: %d", s.stored);
  value(5, 27, "  Active FTP Requests: %d", s.activeFtp);
  value(32, 35, "  Active DB Queries: %d", s.activeQueries);
  value(32, 33, "  Active DB Clients: %d", s.activeClients);
  value(32, 31, "  Clients Free In: %d,%d", s.clientsFreeA, s.clientsFreeB);
  value(32, 29, "  Avg Connect Time: %d ms", int(s.avgConnectUs / 1000));
  value(32, 27, "  Avg Query Time: %d ms", int(s.avgQueryUs / 1000));
  label(5, 25, " Error Counts:");
  value(5, 23, "  Failed Connect Attempts: %d (of %d total attempts)", s.connectFails, s.connectAttempts);
  value(5, 21, "  Transmit/Recv Errs: %d", s.ioErrors);
  value(5, 19, "  Server/Query Errs: %d", s.serverErrors);
  label(5, 17, " Connection/Failure Times:");
  const struct {
    const char* format;
    int64_t time;
    float y;
  } times[] = {
      {"  Last Successful Connection: %s", s.lastDbConnect, 15},
      {"  Last Successful Query: %s", s.lastQuery, 13},
      {"  Last Failed Connection: %s", s.lastDbFail, 11},
      {"  Last Failed Query: %s", s.lastQueryFail, 9},
  };
  for (const auto& t : times) {
    char text[kTimeSize];
    TimeText(t.time, text, sizeof text, "Never");
    value(5, t.y, t.format, text);
  }
  value(5, 7, "  Query Backoff Time: %d seconds", s.backoff);
  return 0;
}

// ---- QUERY_CACHE_DETAILS -----------------------------------------------------------------------

int OnlineQueryPage() { return gQueryPage; }

int OnlineQueryStatsExit(int event, DiagMenuItem* item) {
  switch (event) {
    case DIAG_EV_PREVIOUS:
      DiagH().sndPlay("diag_MenuUp");
      if (gQueryPage < kQueryPages - 1) gQueryPage++;
      return 0;
    case DIAG_EV_NEXT:
      DiagH().sndPlay("diag_MenuDown");
      if (gQueryPage > 0) gQueryPage--;
      return 0;
    case DIAG_EV_SELECT:
      gQueryPage = 0;
      return DiagItemDefault(DIAG_EV_SELECT, item);
    case DIAG_EV_DRAW:
      DrawQueryStats();
      return DiagItemDefault(DIAG_EV_DRAW, item);
    default: return 0;
  }
}

// ---- Online tasks --------------------------------------------------------------------------------

static int TaskDone(DiagMenuItem* item, const char* key) {
  DiagSetMessage(key, nullptr, DIAG_MESSAGE_FRAMES_CHANGE);
  return DiagItemDefault(DIAG_EV_GO, item);
}

int OnlineGetAdsYes(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  DiagH().netReqGetAds(kAdListTimeout);
  return TaskDone(item, "A_REQUESTED");
}

int OnlineGetAdFilesYes(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  DiagH().adQueueDownloads();
  return TaskDone(item, "AG_REQUESTED");
}

int OnlinePurgeCacheYes(int event, DiagMenuItem* item) {
  if (event != DIAG_EV_SELECT) return DiagItemDefault(event, item);
  DiagH().netReqPurgeCache();
  return TaskDone(item, "QUERY_CACHE_PURGED");
}

// ---- Online mode ---------------------------------------------------------------------------------

int NetOnlineModeIs(int mode) {
  DiagNetStats s;
  DiagH().netGetStats(&s);
  int effective = DiagUtcNow() - s.lastDbConnect > kOnlineWindow ? 0 : DiagH().netOnlineModeWord();
  if (effective == 0) return mode == 0 ? 1 : 0;
  return mode == effective || (mode != 0 && effective == 1) ? 1 : 0;
}

void OnlinePagesReset() {
  gConn = ConnPage{};
  gCell = CellPage{};
  gAdPage = 0;
  gQueryPage = 0;
  gFrames = 0;
  OnlineCoinAuditReset();
  DiagUpdateReset();
  DiagConnTestReset();
  DiagEthTestReset();
  DiagCardTestReset();
  DiagWifiDetailsReset();
  DiagWifiSetupReset();
}
