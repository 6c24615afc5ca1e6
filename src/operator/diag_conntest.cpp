// TEST_CONN: the cabinet's interface addresses and three reply times, an ICMP echo to the
// database server, a query to it and a request to the file server, each the mean of three tries.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/base/net.h"
#include "core/base/ping.h"
#include "core/clock.h"
#include "core/proc.h"
#include "core/sys.h"
#include "operator/diag_local.h"
#include "operator/diag_online.h"

namespace {

constexpr uint32_t kGreen = 0x00FF00, kDots = 0xFFCC00;

enum {
  kStack = 8192,
  kTries = 3,
  kDoneState = 5,
  kTimestampTimeout = 10,
  kDownloadTimeout = 10,
  kPingWaitS = 2,
  kDotMs = 100,
  kPollUs = 1000,
  kDotSteps = 4,
  kWaitFramesMax = 3600,  // a message whose state never settles is a failed try after a minute
};

// The interfaces in the order the rows list them.
const char* const kInterfaces[DIAG_CONN_INTERFACES] = {"eth0", "rausb0", "ra0", "wlan0", "ppp0"};

DiagConnTest gTest;
int gStarted;

int CoreLinkUp(const char* name) { return NetIfLinkUp(name); }
int CoreAddress(const char* name, uint32_t* address) {
  uint32_t mask = 0;
  return NetIfGetAddress(name, address, &mask);
}
const DiagNetIfHooks kCore = {CoreLinkUp, CoreAddress, NetIfGetMac};
DiagNetIfHooks gIf = kCore;

float X(float units) { return units / kDiagUnitsX; }
float Y(float units) { return units / kDiagUnitsY; }

// Sleeps a frame at a time until the message's reply is in: false for a message that vanished or
// never settled.
bool WaitDone(Proc* self, uint32_t handle) {
  for (int i = 0; i < kWaitFramesMax; i++) {
    int state = DiagH().netMsgState(handle);
    if (state == kDoneState) return true;
    if (state < 0) return false;
    ProcControl(self, PROC_OP_SLEEP, 1);
  }
  return false;
}

float Mean(float sum, int failures) { return failures >= kTries ? -1.0f : sum / float(kTries - failures); }

float DatabaseTries(Proc* self) {
  const DiagHooks& h = DiagH();
  float sum = 0;
  int failures = 0;
  for (int i = 0; i < kTries; i++) {
    uint32_t retry = 0;
    if (h.netReqRetryNow(&retry) >= 0 && retry) {
      WaitDone(self, retry);
      h.netMsgRelease(retry);
    }
    uint64_t start = SysTimeUs();
    uint32_t query = 0;
    if (h.netReqTimestamp(&query, kTimestampTimeout) < 0 || !query || !WaitDone(self, query)) {
      failures++;
      if (query) h.netMsgRelease(query);
      continue;
    }
    if (h.netMsgError(query) != 0) failures++;
    else sum += float(SysTimeUs() - start) / 1000.0f;
    h.netTimestampReply(query);  // sets the clock from the reply and releases the message
  }
  return Mean(sum, failures);
}

float FileServerTries(Proc* self) {
  const DiagHooks& h = DiagH();
  float sum = 0;
  int failures = 0;
  for (int i = 0; i < kTries; i++) {
    uint64_t start = SysTimeUs();
    uint32_t probe = 0;
    if (h.netQueueProbe(&probe, kDownloadTimeout) < 0 || !probe || !WaitDone(self, probe) ||
        h.netMsgDownloadStatus(probe) != 0)
      failures++;
    else
      sum += float(SysTimeUs() - start) / 1000.0f;
    if (probe) h.netMsgRelease(probe);
  }
  return Mean(sum, failures);
}

float PingTries(Proc* self) {
  DiagServers s;
  DiagH().netGetServers(&s);
  const char* host = s.dbAddress[0] ? s.dbAddress : s.dbHost;
  float sum = 0;
  int failures = 0;
  for (int i = 0; i < kTries; i++) {
    PingExchange x{};
    x.fd = -1;
    if (NetPingSend(&x, host) != PING_OK) {
      failures++;
      NetPingClose(&x);
      continue;
    }
    time_t start = time(nullptr);
    int rc = PING_NOREPLY;
    for (;;) {
      x.timeout = timeval{0, kPollUs};  // a short look: the wait is the frames between
      rc = NetPingReceive(&x);
      if (rc != PING_NOREPLY || time(nullptr) - start > kPingWaitS) break;
      ProcControl(self, PROC_OP_SLEEP, 1);
    }
    if (rc == PING_OK) sum += float(x.replyMs);
    else failures++;
    NetPingClose(&x);
  }
  return Mean(sum, failures);
}

void Label(const char* text, float x, float y) { DiagDrawLabelText(text, x, y, DIAG_TITLE); }

void Verdict(bool good, float y) {
  DiagDrawValueText(good ? "SUCCESS" : "FAILURE", 59, y, good ? kGreen : uint32_t(DIAG_RED));
}

void Dots(float y) { DiagDrawDots(gTest.dots, 32, y); }

void DrawResult(int row, float value, float y) {
  if (!gTest.finished) return Dots(y);
  if (value < 0) return Verdict(false, y);
  if (row == 0)
    DiagPrintf(kDiagFont, DIAG_WHITE, X(32), Y(y), DIAG_ALIGN_LEFT, "%.02f MS ", double(value));
  else
  {
    char text[64];
    snprintf(text, sizeof text, "<w 1.2><f %s><c 0x%x>%.02f MS", kDiagFont, unsigned(DIAG_WHITE), double(value));
    DiagMarkup(text, DIAG_WHITE, X(32), Y(y), DIAG_ALIGN_LEFT);
  }
  Verdict(true, y);
}

void Start() {
  gTest = DiagConnTest{};
  gStarted = 1;
  bool any = false;
  for (int i = 0; i < DIAG_CONN_INTERFACES; i++) {
    uint32_t a = 0;
    bool take = i != 0 || gIf.linkUp(kInterfaces[i]) == 1;
    if (take && gIf.address(kInterfaces[i], &a) == 0) gTest.address[i] = a;
    any |= gTest.address[i] != 0;
  }
  gTest.stepMs = SysTimeMs();
  if (!any) {
    gTest.serverPing = gTest.dbPing = gTest.fsPing = -1;
    gTest.finished = 1;
    return;
  }
  int rc = ProcCreate(nullptr, "TestConnectionProc", kStack, 0, DIAG_CONN_PROC_ID, TestConnectionProc);
  if (rc < 0) {
    SysLog("TestConnectionProc could not start (%d)\n", rc);
    gTest.serverPing = gTest.dbPing = gTest.fsPing = -1;
    gTest.finished = 1;
  }
}

void Draw(DiagMenuItem* item) {
  DiagStepDots(&gTest.stepMs, &gTest.dots);
  DiagItemDefault(DIAG_EV_DRAW, item);
  Label("IP ADDRESS: ", 5, 34);
  bool eth = gTest.address[0] != 0, ppp = gTest.address[4] != 0;
  bool wifi = gTest.address[1] || gTest.address[2] || gTest.address[3];
  int rows = int(eth) + int(ppp) + int(wifi);
  if (rows == 0) rows = 1;
  float y = 34;
  bool any = false;
  for (int i = 0; i < DIAG_CONN_INTERFACES; i++) {
    if (!gTest.address[i]) continue;
    any = true;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&gTest.address[i]);
    char text[64];
    snprintf(text, sizeof text, "%d.%d.%d.%d (%s)", b[0], b[1], b[2], b[3], kInterfaces[i]);
    DiagDrawLabelText(text, 32, y, DIAG_WHITE);
    if (i != 4) Verdict(true, y);
    y -= 3;
  }
  if (!any) {
    DiagDrawLabelText("Not found", 32, 34, DIAG_RED);
    Verdict(false, 34);
  }
  float first = 34 - 3.0f * float(rows);
  const char* labels[] = {"SERVER PING: ", "DATABASE PING: ", "FILE SERVER PING: "};
  const float values[] = {gTest.serverPing, gTest.dbPing, gTest.fsPing};
  for (int r = 0; r < 3; r++) {
    Label(labels[r], 5, first - 3.0f * float(r));
    DrawResult(r, values[r], first - 3.0f * float(r));
  }
  if (!any) {
    Label("ETH CABLE: ", 5, first - 9);
    bool up = gIf.linkUp("eth0") == 1;
    DiagDrawLabelText(up ? "Connected" : "Not connected", 32, first - 12, up ? kGreen : uint32_t(DIAG_WHITE));
  }
  OnlineDrawConnTimes();
}

}  // namespace

void DiagSetNetIfHooks(const DiagNetIfHooks* hooks) { gIf = hooks ? *hooks : kCore; }
const DiagNetIfHooks& DiagNetIf() { return gIf; }

void TestConnectionProc(Proc* self) {
  gTest.dbPing = DatabaseTries(self);
  gTest.fsPing = FileServerTries(self);
  gTest.serverPing = PingTries(self);
  gTest.finished = 1;
  SysLog("TEST_CONN: server ping %.2f ms, database ping %.2f ms, file server ping %.2f ms (-1 failed)\n",
         double(gTest.serverPing), double(gTest.dbPing), double(gTest.fsPing));
}

void DiagStepDots(uint64_t* stepMs, int* dots) {
  uint64_t now = SysTimeMs();
  if (now - *stepMs < kDotMs) return;
  *stepMs = now;
  *dots = (*dots + 1) % kDotSteps;
}

void DiagDrawDots(int dots, float x, float y) {
  static const char* const kTexts[kDotSteps] = {".", "..", "...", "..."};
  DiagDrawLabelText(kTexts[dots % kDotSteps], x, y, kDots);
}

int DiagTestPageEvent(int event, DiagMenuItem* item, void (*stop)(), void (*draw)(DiagMenuItem*), void (*after)()) {
  switch (event) {
    case DIAG_EV_PREVIOUS: DiagCursorUp(); return 0;
    case DIAG_EV_NEXT: DiagCursorDown(); return 0;
    case DIAG_EV_SELECT: {
      stop();
      int rc = DiagItemDefault(DIAG_EV_SELECT, item);
      if (after) after();
      return rc;
    }
    case DIAG_EV_DRAW: draw(item); return 0;
    default: return 0;
  }
}

int ConnTestExit(int event, DiagMenuItem* item) {
  if (!gStarted) Start();
  return DiagTestPageEvent(event, item, DiagConnTestReset, Draw, nullptr);
}

const DiagConnTest* DiagConnTestState() { return &gTest; }

void DiagConnTestReset() {
  int32_t kill[2] = {0xFFFF, DIAG_CONN_PROC_ID};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(kill));
  gTest = DiagConnTest{};
  gStarted = 0;
}
