// The link in use found in a network namespace of the test's own child, with tun devices as the
// cellular and the wireless link and a veth pair as eth0: each stage changes the links, then the
// child sends back what detection found, and the servers' refresh in that namespace.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audits/aud_store.h"
#include "core/fs.h"
#include "online/links/netlink.h"
#include "support/testroot.h"

namespace {

constexpr int kChildSeconds = 120;
enum { kStageOk = 1, kStageSetupFailed = 2 };
enum { kChildOk = 0, kChildNoNamespace = 2, kChildNoTun = 3, kChildIo = 4 };

// What the child found at one stage.
struct Found {
  int32_t status;
  NetConnInfo detected;  // the system record after detection, or the page's record
  NetConnInfo system;    // the system record after the stage
  int32_t eth0Link;      // the state detection stored
  int32_t linkNow;       // NetEth0LinkUp at the stage
  int32_t refreshed;     // NetRefreshServers' result (refresh stages)
};

enum Step { kDetect, kDetails, kRefresh };
struct Stage {
  const char* name;
  std::vector<std::string> commands;  // "ip " commands in the namespace
  Step step;
};

const std::vector<Stage>& Stages() {
  static const std::vector<Stage> stages = {
      {"no link at all", {"link set lo up"}, kDetect},
      {"eth0 up with its default route",
       {"link add eth0 type veth peer name qpeer0", "addr add 10.9.8.7/24 dev eth0", "link set eth0 up",
        "link set qpeer0 up", "route add default via 10.9.8.1 dev eth0"},
       kDetect},
      {"eth0's far end down", {"link set qpeer0 down"}, kDetect},
      {"wlan0 alone",
       {"link del eth0", "tuntap add dev wlan0 mode tun", "addr add 192.168.7.5/24 dev wlan0", "link set wlan0 up",
        "route add default via 192.168.7.1 dev wlan0 onlink"},
       kDetect},
      {"ppp0 beside wlan0",
       {"tuntap add dev ppp0 mode tun", "addr add 10.64.0.2 peer 10.64.0.1 dev ppp0", "link set ppp0 up"},
       kDetect},
      {"the details page after ppp0 went", {"link del ppp0"}, kDetails},
      {"refresh: localhost and a failed look-up", {}, kRefresh},
  };
  return stages;
}

bool Ip(const std::string& args) { return system(("ip " + args + " >/dev/null 2>&1").c_str()) == 0; }

bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

const NetServerSource kRefreshSource = {"localhost", 3306, "no-such-host.invalid", 443};

[[noreturn]] void Child(int fd) {
  if (unshare(CLONE_NEWNET) != 0) _exit(kChildNoNamespace);
  for (const Stage& s : Stages()) {
    Found f{};
    f.status = kStageOk;
    for (const std::string& c : s.commands) {
      if (!Ip(c)) {
        f.status = kStageSetupFailed;
        if (c.find("tuntap") != std::string::npos) _exit(kChildNoTun);
      }
    }
    if (s.step == kDetect) {
      NetDetectConnection();
      f.detected = *NetConnInfoRecord();
      f.eth0Link = NetEth0LinkState();
    } else if (s.step == kDetails) {
      int link = -7;
      NetGetConnDetails(&f.detected, &link);
      f.eth0Link = link;
    } else {
      NetSetServerSource(&kRefreshSource);
      f.refreshed = NetRefreshServers(nullptr);
      NetSetServerSource(nullptr);
    }
    f.system = *NetConnInfoRecord();
    f.linkNow = NetEth0LinkUp();
    if (!WriteAll(fd, &f, sizeof f)) _exit(kChildIo);
  }
  _exit(kChildOk);
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads the child's stages until it ends or the deadline passes; its exit code.
int Collect(pid_t pid, int fd, std::vector<Found>* out) {
  int64_t end = NowMs() + kChildSeconds * 1000;
  std::string bytes;
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    int64_t left = end - NowMs();
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(&p, 1, int(left)) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    bytes.append(buf, size_t(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  for (size_t at = 0; at + sizeof(Found) <= bytes.size(); at += sizeof(Found)) {
    Found f;
    memcpy(&f, bytes.data() + at, sizeof f);
    out->push_back(f);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Dotted(uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN] = "";
  in_addr a{networkOrder};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

TEST(NetLinkNamespace, TheLinkInUseFollowsTheInterfaces) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root: this run is not root";
  qtest::TempRoot root;
  ASSERT_EQ(FsMakePath("/ordwynuser/aud"), 0);
  char stored[NET_CONN_ADDRESS_TEXT] = "10.1.2.3";
  ASSERT_EQ(AudSaveNamedFile(NET_FILE_SERVER_FILE, stored, sizeof stored, nullptr, 0), 0);
  *NetConnInfoRecord() = {};
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    Child(fds[1]);
  }
  close(fds[1]);
  std::vector<Found> found;
  int code = Collect(pid, fds[0], &found);
  close(fds[0]);
  if (code == kChildNoNamespace) GTEST_SKIP() << "this machine does not let the test's child make a network namespace";
  if (code == kChildNoTun) GTEST_SKIP() << "this machine cannot make tun devices in a network namespace";
  ASSERT_EQ(code, kChildOk);
  ASSERT_EQ(found.size(), Stages().size());
  for (size_t i = 0; i < found.size(); i++) EXPECT_EQ(found[i].status, kStageOk) << Stages()[i].name;

  // No interface has an address: Ethernet is assumed, with no address and no eth0 at all.
  const NetConnInfo& none = found[0].detected;
  EXPECT_EQ(none.connectionType, NET_CONN_ETHERNET);
  EXPECT_STREQ(none.interfaceName, "eth0");
  EXPECT_STREQ(none.description, "Ethernet (DSL/Cable Modem)");
  EXPECT_EQ(none.address, 0u);
  EXPECT_STREQ(none.gateway, "0.0.0.0");
  EXPECT_EQ(found[0].eth0Link, NET_LINK_ERROR);

  const NetConnInfo& eth = found[1].detected;
  EXPECT_EQ(eth.connectionType, NET_CONN_ETHERNET);
  EXPECT_EQ(Dotted(eth.address), "10.9.8.7");
  EXPECT_EQ(Dotted(eth.netmask), "255.255.255.0");
  EXPECT_STREQ(eth.gateway, "10.9.8.1");
  EXPECT_STREQ(eth.routeInterface, "eth0");
  EXPECT_EQ(found[1].eth0Link, NET_LINK_UP);
  EXPECT_EQ(found[2].eth0Link, NET_LINK_DOWN);
  EXPECT_EQ(found[2].linkNow, NET_LINK_DOWN);

  const NetConnInfo& wlan = found[3].detected;
  EXPECT_EQ(wlan.connectionType, NET_CONN_WLAN0);
  EXPECT_STREQ(wlan.interfaceName, "wlan0");
  EXPECT_STREQ(wlan.description, "");
  EXPECT_EQ(Dotted(wlan.address), "192.168.7.5");
  EXPECT_STREQ(wlan.gateway, "192.168.7.1");
  EXPECT_STREQ(wlan.routeInterface, "wlan0");
  EXPECT_EQ(found[3].eth0Link, NET_LINK_ERROR);

  // With both up the cellular link is the one in use; its gateway is not asked.
  const NetConnInfo& cell = found[4].detected;
  EXPECT_EQ(cell.connectionType, NET_CONN_CELLULAR);
  EXPECT_STREQ(cell.interfaceName, "ppp0");
  EXPECT_STREQ(cell.description, "Cellular");
  EXPECT_STREQ(cell.gateway, "N/A");
  EXPECT_EQ(Dotted(cell.address), "10.64.0.2");
  EXPECT_EQ(Dotted(cell.netmask), "255.255.255.255");

  // The page sees wlan0 again; the system keeps the type found at start-up.
  EXPECT_EQ(found[5].detected.connectionType, NET_CONN_WLAN0);
  EXPECT_STREQ(found[5].detected.gateway, "192.168.7.1");
  EXPECT_EQ(found[5].eth0Link, NET_LINK_ERROR);
  EXPECT_EQ(found[5].system.connectionType, NET_CONN_CELLULAR);

  // "localhost" is looked up; the file server's name fails and its stored address stands.
  EXPECT_EQ(found[6].refreshed, 1);
  EXPECT_STREQ(found[6].system.dbAddress, "127.0.0.1");
  EXPECT_STREQ(found[6].system.dbHost, "localhost");
  EXPECT_STREQ(found[6].system.fileAddress, "10.1.2.3");
  EXPECT_EQ(found[6].system.filePort, 443);
}

}  // namespace
