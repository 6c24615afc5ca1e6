// The simulated device's socket, accept loop and packet dispatch.
#include "usbsim_device.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cabinet/usb_seam.h"
#include "core/root.h"

UsbSimDevice::UsbSimDevice(uint16_t vendor, uint16_t product, OutFn out, ControlFn control)
    : vendor_(vendor), product_(product), out_(std::move(out)), control_(std::move(control)) {}

// Unplug joins the thread; destroying a std::thread that is still joinable ends the program.
UsbSimDevice::~UsbSimDevice() { Unplug(); }

// The socket is listening and the flags are set before the thread starts, because Run uses them at
// once. Does nothing when already plugged.
int UsbSimDevice::Plug() {
  if (plugged_.load()) return 0;
  char path[sizeof(sockaddr_un::sun_path)];
  if (UsbSimPath(vendor_, product_, path, int(sizeof(path))) < 0) return -1;
  path_ = path;
  std::string dir = path_.substr(0, path_.rfind('/'));
  mkdir(dir.c_str(), 0755);
  // A socket file left at the path would make bind fail.
  unlink(path);
  // SOCK_SEQPACKET keeps message boundaries, so one recv yields one packet.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, path, strlen(path) + 1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  listenFd_ = fd;
  stop_.store(false);
  plugged_.store(true);
  thread_ = std::thread([this] { Run(); });
  return 0;
}

void UsbSimDevice::Unplug() {
  // The exchange lets one caller do the teardown; a repeated call returns here.
  if (!plugged_.exchange(false)) return;
  stop_.store(true);
  // Joined before the listening socket is closed, since the thread polls it.
  if (thread_.joinable()) thread_.join();
  close(listenFd_);
  listenFd_ = -1;
  unlink(path_.c_str());
}

int UsbSimDevice::SendIn(int ep, const uint8_t* data, int length) {
  // Run closes the client under the same mutex, so fd stays open for the whole send.
  std::lock_guard<std::mutex> lock(sendMu_);
  int fd = client_.load();
  if (fd < 0 || length < 0 || length > USB_SIM_MAX_PACKET - USB_SIM_HEADER) return -1;
  // The host is still waiting for the control reply, so the packet is held as endpoint and data.
  // Endpoint 0x81 with bytes 1, 2 is kept as {0x81, 1, 2}, and Serve puts USB_SIM_IN in front once
  // the reply is out.
  if (inControl_ && std::this_thread::get_id() == thread_.get_id()) {
    held_.push_back({uint8_t(ep)});
    held_.back().insert(held_.back().end(), data, data + length);
    return 0;
  }
  uint8_t pkt[USB_SIM_MAX_PACKET];
  pkt[0] = USB_SIM_IN;
  pkt[1] = uint8_t(ep);
  memcpy(pkt + USB_SIM_HEADER, data, size_t(length));
  // A host that does not read gives -1 instead of blocking the caller, and one that has gone gives
  // an error instead of SIGPIPE.
  return send(fd, pkt, size_t(length + USB_SIM_HEADER), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 ? -1 : 0;
}

// Accepts hosts one after the other; a newer host replaces the one before.
void UsbSimDevice::Run() {
  while (!stop_.load()) {
    pollfd pfd{listenFd_, POLLIN, 0};
    if (poll(&pfd, 1, 20) <= 0) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    client_.store(fd);
    Serve(fd);
    {
      std::lock_guard<std::mutex> lock(sendMu_);
      client_.store(-1);
      close(fd);
    }
  }
}

void UsbSimDevice::Serve(int fd) {
  std::vector<uint8_t> buf(USB_SIM_MAX_PACKET);
  while (!stop_.load()) {
    pollfd pfds[2] = {{fd, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    if (poll(pfds, 2, 20) <= 0) continue;
    // The new connection is not accepted here; returning lets Run close this one and then accept
    // it.
    if (pfds[1].revents & POLLIN) return;  // a new host: drop this one
    ssize_t n = recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) return;
    const uint8_t* p = buf.data();
    if (p[0] == USB_SIM_OUT && n >= USB_SIM_HEADER) {
      if (out_) out_(p[1], p + USB_SIM_HEADER, int(n) - USB_SIM_HEADER);
    } else if (p[0] == USB_SIM_CONTROL && n >= USB_SIM_CONTROL_HEADER) {
      // Two-byte fields are little-endian: bytes 0x34, 0x12 give 0x1234.
      int type = p[1], request = p[2], value = p[3] | p[4] << 8, index = p[5] | p[6] << 8;
      int length = p[7] | p[8] << 8;
      if (length > USB_SIM_MAX_PACKET - USB_SIM_CONTROL_HEADER) length = 0;
      // The extra byte gives the handler a usable pointer even when length is 0.
      std::vector<uint8_t> data(size_t(length) + 1);
      // Bit 0x80 marks a transfer towards the host, which carries no data in. If fewer bytes came
      // than length says, the rest stay zero.
      if (!(type & 0x80)) memcpy(data.data(), p + USB_SIM_CONTROL_HEADER,
                                 size_t(std::min<ssize_t>(length, n - USB_SIM_CONTROL_HEADER)));
      int reply = (type & 0x80) ? length : 0;
      inControl_ = true;
      // With no handler set, every control transfer is answered as a stall.
      int status = control_ ? control_(type, request, value, index, data.data(), length, &reply) : 1;
      inControl_ = false;
      std::vector<uint8_t> pkt(size_t(USB_SIM_HEADER + reply));
      pkt[0] = USB_SIM_REPLY;
      pkt[1] = uint8_t(status ? 1 : 0);
      if (reply > 0) memcpy(pkt.data() + USB_SIM_HEADER, data.data(), size_t(reply));
      // One lock covers the reply and the held packets, so a SendIn from another thread cannot get
      // in between.
      std::lock_guard<std::mutex> lock(sendMu_);
      send(fd, pkt.data(), pkt.size(), MSG_NOSIGNAL);
      // What the handler sent in is the host's to poll once the control transfer has completed.
      for (const std::vector<uint8_t>& in : held_) {
        std::vector<uint8_t> packet = {USB_SIM_IN};
        packet.insert(packet.end(), in.begin(), in.end());
        send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
      }
      held_.clear();
    }
  }
}
