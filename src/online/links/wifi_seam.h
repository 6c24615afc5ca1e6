// The one way Wireless Extensions requests leave the WiFi module: an ioctl on the control socket,
// or, when the root holds "/dev/wifisim/", a packet to the simulated adapter's socket
// "/dev/wifisim/IFNAME" (SOCK_SEQPACKET), which answers as a driver would, scan events in the
// kernel's own stream layout. Either way the module decodes the answers with iwlib.
#pragma once
#include <cstdint>

struct iwreq;
struct ifreq;

enum { WIFI_SIM_IFNAME = 16, WIFI_SIM_VALUE = 16, WIFI_SIM_DATA_MAX = 65535 };

// Request packet: this header, then `length` bytes the caller hands in (a set request's data).
struct WifiSimRequest {
  uint32_t request;                // SIOCGIW*, SIOCSIW*, SIOCGIFFLAGS, SIOCGIFHWADDR
  char ifname[WIFI_SIM_IFNAME];
  uint16_t length;                 // data following
  uint16_t capacity;               // room for data in the answer
  uint16_t flags;                  // the request's iw_point flags
  uint8_t value[WIFI_SIM_VALUE];   // the request's fixed value (iwreq_data without pointers)
};
// Answer packet: this header, then `length` bytes of data (at most the capacity asked, except
// with error E2BIG, where `length` is the room the driver needs and no data follows).
struct WifiSimAnswer {
  int32_t error;                   // 0 or an errno value
  uint16_t length;
  uint16_t flags;
  uint8_t value[WIFI_SIM_VALUE];   // iwreq_data without pointers, or the ifreq's value
};

struct WifiSeam {
  int fd;    // the control socket; -1 with the simulation
  int sim;   // 1: requests go to the simulated adapter
};

// 0, or -1 when no control socket could be opened.
int WifiSeamOpen(WifiSeam* seam);
void WifiSeamClose(WifiSeam* seam);
// A Wireless Extensions request on ifname: 0, or a negative errno value. A pointer request's
// wrq->u.data.pointer/length are the caller's buffer; the answer's length lands in length.
int WifiSeamIw(WifiSeam* seam, unsigned long request, const char* ifname, struct iwreq* wrq);
// An interface request (SIOCGIFFLAGS, SIOCGIFHWADDR): 0 or a negative errno value.
int WifiSeamIf(WifiSeam* seam, unsigned long request, struct ifreq* ifr);
