// Two cabinets, each in a network namespace of its own joined by a veth pair, find each other by
// broadcast on port 10000 with the default setting: a ping is answered, a status report taken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "online/links/cablink.h"
#include "online/links/udpcmd.h"
#include "support/testroot.h"

namespace {

constexpr int kChildMs = 60000;
constexpr int kSliceMs = 20, kResendMs = 200, kReports = 10;
enum { kChildOk = 0, kChildNoNamespace = 2, kChildTimedOut = 3 };

bool Shell(const std::string& cmd) { return system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Slice() {
  pollfd p = {UdpCmdReceiveFd(), POLLIN, 0};
  poll(&p, 1, kSliceMs);
}

// In the child: joins the namespace and plays one cabinet; the exit code tells how it went.
[[noreturn]] void Cabinet(const std::string& ns, bool asks) {
  int fd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) _exit(kChildNoNamespace);
  NetCabLinkInit();
  int64_t end = NowMs() + kChildMs, nextSend = 0;
  int reports = 0;
  while (NowMs() < end) {
    NetCabLinkPoll();
    int frame = 0;
    NetCabLinkPeerStatus(&frame, nullptr);
    if (!asks && frame == 1234) _exit(kChildOk);
    if (asks && NowMs() >= nextSend) {
      nextSend = NowMs() + kResendMs;
      if (NetCabLinkAnswerTime() == 0) {
        UdpCmdSend(CABLINK_CMD_PING, 0, nullptr, 0);
      } else {
        int32_t status[2] = {1234, 5};
        UdpCmdSend(CABLINK_CMD_STATUS, 0, status, int(sizeof status));
        if (++reports == kReports) _exit(kChildOk);
      }
    }
    Slice();
  }
  _exit(kChildTimedOut);
}

int WaitChild(pid_t pid) {
  int status = 0;
  int64_t end = NowMs() + 2 * kChildMs;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (NowMs() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    poll(nullptr, 0, kSliceMs);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CabLinkNamespaces, TwoCabinetsOnAVethPairAnswerEachOther) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root: this run is not root";
  qtest::TempRoot root;
  std::string id = std::to_string(getpid());
  std::string a = "qlinka" + id, b = "qlinkb" + id, va = "qla" + id, vb = "qlb" + id;
  bool made = Shell("ip netns add " + a) && Shell("ip netns add " + b) &&
              Shell("ip link add " + va + " type veth peer name " + vb) && Shell("ip link set " + va + " netns " + a) &&
              Shell("ip link set " + vb + " netns " + b);
  int n = 1;
  for (const auto& [ns, dev] : {std::pair{a, va}, std::pair{b, vb}}) {
    std::string in = "ip -n " + ns + " ";
    made = made && Shell(in + "link set " + dev + " name eth0") &&
           Shell(in + "addr add 10.77.0." + std::to_string(n++) + "/24 broadcast 10.77.0.255 dev eth0") &&
           Shell(in + "link set eth0 up") && Shell(in + "link set lo up") && Shell(in + "route add default dev eth0");
  }
  if (!made) {
    Shell("ip netns del " + a);
    Shell("ip netns del " + b);
    GTEST_SKIP() << "this machine cannot make network namespaces with a veth pair";
  }
  pid_t answering = fork();
  if (answering == 0) Cabinet(a, false);
  pid_t asking = fork();
  if (asking == 0) Cabinet(b, true);
  int answered = WaitChild(answering);
  int asked = WaitChild(asking);
  Shell("ip netns del " + a);
  Shell("ip netns del " + b);
  EXPECT_EQ(answered, kChildOk) << "the answering cabinet took no status report";
  EXPECT_EQ(asked, kChildOk) << "the asking cabinet got no answer to its ping";
}

}  // namespace
