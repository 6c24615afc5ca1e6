// The device side of the simulated USB back-end: listens on "/dev/usbsim/VVVV-PPPP" under the
// root (a SOCK_SEQPACKET socket), serves one host at a time on its own thread, hands OUT and
// control packets to the handler and sends IN packets. Unplug removes the socket; replug makes it
// again.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class UsbSimDevice {
 public:
  // OUT transfer (ep, data, length); control transfer (type, request, value, index, data in and
  // out, length, *replyLength) -> 0 ok, else stall.
  using OutFn = std::function<void(int ep, const uint8_t* data, int length)>;
  using ControlFn = std::function<int(int type, int request, int value, int index, uint8_t* data,
                                      int length, int* replyLength)>;
  UsbSimDevice(uint16_t vendor, uint16_t product, OutFn out, ControlFn control = nullptr);
  ~UsbSimDevice();
  UsbSimDevice(const UsbSimDevice&) = delete;
  UsbSimDevice& operator=(const UsbSimDevice&) = delete;

  int Plug();     // creates the socket under the current root; 0 or -1
  void Unplug();  // drops the host and removes the socket
  bool HostConnected() const { return client_.load() >= 0; }
  // One IN transfer to the host; -1 when none is connected. Sent from within the control handler,
  // it follows that transfer's reply (the host waiting on the reply takes no IN transfer).
  int SendIn(int ep, const uint8_t* data, int length);
  const std::string& Path() const { return path_; }

 private:
  void Run();
  void Serve(int fd);
  uint16_t vendor_, product_;
  OutFn out_;
  ControlFn control_;
  std::string path_;
  int listenFd_ = -1;
  std::atomic<int> client_{-1};
  std::atomic<bool> plugged_{false}, stop_{false};
  std::mutex sendMu_;
  bool inControl_ = false;                   // the serve thread is in the control handler
  std::vector<std::vector<uint8_t>> held_;   // its IN transfers: ep, data (under sendMu_)
  std::thread thread_;
};
