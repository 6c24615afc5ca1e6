// ETH_TEST_PROGRESS: the Ethernet interface taken off the cabinet's network with a fixed address,
// and ARP requests sent into a loopback plug, counting those that come back. Leaving the page
// gives the interface back to the cabinet's own network start-up.
#include <arpa/inet.h>

#include <cstdio>

#include "core/base/arp.h"
#include "core/clock.h"
#include "core/proc.h"
#include "core/root.h"
#include "core/sys.h"
#include "operator/diag_local.h"
#include "operator/diag_online.h"

namespace {

constexpr uint32_t kGreen = 0x00FF00, kYellow = 0xFFFF00;
constexpr char kVerdictFont[] = "sans20";

enum {
  kStack = 16384,
  kDownFrames = 10,     // between taking the interface down and bringing it up
  kSettleFrames = 1200, // for the link to settle with its new address (about 19 s)
  kFrameEvery = 30,     // requests between two frames, so the screen keeps updating
  kPolls = 20,          // looks for the echo after each request
  kDrainFrames = 30,    // after the last request, for echoes still on the wire
  kPathSize = 512,
};

DiagEthTest gTest;
int gStarted;
int gFd = -1;          // the packet socket while a process holds it
Proc* gOwner = nullptr;  // that process
DiagEthSystem gSys = DiagEthSystemCalls();

float X(float units) { return units / kDiagUnitsX; }
float Y(float units) { return units / kDiagUnitsY; }

uint32_t Dotted(const char* text) {
  in_addr a{};
  return inet_pton(AF_INET, text, &a) == 1 ? a.s_addr : 0;
}

// The cleanup of the process that holds the socket (a killed one's runs at the end of the pass,
// perhaps after a new one opened its own), or of the page (null).
void CloseSocket(Proc* p) {
  if (p && p != gOwner) return;
  if (gFd >= 0) gSys.close(gFd);
  gFd = -1;
  gOwner = nullptr;
}

void Sleep(Proc* self, int frames) { ProcControl(self, PROC_OP_SLEEP, frames); }

// The cabinet's DHCP clients and its network script stopped, the interface down and up again on
// the test's own address.
void TakeInterface(Proc* self) {
  static const char* const kStops[][4] = {
      {"killall", "-9", "dhcpcd", nullptr},
      {"killall", "-9", "dhclient", nullptr},
      {"killall", "-9", "eth.sh", nullptr},
  };
  for (const auto& argv : kStops) gSys.run(argv);
  gSys.down(DIAG_ETH_INTERFACE);
  Sleep(self, kDownFrames);
  if (gSys.up(DIAG_ETH_INTERFACE, Dotted(DIAG_ETH_ADDRESS), Dotted(DIAG_ETH_NETMASK)) != 0)
    SysLog("EthPortTestProc: %s has no test address\n", DIAG_ETH_INTERFACE);
  Sleep(self, kSettleFrames);
}

// Up to kPolls looks for the own request coming back.
bool Echoed(DiagEthPort* port) {
  for (int i = 0; i < kPolls; i++)
    if (gSys.receive(port) == 0) return true;
  return false;
}

void Exchange(Proc* self, DiagEthPort* port) {
  for (int i = 0; gTest.budget > 0; i++) {
    if (i > 0 && i % kFrameEvery == 0) Sleep(self, 1);
    gTest.budget--;
    if (gSys.send(port) == 0) gTest.sent++;
    if (Echoed(port)) gTest.received++;
  }
  // An echo that was late for its own looks still counts: the socket read out once a frame.
  for (int f = 0; f < kDrainFrames && gTest.received < gTest.sent; f++) {
    Sleep(self, 1);
    for (int i = 0; i < DIAG_ETH_PACKETS && gTest.received < gTest.sent; i++) {
      int rc = gSys.receive(port);
      if (rc < 0) break;
      if (rc == 0) gTest.received++;
    }
  }
}

void Start() {
  gTest = DiagEthTest{};
  gTest.budget = DIAG_ETH_PACKETS;
  gTest.stepMs = SysTimeMs();
  gStarted = 1;
  int rc = ProcCreate(nullptr, "EthPortTestProc", kStack, 0, DIAG_ETH_PROC_ID, EthPortTestProc);
  if (rc < 0) {
    SysLog("EthPortTestProc could not start (%d)\n", rc);
    gTest.finished = 1;
  }
}

void Stop() {
  int32_t kill[2] = {0xFFFF, DIAG_ETH_PROC_ID};
  ProcControl(nullptr, PROC_OP_KILL_GROUP, reinterpret_cast<intptr_t>(kill));
  CloseSocket(nullptr);
  gTest = DiagEthTest{};
  gStarted = 0;
}

// The interface back to the cabinet: down, and its network script started afresh.
void GiveBack() {
  gSys.down(DIAG_ETH_INTERFACE);
  char script[kPathSize];
  if (SysRootPath(DIAG_ETH_SCRIPT, script, sizeof script) < 0) return;
  const char* const argv[] = {script, nullptr};
  gSys.run(argv);
}

void Label(const char* text, float y) { DiagDrawLabelText(text, 18, y, DIAG_TITLE); }

void Value(float y, const char* format, int a, int b) {
  char text[32];
  snprintf(text, sizeof text, format, a, b);
  DiagDrawLabelText(text, 39, y, DIAG_WHITE);
}

void Verdict(const char* text, uint32_t colour, float x, float y) {
  DiagPrintf(kVerdictFont, colour, X(x), Y(y), DIAG_ALIGN_LEFT, "%s", text);
}

void Draw(DiagMenuItem* item) {
  DiagStepDots(&gTest.stepMs, &gTest.dots);
  DiagItemDefault(DIAG_EV_DRAW, item);
  const float rows[] = {31, 28, 25};
  Label("PACKETS SENT: ", rows[0]);
  Label("PACKETS RECEIVED: ", rows[1]);
  Label("PACKETS DROPPED: ", rows[2]);
  if (!gTest.finished) {
    for (float y : rows) DiagDrawDots(gTest.dots, 41, y);
    return;
  }
  Value(rows[0], "%d", DIAG_ETH_PACKETS, 0);
  Value(rows[1], "%d/%d", gTest.received, gTest.sent);
  Value(rows[2], "%d/%d", gTest.sent - gTest.received, gTest.sent);
  if (gTest.sent == DIAG_ETH_PACKETS && gTest.received == DIAG_ETH_PACKETS && !gTest.inconclusive) {
    Verdict("ETHERNET PORT TESTED GOOD!", kGreen, 24, 17);
    return;
  }
  bool unsure = gTest.inconclusive || gTest.sent == gTest.received;
  uint32_t colour = unsure ? kYellow : uint32_t(DIAG_RED);
  Verdict(unsure ? "TEST RESULTS INCONCLUSIVE" : "ETHERNET PORT TEST FAILED!", colour, 24, 17);
  Verdict("MAKE SURE LOOPBACK ADAPTER IS PLUGGED IN", colour, 15, 14);
  Verdict("AND RUN TEST AGAIN", colour, 29, 11);
}

}  // namespace

void DiagSetEthSystem(const DiagEthSystem* system) { gSys = system ? *system : DiagEthSystemCalls(); }

void EthPortTestProc(Proc* self) {
  gTest.sent = gTest.received = gTest.inconclusive = 0;
  gTest.budget = DIAG_ETH_PACKETS;
  ProcControl(self, PROC_OP_SET_CLEANUP, reinterpret_cast<intptr_t>(CloseSocket));
  gFd = gSys.open();
  gOwner = self;
  if (gFd < 0) SysLog("EthPortTestProc: no packet socket\n");
  TakeInterface(self);
  DiagEthPort port{};
  uint32_t target = Dotted(DIAG_ETH_ADDRESS);
  if (gFd >= 0 && target && gSys.prepare(gFd, DIAG_ETH_INTERFACE, target, &port) == 0) {
    gTest.ifIndex = port.ifIndex;
    snprintf(gTest.mac, sizeof gTest.mac, "%s", port.mac);
    gTest.ownAddress = port.source;
    ArpSetExpectedMac(port.mac);
    Exchange(self, &port);
    bool whole = gTest.sent == DIAG_ETH_PACKETS && (gTest.received == DIAG_ETH_PACKETS || gTest.received == 0);
    if (!whole) gTest.inconclusive = 1;
  }
  CloseSocket(self);
  gTest.finished = 1;
}

int EthTestExit(int event, DiagMenuItem* item) {
  if (!gStarted) Start();
  return DiagTestPageEvent(event, item, Stop, Draw, GiveBack);
}

const DiagEthTest* DiagEthTestState() { return &gTest; }

void DiagEthTestReset() { Stop(); }
