#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/base/arp.h"
#include "core/base/net.h"
#include "core/base/net_local.h"
#include "core/base/ping.h"
#include "core/base/stopwatch.h"
#include "core/root.h"
#include "support/testroot.h"

namespace {

uint64_t g_fakeUs = 0;
uint64_t FakeMicros() { return g_fakeUs; }

struct FakeClock {
  FakeClock() {
    g_fakeUs = 1000000000ull;
    ClockSetMicrosSource(FakeMicros);
  }
  ~FakeClock() { ClockSetMicrosSource(nullptr); }
};

// Points /proc at a fixture folder for the test's lifetime.
struct ProcFixture {
  qtest::TempDir dir;
  ProcFixture() { SysSetProcRoot(dir.path().c_str()); }
  ~ProcFixture() { SysSetProcRoot(nullptr); }
  void write(const std::string& rel, const std::string& text) {
    std::string path = dir.path() + "/" + rel;
    std::string folder = path.substr(0, path.rfind('/'));
    mkdir(folder.c_str(), 0755);
    ASSERT_TRUE(qtest::WriteFile(path, text));
  }
};

int64_t LocalTime(int year, int month, int day) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return (int64_t)mktime(&tm);
}

bool HaveRawSockets() {
  int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string ReadProcSys(const char* path) {
  return qtest::ReadFile(path);
}

}  // namespace

TEST(BaseClock, StopwatchAccumulatesRunningIntervals) {
  FakeClock clock;
  Stopwatch sw;
  StopwatchReset(&sw);
  StopwatchStart(&sw);
  g_fakeUs += 2000;
  StopwatchStop(&sw);
  StopwatchStart(&sw);
  g_fakeUs += 1000;
  StopwatchStart(&sw);  // while running: no effect
  g_fakeUs += 2000;
  EXPECT_EQ(StopwatchMicros(&sw), 5000u);  // running interval included
  StopwatchStop(&sw);
  StopwatchStop(&sw);  // not running: nothing added
  EXPECT_EQ(StopwatchMicros(&sw), 5000u);
  EXPECT_EQ(StopwatchMillis(&sw), 5u);
  EXPECT_EQ(sw.starts, 2);
  EXPECT_EQ(sw.running, 0);
  EXPECT_EQ(StopwatchMicros(nullptr), 0u);
  EXPECT_EQ(ClockMillis(), g_fakeUs / 1000);
}

TEST(BaseClock, CalendarDaysAndNow) {
  EXPECT_EQ(ClockDaysBetween(LocalTime(2001, 1, 1), LocalTime(1999, 12, 31), 0), 367);
  EXPECT_EQ(ClockDaysBetween(LocalTime(1999, 12, 31), LocalTime(2001, 1, 1), 0), -367);
  EXPECT_EQ(ClockDaysBetween(LocalTime(1999, 12, 31), LocalTime(2001, 1, 1), 1), 367);
  EXPECT_EQ(ClockDaysBetween(LocalTime(2024, 3, 1), LocalTime(2024, 2, 28), 0), 2);
  EXPECT_EQ(ClockDaysBetween(LocalTime(2101, 1, 1), LocalTime(2100, 1, 1), 0), 365);

  FakeClock clock;
  g_fakeUs = 86400ull * 1000000ull + 5;  // 2 January 1970, 00:00:00 UTC
  struct tm tm;
  EXPECT_EQ(ClockNowTm(&tm, CLOCK_TM_UTC), 86400);
  EXPECT_EQ(tm.tm_mday, 2);
  EXPECT_EQ(tm.tm_year, 70);
  EXPECT_EQ(ClockNowTm(nullptr, 0), -1);
}

TEST(BaseClock, CpuMhzFromTheFixture) {
  ProcFixture proc;
  EXPECT_EQ(CpuMhz(), 0.0f);  // no file
  proc.write("cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu MHz\t\t: 2400.125\n"
                        "cpu MHz\t\t: 1.0\n");
  EXPECT_FLOAT_EQ(CpuMhz(), 2400.125f);
  proc.write("cpuinfo", "processor\t: 0\nflags\t: fpu\n");
  EXPECT_EQ(CpuMhz(), 0.0f);
}

TEST(BaseNet, DefaultGatewayFromTheRouteTable) {
  ProcFixture proc;
  char gw[32], name[32];
  EXPECT_EQ(NetGetDefaultGateway(gw, sizeof gw, name, sizeof name), -1);
  const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU"
                             "\tWindow\tIRTT\n";
  proc.write("net/route", header +
                              "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");
  EXPECT_EQ(NetGetDefaultGateway(gw, sizeof gw, name, sizeof name), 0);
  EXPECT_STREQ(gw, "0.0.0.0");
  EXPECT_STREQ(name, "");
  proc.write("net/route", header +
                              "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                              "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                              "wlan0\t00000000\t010A0A0A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
  EXPECT_EQ(NetGetDefaultGateway(gw, sizeof gw, name, sizeof name), 0);
  EXPECT_STREQ(gw, "10.10.10.1");  // the last default route wins
  EXPECT_STREQ(name, "wlan0");
}

TEST(BaseNet, LoopbackInterfaceInformation) {
  uint32_t addr = 1, mask = 1;
  ASSERT_EQ(NetIfGetAddress("lo", &addr, &mask), 0);
  EXPECT_EQ(addr, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(mask, htonl(0xFF000000u));
  EXPECT_EQ(NetIfGetAddress("nosuchif0", &addr, &mask), -1);
  EXPECT_EQ(addr, 0u);
  EXPECT_EQ(NetIfGetAddress("a-name-of-16-chr", &addr, &mask), -1);
  char mac[18];
  ASSERT_EQ(NetIfGetMac("lo", mac), 0);
  EXPECT_STREQ(mac, "00:00:00:00:00:00");
  EXPECT_EQ(NetIfGetMac("nosuchif0", mac), -1);
  EXPECT_EQ(NetIfLinkUp("lo"), 1);
  EXPECT_EQ(NetIfLinkUp("nosuchif0"), -1);
  char host[256];
  ASSERT_EQ(NetGetHostName(host, sizeof host), 0);
  EXPECT_GT(strlen(host), 0u);
}

TEST(BaseNet, ResolveHost) {
  char out[32];
  ASSERT_EQ(NetResolveHost("127.0.0.1", out, sizeof out), 0);
  EXPECT_STREQ(out, "127.0.0.1");
  ASSERT_EQ(NetResolveHost("localhost", out, sizeof out), 0);
  EXPECT_STREQ(out, "127.0.0.1");
  EXPECT_EQ(NetResolveHost("", out, sizeof out), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(NetResolveHost("127.0.0.1", out, 4), -1);  // never cut
}

namespace {

std::atomic<int> g_lookups{0};
std::atomic<bool> g_release{false};

int GatedLookup(const char* name, char* dest, int size) {
  g_lookups++;
  while (!g_release.load()) sched_yield();
  if (strcmp(name, "bad") == 0) return -1;
  snprintf(dest, (size_t)size, "10.0.0.%d", (int)strlen(name));
  return 0;
}

int PollAsync(const char* name, char* out, int size) {
  int rc;
  while ((rc = NetResolveHostAsync(name, out, size)) == 2) sched_yield();
  return rc;
}

}  // namespace

TEST(BaseNet, AsyncLookupKeepsOneAtATime) {
  NetResolveResetSlot();
  NetResolveSetLookup(GatedLookup);
  g_lookups = 0;
  g_release = false;
  char out[32];
  EXPECT_EQ(NetResolveHostAsync("first", out, sizeof out), 2);
  while (g_lookups.load() == 0) sched_yield();
  EXPECT_EQ(NetResolveHostAsync("second", out, sizeof out), 2);  // busy: no second lookup
  EXPECT_EQ(NetResolveHostAsync("first", out, sizeof out), 2);
  g_release = true;
  ASSERT_EQ(PollAsync("first", out, sizeof out), 0);
  EXPECT_STREQ(out, "10.0.0.5");
  EXPECT_EQ(g_lookups.load(), 1);
  EXPECT_EQ(NetResolveHostAsync("bad", out, sizeof out), 2);
  EXPECT_EQ(PollAsync("bad", out, sizeof out), 3);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(NetResolveHostAsync(nullptr, out, sizeof out), 1);
  NetResolveSetLookup(nullptr);
}

TEST(BaseNet, PingChecksumFollowsRfc1071) {
  const uint8_t sample[8] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
  uint16_t sum = PingChecksum(sample, 8);
  uint8_t wire[2];
  memcpy(wire, &sum, 2);
  EXPECT_EQ(wire[0], 0x22);
  EXPECT_EQ(wire[1], 0x0D);
  uint8_t packet[10];
  memcpy(packet, sample, 8);
  memcpy(packet + 8, &sum, 2);
  EXPECT_EQ(PingChecksum(packet, 10), 0);
  const uint8_t odd[3] = {0x01, 0x02, 0x03};
  EXPECT_EQ(PingChecksum(odd, 3), (uint16_t)~(0x0201 + 0x03));
}

TEST(BaseNet, PingLoopback) {
  if (!HaveRawSockets()) GTEST_SKIP() << "needs root or CAP_NET_RAW for raw ICMP sockets";
  if (ReadProcSys("/proc/sys/net/ipv4/icmp_echo_ignore_all").rfind("1", 0) == 0)
    GTEST_SKIP() << "this machine ignores echo requests";
  PingExchange x = {};
  ASSERT_EQ(NetPingSend(&x, "127.0.0.1"), 0);
  EXPECT_STREQ(x.name, "127.0.0.1");
  PingIcmpHeader sent;
  memcpy(&sent, x.request, sizeof sent);
  EXPECT_EQ(sent.type, 8);
  EXPECT_EQ(x.request[6], 0x39);
  EXPECT_EQ(x.request[7], 0x30);
  EXPECT_EQ(PingChecksum(x.request, PING_PACKET_SIZE), 0);
  // Our own request comes back first on loopback: it must be dropped, not block the reply.
  ASSERT_EQ(NetPingReceive(&x), 0);
  EXPECT_EQ(x.header.type, 0);
  EXPECT_GE(x.replyMs, 0);
  x.timeout.tv_sec = 0;
  x.timeout.tv_usec = 0;
  EXPECT_EQ(NetPingReceive(&x), -9);  // time-out used up: at once
  NetPingClose(&x);
  EXPECT_EQ(x.fd, -1);
  EXPECT_EQ(x.buffer, nullptr);
  NetPingClose(&x);
  EXPECT_EQ(NetPingReceive(&x), -7);
  EXPECT_EQ(NetPingSend(&x, ""), -2);
}

namespace {

int SendIcmp(int fd, uint8_t type, uint16_t id) {
  uint8_t pkt[PING_PACKET_SIZE] = {};
  PingIcmpHeader h = {type, 0, 0, id, PING_SEQUENCE};
  memcpy(pkt, &h, sizeof h);
  h.checksum = PingChecksum(pkt, sizeof pkt);
  memcpy(pkt, &h, sizeof h);
  struct sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return (int)sendto(fd, pkt, sizeof pkt, 0, (struct sockaddr*)&to, sizeof to);
}

bool LoopbackUp() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  struct ifreq req = {};
  strcpy(req.ifr_name, "lo");
  bool ok = ioctl(fd, SIOCGIFFLAGS, &req) == 0;
  req.ifr_flags |= IFF_UP;
  ok = ok && ioctl(fd, SIOCSIFFLAGS, &req) == 0;
  close(fd);
  return ok;
}

// In a network namespace of its own where the kernel answers no echo: the exchange sees its own
// request, then a stray reply with another identifier, then its reply. 0 when the reply is found.
int StrayScenario() {
  if (unshare(CLONE_NEWNET) != 0) return 77;
  if (!LoopbackUp()) return 10;
  if (!qtest::WriteFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1\n")) return 11;
  PingExchange x = {};
  if (NetPingSend(&x, "127.0.0.1") != 0) return 12;
  int other = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  uint16_t id = (uint16_t)(getpid() & 0xFFFF);
  if (SendIcmp(other, 0, (uint16_t)(id ^ 0x5A5A)) < 0 || SendIcmp(other, 0, id) < 0) return 13;
  int rc = NetPingReceive(&x);
  bool ours = x.header.identifier == id;
  NetPingClose(&x);
  close(other);
  return rc != 0 ? 20 : (ours ? 0 : 21);
}

}  // namespace

TEST(BaseNet, PingDropsStrayPacketsInANamespace) {
  if (!HaveRawSockets()) GTEST_SKIP() << "needs root or CAP_NET_RAW for raw ICMP sockets";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(StrayScenario());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot make a network namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace {
// The walk's own descriptor is counted each time alike.
int OpenDescriptors() {
  namespace fs = std::filesystem;
  return (int)std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}
}  // namespace

// Sending again on a used record gives back its socket and buffer (the buffer is the sanitizer
// build's leak check); a zeroed record owns nothing, not even descriptor 0.
TEST(BaseNet, PingSendOnAUsedRecordReleasesWhatItHeld) {
  PingExchange zero = {};
  bool stdinOpen = fcntl(0, F_GETFD) != -1;
  NetPingClose(&zero);
  EXPECT_EQ(fcntl(0, F_GETFD) != -1, stdinOpen);
  if (!HaveRawSockets()) GTEST_SKIP() << "needs root or CAP_NET_RAW for raw ICMP sockets";
  int before = OpenDescriptors();
  PingExchange x = {};
  ASSERT_EQ(NetPingSend(&x, "127.0.0.1"), PING_OK);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  for (int i = 0; i < 3; i++) ASSERT_EQ(NetPingSend(&x, "127.0.0.1"), PING_OK);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  EXPECT_EQ(NetPingSend(&x, ""), PING_ENOHOST);  // a refused send releases the old one too
  EXPECT_EQ(OpenDescriptors(), before);
  NetPingClose(&x);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(BaseNet, ArpFormatAndCheck) {
  const uint8_t mac[6] = {0x02, 0xFC, 0x00, 0xAB, 0x10, 0x01};
  char text[18];
  EXPECT_EQ(ArpFormatMac(mac, 6, text), 17);
  EXPECT_STREQ(text, "02:fc:00:ab:10:01");
  uint8_t pkt[28] = {0, 1, 8, 0, 6, 4, 0, 1};
  memcpy(pkt + 8, mac, 6);
  ArpSetExpectedMac("02:fc:00:ab:10:01");
  EXPECT_STREQ(ArpGetExpectedMac(), "02:fc:00:ab:10:01");
  EXPECT_EQ(ArpCheckReply(pkt, sizeof pkt), 0);
  EXPECT_EQ(ArpCheckReply(pkt, 10), 1);  // cut short
  pkt[7] = 2;
  EXPECT_EQ(ArpCheckReply(pkt, sizeof pkt), 1);  // a reply, not a request
  pkt[7] = 1;
  ArpSetExpectedMac("02:fc:00:ab:10:02");
  EXPECT_EQ(ArpCheckReply(pkt, sizeof pkt), 1);
  ArpSetExpectedMac("");
  // The port test's own check takes the text it is given, not the stored one.
  struct {
    const char* mac;
    int length, opcode, want;
  } own[] = {{"02:fc:00:ab:10:01", 28, 1, 0}, {"02:fc:00:ab:10:02", 28, 1, 1},
             {"02:FC:00:AB:10:01", 28, 1, 1}, {"02:fc:00:ab:10:01", 13, 1, 1},
             {"02:fc:00:ab:10:01", 28, 2, 1}, {nullptr, 28, 1, 1}};
  for (auto& c : own) {
    pkt[7] = uint8_t(c.opcode);
    EXPECT_EQ(NetArpIsOwnRequest(pkt, c.length, c.mac), c.want)
        << (c.mac ? c.mac : "null") << " " << c.length << " " << c.opcode;
  }
  EXPECT_EQ(NetArpIsOwnRequest(nullptr, 28, "02:fc:00:ab:10:01"), 1);
}

TEST(BaseNet, ArpRequestComesBackOnLoopback) {
  int tx = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_ARP));
  if (tx < 0) GTEST_SKIP() << "needs root or CAP_NET_RAW for packet sockets";
  int rx = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_ARP));
  ASSERT_GE(rx, 0);
  struct sockaddr_ll me = {};
  me.sll_family = AF_PACKET;
  me.sll_protocol = htons(ETH_P_ARP);
  me.sll_ifindex = (int)if_nametoindex("lo");
  ASSERT_GT(me.sll_ifindex, 0);
  ASSERT_EQ(bind(rx, (struct sockaddr*)&me, sizeof me), 0);
  ASSERT_EQ(bind(tx, (struct sockaddr*)&me, sizeof me), 0);
  socklen_t len = sizeof me;
  ASSERT_EQ(getsockname(tx, (struct sockaddr*)&me, &len), 0);
  EXPECT_EQ(me.sll_halen, 6);
  struct sockaddr_ll dest = me;
  memset(dest.sll_addr, 0xFF, 6);
  struct in_addr src, dst;
  inet_pton(AF_INET, "127.0.0.1", &src);
  inet_pton(AF_INET, "127.0.0.2", &dst);
  ASSERT_EQ(NetArpSend(tx, src, dst, &me, &dest), 0);

  char own[18];
  ASSERT_EQ(NetIfGetMac("lo", own), 0);
  ArpSetExpectedMac(own);
  uint8_t buf[128];
  struct pollfd p = {rx, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  ssize_t n = recv(rx, buf, sizeof buf, 0);
  ASSERT_EQ(n, 28);
  EXPECT_EQ(buf[0] << 8 | buf[1], ARPHRD_LOOPBACK);  // the interface's own hardware type
  EXPECT_EQ(buf[2] << 8 | buf[3], 0x0800);
  EXPECT_EQ(memcmp(buf + 14, &src.s_addr, 4), 0);
  EXPECT_EQ(memcmp(buf + 18, dest.sll_addr, 6), 0);
  EXPECT_EQ(memcmp(buf + 24, &dst.s_addr, 4), 0);
  EXPECT_EQ(ArpCheckReply(buf, (int)n), 0);
  EXPECT_EQ(NetArpIsOwnRequest(buf, (int)n, own), 0);
  ArpSetExpectedMac("");
  close(tx);
  close(rx);
}
