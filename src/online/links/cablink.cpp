// The linked-cabinet sync over the datagram channel.
#include "online/links/cablink.h"

#include <poll.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/base/net.h"
#include "core/fs.h"
#include "core/sys.h"
#include "game/game.h"
#include "online/links/udpcmd.h"

namespace {

// Keeps a cabinet in touch with its peers by datagrams, with one shared state record behind every
// function. Setup derives the cabinet's id, opens the channel and registers Handle, which
// UdpCmdPoll then runs for datagrams that arrive. Handle leaves its results in the shared record,
// where the per-frame poll, the blocking wait and the getters find them. Setup has to come first,
// since Handle tells its own broadcasts from a peer's by the id.
constexpr uint32_t kFnvBasis = 2166136261u, kFnvPrime = 16777619u;
constexpr int64_t kUsPerSecond = 1000000, kNsPerUs = 1000;
constexpr int kWaitSliceMs = 10;  // a wait for the socket looks at the clock this often
constexpr int kPortMax = 65535;
enum { kMacText = 18, kUnitText = 32, kSettingText = 64, kIdText = 16 };

struct State {
  uint32_t id;
  int frame;
  int peerFrame, peerStage;
  // Handle writes it and PollAll tests it; Ping puts it back to 0, so a non-zero value means an
  // answer taken since the last Ping.
  int64_t answerUs;
  const void* status;
  int64_t (*clock)();
};
State g{};

int64_t NowUs() {
  if (g.clock) return g.clock();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // For example, 2 s and 500000 ns give 2000500.
  return int64_t(ts.tv_sec) * kUsPerSecond + ts.tv_nsec / kNsPerUs;
}

int32_t PayloadWord(const UdpCmdPacket* p, int index) {
  int32_t v;
  // The copy avoids an unaligned read; the index is not checked here, so the caller must have
  // checked the length.
  memcpy(&v, p->payload + index * sizeof v, sizeof v);
  return v;
}

void Handle(const UdpCmdPacket* p) {
  if (p->sender == g.id) return;  // our own broadcast
  switch (p->command) {
    case CABLINK_CMD_PING:
      SysLog("Sending ping reply\n");
      UdpCmdSend(CABLINK_CMD_PING_ANSWER, int(p->sender), nullptr, 0);
      break;
    case CABLINK_CMD_PING_ANSWER:
      g.answerUs = NowUs();
      if (g.answerUs == 0) g.answerUs = 1;  // 0 means none
      break;
    case CABLINK_CMD_STATUS:
      // A short report is counted as a drop and the peer's earlier frame and stage stay.
      if (p->length < CABLINK_STATUS_BYTES || !p->payload) {
        UdpCmdCountDrop();
        break;
      }
      g.peerFrame = PayloadWord(p, 0);
      g.peerStage = PayloadWord(p, 1);
      {
        // The log's formatter has no unsigned conversion: the id goes as text.
        char sender[kIdText];
        snprintf(sender, sizeof sender, "%u", p->sender);
        SysLog("Recv'd status report from %s: frame %d, stage %d (I am frame %d, stage &d)\n", sender,
               g.peerFrame, g.peerStage, g.frame);
      }
      break;
    default:
      break;
  }
}

// Waits up to ms for a datagram (no longer than a slice, so an injected clock is looked at).
void WaitReadable(int ms) {
  int fd = UdpCmdReceiveFd();
  if (fd < 0) return;
  pollfd p = {fd, POLLIN, 0};
  poll(&p, 1, ms < kWaitSliceMs ? ms : kWaitSliceMs);
}

void Ping() {
  g.answerUs = 0;
  UdpCmdSend(CABLINK_CMD_PING_ANSWER, 0, nullptr, 0);
}

// Takes what is waiting until an answer comes; true when one came.
bool PollAll() {
  // Other datagrams use up the same 16 tries, so false can also mean that more are still waiting.
  for (int i = 0; i < CABLINK_POLL_PER_FRAME && g.answerUs == 0; i++) {
    int rc = UdpCmdPoll();
    if (rc == UDP_CMD_NOTHING || rc == UDP_CMD_FAILED) break;
  }
  return g.answerUs != 0;
}

bool ValidPort(int port) { return port > 0 && port <= kPortMax; }

}  // namespace

void CabLinkReadSetting(CabLinkSetting* out) {
  // The defaults go in first, so every early return leaves a complete setting.
  snprintf(out->address, sizeof out->address, "%s", "255.255.255.255");
  out->sendPort = out->recvPort = CABLINK_PORT_DEFAULT;
  FsFile f{};
  if (FsOpen(&f, kCabLinkSettingFile, FS_READ) != Q7_OK) return;
  char text[kSettingText] = "";
  int64_t size = FsSize(&f);
  // The size must stay below the buffer's 64 bytes to keep a closing zero. An empty or larger file
  // is not read, and the empty text then fails the parse below.
  if (size > 0 && size < int64_t(sizeof text)) FsRead(&f, text, size_t(size));
  FsClose(&f);
  char address[sizeof out->address];
  int send = 0, recv = 0;
  // The width 15 leaves room for the terminator in the 16-byte address. Nothing is copied out
  // until both ports pass, so a bad file never mixes with the defaults.
  if (sscanf(text, "%15s %d %d", address, &send, &recv) != 3 || !ValidPort(send) || !ValidPort(recv)) {
    SysLog("CabLink: setting \"%s\" is not ADDRESS SENDPORT RECVPORT; the defaults are used\n", kCabLinkSettingFile);
    return;
  }
  memcpy(out->address, address, sizeof address);
  out->sendPort = send;
  out->recvPort = recv;
}

uint32_t CabLinkMakeId(const char* mac, const char* unit) {
  uint32_t h = kFnvBasis;
  // The slash keeps the two texts apart: "ab" with "c" hashes other bytes than "a" with "bc".
  for (const char* texts[] = {mac ? mac : "", "/", unit ? unit : ""}; const char* t : texts)
    for (const char* c = t; *c; c++) h = (h ^ uint8_t(*c)) * kFnvPrime;
  return h ? h : 1;
}

int NetCabLinkInit() {
  // The clock is left as it is, so one set before this call stays in use.
  g.frame = 0;
  g.status = nullptr;
  g.peerFrame = g.peerStage = 0;
  g.answerUs = 0;
  CabLinkSetting s;
  CabLinkReadSetting(&s);
  char mac[kMacText] = "";
  // Without a hardware address the id rests on the unit text alone.
  if (NetIfGetMac("eth0", mac) != 0) mac[0] = '\0';
  char unit[kUnitText] = "";
  if (GameUnitName() && GameUnitName()[0]) snprintf(unit, sizeof unit, "%s", GameUnitName());
  else GameMakeUnitName(unit);
  g.id = CabLinkMakeId(mac, unit);
  int rc = UdpCmdInit(s.sendPort, s.recvPort);
  if (rc != 0) SysLog("CabLink: the channel did not open (%d) on %s ports %d/%d\n", rc, s.address, s.sendPort, s.recvPort);
  UdpCmdSetAddress(s.address);
  UdpCmdSetId(g.id);
  UdpCmdSetHandler(UDP_CMD_DEFAULT, Handle);
  return 0;
}

void NetCabLinkFrame() {
  g.frame++;
  g.status = nullptr;
}

void NetCabLinkSetStatus(const void* status) { g.status = status; }

int NetCabLinkPoll() {
  NetCabLinkFrame();
  int taken = 0;
  // The limit keeps a steady stream of datagrams from holding up the frame.
  while (taken < CABLINK_POLL_PER_FRAME) {
    int rc = UdpCmdPoll();
    if (rc == UDP_CMD_NOTHING || rc == UDP_CMD_FAILED) break;
    taken++;
  }
  return taken;
}

int NetCabLinkWait() {
  Ping();
  int64_t sent = NowUs();
  // This first wait has no time limit: with no peer answering, the call does not return.
  while (!PollAll()) {
    if (NowUs() - sent >= kCabLinkResendUs) {
      Ping();
      sent = NowUs();
    }
    WaitReadable(kWaitSliceMs);
  }
  for (int pass = 0; pass < CABLINK_WAIT_PASSES; pass++) {
    // Clearing the last answer makes each pass need a new one. A pass begun at 5000000 gives up
    // once the clock reads 6000000 or more.
    Ping();
    int64_t start = NowUs();
    while (!PollAll()) {
      if (NowUs() - start >= kCabLinkResendUs) return -1;
      WaitReadable(kWaitSliceMs);
    }
  }
  return 0;
}

uint32_t NetCabLinkId() { return g.id; }
int NetCabLinkFrameCount() { return g.frame; }
void NetCabLinkPeerStatus(int* frame, int* stage) {
  if (frame) *frame = g.peerFrame;
  if (stage) *stage = g.peerStage;
}
int64_t NetCabLinkAnswerTime() { return g.answerUs; }
void NetCabLinkSetClock(int64_t (*nowUs)()) { g.clock = nowUs; }
