// The USB WiFi adapter: finding it on the USB busses by its ids, reading the link of its interface
// through the Wireless Extensions, scanning for networks into a table of 64 entries, and the signal
// bars of the signal pictures. Main thread only; the scan waits in its process's real-time sleeps.
#pragma once
#include <cstdint>

struct Proc;

enum {
  WIFI_IFNAME = 32,
  WIFI_MODEL = 64,
  WIFI_ESSID = 65,
  WIFI_ESSID_MAX = 32,  // the bytes of a network name
  WIFI_MODE = 32,
  WIFI_FREQUENCY = 64,
  WIFI_CHANNEL = 32,
  WIFI_AP = 32,
  WIFI_MAC = 32,
  WIFI_BITRATE = 32,
  WIFI_QUALITY = 32,
  WIFI_SIGNAL = 35,
  WIFI_REMAINDER = 152,  // the fields above take 460 of the record's 612 bytes
  WIFI_SCAN_MAX = 64,
  WIFI_ADAPTER_ROWS = 6,
};

// One record for the link and for each scan entry; text fields NUL-terminated, callers clear it.
struct WifiInfo {
  char ifname[WIFI_IFNAME];
  char model[WIFI_MODEL];
  char essid[WIFI_ESSID];
  char mode[WIFI_MODE];
  char frequency[WIFI_FREQUENCY];
  char channel[WIFI_CHANNEL];
  char accessPoint[WIFI_AP];
  char adapterMac[WIFI_MAC];
  char bitRate[WIFI_BITRATE];
  char quality[WIFI_QUALITY];
  char signal[WIFI_SIGNAL];
  int32_t signalLevel;  // dBm; 0 unknown
  int32_t association;  // WifiAssociation
  uint8_t remainder[WIFI_REMAINDER];
};
static_assert(sizeof(WifiInfo) == 612, "the WiFi record's layout");

enum WifiAssociation { WIFI_ASSOC_IDLE = 0, WIFI_ASSOC_NO_AP = 1, WIFI_ASSOC_ASSOCIATED = 2 };

// WifiGetLinkInfo's results (negative errno values, as the ioctls give them).
enum WifiLinkResult {
  WIFI_LINK_OK = 0,
  WIFI_LINK_NO_SOCKET = -1,
  WIFI_LINK_NO_DEVICE = -19,
  WIFI_LINK_NOT_WIRELESS = -95,
};

// scan_networks's results.
enum WifiScanResult { WIFI_SCAN_OK = 0, WIFI_SCAN_REFUSED = -1, WIFI_SCAN_UNREAD = -2 };

struct WifiAdapterRow {
  int row;
  uint16_t vendor, product;
  char model[WIFI_MODEL];
  char ifname[WIFI_IFNAME];
};
extern const WifiAdapterRow kWifiAdapters[WIFI_ADAPTER_ROWS];

// The USB busses' devices: visit(vendor, product, arg) for each until it returns non-zero; the
// number of busses (0: no USB). Installed by the program's start; none installed: no USB.
typedef int (*WifiUsbVisitFn)(uint16_t vendor, uint16_t product, void* arg);
typedef int (*WifiUsbWalkFn)(WifiUsbVisitFn visit, void* arg);
void WifiSetUsbWalk(WifiUsbWalkFn walk);

// The first table row present on the busses: its model text and interface name copied, 1; else 0
// with the outputs left alone. model_out holds WIFI_MODEL bytes, ifname_out WIFI_IFNAME.
int WifiFindUsbAdapter(char* model_out, char* ifname_out);
// Fills the link fields of record for ifname (the record's interface name becomes ifname).
int WifiGetLinkInfo(const char* ifname, WifiInfo* record);
// The link's signal level in dBm; 0 when the link read fails.
int WifiSignalLevel(const char* ifname);
// 0..10 bars, and 0..5 for the five-step pictures.
int WifiSignalBars(int dBm);
int WifiSignalBars5(int dBm);
// Scans into the table; the number of networks in *count_out. Waits in the running process's
// real-time sleeps (outside a process the thread sleeps).
int scan_networks(const char* ifname, int* count_out);
WifiInfo* WifiScanTable();  // WIFI_SCAN_MAX entries
int WifiScanCount();

// The scan's clock and its waits; null restores the system's (tests inject both).
struct WifiClock {
  uint64_t (*nowMs)();
  void (*sleepMs)(Proc* proc, int ms);
};
void WifiSetClock(const WifiClock* clock);
