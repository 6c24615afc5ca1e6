// The network scan: trigger, wait for the results in real-time sleeps, walk their events into the
// table, and fill missing qualities from the access-point list.
#include <errno.h>
#include <iwlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/proc.h"
#include "online/links/wifi_event.h"
#include "online/links/wifi.h"
#include "online/links/wifi_local.h"
#include "online/links/wifi_seam.h"

namespace {

enum {
  kFirstWaitMs = 250,
  kRetryWaitMs = 100,
  kGiveUpMs = 15000,
  kFirstBuffer = 4096,
  kGrowFromVersion = 17,  // drivers of older extensions cannot say what they need
  kProcSleepMs = 16,      // one unit of a real-time process sleep
  kMaxChannel = 14,
  kStreamPad = sizeof(struct iw_event) + IW_ESSID_MAX_SIZE,
  kPointWithoutPointer = 19,
};
constexpr double kChannelLimit = 1000.0;
constexpr char kHidden[] = "******** HIDDEN ********";
constexpr char kUnknown[] = "UNKNOWN";

WifiInfo gTable[WIFI_SCAN_MAX];
int gCount = 0;

void DefaultSleep(Proc* proc, int ms) {
  if (!proc) proc = ProcCurrent();
  if (proc)
    ProcControl(proc, PROC_OP_SLEEP_MS, (ms + kProcSleepMs - 1) / kProcSleepMs);
  else
    usleep(useconds_t(ms) * 1000u);
}
const WifiClock kSystemClock = {SysTimeMs, DefaultSleep};
WifiClock gClock = kSystemClock;

template <size_t N>
void Copy(char (&field)[N], const char* text) {
  size_t n = strnlen(text, N - 1);
  memcpy(field, text, n);
  field[n] = '\0';
}

void MoveQuality(WifiInfo* from, WifiInfo* to) {
  Copy(to->quality, from->quality);
  Copy(to->signal, from->signal);
  to->signalLevel = from->signalLevel;
  // Moved, so that the cell filling this entry next never shows it as its own.
  from->quality[0] = from->signal[0] = '\0';
  from->signalLevel = 0;
}

void Frequency(const iw_event& iwe, const iw_range* range, int hasRange, WifiInfo* e) {
  double freq = iw_freq2float(&iwe.u.freq);
  int channel = -1;
  // A driver's number below 1 is no channel, and a negative one would not fit an int.
  if (freq >= 1.0 && freq <= kChannelLimit)
    channel = int(freq);
  else if (hasRange)
    channel = iw_freq_to_channel(freq, range);
  if (channel >= 1 && channel <= kMaxChannel)
    snprintf(e->channel, sizeof e->channel, "%d", channel);
  else
    Copy(e->channel, kUnknown);
}

// Missing qualities from the interface's access-point list, read once.
void FillFromApList(WifiSeam* seam, const char* ifname, const iw_range* range, int hasRange) {
  constexpr size_t kAddr = sizeof(struct sockaddr), kQual = sizeof(struct iw_quality);
  uint8_t buffer[(kAddr + kQual) * IW_MAX_AP] = {};
  struct iwreq wrq{};
  wrq.u.data.pointer = buffer;
  wrq.u.data.length = IW_MAX_AP;
  if (WifiSeamIw(seam, SIOCGIWAPLIST, ifname, &wrq) != 0) return;
  int n = std::min<int>(wrq.u.data.length, IW_MAX_AP);
  const bool withStats = wrq.u.data.flags != 0;
  for (int i = 0; i < n; i++) {
    struct sockaddr addr;
    memcpy(&addr, buffer + size_t(i) * kAddr, kAddr);
    char text[WIFI_AP] = {};
    iw_sawap_ntop(&addr, text);
    WifiInfo formed{};
    struct iw_quality q{};
    if (withStats) memcpy(&q, buffer + size_t(n) * kAddr + size_t(i) * kQual, kQual);
    if (withStats && !(q.updated & IW_QUAL_LEVEL_INVALID)) {
      WifiFormQuality(&q, range, hasRange, &formed);
    } else {
      Copy(formed.quality, kUnknown);
      Copy(formed.signal, kUnknown);
    }
    for (int k = 0; k < gCount; k++) {
      WifiInfo& e = gTable[k];
      if ((e.quality[0] && e.signal[0]) || strcmp(e.accessPoint, text) != 0) continue;
      Copy(e.quality, formed.quality);
      Copy(e.signal, formed.signal);
      e.signalLevel = formed.signalLevel;
    }
  }
}

// iwlib trusts an event's length and copies its own idea of the value: only the events the walk
// reads, each long enough for its value (a name within its 32 bytes), go to it, in a copy with
// room after the last. A length that cannot lead on ends the stream.
std::vector<uint8_t> WholeEvents(const uint8_t* buffer, size_t length) {
  std::vector<uint8_t> out;
  out.reserve(length + kStreamPad);
  size_t at = 0;
  while (at + IW_EV_LCP_PK_LEN <= length) {
    uint16_t len, cmd;
    memcpy(&len, buffer + at, sizeof len);
    memcpy(&cmd, buffer + at + sizeof len, sizeof cmd);
    if (len <= IW_EV_LCP_PK_LEN || at + len > length) break;
    size_t need = 0;
    switch (cmd) {
      case SIOCGIWAP: need = IW_EV_ADDR_LEN; break;
      case SIOCGIWMODE: need = IW_EV_UINT_LEN; break;
      case SIOCGIWFREQ: need = IW_EV_FREQ_LEN; break;
      case IWEVQUAL: need = IW_EV_QUAL_LEN; break;
      case SIOCGIWESSID: {
        if (len < kWifiEvPointLen) break;
        uint16_t n;
        memcpy(&n, buffer + at + IW_EV_LCP_LEN, sizeof n);
        if (n <= IW_ESSID_MAX_SIZE && kWifiEvPointLen + n <= len) need = kWifiEvPointLen;
        break;
      }
      default: break;
    }
    if (need && len >= need) out.insert(out.end(), buffer + at, buffer + at + len);
    at += len;
  }
  out.resize(out.size() + kStreamPad, 0);
  return out;
}

uint64_t Elapsed(uint64_t start) { return gClock.nowMs() - start; }

// Reads the results into *buffer (grown as the driver asks); their length, or a scan result.
int ReadResults(WifiSeam* seam, const char* ifname, int weVersion, int wait, uint8_t** buffer) {
  const uint64_t start = gClock.nowMs();
  if (wait) gClock.sleepMs(nullptr, kFirstWaitMs);
  size_t size = kFirstBuffer;
  for (;;) {
    auto* grown = static_cast<uint8_t*>(realloc(*buffer, size));
    if (!grown) {
      fprintf(stderr, "%s: Allocation failed\n", "scan_networks");
      return WIFI_SCAN_REFUSED;
    }
    *buffer = grown;
    struct iwreq wrq{};
    wrq.u.data.pointer = *buffer;
    wrq.u.data.length = uint16_t(size);
    int rc = WifiSeamIw(seam, SIOCGIWSCAN, ifname, &wrq);
    if (rc == 0) return wrq.u.data.length;
    if (rc == -E2BIG && weVersion >= kGrowFromVersion) {
      // The request's length field cannot say more than its 16 bits.
      if (size >= WIFI_SIM_DATA_MAX) return WIFI_SCAN_UNREAD;
      size_t want = wrq.u.data.length > size ? wrq.u.data.length : size * 2;
      size = std::min<size_t>(want, WIFI_SIM_DATA_MAX);
      continue;
    }
    if (rc != -EAGAIN || Elapsed(start) + kRetryWaitMs > kGiveUpMs) return WIFI_SCAN_UNREAD;
    gClock.sleepMs(nullptr, kRetryWaitMs);
  }
}

}  // namespace

int WifiScanWalk(const uint8_t* buffer, int length, int weVersion, const struct iw_range* range,
                 int hasRange, WifiInfo* table) {
  memset(table, 0, sizeof(WifiInfo) * WIFI_SCAN_MAX);
  if (!buffer || length <= 0) return 0;
  std::vector<uint8_t> copy = WholeEvents(buffer, size_t(length));
  const size_t valid = copy.size() - kStreamPad;
  const uint8_t* begin = copy.data();
  const uint8_t* end = begin + valid;
  // Kernels of extension 19 on lay pointer events out without the pointer; iwlib's older layout
  // would copy a name over its event record.
  if (weVersion < kPointWithoutPointer) weVersion = kPointWithoutPointer;
  // Events past the 64th cell land here and are dropped, except a late quality of the 64th.
  WifiInfo spill{};
  struct stream_descr stream;
  struct iw_event iwe;
  iw_init_event_stream(&stream, reinterpret_cast<char*>(copy.data()), int(valid));
  int counter = 1;
  auto entry = [&](int c) { return c - 1 < WIFI_SCAN_MAX ? &table[c - 1] : &spill; };
  while (iw_extract_event_stream(&stream, &iwe, weVersion) > 0) {
    WifiInfo* e = entry(counter);
    switch (iwe.cmd) {
      case SIOCGIWAP: {
        char text[WIFI_AP] = {};
        iw_sawap_ntop(&iwe.u.ap_addr, text);
        Copy(e->accessPoint, text);
        break;
      }
      case SIOCGIWESSID: {
        const auto* name = static_cast<const uint8_t*>(iwe.u.essid.pointer);
        size_t n = std::min<size_t>(iwe.u.essid.length, WIFI_ESSID_MAX);
        bool inside = name && name >= begin && name + n <= end;
        if (iwe.u.essid.flags && n && inside && name[0]) {
          memcpy(e->essid, name, n);
          e->essid[n] = '\0';
        } else {
          Copy(e->essid, kHidden);
        }
        break;
      }
      case SIOCGIWMODE: Copy(e->mode, WifiModeName(int(iwe.u.mode))); break;
      case SIOCGIWFREQ:
        if (!e->accessPoint[0] || !e->essid[0]) break;  // not yet a cell
        Frequency(iwe, range, hasRange, e);
        if (e == &spill) spill = WifiInfo{};
        counter++;  // a 64 KiB stream holds far fewer cells than an int counts
        break;
      case IWEVQUAL: WifiFormQuality(&iwe.u.qual, range, hasRange, e); break;
      default: break;
    }
    // A driver reporting quality after the frequency: it belongs to the cell just closed, when
    // that one is in the table. Before the first cell there is none, and the quality is dropped.
    WifiInfo* now = entry(counter);
    if (!now->quality[0] || !now->signal[0] || now->essid[0] || now->accessPoint[0]) continue;
    if (counter == 1) {
      now->quality[0] = now->signal[0] = '\0';
      now->signalLevel = 0;
    } else if (counter - 1 <= WIFI_SCAN_MAX) {
      MoveQuality(now, &table[counter - 2]);
    }
  }
  return std::min(counter - 1, int(WIFI_SCAN_MAX));
}

int scan_networks(const char* ifname, int* count_out) {
  if (count_out) *count_out = 0;
  memset(gTable, 0, sizeof gTable);
  gCount = 0;
  if (!ifname) return WIFI_SCAN_REFUSED;
  WifiSeam seam;
  if (WifiSeamOpen(&seam) != 0) return WIFI_SCAN_REFUSED;
  struct iw_range range;
  int hasRange = WifiReadRange(&seam, ifname, &range);
  int weVersion = hasRange ? range.we_version_compiled : WIRELESS_EXT;
  struct iwreq wrq{};
  int rc = WifiSeamIw(&seam, SIOCSIWSCAN, ifname, &wrq);
  if (rc != 0 && rc != -EPERM) {
    WifiSeamClose(&seam);
    return WIFI_SCAN_REFUSED;
  }
  // Without the right to scan, what an earlier scan left is read at once.
  uint8_t* buffer = nullptr;
  int length = ReadResults(&seam, ifname, weVersion, rc == 0, &buffer);
  if (length >= 0) {
    gCount = WifiScanWalk(buffer, length, weVersion, &range, hasRange, gTable);
    for (int i = 0; i < gCount; i++) {
      if (!gTable[i].quality[0] || !gTable[i].signal[0]) {
        FillFromApList(&seam, ifname, &range, hasRange);
        break;
      }
    }
  }
  free(buffer);
  WifiSeamClose(&seam);
  if (length < 0) return length;
  if (count_out) *count_out = gCount;
  return WIFI_SCAN_OK;
}

WifiInfo* WifiScanTable() { return gTable; }
int WifiScanCount() { return gCount; }

void WifiSetClock(const WifiClock* clock) { gClock = clock ? *clock : kSystemClock; }
