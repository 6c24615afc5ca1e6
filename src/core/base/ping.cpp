#include "core/base/ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int kMinReply = 28;  // IP header and ICMP header

uint16_t OwnIdentifier() { return (uint16_t)(getpid() & 0xFFFF); }

void Clear(PingExchange* x) {
  memset(x, 0, sizeof *x);
  x->fd = -1;
  x->bufferSize = PING_RECV_SIZE;
}

// The target from a dotted address, or by name (the official name becomes the display name).
int Target(PingExchange* x, const char* host) {
  x->target.sin_family = AF_INET;
  if (inet_pton(AF_INET, host, &x->target.sin_addr) == 1) {
    snprintf(x->name, sizeof x->name, "%s", host);
    return 0;
  }
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_RAW;
  hints.ai_flags = AI_CANONNAME;
  struct addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return PING_ENOHOST;
  memcpy(&x->target, list->ai_addr, sizeof x->target);
  snprintf(x->name, sizeof x->name, "%s", list->ai_canonname ? list->ai_canonname : host);
  size_t n = strlen(x->name);
  memcpy(x->request + 8, x->name, n < 56 ? n : 56);
  freeaddrinfo(list);
  return 0;
}

void BuildRequest(PingExchange* x) {
  PingIcmpHeader* h = &x->header;
  h->type = 8;
  h->code = 0;
  h->checksum = 0;
  h->identifier = OwnIdentifier();
  h->sequence = PING_SEQUENCE;
  memcpy(x->request, h, sizeof *h);
  h->checksum = PingChecksum(x->request, PING_PACKET_SIZE);
  memcpy(x->request, h, sizeof *h);
}

int64_t MonoMicros() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

int64_t LeftMicros(const struct timeval* tv) {
  return (int64_t)tv->tv_sec * 1000000 + tv->tv_usec;
}

void SetLeft(struct timeval* tv, int64_t us) {
  if (us < 0) us = 0;
  tv->tv_sec = (time_t)(us / 1000000);
  tv->tv_usec = (suseconds_t)(us % 1000000);
}

// Waits for a packet within the time-out left, shortening it by the time waited. 1 ready; 0 none;
// -1 select failed.
int WaitPacket(PingExchange* x) {
  for (;;) {
    int64_t left = LeftMicros(&x->timeout);
    if (left <= 0) return 0;
    FD_ZERO(&x->set);
    FD_SET(x->fd, &x->set);
    struct timeval wait = x->timeout;
    int64_t t0 = MonoMicros();
    int rc = select(x->fd + 1, &x->set, nullptr, nullptr, &wait);
    SetLeft(&x->timeout, left - (MonoMicros() - t0));
    if (rc < 0 && errno == EINTR) continue;
    return rc < 0 ? -1 : (rc > 0 ? 1 : 0);
  }
}

// A received packet of n bytes: true when it is this exchange's echo reply.
bool IsOurReply(PingExchange* x, int n) {
  int ihl = (x->buffer[0] & 0x0F) * 4;
  if (ihl < 20 || n < ihl + (int)sizeof(PingIcmpHeader)) return false;
  PingIcmpHeader h;
  memcpy(&h, x->buffer + ihl, sizeof h);
  if (h.type != 0 || h.sequence != PING_SEQUENCE || h.identifier != OwnIdentifier()) return false;
  x->header = h;
  return true;
}

}  // namespace

uint16_t PingChecksum(const void* data, int length) {
  const uint8_t* p = (const uint8_t*)data;
  uint32_t sum = 0;
  for (; length > 1; p += 2, length -= 2) {
    uint16_t word;
    memcpy(&word, p, 2);
    sum += word;
  }
  if (length == 1) sum += *p;
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return (uint16_t)~sum;
}

int NetPingSend(PingExchange* x, const char* host) {
  if (!x) return PING_ENOHOST;
  NetPingClose(x);
  Clear(x);
  if (!host || !host[0] || Target(x, host) != 0) return PING_ENOHOST;
  x->buffer = (uint8_t*)malloc(PING_RECV_SIZE);
  if (!x->buffer) return PING_ENOMEM;
  x->held = PING_HELD;
  x->fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (x->fd < 0 || x->fd >= FD_SETSIZE) {
    NetPingClose(x);
    return PING_ENOSOCKET;
  }
  BuildRequest(x);
  gettimeofday(&x->sendTime, nullptr);
  if (sendto(x->fd, x->request, PING_PACKET_SIZE, 0, (const struct sockaddr*)&x->target,
             sizeof x->target) < 0) {
    NetPingClose(x);
    return PING_ESEND;
  }
  FD_ZERO(&x->set);
  FD_SET(x->fd, &x->set);
  x->timeout.tv_sec = 2;
  x->timeout.tv_usec = 0;
  return PING_OK;
}

int NetPingReceive(PingExchange* x) {
  if (!x || x->held != PING_HELD || x->fd < 0 || !x->buffer) return PING_EPACKET;
  for (;;) {
    int ready = WaitPacket(x);
    if (ready < 0) return PING_EPACKET;
    if (ready == 0) return PING_NOREPLY;
    ssize_t n = recv(x->fd, x->buffer, (size_t)x->bufferSize, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) return PING_ERECV;
    x->packet = x->buffer;
    if (n < kMinReply) return PING_EPACKET;
    if (!IsOurReply(x, (int)n)) continue;  // read and dropped: a stray must not block the reply
    gettimeofday(&x->recvTime, nullptr);
    x->replyMs = (int)((x->recvTime.tv_sec - x->sendTime.tv_sec) * 1000 +
                       (x->recvTime.tv_usec - x->sendTime.tv_usec) / 1000);
    return PING_OK;
  }
}

void NetPingClose(PingExchange* x) {
  // Only what the record owns: a zeroed record's descriptor 0 is someone else's.
  if (!x || x->held != PING_HELD) return;
  if (x->fd >= 0) close(x->fd);
  x->fd = -1;
  free(x->buffer);
  x->buffer = nullptr;
  x->packet = nullptr;
  x->held = 0;
}
