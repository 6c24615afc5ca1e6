// The simulated back-end: a device is a SOCK_SEQPACKET socket "/dev/usbsim/VVVV-PPPP" under the
// root, one packet a transfer. A missing socket fails at once, so roots without the device start
// without waiting for it.
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "cabinet/usb_local.h"
#include "core/root.h"

namespace {

// Implements the UsbOps table over a local packet socket. UsbSimOpen connects and hands back a
// handle whose impl is a SimDev; the transport then reaches Transfer, Control, ClearHalt, Reset
// and Close through kSimOps. The first byte of a packet tells its kind, which lets interrupt data
// and control replies share one socket. Sends go out without the lock's help, while receiving
// requires rx, because a receiver discards packets of other kinds. UsbSimCount and UsbSimWalk look
// only at the file system and open no connection.
struct SimDev {
  int fd;
  std::mutex rx;  // one receiver at a time: IN transfers and control answers share the socket
};

SimDev* Dev(UsbHandle* h) { return static_cast<SimDev*>(h->impl); }

// Returns a descriptor or a negative USB_E code in the same int, so callers test for below zero.
int Connect(uint16_t vendor, uint16_t product) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (UsbSimPath(vendor, product, addr.sun_path, int(sizeof(addr.sun_path))) < 0) return USB_E_ARG;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return USB_E_IO;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return USB_E_NOT_FOUND;  // no socket, or nobody listening on it
  }
  return fd;
}

int SendPacket(SimDev* d, const uint8_t* p, size_t n) {
  // MSG_NOSIGNAL turns a vanished peer into EPIPE; without it the process would get SIGPIPE.
  ssize_t w = send(d->fd, p, n, MSG_NOSIGNAL);
  if (w == ssize_t(n)) return 0;
  return (w < 0 && (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)) ? USB_E_NO_DEVICE
                                                                               : USB_E_IO;
}

// Waits for one packet of the given kind (others are dropped) until the deadline.
int RecvPacket(SimDev* d, uint8_t kind, uint8_t* buf, int size, int timeoutMs) {
  // The deadline is fixed once, so dropped packets and interrupted polls don't extend the wait:
  // with 100 ms, a foreign packet at 30 ms leaves 70.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    pollfd pfd{d->fd, POLLIN, 0};
    // A negative timeout would make poll wait forever, so a passed deadline becomes 0, which still
    // picks up a packet already queued.
    int r = poll(&pfd, 1, left > 0 ? int(left) : 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return USB_E_IO;
    if (r == 0) return USB_E_TIMEOUT;
    // With MSG_TRUNC recv returns the packet's real length even when it exceeds the buffer, which
    // is how the overflow check below can see it.
    ssize_t n = recv(d->fd, buf, size_t(size), MSG_TRUNC);
    if (n == 0) return USB_E_NO_DEVICE;
    if (n < 0) return (errno == ECONNRESET) ? USB_E_NO_DEVICE : USB_E_IO;
    if (n > size) return USB_E_OVERFLOW;
    if (buf[0] == kind) return int(n);
  }
}

// Bit 0x80 of the endpoint picks the direction: 0x81 receives, 0x02 sends. Returns the payload
// bytes moved, without the packet header, or a negative code.
int Transfer(UsbHandle* h, int ep, uint8_t* data, int length, int timeoutMs, int) {
  SimDev* d = Dev(h);
  uint8_t pkt[USB_SIM_MAX_PACKET];
  if (!(ep & 0x80)) {
    if (length > USB_SIM_MAX_PACKET - USB_SIM_HEADER) return USB_E_OVERFLOW;
    pkt[0] = USB_SIM_OUT;
    pkt[1] = uint8_t(ep);
    memcpy(pkt + USB_SIM_HEADER, data, size_t(length));
    int rc = SendPacket(d, pkt, size_t(length + USB_SIM_HEADER));
    return rc < 0 ? rc : length;
  }
  std::lock_guard<std::mutex> lock(d->rx);
  for (;;) {
    int n = RecvPacket(d, USB_SIM_IN, pkt, sizeof(pkt), timeoutMs);
    if (n < 0) return n;
    // Too short for a header, or meant for another endpoint: the packet is dropped. Past this
    // point the payload size can't be negative.
    if (n < USB_SIM_HEADER || pkt[1] != uint8_t(ep)) continue;
    int got = n - USB_SIM_HEADER;
    if (got > length) return USB_E_OVERFLOW;
    memcpy(data, pkt + USB_SIM_HEADER, size_t(got));
    return got;
  }
}

int Control(UsbHandle* h, int type, int request, int value, int index, uint8_t* data, int length,
            int timeoutMs) {
  SimDev* d = Dev(h);
  uint8_t pkt[USB_SIM_MAX_PACKET];
  bool in = (type & 0x80) != 0;
  if (length > USB_SIM_MAX_PACKET - USB_SIM_CONTROL_HEADER) return USB_E_OVERFLOW;
  // The 16-bit fields go low byte first: a value of 0x0102 is sent as 0x02, 0x01.
  const uint8_t head[USB_SIM_CONTROL_HEADER] = {
      USB_SIM_CONTROL,       uint8_t(type),         uint8_t(request),
      uint8_t(value),        uint8_t(value >> 8),   uint8_t(index),
      uint8_t(index >> 8),   uint8_t(length),       uint8_t(length >> 8)};
  memcpy(pkt, head, sizeof(head));
  size_t n = sizeof(head);
  if (!in && length > 0) {
    memcpy(pkt + n, data, size_t(length));
    n += size_t(length);
  }
  // Held from the request until its reply, since a concurrent IN transfer would read the reply and
  // drop it as the wrong kind.
  std::lock_guard<std::mutex> lock(d->rx);
  int rc = SendPacket(d, pkt, n);
  if (rc < 0) return rc;
  int got = RecvPacket(d, USB_SIM_REPLY, pkt, sizeof(pkt), timeoutMs);
  if (got < 0) return got;
  if (got < USB_SIM_HEADER) return USB_E_IO;
  // The reply's second byte is a status; anything but 0 is reported as a stall.
  if (pkt[1] != 0) return USB_E_STALL;
  int body = got - USB_SIM_HEADER;
  // An OUT request has no data to hand back, so the length sent is the result and any reply body
  // is ignored.
  if (!in) return length;
  if (body > length) return USB_E_OVERFLOW;
  if (body > 0) memcpy(data, pkt + USB_SIM_HEADER, size_t(body));
  return body;
}

// Sends the request and waits for no answer; 0 means only that the packet was sent.
int ClearHalt(UsbHandle* h, int ep) {
  const uint8_t pkt[2] = {USB_SIM_CLEAR_HALT, uint8_t(ep)};
  return SendPacket(Dev(h), pkt, sizeof(pkt));
}

int Reset(UsbHandle* h) {
  const uint8_t pkt[1] = {USB_SIM_RESET};
  return SendPacket(Dev(h), pkt, sizeof(pkt));
}

// Frees both allocations made by UsbSimOpen, so h must not be used afterwards.
int Close(UsbHandle* h) {
  close(Dev(h)->fd);
  delete Dev(h);
  delete h;
  return 0;
}

const UsbOps kSimOps = {Transfer, Control, ClearHalt, Reset, Close};

}  // namespace

// *out is written only on success.
int UsbSimOpen(const UsbOpenSpec* spec, UsbHandle** out) {
  int fd = Connect(spec->vendor, spec->product);
  if (fd < 0) return fd;
  *out = new UsbHandle{&kSimOps, new SimDev{fd, {}}};
  return 0;
}

// Gives 0 or 1, as a vendor and product pair maps to a single path. The path existing doesn't
// prove that anyone is listening.
int UsbSimCount(uint16_t vendor, uint16_t product) {
  char path[4096];
  if (UsbSimPath(vendor, product, path, sizeof(path)) < 0) return 0;
  return access(path, F_OK) == 0 ? 1 : 0;
}

// Returns 1 once the directory could be read, even if nothing was visited, and 0 if it couldn't be
// opened.
int UsbSimWalk(UsbVisitFn visit, void* arg) {
  char dir[4096];
  if (SysRootPath("/dev/usbsim/", dir, sizeof(dir)) < 0) return 0;
  DIR* d = opendir(dir);
  if (!d) return 0;
  enum { kNameLength = 9 };  // "VVVV-PPPP"
  while (struct dirent* e = readdir(d)) {
    unsigned vendor = 0, product = 0;
    int used = 0;
    // %4x accepts fewer digits, so the count from %n must also be 9: "1234-56zz" has the right
    // length and yields two numbers, but stops after 7 characters.
    if (strlen(e->d_name) != kNameLength ||
        sscanf(e->d_name, "%4x-%4x%n", &vendor, &product, &used) != 2 || used != kNameLength)
      continue;
    // A nonzero result from the visitor ends the walk early.
    if (visit(uint16_t(vendor), uint16_t(product), arg)) break;
  }
  closedir(d);
  return 1;
}
