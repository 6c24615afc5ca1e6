#include "core/base/arp.h"

#include <net/if_arp.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_expectedLock;
char g_expected[18];

void Put16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

}  // namespace

int ArpSend(int fd, struct in_addr sender, struct in_addr target, const struct sockaddr_ll* me,
            const struct sockaddr_ll* dest) {
  if (!me || !dest) return 1;
  int hln = me->sll_halen;
  if (hln < 1 || hln > (int)sizeof me->sll_addr) return 1;
  uint8_t packet[8 + 2 * (8 + 4)];
  uint16_t hardware = me->sll_hatype == ARPHRD_FDDI ? ARPHRD_ETHER : me->sll_hatype;
  Put16(packet, hardware);
  Put16(packet + 2, 0x0800);
  packet[4] = (uint8_t)hln;
  packet[5] = 4;
  Put16(packet + 6, ARPOP_REQUEST);
  uint8_t* p = packet + 8;
  memcpy(p, me->sll_addr, (size_t)hln);
  memcpy(p + hln, &sender.s_addr, 4);
  memcpy(p + hln + 4, dest->sll_addr, (size_t)hln);
  memcpy(p + 2 * hln + 4, &target.s_addr, 4);
  size_t length = 8 + 2 * ((size_t)hln + 4);
  ssize_t n = sendto(fd, packet, length, 0, (const struct sockaddr*)dest, sizeof *dest);
  return n == (ssize_t)length ? 0 : 1;
}

int ArpFormatMac(const uint8_t* bytes, int length, char* text) {
  if (!text) return 0;
  text[0] = '\0';
  if (!bytes || length < 1) return 0;
  int at = 0;
  for (int i = 0; i < length; i++) at += snprintf(text + at, 4, i ? ":%02x" : "%02x", bytes[i]);
  return at;
}

int NetArpSend(int fd, struct in_addr own, struct in_addr target, const struct sockaddr_ll* source,
               const struct sockaddr_ll* dest) {
  return ArpSend(fd, own, target, source, dest);
}

int NetArpIsOwnRequest(const uint8_t* frame, int length, const char* ownMac) {
  if (!frame || !ownMac || length < 8) return 1;
  int hln = frame[4];
  uint16_t op = (uint16_t)(frame[6] << 8 | frame[7]);
  if (op != ARPOP_REQUEST || hln < 1 || hln > 8 || length < 8 + hln) return 1;
  char text[3 * 8];
  ArpFormatMac(frame + 8, hln, text);
  return strcmp(text, ownMac) == 0 ? 0 : 1;
}

int ArpCheckReply(const uint8_t* packet, int length) {
  char expected[sizeof g_expected];
  {
    std::lock_guard<std::mutex> lock(g_expectedLock);
    memcpy(expected, g_expected, sizeof expected);
  }
  return NetArpIsOwnRequest(packet, length, expected);
}

void ArpSetExpectedMac(const char* text) {
  std::lock_guard<std::mutex> lock(g_expectedLock);
  snprintf(g_expected, sizeof g_expected, "%s", text ? text : "");
}

const char* ArpGetExpectedMac() {
  std::lock_guard<std::mutex> lock(g_expectedLock);
  return g_expected;
}
