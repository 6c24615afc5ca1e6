// The datagram channel and the linked-cabinet sync against a peer socket on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/sys.h"
#include "online/links/cablink.h"
#include "online/links/udpcmd.h"
#include "support/testroot.h"
#include "support/udp_peer.h"

namespace {

std::vector<std::string> gLog;
void Sink(const char* line) { gLog.push_back(line); }

std::string Packet(int32_t command, uint32_t sender, int32_t value, int32_t length, const std::string& payload) {
  int32_t words[5] = {command, int32_t(sender), value, length, 0};
  return std::string(reinterpret_cast<const char*>(words), sizeof words) + payload;
}

std::vector<UdpCmdPacket> gSeen;
std::vector<std::string> gPayloads;
void Record(const UdpCmdPacket* p) {
  gSeen.push_back(*p);
  gPayloads.push_back(p->payload ? std::string(reinterpret_cast<const char*>(p->payload), size_t(p->length)) : "");
}
std::vector<int> gDefaulted;
void Default(const UdpCmdPacket* p) { gDefaulted.push_back(p->command); }

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    gSeen.clear();
    gPayloads.clear();
    gDefaulted.clear();
    SysSetLogSink(Sink);
    peer_ = qtest::UdpLoopbackSocket(&peerPort_);
    ownPort_ = qtest::FreeUdpPort();
  }
  void TearDown() override {
    UdpCmdClose();
    NetCabLinkSetClock(nullptr);
    close(peer_);
    SysSetLogSink(nullptr);
  }
  void Open() {
    ASSERT_EQ(UdpCmdInit(peerPort_, ownPort_), 0);
    UdpCmdSetAddress("127.0.0.1");
  }
  void Send(const std::string& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(ownPort_));
    ASSERT_EQ(sendto(peer_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              ssize_t(bytes.size()));
  }
  // Polls until the channel takes a datagram (a generous deadline for a busy machine).
  int PollOne() {
    for (int i = 0; i < 500; i++) {
      int rc = UdpCmdPoll();
      if (rc != UDP_CMD_NOTHING) return rc;
      pollfd p = {UdpCmdReceiveFd(), POLLIN, 0};
      poll(&p, 1, 20);
    }
    return UDP_CMD_NOTHING;
  }
  std::string Receive() {
    pollfd p = {peer_, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return "";
    char buf[2000];
    ssize_t n = recv(peer_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, size_t(n)) : "";
  }
  static int32_t WordAt(const std::string& s, size_t at) {
    int32_t v = 0;
    if (s.size() >= at + 4) memcpy(&v, s.data() + at, 4);
    return v;
  }
  bool Logged(const std::string& text) const {
    for (const std::string& l : gLog)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  int peer_ = -1, peerPort_ = 0, ownPort_ = 0;
  qtest::TempRoot root_;
};

TEST_F(ChannelTest, SendsUpToTheLargestPayloadAndRefusesMore) {
  Open();
  UdpCmdSetId(0xABCD);
  std::string payload(1380, 'p');
  EXPECT_EQ(UdpCmdSend(9, 77, payload.data(), 1380), 1);
  std::string got = Receive();
  ASSERT_EQ(got.size(), 1400u);
  EXPECT_EQ(WordAt(got, 0), 9);
  EXPECT_EQ(uint32_t(WordAt(got, 4)), 0xABCDu);
  EXPECT_EQ(WordAt(got, 8), 77);
  EXPECT_EQ(WordAt(got, 12), 1380);
  EXPECT_EQ(WordAt(got, 16), 0);
  EXPECT_EQ(got.substr(20), payload);
  std::string more(1381, 'p');
  EXPECT_EQ(UdpCmdSend(9, 0, more.data(), 1381), -1);
  EXPECT_EQ(UdpCmdSend(9, 0, more.data(), -1), -1);
  EXPECT_EQ(UdpCmdSend(9, 0, nullptr, 0), 1);
  EXPECT_EQ(Receive().size(), 20u);
}

TEST_F(ChannelTest, PacketsReachTheirHandlerOrTheDefault) {
  Open();
  EXPECT_EQ(UdpCmdPoll(), UDP_CMD_NOTHING);  // nothing waiting: at once
  EXPECT_EQ(UdpCmdSetHandler(5, Record), 0);
  EXPECT_EQ(UdpCmdSetHandler(127, Record), 0);
  EXPECT_EQ(UdpCmdSetHandler(128, Record), -1);
  EXPECT_EQ(UdpCmdSetHandler(-2, Record), -1);
  EXPECT_EQ(UdpCmdSetHandler(UDP_CMD_DEFAULT, Default), 0);
  Send(Packet(5, 42, 3, 4, "abcd"));
  ASSERT_EQ(PollOne(), UDP_CMD_HANDLED);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].sender, 42u);
  EXPECT_EQ(gSeen[0].value, 3);
  EXPECT_EQ(gPayloads[0], "abcd");
  Send(Packet(5, 42, 3, 0, ""));
  ASSERT_EQ(PollOne(), UDP_CMD_HANDLED);
  EXPECT_EQ(gSeen[1].payload, nullptr);
  for (int command : {6, 200, -5}) {
    Send(Packet(command, 42, 0, 0, ""));
    ASSERT_EQ(PollOne(), UDP_CMD_HANDLED);
  }
  EXPECT_EQ(gDefaulted, (std::vector<int>{6, 200, -5}));
  EXPECT_EQ(UdpCmdDroppedCount(), 0);
}

TEST_F(ChannelTest, ShortOverlongAndLyingDatagramsAreDroppedAndCounted) {
  Open();
  UdpCmdSetHandler(UDP_CMD_DEFAULT, Default);
  const std::string cases[] = {
      std::string(10, '\0'),                          // under a header
      "",                                              // empty
      Packet(1, 2, 3, 8, "abcd"),                      // says 8, carries 4
      Packet(1, 2, 3, 1381, std::string(1380, 'x')),   // above the largest payload
      Packet(1, 2, 3, -1, ""),
      Packet(1, 2, 3, 4, std::string(1390, 'x')),      // 1410 bytes: longer than a packet
  };
  int dropped = 0;
  for (const std::string& c : cases) {
    Send(c);
    EXPECT_EQ(PollOne(), UDP_CMD_DROPPED) << c.size();
    EXPECT_EQ(UdpCmdDroppedCount(), ++dropped);
  }
  EXPECT_TRUE(gDefaulted.empty());
  UdpCmdPacket p;
  std::string ok = Packet(1, 2, 3, 4, "abcdEXTRA");
  ASSERT_EQ(UdpCmdDecode(reinterpret_cast<const uint8_t*>(ok.data()), int(ok.size()), &p), 1);
  EXPECT_EQ(p.length, 4);
}

TEST_F(ChannelTest, OnlyTheCabinetsOwnNetworksCount) {
  EXPECT_EQ(UdpCmdFromOwnNetwork("127.0.0.1"), 1);
  EXPECT_EQ(UdpCmdFromOwnNetwork("127.8.9.10"), 1);
  EXPECT_EQ(UdpCmdFromOwnNetwork("203.0.113.7"), 0);  // a documentation network, never ours
  EXPECT_EQ(UdpCmdFromOwnNetwork(""), 0);
  EXPECT_EQ(UdpCmdFromOwnNetwork("not an address"), 0);
  EXPECT_EQ(UdpCmdFromOwnNetwork(nullptr), 0);
  struct Case {
    const char* name;
    int own;
  } cases[] = {{"eth0", 1}, {"enp3s0", 1}, {"wlan0", 1}, {"wlp2s0", 1}, {"ppp0", 0},
               {"wwan0", 0}, {"docker0", 0}, {"tun0", 0}, {"", 0}, {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(UdpCmdOwnInterface(c.name), c.own) << (c.name ? c.name : "null");
}

TEST_F(ChannelTest, APortInUseFailsTheBind) {
  int busy = 0;
  int fd = qtest::UdpLoopbackSocket(&busy);
  int port = 0;
  {
    // The receive socket binds every address: take the port there too.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    close(fd);
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  EXPECT_EQ(UdpCmdInit(peerPort_, port), UDP_CMD_EBIND);
  close(fd);
}

// ---- The linked cabinets ----------------------------------------------------------------------

class CabLinkTest : public ChannelTest {
 protected:
  void Start() {
    root_.write("ordwynsys/dipsw/cablink", "127.0.0.1 " + std::to_string(peerPort_) + " " + std::to_string(ownPort_) + "\n");
    ASSERT_EQ(NetCabLinkInit(), 0);
    ASSERT_NE(NetCabLinkId(), 0u);
  }
};

TEST_F(CabLinkTest, APingIsAnsweredWithThePingersIdAndOwnPacketsAreIgnored) {
  Start();
  Send(Packet(CABLINK_CMD_PING, NetCabLinkId(), 0, 0, ""));  // our own broadcast
  ASSERT_EQ(PollOne(), UDP_CMD_HANDLED);
  EXPECT_FALSE(Logged("Sending ping reply"));
  Send(Packet(CABLINK_CMD_PING, 0x5151, 0, 0, ""));
  ASSERT_EQ(PollOne(), UDP_CMD_HANDLED);
  EXPECT_TRUE(Logged("Sending ping reply"));
  std::string reply = Receive();
  ASSERT_EQ(reply.size(), 20u);
  EXPECT_EQ(WordAt(reply, 0), CABLINK_CMD_PING_ANSWER);
  EXPECT_EQ(uint32_t(WordAt(reply, 4)), NetCabLinkId());
  EXPECT_EQ(WordAt(reply, 8), 0x5151);
  EXPECT_EQ(NetCabLinkAnswerTime(), 0);
  Send(Packet(CABLINK_CMD_PING_ANSWER, 0x5151, int32_t(NetCabLinkId()), 0, ""));
  ASSERT_EQ(PollOne(), UDP_CMD_HANDLED);
  EXPECT_NE(NetCabLinkAnswerTime(), 0);
}

TEST_F(CabLinkTest, AStatusReportIsTakenAndLoggedWithTheOwnFrame) {
  Start();
  for (int i = 0; i < 3; i++) NetCabLinkFrame();
  int32_t status[2] = {1234, 5};
  Send(Packet(CABLINK_CMD_STATUS, 77, 0, 8, std::string(reinterpret_cast<const char*>(status), 8)));
  ASSERT_EQ(PollOne(), UDP_CMD_HANDLED);
  int frame = 0, stage = 0;
  NetCabLinkPeerStatus(&frame, &stage);
  EXPECT_EQ(frame, 1234);
  EXPECT_EQ(stage, 5);
  EXPECT_TRUE(Logged("Recv'd status report from 77: frame 1234, stage 5 (I am frame 3, stage &d)")) << gLog.back();
  // A report without its two words changes nothing and counts as dropped.
  Send(Packet(CABLINK_CMD_STATUS, 77, 0, 4, "abcd"));
  ASSERT_EQ(PollOne(), UDP_CMD_HANDLED);
  NetCabLinkPeerStatus(&frame, &stage);
  EXPECT_EQ(frame, 1234);
  EXPECT_EQ(UdpCmdDroppedCount(), 1);
}

TEST_F(CabLinkTest, TheFramePollTakesSixteenDatagramsAtMost) {
  Start();
  for (int i = 0; i < 20; i++) Send(Packet(9, 77, 0, 0, ""));
  pollfd p = {UdpCmdReceiveFd(), POLLIN, 0};
  poll(&p, 1, 5000);
  int before = NetCabLinkFrameCount();
  EXPECT_EQ(NetCabLinkPoll(), 16);
  EXPECT_EQ(NetCabLinkFrameCount(), before + 1);
  int rest = 0;
  for (int i = 0; i < 50 && rest < 4; i++) {
    rest += NetCabLinkPoll();
    poll(&p, 1, 20);
  }
  EXPECT_EQ(rest, 4);
}

int64_t gUs = 0;
int64_t StepClock() { return gUs += 50000; }  // each look at the clock moves it 50 ms

TEST_F(CabLinkTest, WaitEndsWhenEveryPassIsAnsweredOrAfterASecondUnanswered) {
  Start();
  NetCabLinkSetClock(StepClock);
  // Seven answers waiting: the first ends the search, one for each of the six passes.
  for (int i = 0; i < 7; i++) Send(Packet(CABLINK_CMD_PING_ANSWER, 88, 0, 0, ""));
  pollfd p = {UdpCmdReceiveFd(), POLLIN, 0};
  poll(&p, 1, 5000);
  EXPECT_EQ(NetCabLinkWait(), 0);
  int pings = 0;
  while (Receive().size() == 20u && ++pings < 7) {
  }
  EXPECT_EQ(pings, 7);
  // One answer only: the first pass goes unanswered.
  Send(Packet(CABLINK_CMD_PING_ANSWER, 88, 0, 0, ""));
  poll(&p, 1, 5000);
  int64_t from = gUs;
  EXPECT_EQ(NetCabLinkWait(), -1);
  EXPECT_GE(gUs - from, kCabLinkResendUs);
}

TEST_F(CabLinkTest, TheSettingTheIdAndAChannelThatCannotOpen) {
  CabLinkSetting s;
  CabLinkReadSetting(&s);
  EXPECT_STREQ(s.address, "255.255.255.255");
  EXPECT_EQ(s.sendPort, 10000);
  EXPECT_EQ(s.recvPort, 10000);
  root_.write("ordwynsys/dipsw/cablink", "127.0.0.1 70000 5\n");
  CabLinkReadSetting(&s);
  EXPECT_EQ(s.sendPort, 10000);
  EXPECT_TRUE(Logged("CabLink: "));
  EXPECT_NE(CabLinkMakeId("02:00:00:00:00:01", "1"), CabLinkMakeId("02:00:00:00:00:01", "2"));
  EXPECT_NE(CabLinkMakeId("02:00:00:00:00:01", "1"), CabLinkMakeId("02:00:00:00:00:02", "1"));
  // The receive port held by another socket: logged, and the init still succeeds.
  int busy = 0;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  busy = ntohs(a.sin_port);
  root_.write("ordwynsys/dipsw/cablink", "127.0.0.1 " + std::to_string(peerPort_) + " " + std::to_string(busy) + "\n");
  gLog.clear();
  EXPECT_EQ(NetCabLinkInit(), 0);
  EXPECT_TRUE(Logged("CabLink: the channel did not open"));
  close(fd);
}

}  // namespace
