/*
 * Drives one IPv4 descriptor per SockObject, as a TCP client or a UDP endpoint, and turns system
 * results into status codes. Both kinds open through OpenBound, which yields a non-blocking, bound
 * descriptor. A TCP connect may still be pending when SockTcpConnect returns 0, and a later
 * SockPoll settles it. SockSend and SockRecv call SockPoll first, so they can settle it too, while
 * the datagram calls go straight to the kernel.
 */
#include "core/base/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

// A send waits at most this long in total for room while the kernel buffer is full.
constexpr int kSendWaitMs = 2000;

// inet_pton takes dotted decimal text only, so a host name gives false; no name lookup happens
// here.
bool ParseAddress(const char* text, struct sockaddr_in* out, int port) {
  memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons((uint16_t)port);
  return inet_pton(AF_INET, text, &out->sin_addr) == 1;
}

// Port 0 passes: for a local address it lets the kernel pick a free port.
bool PortOk(int port) { return port >= 0 && port <= 65535; }

int SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return (flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) ? 0 : -1;
}

// Marks the object closed whatever close returns, and leaves both addresses as they were.
void Drop(SockObject* s) {
  if (s->fd >= 0) close(s->fd);
  s->fd = -1;
  s->mode = SOCK_MODE_CLOSED;
  s->connected = 0;
}

// A non-blocking socket of the given type bound to local; 0 or the status code (closed). An
// object that is still open gives up its old descriptor first, or every reconnect would leak one.
int OpenBound(SockObject* s, int type, int mode, const struct sockaddr_in* local) {
  // The test is on mode, not fd: a zero-initialised object holds fd 0, a descriptor it does not
  // own.
  if (s->mode != SOCK_MODE_CLOSED) Drop(s);
  s->mode = mode;
  s->connected = 0;
  s->local = *local;
  s->fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (s->fd < 0) {
    s->mode = SOCK_MODE_CLOSED;
    return SOCK_ESYS;
  }
  if (SetNonBlocking(s->fd) != 0) {
    Drop(s);
    return SOCK_ENONBLOCK;
  }
  if (bind(s->fd, (const struct sockaddr*)&s->local, sizeof s->local) != 0) {
    Drop(s);
    return SOCK_EBIND;
  }
  // Reads back what the kernel bound, so after a bind to port 0 the local field holds the port
  // that was picked.
  socklen_t len = sizeof s->local;
  getsockname(s->fd, (struct sockaddr*)&s->local, &len);
  return SOCK_OK;
}

// One select with a zero time-out; -1 failed, else bit 1 readable, bit 2 writable.
int Readiness(int fd) {
  // FD_SET on a number of FD_SETSIZE or more would write outside the set.
  if (fd < 0 || fd >= FD_SETSIZE) return -1;
  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  FD_SET(fd, &rd);
  FD_SET(fd, &wr);
  FD_SET(fd, &ex);
  struct timeval zero = {0, 0};
  if (select(fd + 1, &rd, &wr, &ex, &zero) < 0) return -1;
  return (FD_ISSET(fd, &rd) ? 1 : 0) | (FD_ISSET(fd, &wr) ? 2 : 0);
}

int ReadinessCode(int bits) {
  // Indexed by the Readiness bits: 0 (neither) gives 3, 1 (readable) gives 1, 2 (writable) gives
  // 0, and 3 (both) gives 2.
  static const int kCode[4] = {3, 1, 0, 2};
  return kCode[bits & 3];
}

// The monotonic clock keeps a deadline valid when the wall clock is set; 2 s and 500000000 ns give
// 2500.
int64_t MonoMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Waits for room until the deadline; false when it passed first.
bool WaitWritable(int fd, int64_t deadline) {
  // The rest is worked out anew on each call, so repeated waits share one deadline: 5000 seen at
  // 4400 leaves 600 ms.
  int64_t left = deadline - MonoMs();
  if (left <= 0) return false;
  struct pollfd p = {fd, POLLOUT, 0};
  return poll(&p, 1, (int)left) == 1 && (p.revents & POLLOUT);
}

}  // namespace

int SockTcpConnect(SockObject* s, const char* address, int port) {
  if (!s) return SOCK_ENULL;
  struct sockaddr_in remote;
  // Checked before OpenBound, so a bad address or port leaves a connection that is already open
  // untouched.
  if (!address || !PortOk(port) || !ParseAddress(address, &remote, port)) return SOCK_EARG;
  struct sockaddr_in any;
  ParseAddress("0.0.0.0", &any, 0);
  int rc = OpenBound(s, SOCK_STREAM, SOCK_MODE_TCP, &any);
  if (rc != SOCK_OK) return rc;
  s->remote = remote;
  if (connect(s->fd, (const struct sockaddr*)&remote, sizeof remote) == 0) {
    s->connected = 1;
    return SOCK_OK;
  }
  // The connect goes on in the background; connected stays 0 until SockPoll sees the outcome.
  if (errno == EINPROGRESS) return SOCK_OK;
  Drop(s);
  return SOCK_ECONNECT;
}

int SockPoll(SockObject* s) {
  if (!s) return SOCK_ENULL;
  if (s->mode == SOCK_MODE_CLOSED) return SOCK_EBIND;  // as select on a closed descriptor
  int bits = Readiness(s->fd);
  if (bits < 0) return SOCK_EBIND;
  if (s->mode == SOCK_MODE_TCP && !s->connected) {
    // A pending connect turns writable when it ends, whether it succeeded or failed, so SO_ERROR
    // must tell the two apart.
    if (!(bits & 2)) return SOCK_INPROGRESS;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      Drop(s);
      return SOCK_ECONNECT;
    }
    s->connected = 1;
  }
  return ReadinessCode(bits);
}

int SockSend(SockObject* s, const void* data, int* length) {
  if (!s) return SOCK_ENULL;
  if (!data || !length || *length <= 0) return SOCK_EARG;
  int ready = SockPoll(s);
  // 0 and 2 are the codes that include writable; a connect still pending (4) stops here.
  if (ready != 0 && ready != 2) return SOCK_NOTREADY;
  const char* at = (const char*)data;
  int want = *length;
  int sent = 0;
  int rc = SOCK_OK;
  // Set once for the whole buffer, so a peer that drains slowly cannot stretch the waiting with
  // each partial write.
  int64_t deadline = MonoMs() + kSendWaitMs;
  while (sent < want) {
    // MSG_NOSIGNAL turns a write to a connection the peer has closed into an error return instead
    // of a SIGPIPE, which by default ends the process.
    ssize_t n = send(s->fd, at + sent, (size_t)(want - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += (int)n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitWritable(s->fd, deadline)) continue;
      rc = SOCK_NOTREADY;
      break;
    } else {
      rc = SOCK_ESYS;
      break;
    }
  }
  *length = sent;
  // If 600 of 1000 bytes went before the deadline passed, the caller gets SOCK_NOTREADY with a
  // length of 600 and resumes at byte 600.
  return rc;
}

int SockRecv(SockObject* s, void* buffer, int* size) {
  if (!s) return SOCK_ENULL;
  if (!buffer || !size || *size <= 0) return SOCK_EARG;
  int ready = SockPoll(s);
  // 1 and 2 are the codes that include readable.
  if (ready != 1 && ready != 2) return SOCK_NOTREADY;
  ssize_t n = recv(s->fd, buffer, (size_t)*size, MSG_DONTWAIT);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? SOCK_NOTREADY : SOCK_ESYS;
  *size = (int)n;
  return n == 0 ? SOCK_CLOSED_BY_PEER : SOCK_OK;
}

int SockUdpBind(SockObject* s, const char* address, int port) {
  if (!s) return SOCK_ENULL;
  if (!PortOk(port)) return SOCK_EARG;
  struct sockaddr_in local;
  const char* text = (address && address[0]) ? address : "0.0.0.0";
  if (!ParseAddress(text, &local, port)) return SOCK_EARG;
  // A new endpoint has no target yet; the old one is cleared even when the open that follows
  // fails.
  memset(&s->remote, 0, sizeof s->remote);
  return OpenBound(s, SOCK_DGRAM, SOCK_MODE_UDP, &local);
}

int SockSendTo(SockObject* s, const void* data, int* length, const char* address, int port) {
  if (!s) return SOCK_ENULL;
  if (!data || !length || *length <= 0 || !PortOk(port)) return SOCK_EARG;
  if (s->mode == SOCK_MODE_CLOSED) return SOCK_ESYS;
  // The kernel refuses the broadcast address until SockSetBroadcast has switched the option on;
  // the send then ends as SOCK_ESYS.
  const char* text = (address && address[0]) ? address : "255.255.255.255";
  struct sockaddr_in to;
  if (!ParseAddress(text, &to, port)) return SOCK_EARG;
  // Recorded before the send, so it names the last target tried, even if the send fails.
  s->remote = to;
  ssize_t n = sendto(s->fd, data, (size_t)*length, MSG_DONTWAIT | MSG_NOSIGNAL,
                     (const struct sockaddr*)&to, sizeof to);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? SOCK_NOTREADY : SOCK_ESYS;
  *length = (int)n;
  return SOCK_OK;
}

int SockRecvFrom(SockObject* s, void* buffer, int* size, char* fromAddress, int* fromPort) {
  if (!s) return SOCK_ENULL;
  if (!buffer || !size || *size <= 0) return SOCK_EARG;
  if (s->mode == SOCK_MODE_CLOSED) return SOCK_ESYS;
  struct sockaddr_in from;
  socklen_t len = sizeof from;
  memset(&from, 0, sizeof from);
  // A datagram longer than the buffer is cut to fit and its remainder is lost; the next call reads
  // the next datagram.
  ssize_t n = recvfrom(s->fd, buffer, (size_t)*size, MSG_DONTWAIT, (struct sockaddr*)&from, &len);
  if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? SOCK_NOTREADY : SOCK_ESYS;
  *size = (int)n;
  if (fromAddress && !inet_ntop(AF_INET, &from.sin_addr, fromAddress, 16)) fromAddress[0] = '\0';
  if (fromPort) *fromPort = ntohs(from.sin_port);
  return SOCK_OK;
}

int SockSetBroadcast(SockObject* s, int on) {
  if (!s) return SOCK_ENULL;
  if (on != 0 && on != 1) return SOCK_EARG;
  if (s->mode == SOCK_MODE_CLOSED) return SOCK_ESYS;
  return setsockopt(s->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 ? SOCK_OK : SOCK_ESYS;
}

int SockClose(SockObject* s) {
  if (!s) return SOCK_ENULL;
  // A closed object's descriptor field may be stale or 0: never close what it does not own.
  if (s->mode == SOCK_MODE_CLOSED) return SOCK_ESYS;
  if (close(s->fd) != 0) return SOCK_ESYS;
  s->fd = -1;
  s->mode = SOCK_MODE_CLOSED;
  s->connected = 0;
  return SOCK_OK;
}
