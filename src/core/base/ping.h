// A one-shot ICMP echo exchange on a raw socket (needs the right to open raw sockets).
#pragma once
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/time.h>

#include <cstdint>

enum {
  PING_PACKET_SIZE = 64,       // 8-byte header and 56 payload bytes
  PING_RECV_SIZE = 192,
  PING_SEQUENCE = 12345,
};

// Results of the send and receive.
enum {
  PING_OK = 0,
  PING_ENOHOST = -2,    // the host does not resolve
  PING_ENOMEM = -3,     // no memory for the receive buffer
  PING_ENOSOCKET = -4,  // no raw ICMP socket (needs the right to open one)
  PING_ESEND = -5,      // sendto failed
  PING_EPACKET = -7,    // select failed, no exchange, or a packet shorter than 28 bytes
  PING_ERECV = -8,      // the receive failed
  PING_NOREPLY = -9,    // no reply within the time-out
};

// The value of PingExchange::held while the record owns its socket and buffer.
enum : uint32_t { PING_HELD = 0x50494E47 };

// The ICMP echo header as it stands on the wire (identifier and sequence in machine order).
struct PingIcmpHeader {
  uint8_t type;
  uint8_t code;
  uint16_t checksum;
  uint16_t identifier;
  uint16_t sequence;
};

struct PingExchange {
  struct sockaddr_in target;
  PingIcmpHeader header;    // the request's after sending, the reply's after a match
  const uint8_t* packet;    // the last IP packet received (inside buffer)
  struct timeval timeout;   // what is left of the 2-second reply time-out
  struct timeval sendTime;
  struct timeval recvTime;
  fd_set set;
  uint8_t* buffer;          // PING_RECV_SIZE bytes, allocated by the send
  uint8_t request[PING_PACKET_SIZE];
  char name[256];           // the text given, or the resolved official name
  int replyMs;
  int bufferSize;
  int fd;                   // -1 when closed
  uint32_t held;            // PING_HELD while the socket and buffer belong to the record
};

// Zero-initialise a record before its first send. A record used before releases what it still
// holds, so one record can be sent again and again. 0 sent; -2 no such host; -3 no memory; -4 no
// raw socket; -5 sendto failed. A failed send releases what it took.
int NetPingSend(PingExchange* x, const char* host);
// Waits at most the time-out left. Packets that are not this exchange's reply are read and
// dropped. 0 a matching reply (replyMs set); -9 none within the time-out; -7 select failed, no
// exchange, or a packet shorter than 28 bytes; -8 the receive failed.
int NetPingReceive(PingExchange* x);
// Releases the socket and the buffer; safe to repeat, and on a zero-initialised record.
void NetPingClose(PingExchange* x);
uint16_t PingChecksum(const void* data, int length);  // RFC 1071
