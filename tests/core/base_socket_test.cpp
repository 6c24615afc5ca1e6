#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/socket.h"

namespace {

// A listening TCP socket on 127.0.0.1 with a kernel-chosen port.
struct Listener {
  int fd = -1;
  int port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (struct sockaddr*)&a, sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, (struct sockaddr*)&a, &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
};

// A port that nothing listens on: bound, then released.
int ClosedPort() {
  Listener l;
  int port = l.port;
  return port;
}

bool WaitReadable(int fd) {
  struct pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 5000) == 1;
}

// Polls until the connect has finished (bounded by the kernel's answer on loopback).
int PollUntilDone(SockObject* s) {
  int rc;
  for (int i = 0; i < 100000 && (rc = SockPoll(s)) == SOCK_INPROGRESS; i++) {
    struct pollfd p = {s->fd, POLLOUT, 0};
    poll(&p, 1, 100);
  }
  return rc;
}

// The walk's own descriptor is counted each time alike.
int OpenDescriptors() {
  namespace fs = std::filesystem;
  return (int)std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

}  // namespace

TEST(BaseSocket, UdpExchangeOnLoopback) {
  SockObject a = {}, b = {};
  ASSERT_EQ(SockUdpBind(&a, "127.0.0.1", 0), SOCK_OK);
  ASSERT_EQ(SockUdpBind(&b, nullptr, 0), SOCK_OK);
  EXPECT_EQ(a.mode, SOCK_MODE_UDP);
  int portA = ntohs(a.local.sin_port);
  ASSERT_GT(portA, 0);

  char buf[64];
  int size = sizeof buf;
  EXPECT_EQ(SockRecvFrom(&a, buf, &size, nullptr, nullptr), SOCK_NOTREADY);
  EXPECT_EQ(size, (int)sizeof buf);  // unchanged

  int len = 5;
  ASSERT_EQ(SockSendTo(&b, "hello", &len, "127.0.0.1", portA), SOCK_OK);
  EXPECT_EQ(len, 5);
  ASSERT_TRUE(WaitReadable(a.fd));
  char from[16];
  int fromPort = 0;
  ASSERT_EQ(SockRecvFrom(&a, buf, &size, from, &fromPort), SOCK_OK);
  EXPECT_EQ(std::string(buf, size), "hello");
  EXPECT_STREQ(from, "127.0.0.1");
  EXPECT_EQ(fromPort, ntohs(b.local.sin_port));
  EXPECT_EQ(SockClose(&a), SOCK_OK);
  EXPECT_EQ(a.mode, SOCK_MODE_CLOSED);
  EXPECT_EQ(SockClose(&a), SOCK_ESYS);  // already closed: nothing is closed twice
  EXPECT_EQ(SockClose(&b), SOCK_OK);
}

TEST(BaseSocket, ArgumentChecks) {
  SockObject s = {};
  int len = 1;
  EXPECT_EQ(SockUdpBind(&s, nullptr, 65536), SOCK_EARG);
  EXPECT_EQ(s.mode, SOCK_MODE_CLOSED);
  EXPECT_EQ(SockUdpBind(&s, nullptr, -1), SOCK_EARG);
  EXPECT_EQ(SockUdpBind(&s, "not.an.address", 0), SOCK_EARG);
  EXPECT_EQ(SockUdpBind(nullptr, nullptr, 0), SOCK_ENULL);
  EXPECT_EQ(SockTcpConnect(&s, "1.2.3", 80), SOCK_EARG);  // inet_pton takes no short forms
  EXPECT_EQ(SockTcpConnect(&s, nullptr, 80), SOCK_EARG);
  ASSERT_EQ(SockUdpBind(&s, nullptr, 0), SOCK_OK);
  EXPECT_EQ(SockSetBroadcast(&s, 2), SOCK_EARG);
  EXPECT_EQ(SockSetBroadcast(&s, 1), SOCK_OK);
  EXPECT_EQ(SockSendTo(&s, "x", &len, "127.0.0.1", 70000), SOCK_EARG);
  len = 0;
  EXPECT_EQ(SockSendTo(&s, "x", &len, "127.0.0.1", 9), SOCK_EARG);
  SockClose(&s);
}

TEST(BaseSocket, EmptyAddressSendsToBroadcast) {
  SockObject s = {};
  ASSERT_EQ(SockUdpBind(&s, nullptr, 0), SOCK_OK);
  int len = 1;
  // Without SO_BROADCAST the kernel refuses 255.255.255.255: that shows where it was aimed.
  EXPECT_EQ(SockSendTo(&s, "x", &len, "", 9), SOCK_ESYS);
  EXPECT_EQ(s.remote.sin_addr.s_addr, htonl(INADDR_BROADCAST));
  ASSERT_EQ(SockSetBroadcast(&s, 1), SOCK_OK);
  len = 1;
  int rc = SockSendTo(&s, "x", &len, nullptr, 9);
  // A machine without a broadcast route still fails, but never with a bad argument.
  EXPECT_TRUE(rc == SOCK_OK || rc == SOCK_ESYS);
  SockClose(&s);
}

TEST(BaseSocket, TcpConnectSendAndReceive) {
  Listener server;
  SockObject c = {};
  ASSERT_EQ(SockTcpConnect(&c, "127.0.0.1", server.port), SOCK_OK);
  EXPECT_EQ(c.mode, SOCK_MODE_TCP);
  int rc = PollUntilDone(&c);
  EXPECT_TRUE(rc == 0 || rc == 2) << rc;
  EXPECT_EQ(c.connected, 1);
  int peer = accept(server.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);

  int len = 4;
  ASSERT_EQ(SockSend(&c, "ping", &len), SOCK_OK);
  EXPECT_EQ(len, 4);
  char buf[16];
  ASSERT_EQ(recv(peer, buf, sizeof buf, 0), 4);
  ASSERT_EQ(send(peer, "pong", 4, 0), 4);
  ASSERT_TRUE(WaitReadable(c.fd));
  int size = sizeof buf;
  ASSERT_EQ(SockRecv(&c, buf, &size), SOCK_OK);
  EXPECT_EQ(std::string(buf, size), "pong");
  size = sizeof buf;
  EXPECT_EQ(SockRecv(&c, buf, &size), SOCK_NOTREADY);

  close(peer);
  ASSERT_TRUE(WaitReadable(c.fd));
  size = sizeof buf;
  EXPECT_EQ(SockRecv(&c, buf, &size), SOCK_CLOSED_BY_PEER);
  EXPECT_EQ(SockClose(&c), SOCK_OK);
}

TEST(BaseSocket, ConnectToAClosedPortFailsOnALaterPoll) {
  int port = ClosedPort();
  SockObject c = {};
  int rc = SockTcpConnect(&c, "127.0.0.1", port);
  if (rc == SOCK_ECONNECT) {
    EXPECT_EQ(c.mode, SOCK_MODE_CLOSED);  // refused at once
    return;
  }
  ASSERT_EQ(rc, SOCK_OK);
  EXPECT_EQ(PollUntilDone(&c), SOCK_ECONNECT);
  EXPECT_EQ(c.mode, SOCK_MODE_CLOSED);
  EXPECT_EQ(c.connected, 0);
}

// A send larger than the socket buffers goes out whole while the peer keeps reading, so no byte
// is ever sent twice or lost.
TEST(BaseSocket, LargeSendFinishesPartialWrites) {
  Listener server;
  SockObject c = {};
  ASSERT_EQ(SockTcpConnect(&c, "127.0.0.1", server.port), SOCK_OK);
  PollUntilDone(&c);
  int peer = accept(server.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);

  std::vector<char> data(16 << 20);  // well beyond the loopback socket buffers
  for (size_t i = 0; i < data.size(); i++) data[i] = (char)(i * 131 + (i >> 12));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The peer (its own copy of the data) checks every byte; the client's end closes in one place.
    close(c.fd);
    size_t at = 0;
    char piece[65536];
    ssize_t n;
    while ((n = recv(peer, piece, sizeof piece, 0)) > 0) {
      if (at + (size_t)n > data.size() || memcmp(piece, data.data() + at, (size_t)n) != 0) _exit(2);
      at += (size_t)n;
    }
    _exit(at == data.size() ? 0 : 3);
  }
  close(peer);
  int len = (int)data.size();
  EXPECT_EQ(SockSend(&c, data.data(), &len), SOCK_OK);
  EXPECT_EQ(len, (int)data.size());
  SockClose(&c);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Connecting or binding an object that is still open replaces its descriptor instead of leaking
// it, whichever kind it was; bad arguments leave the open one alone.
TEST(BaseSocket, ReopeningAnOpenObjectClosesTheOldDescriptor) {
  Listener l;
  int before = OpenDescriptors();
  SockObject s = {};
  ASSERT_EQ(SockUdpBind(&s, "127.0.0.1", 0), SOCK_OK);
  for (int i = 0; i < 3; i++) ASSERT_EQ(SockUdpBind(&s, "127.0.0.1", 0), SOCK_OK);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  ASSERT_EQ(SockTcpConnect(&s, "127.0.0.1", l.port), SOCK_OK);
  EXPECT_EQ(s.mode, SOCK_MODE_TCP);
  for (int i = 0; i < 3; i++) ASSERT_EQ(SockTcpConnect(&s, "127.0.0.1", l.port), SOCK_OK);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  int fd = s.fd;
  EXPECT_EQ(SockUdpBind(&s, "127.0.0.1", 65536), SOCK_EARG);
  EXPECT_EQ(s.fd, fd);
  ASSERT_EQ(SockUdpBind(&s, nullptr, 0), SOCK_OK);
  EXPECT_EQ(s.mode, SOCK_MODE_UDP);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  EXPECT_EQ(SockClose(&s), SOCK_OK);
  EXPECT_EQ(OpenDescriptors(), before);
}
