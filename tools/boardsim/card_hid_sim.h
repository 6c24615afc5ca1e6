// The simulated USB HID card reader on the simulated USB bus (vendor 0x0C04, product 0x01C0): it
// takes the text commands of the 47-byte output reports, answers each with a line ("ID\r" with
// the reader's name), and on a swipe sends the card-present line, a track line for each track
// read and the card-gone line, each line in 8-byte input reports of up to six data bytes. The
// tracks are the serial simulator's (CardSimTrack1, CardSimTrack2). Thread-safe.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "usbsim_device.h"

class CardHidSim {
 public:
  CardHidSim();
  ~CardHidSim();
  CardHidSim(const CardHidSim&) = delete;
  CardHidSim& operator=(const CardHidSim&) = delete;

  int Plug();  // "/dev/usbsim/0c04-01c0" under the current root; 0 or -1
  void Unplug();
  bool HostConnected() const { return dev_->HostConnected(); }
  // A card through the slot: its tracks as read, each with its start and end sentinels ("" for a
  // track the reader could not read). -1 when no host is connected.
  int Swipe(const std::string& track1, const std::string& track2);
  // Sends one line of the reader's own (CR LF added): 0, or -1 without a host.
  int Line(const std::string& text);
  // The command texts taken, oldest first, and the output reports refused (wrong kind or size).
  std::vector<std::string> Commands();
  int BadReports();

 private:
  int Control(int type, int request, uint8_t* data, int length, int* replyLength);
  std::unique_ptr<UsbSimDevice> dev_;
  std::mutex mu_;
  std::vector<std::string> commands_;
  int bad_ = 0;
};
