// The datagram channel: its sockets, the handler table, and the checks every received datagram
// passes before a handler sees it.
#include "online/links/udpcmd.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstring>

#include "core/base/socket.h"

namespace {

// Sends and receives command datagrams, a 20-byte header and a payload, through one static
// channel. UdpCmdInit opens both sockets and clears the handlers, so handlers and the own id are
// set after it. UdpCmdPoll takes one datagram, checks its sender, decodes it and calls the
// command's handler or the fallback. The payload a handler gets points into the poll's stack
// buffer, so it must copy what it keeps.
enum { kWord = 4, kOffSender = 4, kOffValue = 8, kOffLength = 12, kOffReserved = 16, kAddressText = 16 };
// The cabinet's own networks: its Ethernet and WiFi interfaces (the modem's cellular ones, bridges
// and tunnels are not among them).
constexpr const char* kOwnPrefixes[] = {"eth", "en", "wl"};
constexpr uint32_t kLoopbackNet = 0x7F000000u, kLoopbackMask = 0xFF000000u;

// Stands in for a missing default handler, so the fallback is never null and the poll calls it
// untested.
void Ignore(const UdpCmdPacket*) {}

struct Channel {
  SockObject recv;
  SockObject send;
  int sendPort, recvPort;
  uint32_t id;
  UdpCmdHandler handlers[UDP_CMD_COMMANDS];
  UdpCmdHandler fallback;
  char address[kAddressText];
  int dropped;
};
Channel g{.fallback = Ignore};

// Copied bytewise because a packet buffer has no promised alignment. The byte order is the host's,
// so both ends must share it.
int32_t Word(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}
void PutWord(uint8_t* p, int32_t v) { memcpy(p, &v, sizeof v); }


}  // namespace

// Closes first, so it can be called again. After a fault, sockets already opened stay open until
// UdpCmdClose or the next call. The destination address is kept.
int UdpCmdInit(int sendPort, int recvPort) {
  UdpCmdClose();
  for (UdpCmdHandler& h : g.handlers) h = nullptr;
  g.fallback = Ignore;
  g.id = 0;
  g.dropped = 0;
  g.sendPort = sendPort;
  g.recvPort = recvPort;
  if (SockUdpBind(&g.recv, nullptr, recvPort) != SOCK_OK) return UDP_CMD_EBIND;
  if (SockSetBroadcast(&g.recv, 1) != SOCK_OK) return UDP_CMD_ERECV_BROADCAST;
  if (SockUdpBind(&g.send, nullptr, 0) != SOCK_OK) return UDP_CMD_ESEND_OPEN;
  if (SockSetBroadcast(&g.send, 1) != SOCK_OK) return UDP_CMD_ESEND_BROADCAST;
  return 0;
}

int UdpCmdClose() {
  if (g.recv.mode != SOCK_MODE_CLOSED) SockClose(&g.recv);
  if (g.send.mode != SOCK_MODE_CLOSED) SockClose(&g.send);
  g.recv = SockObject{};
  g.send = SockObject{};
  return 0;
}

// 16 bytes hold the longest dotted address, 15 characters, and its NUL. A longer text leaves the
// field empty, as null does.
void UdpCmdSetAddress(const char* address) {
  g.address[0] = '\0';
  if (address && strlen(address) < sizeof g.address) strcpy(g.address, address);
}

int UdpCmdSetId(uint32_t id) {
  g.id = id;
  return 0;
}

int UdpCmdSetHandler(int command, UdpCmdHandler handler) {
  if (command == UDP_CMD_DEFAULT) {
    g.fallback = handler ? handler : Ignore;
    return 0;
  }
  if (command < 0 || command >= UDP_CMD_COMMANDS) return -1;
  // Null is allowed here: the command then goes to the fallback.
  g.handlers[command] = handler;
  return 0;
}

int UdpCmdSend(int command, int value, const void* payload, int length) {
  if (length < 0 || length > UDP_CMD_PAYLOAD_MAX || (length > 0 && !payload)) return UDP_CMD_FAILED;
  if (g.send.mode == SOCK_MODE_CLOSED) return UDP_CMD_FAILED;
  uint8_t packet[UDP_CMD_PACKET_MAX];
  PutWord(packet, command);
  PutWord(packet + kOffSender, int32_t(g.id));
  PutWord(packet + kOffValue, value);
  PutWord(packet + kOffLength, length);
  PutWord(packet + kOffReserved, 0);
  if (length > 0) memcpy(packet + UDP_CMD_HEADER, payload, size_t(length));
  int size = UDP_CMD_HEADER + length;
  int rc = SockSendTo(&g.send, packet, &size, g.address, g.sendPort);
  if (rc == SOCK_OK) return UDP_CMD_HANDLED;
  return rc == SOCK_NOTREADY ? UDP_CMD_NOTHING : UDP_CMD_FAILED;
}

int UdpCmdDecode(const uint8_t* data, int size, UdpCmdPacket* out) {
  if (!data || !out || size < UDP_CMD_HEADER || size > UDP_CMD_PACKET_MAX) return 0;
  int32_t length = Word(data + kOffLength);
  // The size test above keeps size minus header from going negative. With 30 bytes received, 10
  // can be payload: a length of 12 is refused, one of 8 is accepted and the last 2 bytes are
  // ignored.
  if (length < 0 || length > UDP_CMD_PAYLOAD_MAX || length > size - UDP_CMD_HEADER) return 0;
  out->command = Word(data);
  out->sender = uint32_t(Word(data + kOffSender));
  out->value = Word(data + kOffValue);
  out->length = length;
  out->payload = length > 0 ? data + UDP_CMD_HEADER : nullptr;
  return 1;
}

int UdpCmdOwnInterface(const char* name) {
  for (const char* prefix : kOwnPrefixes)
    if (name && !strncmp(name, prefix, strlen(prefix))) return 1;
  return 0;
}

int UdpCmdFromOwnNetwork(const char* address) {
  in_addr from{};
  if (!address || inet_pton(AF_INET, address, &from) != 1) return 0;
  uint32_t sender = ntohl(from.s_addr);
  if ((sender & kLoopbackMask) == kLoopbackNet) return 1;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  int own = 0;
  for (ifaddrs* i = list; i && !own; i = i->ifa_next) {
    // Entries may lack an address or netmask, and only IPv4 ones may be read as sockaddr_in below.
    if (!i->ifa_addr || !i->ifa_netmask || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    if (!UdpCmdOwnInterface(i->ifa_name)) continue;
    uint32_t addr = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    uint32_t mask = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    own = (addr & mask) == (sender & mask);
  }
  freeifaddrs(list);
  return own;
}

int UdpCmdPoll() {
  if (g.recv.mode == SOCK_MODE_CLOSED) return UDP_CMD_FAILED;
  // One byte more than a packet may hold shows a datagram that is too long.
  uint8_t data[UDP_CMD_PACKET_MAX + 1];
  // Goes in as the buffer's capacity and comes back as the bytes received.
  int size = int(sizeof data);
  char from[kAddressText] = "";
  int rc = SockRecvFrom(&g.recv, data, &size, from, nullptr);
  if (rc == SOCK_NOTREADY) return UDP_CMD_NOTHING;
  if (rc != SOCK_OK) return UDP_CMD_FAILED;
  UdpCmdPacket packet;
  if (!UdpCmdFromOwnNetwork(from) || !UdpCmdDecode(data, size, &packet)) {
    g.dropped++;
    return UDP_CMD_DROPPED;
  }
  // The command comes off the wire, so its range is checked before it indexes the table; 200 or a
  // negative number goes to the fallback.
  UdpCmdHandler h = packet.command >= 0 && packet.command < UDP_CMD_COMMANDS ? g.handlers[packet.command] : nullptr;
  (h ? h : g.fallback)(&packet);
  return UDP_CMD_HANDLED;
}

int UdpCmdDroppedCount() { return g.dropped; }
void UdpCmdCountDrop() { g.dropped++; }
int UdpCmdReceiveFd() { return g.recv.mode == SOCK_MODE_CLOSED ? -1 : g.recv.fd; }
