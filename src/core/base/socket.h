// The base library's socket object: an IPv4 TCP client with a non-blocking connect, or a
// non-blocking UDP endpoint, polled from one thread without waiting.
#pragma once
#include <netinet/in.h>

enum {
  SOCK_MODE_CLOSED = 0,
  SOCK_MODE_TCP = 1,
  SOCK_MODE_UDP = 2,
};

// Status codes.
enum {
  SOCK_OK = 0,
  SOCK_ENULL = 2,
  SOCK_EARG = 3,         // null text or buffer, bad address text, port outside 0..65535, ...
  SOCK_INPROGRESS = 4,
  SOCK_ENONBLOCK = 5,
  SOCK_EBIND = 6,        // also select failed
  SOCK_ECONNECT = 7,
  SOCK_NOTREADY = 8,
  SOCK_CLOSED_BY_PEER = 9,
  SOCK_ESYS = 11,
};

struct SockObject {
  int mode;
  int fd;
  struct sockaddr_in local;
  struct sockaddr_in remote;  // the connect target (TCP) or the last send-to target (UDP)
  int connected;
};

// An object still open (TCP or UDP) closes its old descriptor first, once the arguments are
// good. A fresh object must be zero-initialised (mode 0).
int SockTcpConnect(SockObject* s, const char* address, int port);
// 2 readable and writable, 1 readable, 0 writable, 3 neither, 4 connecting, 6, 7 (closed).
int SockPoll(SockObject* s);
// Sends the whole buffer, retrying partial writes; *length receives the bytes that went (a caller
// resumes after them, never resends them). 0 all sent; 8 not writable (or the peer stopped
// taking data before the end); 11 error.
int SockSend(SockObject* s, const void* data, int* length);
int SockRecv(SockObject* s, void* buffer, int* size);  // 0 data; 9 peer closed; 11; 8
int SockUdpBind(SockObject* s, const char* address, int port);  // as SockTcpConnect for an open one
// Address null or empty: 255.255.255.255. 0; 8 would block; 11; 2; 3.
int SockSendTo(SockObject* s, const void* data, int* length, const char* address, int port);
// The sender's dotted address (room for 16 characters) and port are optional. 0; 8 nothing
// waiting (size unchanged); 11; 2; 3.
int SockRecvFrom(SockObject* s, void* buffer, int* size, char* fromAddress, int* fromPort);
int SockSetBroadcast(SockObject* s, int on);  // 0; 3; 11; 2
int SockClose(SockObject* s);                 // 0; 11 (fields unchanged); 2
