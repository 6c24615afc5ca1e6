// The WiFi adapter's search on the USB busses, its link read, the quality and signal rules shared
// with the scan, and the signal bars.
#include "online/links/wifi.h"

#include <errno.h>
#include <iwlib.h>
#include <net/if.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "online/links/wifi_local.h"
#include "online/links/wifi_seam.h"

// Finds a supported USB adapter by its ids, reads a wireless interface through a run of ioctls,
// and turns the raw values into texts, a dBm level and bars. The search hands a visitor to the
// installed USB walk, so WifiSetUsbWalk must come first. The link read gathers every reply while
// its socket is open and formats after closing it. The range record it reads on the way is what
// gives channel numbers and quality figures their meaning.
const WifiAdapterRow kWifiAdapters[WIFI_ADAPTER_ROWS] = {
    {0, 0x13b1, 0x000d, "Linksys WUSB54G version 4", "rausb0"},
    {1, 0x1737, 0x0071, "Linksys WUSB600N version 1.0", "ra0"},
    {2, 0x07d1, 0x3c09, "D-Link DWA-140 version B1", "ra0"},
    {3, 0x050d, 0x815c, "Belkin F5D8053 version 3000", "ra0"},
    {4, 0x0bda, 0x8187, "Rosewill RNX-G1/G1W", "wlan0"},
    {5, 0x0846, 0x6a00, "Netgear WG111 version 2", "wlan0"},
};

const char* const kWifiModeNames[8] = {"Auto",      "Ad-Hoc",    "Managed", "Master",
                                       "Repeater",  "Secondary", "Monitor", "Unknown/bug"};

namespace {

enum { kModeAdHoc = 1, kModeLast = 7 };
enum { kEssidIndexMask = 0xFF, kEssidIndexShown = 1 };
// Modern range records are at least this long; shorter ones are of extension versions below 16.
enum { kRangeMinLength = 300 };
// A "frequency" below this is really a channel number, as some drivers report it.
constexpr double kChannelLimit = 1000.0;
// Bits of iw_quality's updated field: how the level is coded, and which values are invalid.
enum { kQualDbm = 0x08, kQualRcpi = 0x80, kQualInvalid = 0x10, kLevelInvalid = 0x20 };
enum { kSignedByteFrom = 64, kByteRange = 256 };
enum { kRelTop = -40, kRelBottom = -120 };
constexpr double kRcpiOffset = 110.0, kRelStep = 8.0, kPercent = 100.0, kRelDivisor = 10.0;
constexpr char kNoEssid[] = "NONE";
constexpr char kNotAssociated[] = "Not-Associated";
constexpr char kUnknown[] = "UNKNOWN";

WifiUsbWalkFn gWalk = nullptr;

// foundRow starts at WIFI_ADAPTER_ROWS, one past the last row, which stands for nothing found.
struct FindState {
  const WifiAdapterRow* found;
  int foundRow;
};

// Records the device's table row when it comes before any found so far; the first row wins.
int Visit(uint16_t vendor, uint16_t product, void* arg) {
  auto* s = static_cast<FindState*>(arg);
  // Only rows before the best one so far are tried: once row 3 is found, later devices are
  // compared with rows 0 to 2.
  for (int i = 0; i < WIFI_ADAPTER_ROWS && i < s->foundRow; i++) {
    if (kWifiAdapters[i].vendor == vendor && kWifiAdapters[i].product == product) {
      s->found = &kWifiAdapters[i];
      s->foundRow = i;
      break;
    }
  }
  return s->foundRow == 0;  // nothing can come before row 0
}

// Takes the size from the array itself, so a longer text is cut at the field's end.
template <size_t N>
void Text(char (&field)[N], const char* format, auto... args) {
  snprintf(field, N, format, args...);
}

void Frequency(double freq, int hasRange, const iw_range* range, WifiInfo* r) {
  int channel = -1;
  if (hasRange && freq < kChannelLimit) {
    channel = int(freq);
    double f = 0;
    if (iw_channel_to_freq(channel, &f, range) >= 0) freq = f;
  } else if (hasRange) {
    channel = iw_freq_to_channel(freq, range);
  }
  if (hasRange && channel >= 0) Text(r->channel, "%d", channel);
  if (freq < kChannelLimit) {
    Text(r->frequency, "%gHz", freq);
    return;
  }
  // Largest unit first, as the first that fits is used; from 1000 up, one always fits.
  static const struct { double scale; char unit; } kUnits[] = {{1e9, 'G'}, {1e6, 'M'}, {1e3, 'k'}};
  for (const auto& u : kUnits) {
    if (freq >= u.scale) {
      Text(r->frequency, "%g %cHz (Channel %d)", freq / u.scale, u.unit, channel < 0 ? -1 : channel);
      return;
    }
  }
}

}  // namespace

const char* WifiModeName(int mode) {
  return kWifiModeNames[mode < 0 || mode > kModeLast ? kModeLast : mode];
}

void WifiFormQuality(const struct iw_quality* q, const struct iw_range* range, int hasRange,
                     WifiInfo* e) {
  // Level 0 without a dBm or RCPI mark means no reading, so the fields stay as they were.
  if (!hasRange || !(q->level != 0 || (q->updated & (kQualDbm | kQualRcpi)))) return;
  // A driver without a maximum quality gives no percentage (it would divide by zero).
  if (!(q->updated & kQualInvalid) && range->max_qual.qual != 0)
    Text(e->quality, "%d percent",
         int(std::trunc(double(q->qual) / double(range->max_qual.qual) * kPercent)));
  if (q->updated & kLevelInvalid) return;
  int dbm;
  if (q->updated & kQualRcpi) {
    // RCPI counts half decibels up from -110: 120 gives 60 - 110 = -50 dBm.
    dbm = int(std::trunc(double(q->level) / 2.0 - kRcpiOffset));
  } else if ((q->updated & kQualDbm) || q->level > range->max_qual.level) {
    // A dBm level is a signed value in an unsigned byte: 200 means 200 - 256 = -56.
    dbm = q->level >= kSignedByteFrom ? int(q->level) - kByteRange : int(q->level);
  } else {
    // A relative level, here between 1 and the maximum, so the divisor cannot be 0. It maps 100
    // percent to -40 and 0 to -120: 50 of 100 gives -40 - 40 = -80 dBm.
    int p = int(std::trunc(double(q->level) / double(range->max_qual.level) * kPercent));
    dbm = kRelTop - int(std::trunc(kRelStep * (kPercent - p) / kRelDivisor));
    dbm = dbm < kRelBottom ? kRelBottom : dbm > kRelTop ? kRelTop : dbm;
  }
  e->signalLevel = dbm;
  Text(e->signal, "%d dBm", dbm);
}

int WifiReadRange(WifiSeam* seam, const char* ifname, struct iw_range* range) {
  // Cleared first, so the caller's record is defined even when the read fails.
  memset(range, 0, sizeof *range);
  uint8_t buffer[sizeof(iw_range) * 2] = {};
  struct iwreq wrq{};
  wrq.u.data.pointer = buffer;
  wrq.u.data.length = sizeof buffer;
  if (WifiSeamIw(seam, SIOCGIWRANGE, ifname, &wrq) != 0 || wrq.u.data.length < kRangeMinLength)
    return 0;
  // The driver's record may be longer than this iw_range; the larger buffer takes it and the copy
  // is cut to fit.
  memcpy(range, buffer, std::min<size_t>(wrq.u.data.length, sizeof *range));
  // iwlib walks the frequency list by this count.
  if (range->num_frequency > IW_MAX_FREQUENCIES) range->num_frequency = IW_MAX_FREQUENCIES;
  return 1;
}

void WifiSetUsbWalk(WifiUsbWalkFn walk) { gWalk = walk; }

int WifiFindUsbAdapter(char* model_out, char* ifname_out) {
  FindState s{nullptr, WIFI_ADAPTER_ROWS};
  if (!gWalk || gWalk(Visit, &s) <= 0 || !s.found) return 0;
  if (model_out) snprintf(model_out, WIFI_MODEL, "%s", s.found->model);
  if (ifname_out) snprintf(ifname_out, WIFI_IFNAME, "%s", s.found->ifname);
  return 1;
}

int WifiGetLinkInfo(const char* ifname, WifiInfo* r) {
  if (!ifname || !r) return WIFI_LINK_NO_DEVICE;
  // Skips the copy when the name is already there, which also covers a caller passing the record's
  // own ifname: snprintf must not read and write the same bytes.
  if (strcmp(r->ifname, ifname) != 0) Text(r->ifname, "%s", ifname);
  WifiSeam seam;
  if (WifiSeamOpen(&seam) != 0) return WIFI_LINK_NO_SOCKET;
  struct ifreq ifr{};
  snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", ifname);
  if (WifiSeamIf(&seam, SIOCGIFHWADDR, &ifr) == 0) {
    const auto* m = reinterpret_cast<const unsigned char*>(ifr.ifr_hwaddr.sa_data);
    Text(r->adapterMac, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  } else {
    Text(r->adapterMac, "%s", kUnknown);
  }

  struct iwreq wrq{};
  if (WifiSeamIw(&seam, SIOCGIWNAME, ifname, &wrq) != 0) {
    // A failed name query means either no such interface or one without wireless support; reading
    // its flags tells which. The request is rebuilt because the address query's reply shares its
    // union.
    memset(&ifr, 0, sizeof ifr);
    snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", ifname);
    int rc = WifiSeamIf(&seam, SIOCGIFFLAGS, &ifr) != 0 ? WIFI_LINK_NO_DEVICE : WIFI_LINK_NOT_WIRELESS;
    WifiSeamClose(&seam);
    return rc;
  }
  char essid[IW_ESSID_MAX_SIZE + 2] = {};
  wrq = {};
  wrq.u.essid.pointer = essid;
  wrq.u.essid.length = IW_ESSID_MAX_SIZE + 1;
  int essidOn = 0, essidIndex = 0;
  if (WifiSeamIw(&seam, SIOCGIWESSID, ifname, &wrq) == 0) {
    // The reported length is capped, so the terminator stays inside the array.
    essid[std::min<int>(wrq.u.essid.length, IW_ESSID_MAX_SIZE)] = '\0';
    essidOn = wrq.u.essid.flags != 0;
    essidIndex = wrq.u.essid.flags & kEssidIndexMask;
  }
  int mode = -1;
  // Cleared before each query: the replies share one union, and an old one would go in as the next
  // request.
  wrq = {};
  if (WifiSeamIw(&seam, SIOCGIWMODE, ifname, &wrq) == 0) mode = int(wrq.u.mode);
  double freq = 0;
  int hasFreq = 0;
  wrq = {};
  if (WifiSeamIw(&seam, SIOCGIWFREQ, ifname, &wrq) == 0) {
    freq = iw_freq2float(&wrq.u.freq);
    hasFreq = 1;
  }

  struct iw_range range;
  int hasRange = WifiReadRange(&seam, ifname, &range);
  struct sockaddr ap{};
  int hasAp = 0;
  wrq = {};
  if (WifiSeamIw(&seam, SIOCGIWAP, ifname, &wrq) == 0) {
    ap = wrq.u.ap_addr;
    hasAp = 1;
  }
  int rate = 0, hasRate = 0;
  wrq = {};
  if (WifiSeamIw(&seam, SIOCGIWRATE, ifname, &wrq) == 0) {
    rate = wrq.u.bitrate.value;
    hasRate = 1;
  }
  struct iw_statistics stats{};
  int hasStats = 0;
  wrq = {};
  wrq.u.data.pointer = &stats;
  wrq.u.data.length = sizeof stats;
  wrq.u.data.flags = 1;  // clear the updated flags
  if (WifiSeamIw(&seam, SIOCGIWSTATS, ifname, &wrq) == 0) hasStats = 1;
  WifiSeamClose(&seam);

  if (essidOn && essid[0]) {
    // An index of 0 or 1 is not shown; index 2 on network "Home" gives "Home [2]".
    if (essidIndex > kEssidIndexShown)
      Text(r->essid, "%s [%d]", essid, essidIndex);
    else
      Text(r->essid, "%s", essid);
  } else {
    Text(r->essid, "%s", kNoEssid);
  }
  if (mode >= 0) Text(r->mode, "%s", WifiModeName(mode));
  if (hasFreq) Frequency(freq, hasRange, &range, r);
  // An ad-hoc network has no access point, so the address read is not shown as one.
  if (!hasAp || mode == kModeAdHoc) {
    Text(r->accessPoint, "%s", kNotAssociated);
  } else {
    char text[WIFI_AP] = {};
    iw_sawap_ntop(&ap, text);
    Text(r->accessPoint, "%s", text);
  }
  if (hasRate) iw_print_bitrate(r->bitRate, sizeof r->bitRate, rate);
  if (hasStats) WifiFormQuality(&stats.qual, &range, hasRange, r);
  if (!hasRange) Text(r->quality, "%s", kUnknown);
  // Derived from the finished texts, so it must come after them. iwlib writes the same
  // "Not-Associated" for an all-zero address, which this test therefore catches too.
  bool noAp = strcmp(r->accessPoint, kNotAssociated) == 0;
  r->association = noAp && strcmp(r->essid, kNoEssid) == 0 ? WIFI_ASSOC_IDLE
                   : noAp                                   ? WIFI_ASSOC_NO_AP
                                                            : WIFI_ASSOC_ASSOCIATED;
  return WIFI_LINK_OK;
}

int WifiSignalLevel(const char* ifname) {
  // Starts cleared, so a link read that succeeds without a signal level also gives 0.
  WifiInfo r{};
  return WifiGetLinkInfo(ifname, &r) == WIFI_LINK_OK ? r.signalLevel : 0;
}

namespace {
// The lowest dBm of each bar count, from the top.
struct BarStep { int from; int bars; };
// Both tables must run from strongest to weakest, as the first step reached wins: -62 dBm gives 7
// bars of 10 and 4 of 5.
constexpr BarStep kBars10[] = {{-50, 10}, {-55, 9}, {-60, 8}, {-65, 7}, {-70, 6}, {-75, 5},
                               {-80, 4},  {-85, 3}, {-90, 2}, {-119, 1}};
constexpr BarStep kBars5[] = {{-58, 5}, {-67, 4}, {-75, 3}, {-81, 2}, {-119, 1}};

template <size_t N>
int Bars(int dBm, const BarStep (&steps)[N]) {
  // 0 means unknown; without this test it would pass the top step and show full bars.
  if (dBm == 0) return 0;
  for (const BarStep& s : steps)
    if (dBm >= s.from) return s.bars;
  return 0;
}
}  // namespace

int WifiSignalBars(int dBm) { return Bars(dBm, kBars10); }
int WifiSignalBars5(int dBm) { return Bars(dBm, kBars5); }
