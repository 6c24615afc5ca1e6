// A small datagram channel between cabinets of one local network: every packet carries a command
// number, and the receiver hands it to the handler installed for that command or to a default
// handler. One channel per process, non-blocking both ways, used from the main loop only.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  UDP_CMD_PACKET_MAX = 1400,
  UDP_CMD_HEADER = 20,
  UDP_CMD_PAYLOAD_MAX = UDP_CMD_PACKET_MAX - UDP_CMD_HEADER,
  UDP_CMD_COMMANDS = 128,
  UDP_CMD_DEFAULT = -1,  // UdpCmdSetHandler's command for the default handler
};
// UdpCmdInit's faults.
enum {
  UDP_CMD_EBIND = -1,
  UDP_CMD_ERECV_BROADCAST = -2,
  UDP_CMD_ESEND_OPEN = -3,
  UDP_CMD_ESEND_BROADCAST = -4,
};
// UdpCmdPoll's and UdpCmdSend's results.
enum {
  UDP_CMD_FAILED = -1,
  UDP_CMD_NOTHING = 0,  // nothing waiting; for a send: the socket would block
  UDP_CMD_HANDLED = 1,  // one packet received and handled; for a send: sent
  UDP_CMD_DROPPED = 2,  // one datagram received and dropped (malformed, or not from our networks)
};

// The packet as a handler sees it: the wire's header words in native order and the payload,
// length bytes of it (null when length is 0). On the wire the payload's place is a reserved
// 32-bit word, sent as 0.
struct UdpCmdPacket {
  int32_t command;
  uint32_t sender;
  int32_t value;
  int32_t length;
  const uint8_t* payload;
};
typedef void (*UdpCmdHandler)(const UdpCmdPacket* packet);

// Binds the receive socket to recvPort and opens the send socket on any port, both with
// broadcast on. 0, or a fault above. Clears the handlers and the own id first.
int UdpCmdInit(int sendPort, int recvPort);
int UdpCmdClose();
// Where packets go (null or "": 255.255.255.255, the default).
void UdpCmdSetAddress(const char* address);
int UdpCmdSetId(uint32_t id);
int UdpCmdSetHandler(int command, UdpCmdHandler handler);  // 0; -1 bad command
int UdpCmdSend(int command, int value, const void* payload, int length);
int UdpCmdPoll();
// The datagrams dropped since UdpCmdInit; a handler refusing a packet counts one more.
int UdpCmdDroppedCount();
void UdpCmdCountDrop();
// The receive socket's descriptor (-1 closed), to wait on.
int UdpCmdReceiveFd();

// A datagram's checks and its packet record: 1 valid (out filled, its payload inside data), 0
// dropped (under 20 bytes, a length above 1380 or above what arrived).
int UdpCmdDecode(const uint8_t* data, int size, UdpCmdPacket* out);
// 1 when a sender's dotted address is on one of the cabinet's own networks (loopback, or the
// subnet of an Ethernet (eth*, en*) or WiFi (wl*) interface; never a cellular one).
int UdpCmdFromOwnNetwork(const char* address);
int UdpCmdOwnInterface(const char* name);  // 1 an Ethernet or WiFi interface's name
