// The hourly byte-traffic history of "eth0" and "ppp0" and its reader of /proc/net/dev.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/fs.h"
#include "core/root.h"
#include "core/sys.h"
#include "online/telemetry.h"

namespace {

constexpr const char* kInterfaces[] = {"eth0", "ppp0"};
constexpr int kInterfaceCount = 2, kDirections = 2;
constexpr int kHourSeconds = 3600;
constexpr int kShiftMax = TELEM_NET_HOURS - 2;  // up to this many hours the window moves
constexpr char kHeaderWord[] = "compressed";
constexpr size_t kNetDevMax = 1 << 20;  // far beyond any machine's interface list
enum { kPathSize = 1024, kSkippedFields = 7 };

struct State {
  TelemetryNetBlock block;
  uint32_t lastRaw[kDirections][kInterfaceCount];
  char path[TELEM_NET_PATH + 1];
  int countdown;
  bool primed;
  int64_t (*clock)();
};
State g{.countdown = TELEM_NET_ROLL_FRAMES};

int64_t Now() { return g.clock ? g.clock() : int64_t(time(nullptr)); }

uint32_t Sum(const uint32_t* slots, int from, int to) {
  uint32_t sum = 0;
  for (int i = from; i < to; i++) sum += slots[i];
  return sum;
}

// Whole hours went by: the series moves toward the old end; what leaves the window is kept in
// the extra slot.
void Forward(uint32_t* s, int h) {
  if (h <= kShiftMax) {
    uint32_t gone = Sum(s, TELEM_NET_HOURS - h, TELEM_NET_HOURS);
    memmove(s + h, s, sizeof(uint32_t) * size_t(TELEM_NET_HOURS - h));
    memset(s, 0, sizeof(uint32_t) * size_t(h));
    s[TELEM_NET_HOURS] = gone;
  } else {
    s[TELEM_NET_HOURS] = Sum(s, 0, TELEM_NET_HOURS);
    memset(s, 0, sizeof(uint32_t) * TELEM_NET_HOURS);
  }
}

// The clock went back: the newest hours fold into the current one.
void Backward(uint32_t* s, int n) {
  if (n <= kShiftMax) {
    uint32_t newest = Sum(s, 0, n);
    memmove(s, s + n, sizeof(uint32_t) * size_t(TELEM_NET_HOURS - n));
    memset(s + TELEM_NET_HOURS - n, 0, sizeof(uint32_t) * size_t(n));
    s[0] += newest;
  } else {
    uint32_t all = Sum(s, 0, TELEM_NET_HOURS);
    memset(s, 0, sizeof(uint32_t) * TELEM_NET_HOURS);
    s[0] += all;
  }
}

void ReadRaw(int iface, uint32_t out[kDirections]) {
  uint32_t counters[2] = {0, 0};
  UpdateNetData(kInterfaces[iface], counters);
  out[TELEM_DIR_TX] = counters[1];  // sent bytes come second
  out[TELEM_DIR_RX] = counters[0];
}

bool WriteBlock() {
  if (!g.path[0]) return false;
  FsReplace r;
  if (FsReplaceBeginHidden(&r, g.path) != 0) return false;
  FsFile f{};
  bool ok = FsOpen(&f, r.tmp, FS_WRITE | FS_CREATE) == Q7_OK;
  if (ok) {
    ok = FsWrite(&f, &g.block, sizeof g.block) == Q7_OK;
    ok = FsClose(&f) == Q7_OK && ok;
  }
  ok = ok && FsReplaceCommit(&r) == 0;
  FsReplaceAbort(&r);
  return ok;
}

bool ScanCounters(const char* text, bool withName, uint32_t out[2]) {
  unsigned long long rx = 0, tx = 0;
  int n = withName ? sscanf(text, "%*s %llu %*s %*s %*s %*s %*s %*s %*s %llu", &rx, &tx)
                   : sscanf(text, "%llu %*s %*s %*s %*s %*s %*s %*s %llu", &rx, &tx);
  static_assert(kSkippedFields == 7);
  if (n != 2) return false;
  out[0] = uint32_t(rx);
  out[1] = uint32_t(tx);
  return true;
}

}  // namespace

int TelemetryParseNetDev(const char* text, size_t length, const char* name, uint32_t out[2]) {
  out[0] = out[1] = 0;
  if (!text || !name || !name[0]) return 0;
  std::string all(text, strnlen(text, length));
  size_t end1 = all.find('\n');
  if (all.empty()) {
    SysLog("UpdateNetData: Error in net.dev header \n");
    return 0;
  }
  if (end1 == std::string::npos || end1 + 1 >= all.size()) {
    SysLog("UpdateNetData: Error in net.dev heard \n");
    return 0;
  }
  size_t end2 = all.find('\n', end1 + 1);
  std::string header2 = all.substr(end1 + 1, end2 == std::string::npos ? std::string::npos : end2 - end1 - 1);
  if (header2.find(kHeaderWord) == std::string::npos) {
    SysLog("UpdateNetData: Header format not supported for net.dev \n");
    return 0;
  }
  size_t pos = end2 == std::string::npos ? all.size() : end2 + 1;
  while (pos < all.size()) {
    size_t eol = all.find('\n', pos);
    std::string line = all.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? all.size() : eol + 1;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The name before the colon must be the interface's own: "eth0" is not "veth0".
    size_t start = line.find_first_not_of(" \t");
    if (start >= colon || line.compare(start, colon - start, name) != 0 || strlen(name) != colon - start) continue;
    bool spaced = colon + 1 < line.size() && line[colon + 1] == ' ';
    uint32_t counters[2];
    bool ok = spaced ? ScanCounters(line.c_str() + start, true, counters) : ScanCounters(line.c_str() + colon + 1, false, counters);
    if (!ok) continue;
    out[0] = counters[0];
    out[1] = counters[1];
    return 1;
  }
  return 0;
}

int UpdateNetData(const char* name, uint32_t out[2]) {
  out[0] = out[1] = 0;
  char path[kPathSize];
  if (SysProcPath("net/dev", path, sizeof path) < 0) return 0;
  struct stat st;
  if (lstat(path, &st) != 0) {
    SysLog("UpdateNetData: Unable to open net.dev file \n");
    return 0;
  }
  FILE* f = S_ISLNK(st.st_mode) ? nullptr : fopen(path, "r");
  if (!f) {
    SysLog("UpdateNetData: Error in net.dev file \n");
    return 0;
  }
  std::string text;
  char chunk[4096];
  size_t n;
  while (text.size() < kNetDevMax && (n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  fclose(f);
  return TelemetryParseNetDev(text.data(), text.size(), name, out);
}

void TelemetryNetLoad(const char* path) {
  g.primed = true;
  memset(&g.block, 0, sizeof g.block);
  snprintf(g.path, sizeof g.path, "%s", path ? path : "");
  bool loaded = false;
  FsFile f{};
  if (g.path[0] && FsOpen(&f, g.path, FS_READ) == Q7_OK) {
    TelemetryNetBlock image;
    if (FsRead(&f, &image.version, sizeof image.version) == Q7_OK && image.version == TELEM_NET_VERSION &&
        FsSeek(&f, 0) == Q7_OK && FsRead(&f, &image, sizeof image) == Q7_OK) {
      g.block = image;
      loaded = true;
    }
    FsClose(&f);
  }
  if (!loaded) {
    memset(&g.block, 0, sizeof g.block);
    g.block.version = TELEM_NET_VERSION;
    g.block.hourBase = int32_t(Now());
  }
  for (int i = 0; i < kInterfaceCount; i++) {
    uint32_t raw[kDirections];
    ReadRaw(i, raw);
    for (int d = 0; d < kDirections; d++) g.lastRaw[d][i] = raw[d];
  }
}

int TelemetryNetRoll() {
  int64_t elapsed = Now() - int64_t(g.block.hourBase);
  if (elapsed > kHourSeconds) {
    int h = int(std::min<int64_t>(elapsed / kHourSeconds, TELEM_NET_HOURS));
    for (auto& dir : g.block.counters)
      for (auto& series : dir) Forward(series, h);
    g.block.hourBase = int32_t(int64_t(g.block.hourBase) + (elapsed / kHourSeconds) * kHourSeconds);
  } else if (elapsed < 0) {
    int64_t back = 1 + (-elapsed) / kHourSeconds;
    int n = int(std::min<int64_t>(back, TELEM_NET_HOURS));
    for (auto& dir : g.block.counters)
      for (auto& series : dir) Backward(series, n);
    g.block.hourBase = int32_t(int64_t(g.block.hourBase) - back * kHourSeconds);
  }
  for (int i = 0; i < kInterfaceCount; i++) {
    uint32_t raw[kDirections];
    ReadRaw(i, raw);
    for (int d = 0; d < kDirections; d++) {
      // A counter below the last one restarted (the interface came up again): all of it is new.
      uint32_t delta = raw[d] >= g.lastRaw[d][i] ? raw[d] - g.lastRaw[d][i] : raw[d];
      g.block.counters[d][i][0] += delta;
      g.lastRaw[d][i] = raw[d];
    }
  }
  if (!g.path[0]) return 0;
  return WriteBlock() ? 1 : -1;
}

int TelemetrySave() {
  // Start-up loads no history: the first frame takes the counters as they stand, so the first
  // hour does not count every byte since the interfaces came up.
  if (!g.primed) TelemetryNetLoad("");
  if (--g.countdown > 0) return 0;
  g.countdown = TELEM_NET_ROLL_FRAMES;
  TelemetryNetRoll();
  return 0;
}

int64_t TelemetryNetHours(int iface, int dir, int hours) {
  if (iface < 0 || iface >= kInterfaceCount || dir < 0 || dir >= kDirections || hours < 1 || hours > TELEM_NET_HOURS)
    return -1;
  int64_t sum = 0;
  for (int i = 0; i < hours; i++) sum += g.block.counters[dir][iface][i];
  return sum;
}

int64_t TelemetryNetLastRaw(int iface, int dir) {
  if (iface < 0 || iface >= kInterfaceCount || dir < 0 || dir >= kDirections) return -1;
  return g.lastRaw[dir][iface];
}

int TelemetryNetInterfaceIndex(const char* name) {
  for (int i = 0; name && i < kInterfaceCount; i++)
    if (!strcmp(name, kInterfaces[i])) return i;
  return -1;
}

const TelemetryNetBlock* TelemetryNetGetBlock() { return &g.block; }
void TelemetrySetClock(int64_t (*now)()) { g.clock = now; }
