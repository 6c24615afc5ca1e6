// cablink ROOT ping | status FRAME STAGE [--wait MS]
// Plays the other cabinet on the game's datagram channel: it listens where the game sends and
// sends where the game listens, as the setting under ROOT gives them.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "online/links/cablink.h"
#include "online/links/udpcmd.h"

namespace {

enum { kExitOk = 0, kExitNoAnswer = 1, kExitUsage = 2, kExitChannel = 3 };
constexpr int kDefaultWaitMs = 3000, kSliceMs = 20;
constexpr int64_t kMsPerSecond = 1000, kNsPerMs = 1000000;

// OnPacket is given just the packet, so the id it compares with and the answer it notes are kept
// here for main.
uint32_t gId;
bool gAnswered;
uint32_t gAnswerFrom, gAnswerFor;

void OnPacket(const UdpCmdPacket* p) {
  // Packets carrying our own id are skipped, as is anything but a ping answer.
  if (p->sender == gId || p->command != CABLINK_CMD_PING_ANSWER) return;
  gAnswered = true;
  gAnswerFrom = p->sender;
  gAnswerFor = uint32_t(p->value);
}

// The monotonic clock keeps the wait right when the system time is changed. 12 s and 345678901 ns
// give 12345.
int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * kMsPerSecond + ts.tv_nsec / kNsPerMs;
}

int Usage() {
  fprintf(stderr, "usage: cablink ROOT ping [--wait MS]\n       cablink ROOT status FRAME STAGE\n");
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string command = argv[2];
  int waitMs = kDefaultWaitMs;
  // Stops one short of the end so that a value follows; a trailing --wait leaves the default. If
  // it is given twice, the last one counts.
  for (int i = 3; i + 1 < argc; i++)
    if (!strcmp(argv[i], "--wait")) waitMs = atoi(argv[i + 1]);
  if (command != "ping" && !(command == "status" && argc >= 5)) return Usage();
  // Has to come before the setting is read, since that is looked up under this root.
  setenv("QUENDLE_ROOT", argv[1], 1);
  CabLinkSetting s;
  CabLinkReadSetting(&s);
  // The game's ports the other way round.
  int rc = UdpCmdInit(s.recvPort, s.sendPort);
  if (rc != 0) {
    fprintf(stderr, "cablink: the channel did not open (%d) on port %d\n", rc, s.sendPort);
    return kExitChannel;
  }
  UdpCmdSetAddress(s.address);
  char unit[32];
  snprintf(unit, sizeof unit, "cablink-%d", int(getpid()));
  gId = CabLinkMakeId("", unit);
  UdpCmdSetId(gId);
  // Set before the ping goes out, so an early answer finds the handler in place.
  UdpCmdSetHandler(UDP_CMD_DEFAULT, OnPacket);
  if (command == "status") {
    // A status report is sent once and no answer is awaited.
    int32_t status[2] = {int32_t(atoi(argv[3])), int32_t(atoi(argv[4]))};
    rc = UdpCmdSend(CABLINK_CMD_STATUS, 0, status, int(sizeof status));
    printf("status report frame %d, stage %d from %u: %s\n", status[0], status[1], gId, rc == 1 ? "sent" : "not sent");
    UdpCmdClose();
    return rc == 1 ? kExitOk : kExitChannel;
  }
  if (UdpCmdSend(CABLINK_CMD_PING, 0, nullptr, 0) != 1) {
    fprintf(stderr, "cablink: the ping was not sent\n");
    return kExitChannel;
  }
  int64_t end = NowMs() + waitMs;
  while (!gAnswered && NowMs() < end) {
    // Waiting packets are handled one after another without sleeping. The poll below starts once
    // there are none, and its short slice keeps the overrun past the deadline to about 20 ms.
    if (UdpCmdPoll() != UDP_CMD_NOTHING) continue;
    pollfd p = {UdpCmdReceiveFd(), POLLIN, 0};
    poll(&p, 1, kSliceMs);
  }
  UdpCmdClose();
  if (!gAnswered) {
    printf("ping from %u: no answer\n", gId);
    return kExitNoAnswer;
  }
  printf("ping from %u answered by %u for %u%s\n", gId, gAnswerFrom, gAnswerFor, gAnswerFor == gId ? "" : " (not ours)");
  // An answer meant for another id ends the wait as well, but counts as no answer.
  return gAnswerFor == gId ? kExitOk : kExitNoAnswer;
}
