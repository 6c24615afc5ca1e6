// The simulated USB WiFi adapter: one row of the adapter table on the simulated USB bus
// ("/dev/usbsim/VVVV-PPPP") and its interface's driver on "/dev/wifisim/IFNAME" under the root,
// answering Wireless Extensions requests from a networks description: the link, the range, the
// scan (ready, slow, never ready, refused, or without the right to trigger) with its cells in the
// kernel's event layout, and the access-point list.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class UsbSimDevice;

struct WifiSimCell {
  uint8_t ap[6] = {};
  std::string essid;
  bool hidden = false;
  uint32_t mode = 2;          // Managed
  double freq = 6;            // a channel up to 1000, else Hz
  uint8_t quality = 0, level = 0, noise = 0, updated = 0;
  std::string order = "aemfq";  // a: address, e: ESSID, m: mode, f: frequency, q: quality
};

struct WifiSimApEntry {
  uint8_t ap[6] = {};
  uint8_t quality = 0, level = 0, noise = 0, updated = 0;
};

enum WifiSimScanMode {
  WIFISIM_SCAN_READY = 0,  // results after the delay
  WIFISIM_SCAN_NEVER,      // never ready
  WIFISIM_SCAN_REFUSE,     // the trigger is refused (not supported)
  WIFISIM_SCAN_EPERM,      // no right to trigger; the last results stay readable
  WIFISIM_SCAN_SHORT,      // the answer is cut before its header
};

struct WifiSimConfig {
  int row = 4;  // the adapter table's row on the USB bus
  std::string ifname;  // empty: the row's
  bool wireless = true;
  uint8_t mac[6] = {0x00, 0x0e, 0x2e, 0x5a, 0x11, 0x07};
  // The link: no ESSID and no access point until "link" says otherwise.
  std::string essid;
  int essidFlags = 0;   // 0 off; else the index (1 plain)
  uint8_t ap[6] = {};
  uint32_t mode = 2;
  double freq = 2.437e9;
  int rate = 54000000;
  uint8_t quality = 0, level = 0, noise = 0, updated = 0;
  bool hasStats = false;
  bool hasRange = true;
  uint8_t maxQual = 100, maxLevel = 0;
  int weVersion = 22;
  WifiSimScanMode scan = WIFISIM_SCAN_READY;
  int scanDelayMs = 0;
  int scanCut = -1;  // >= 0: the stream cut to this many bytes
  std::vector<WifiSimCell> cells;
  bool apListStats = true;
  std::vector<WifiSimApEntry> apList;
};

// Reads a networks description (lines of "word key=value ...", '#' comments; see the tool's
// usage). 0, or -1 with the line's fault in *error.
int WifiSimParse(const std::string& text, WifiSimConfig* config, std::string* error);
// The cells as a driver's scan result stream.
std::vector<uint8_t> WifiSimEncodeCells(const std::vector<WifiSimCell>& cells);
// n cells with distinct addresses and names ("net00".."netNN"), channels 1..11 in turn.
std::vector<WifiSimCell> WifiSimManyCells(int n);

class WifiSimAdapter {
 public:
  explicit WifiSimAdapter(const WifiSimConfig& config);
  ~WifiSimAdapter();
  WifiSimAdapter(const WifiSimAdapter&) = delete;
  WifiSimAdapter& operator=(const WifiSimAdapter&) = delete;

  // Creates both sockets under the current root and serves on a thread; 0 or -1.
  int Plug();
  void Unplug();
  const std::string& Ifname() const { return ifname_; }
  int ScanReads() const { return scanReads_.load(); }
  int Requests() const { return requests_.load(); }

 private:
  void Run();
  void Serve(int fd);
  std::vector<uint8_t> Answer(const uint8_t* packet, size_t length);
  WifiSimConfig c_;
  std::string ifname_, path_;
  std::unique_ptr<UsbSimDevice> usb_;
  int listenFd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> scanReads_{0}, requests_{0};
  int64_t triggeredMs_ = -1;
  std::thread thread_;
};
