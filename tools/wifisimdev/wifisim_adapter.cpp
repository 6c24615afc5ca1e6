/*
 * Turns a networks description into a WifiSimConfig and plays a wireless driver from it over a
 * Unix socket. WifiSimParse fills the config and WifiSimAdapter keeps its own copy. Plug binds the
 * socket, plugs the USB device and starts a thread; there Run accepts one connection at a time,
 * Serve reads one request from it and Answer builds the reply, using the helpers that lay values
 * out as Wireless Extensions structures. The time of the last scan trigger is what lets one
 * request change a later answer. Unplug joins the thread before releasing the descriptor it polls.
 */
#include "wifisim_adapter.h"

#include <errno.h>
#include <iwlib.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/fs.h"
#include "core/root.h"
#include "online/links/wifi.h"
#include "online/links/wifi_event.h"
#include "online/links/wifi_seam.h"
#include "usbsim_device.h"

namespace {

// kPollMs bounds how long an idle Run takes to notice stop_; kShortAnswer is the byte count of the
// truncated scan answer.
enum { kPollMs = 50, kChannels = 14, kShortAnswer = 3 };
constexpr double kChannel1Hz = 2.412e9, kChannelStepHz = 5e6, kChannel14Hz = 2.484e9;

// A steady clock, so that setting the system time cannot shorten or stretch a scan's delay.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool ParseMac(const std::string& text, uint8_t out[6]) {
  unsigned b[6];
  int used = 0;
  // sscanf does not count %n in its result, so six means all the bytes were read. Comparing used
  // with the length rejects trailing text, such as a seventh byte.
  if (sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%n", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5],
             &used) != 6 || size_t(used) != text.size())
    return false;
  for (int i = 0; i < 6; i++) out[i] = uint8_t(b[i]);
  return true;
}

// A level as the driver's byte: negative dBm wrap as the kernel's signed byte does.
bool ParseByte(const std::string& text, uint8_t* out) {
  char* end = nullptr;
  // Base 0 takes decimal, 0x hex and leading-zero octal. For example -48 is stored as 208 and 0x0b
  // as 11; -129 and 256 are refused, and *out then keeps its value.
  long v = strtol(text.c_str(), &end, 0);
  if (text.empty() || *end || v < -128 || v > 255) return false;
  *out = uint8_t(v & 0xFF);
  return true;
}

bool ParseInt(const std::string& text, long lo, long hi, int* out) {
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 0);
  // An empty string has to be tested for by itself: strtol stops at its end at once, which looks
  // like a clean parse of 0.
  if (text.empty() || *end || v < lo || v > hi) return false;
  *out = int(v);
  return true;
}

bool ParseDouble(const std::string& text, double* out) {
  char* end = nullptr;
  double v = strtod(text.c_str(), &end);
  if (text.empty() || *end) return false;
  *out = v;
  return true;
}

// Points at the four quality bytes of a link, a cell or an access-point entry, so that QualityKey
// can serve all three.
struct Quality {
  uint8_t* quality;
  uint8_t* level;
  uint8_t* noise;
  uint8_t* updated;
};

// False means either a key that is not one of these four or a value out of range; the callers
// report both as a bad key.
bool QualityKey(const std::string& key, const std::string& value, Quality q) {
  if (key == "quality") return ParseByte(value, q.quality);
  if (key == "level") return ParseByte(value, q.level);
  if (key == "noise") return ParseByte(value, q.noise);
  if (key == "flags") return ParseByte(value, q.updated);
  return false;
}

// Appends an event whose value sits inside the iwreq_data union, so valueLen must not exceed that
// union. The length counts the header too: on a 64-bit build, where the header is 8 bytes, a
// 4-byte mode makes a 12-byte event.
void AddEvent(std::vector<uint8_t>& out, uint16_t cmd, const void* value, size_t valueLen) {
  struct iw_event iwe{};
  iwe.cmd = cmd;
  iwe.len = uint16_t(IW_EV_LCP_LEN + valueLen);
  memcpy(&iwe.u, value, valueLen);
  const auto* p = reinterpret_cast<const uint8_t*>(&iwe);
  out.insert(out.end(), p, p + iwe.len);
}

// A pointer event as the kernel lays it out: the header, the point's length and flags, the data.
void AddPoint(std::vector<uint8_t>& out, uint16_t cmd, uint16_t flags, const void* data, uint16_t n) {
  struct iw_event iwe{};
  iwe.cmd = cmd;
  iwe.len = uint16_t(kWifiEvPointLen + n);
  iwe.u.data.length = n;
  iwe.u.data.flags = flags;
  std::vector<uint8_t> e(kWifiEvPointLen, 0);
  memcpy(e.data(), &iwe, IW_EV_LCP_LEN);
  // The stream carries no user-space pointer, so the copy starts kWifiEvPointOff into the point
  // and takes just the length and flags that follow it.
  memcpy(e.data() + IW_EV_LCP_LEN, reinterpret_cast<const uint8_t*>(&iwe.u.data) + kWifiEvPointOff,
         IW_EV_POINT_PK_LEN - IW_EV_LCP_PK_LEN);
  out.insert(out.end(), e.begin(), e.end());
  const auto* d = static_cast<const uint8_t*>(data);
  out.insert(out.end(), d, d + n);
}

struct sockaddr EtherAddr(const uint8_t mac[6]) {
  struct sockaddr a{};
  a.sa_family = 1;  // ARPHRD_ETHER
  memcpy(a.sa_data, mac, 6);
  return a;
}

struct iw_freq Freq(double value) {
  struct iw_freq f{};
  // Wireless Extensions carry a channel number in the same field as a frequency: freq=6 becomes
  // m=6 with exponent 0, while 2.462e9 is split into mantissa and exponent by iw_float2freq.
  if (value <= 1000) {
    f.m = int32_t(value);
  } else {
    iw_float2freq(value, &f);
  }
  return f;
}

}  // namespace

// Applies each line straight to *c, so on failure the lines and keys before the faulty one have
// already taken effect. Later lines overwrite single values, while cell, cells and aplist lines
// add to their lists. Empty text gives 0 and leaves the config as it was.
int WifiSimParse(const std::string& text, WifiSimConfig* c, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return -1;
  };
  while (std::getline(lines, line)) {
    number++;
    // The comment sign counts anywhere in a line, even inside a value: essid=Room#1 is read as
    // Room.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    std::vector<std::pair<std::string, std::string>> kv;
    std::vector<std::string> flags;
    // Words split at white space, so a name cannot contain a blank. The split is at the first '=',
    // so essid=a=b gives the name a=b, and essid= gives an empty value rather than a flag.
    for (std::string t; words >> t;) {
      auto eq = t.find('=');
      if (eq == std::string::npos) flags.push_back(t);
      else kv.emplace_back(t.substr(0, eq), t.substr(eq + 1));
    }
    auto bad = [&](const std::string& k) { return fail("bad " + word + " " + k); };
    if (word == "adapter") {
      for (auto& [k, v] : kv) {
        // Here and in the words below, a key that was stored continues the loop. Reaching the
        // return therefore means an unknown key or a value its parser refused.
        if (k == "row" && ParseInt(v, 0, WIFI_ADAPTER_ROWS - 1, &c->row)) continue;
        if (k == "ifname" && !v.empty() && v.size() < WIFI_SIM_IFNAME) { c->ifname = v; continue; }
        if (k == "mac" && ParseMac(v, c->mac)) continue;
        return bad(k);
      }
      for (auto& f : flags) {
        if (f != "nowireless") return bad(f);
        c->wireless = false;
      }
    } else if (word == "link") {
      // Statistics belong to the latest link line: one without a quality key turns them off again,
      // though the other link values persist from earlier lines.
      c->hasStats = false;
      for (auto& [k, v] : kv) {
        if (k == "essid" && v.size() <= IW_ESSID_MAX_SIZE) {
          c->essid = v;
          // Naming a network turns the ESSID on, but an index already given is kept, so index=3
          // works before or after essid.
          if (!c->essidFlags) c->essidFlags = 1;
          continue;
        }
        if (k == "index" && ParseInt(v, 1, 255, &c->essidFlags)) continue;
        if (k == "ap" && ParseMac(v, c->ap)) continue;
        int mode = 0;
        if (k == "mode" && ParseInt(v, 0, 255, &mode)) { c->mode = uint32_t(mode); continue; }
        if (k == "freq" && ParseDouble(v, &c->freq)) continue;
        if (k == "rate" && ParseInt(v, 0, 1 << 30, &c->rate)) continue;
        if (QualityKey(k, v, {&c->quality, &c->level, &c->noise, &c->updated})) {
          c->hasStats = true;
          continue;
        }
        return bad(k);
      }
      if (!flags.empty()) return bad(flags[0]);
    } else if (word == "range") {
      for (auto& f : flags) {
        if (f != "none") return bad(f);
        c->hasRange = false;
      }
      for (auto& [k, v] : kv) {
        if (k == "maxqual" && ParseByte(v, &c->maxQual)) continue;
        if (k == "maxlevel" && ParseByte(v, &c->maxLevel)) continue;
        if (k == "we" && ParseInt(v, 0, 255, &c->weVersion)) continue;
        return bad(k);
      }
    } else if (word == "scan") {
      static const struct { const char* name; WifiSimScanMode mode; } kModes[] = {
          {"ready", WIFISIM_SCAN_READY}, {"never", WIFISIM_SCAN_NEVER},
          {"refuse", WIFISIM_SCAN_REFUSE}, {"eperm", WIFISIM_SCAN_EPERM},
          {"short", WIFISIM_SCAN_SHORT}};
      for (auto& f : flags) {
        bool known = false;
        // Several modes on one line are accepted, and the last one wins.
        for (auto& m : kModes)
          if (f == m.name) c->scan = m.mode, known = true;
        if (!known) return bad(f);
      }
      for (auto& [k, v] : kv) {
        if (k == "delay" && ParseInt(v, 0, 3600000, &c->scanDelayMs)) continue;
        if (k == "cut" && ParseInt(v, 0, WIFI_SIM_DATA_MAX, &c->scanCut)) continue;
        return bad(k);
      }
    } else if (word == "cell") {
      WifiSimCell cell;
      for (auto& f : flags) {
        if (f != "hidden") return bad(f);
        cell.hidden = true;
      }
      for (auto& [k, v] : kv) {
        if (k == "ap" && ParseMac(v, cell.ap)) continue;
        if (k == "essid" && v.size() <= IW_ESSID_MAX_SIZE) { cell.essid = v; continue; }
        int mode = 0;
        if (k == "mode" && ParseInt(v, 0, 255, &mode)) { cell.mode = uint32_t(mode); continue; }
        if (k == "freq" && ParseDouble(v, &cell.freq)) continue;
        // Letters may be left out or repeated, and WifiSimEncodeCells then omits or repeats their
        // events. An empty order is refused.
        if (k == "order" && !v.empty() && v.find_first_not_of("aemfq") == std::string::npos) {
          cell.order = v;
          continue;
        }
        if (QualityKey(k, v, {&cell.quality, &cell.level, &cell.noise, &cell.updated})) continue;
        return bad(k);
      }
      c->cells.push_back(cell);
    } else if (word == "cells") {
      int n = 0;
      // The size is tested first, so kv[0] is read only when it exists.
      if (kv.size() != 1 || kv[0].first != "count" || !ParseInt(kv[0].second, 0, 1000, &n))
        return bad("count");
      for (auto& cell : WifiSimManyCells(n)) c->cells.push_back(cell);
    } else if (word == "aplist") {
      for (auto& f : flags) {
        if (f != "nostats") return bad(f);
        c->apListStats = false;
      }
      WifiSimApEntry e;
      // Keeps a bare "aplist nostats" from adding an entry with an all-zero address.
      bool any = false;
      for (auto& [k, v] : kv) {
        any = true;
        if (k == "ap" && ParseMac(v, e.ap)) continue;
        if (QualityKey(k, v, {&e.quality, &e.level, &e.noise, &e.updated})) continue;
        return bad(k);
      }
      if (any) c->apList.push_back(e);
    } else {
      return fail("unknown word " + word);
    }
  }
  return 0;
}

void WifiSimRange(uint8_t maxQual, uint8_t maxLevel, int weVersion, struct iw_range* g) {
  *g = iw_range{};
  g->we_version_compiled = uint8_t(weVersion);
  g->we_version_source = uint8_t(weVersion);
  g->max_qual = {maxQual, maxLevel, 0, 0};
  g->num_channels = kChannels;
  g->num_frequency = kChannels;
  for (int k = 0; k < kChannels; k++) {
    g->freq[k].i = uint8_t(k + 1);
    // Channels 1 to 13 are evenly spaced: k=5 is channel 6 at 2.412e9 + 5 * 5e6 = 2.437e9 Hz.
    // Channel 14 lies off that grid and has its own constant.
    iw_float2freq(k + 1 == kChannels ? kChannel14Hz : kChannel1Hz + kChannelStepHz * k, &g->freq[k]);
  }
}

std::vector<WifiSimCell> WifiSimManyCells(int n) {
  std::vector<WifiSimCell> cells;
  for (int i = 0; i < n; i++) {
    WifiSimCell c;
    // 0x02 marks a locally administered address. The index fills the last two bytes, so cell 300
    // ends in 01:2c and addresses stay distinct up to 65536 cells.
    c.ap[0] = 0x02;
    c.ap[4] = uint8_t(i >> 8);
    c.ap[5] = uint8_t(i);
    char name[16];
    snprintf(name, sizeof name, "net%02d", i);
    c.essid = name;
    c.freq = 1 + i % 11;
    // The byte is the dBm value plus 256: cell 0 gets 216, which is -40 dBm, and cell 59 gets 157,
    // which is -99.
    c.level = uint8_t(256 - 40 - i % 60);  // -40 .. -99 dBm
    c.quality = uint8_t(30 + i % 60);
    c.updated = IW_QUAL_DBM | IW_QUAL_QUAL_UPDATED | IW_QUAL_LEVEL_UPDATED;
    cells.push_back(c);
  }
  return cells;
}

std::vector<uint8_t> WifiSimEncodeCells(const std::vector<WifiSimCell>& cells) {
  std::vector<uint8_t> out;
  for (const WifiSimCell& c : cells) {
    // The events follow the cell's own order string, so a description can test a reader with, say,
    // the ESSID ahead of the address.
    for (char part : c.order) {
      switch (part) {
        case 'a': {
          struct sockaddr a = EtherAddr(c.ap);
          AddEvent(out, SIOCGIWAP, &a, sizeof a);
          break;
        }
        case 'e':
          // A hidden cell still sends its ESSID event, with flags 0 and no bytes, and any name set
          // on the cell is not sent.
          if (c.hidden) AddPoint(out, SIOCGIWESSID, 0, nullptr, 0);
          else AddPoint(out, SIOCGIWESSID, 1, c.essid.data(), uint16_t(c.essid.size()));
          break;
        case 'm': AddEvent(out, SIOCGIWMODE, &c.mode, sizeof c.mode); break;
        case 'f': {
          struct iw_freq f = Freq(c.freq);
          AddEvent(out, SIOCGIWFREQ, &f, sizeof f);
          break;
        }
        case 'q': {
          struct iw_quality q{c.quality, c.level, c.noise, c.updated};
          AddEvent(out, IWEVQUAL, &q, sizeof q);
          break;
        }
        default: break;
      }
    }
  }
  return out;
}

WifiSimAdapter::WifiSimAdapter(const WifiSimConfig& config) : c_(config) {
  // The row indexes the adapter table unchecked here; WifiSimParse keeps it within the table, and
  // a config filled by hand must do the same.
  ifname_ = c_.ifname.empty() ? kWifiAdapters[c_.row].ifname : c_.ifname;
}

WifiSimAdapter::~WifiSimAdapter() { Unplug(); }

int WifiSimAdapter::Plug() {
  // Plugging again starts afresh: the old thread, socket and USB device go first.
  Unplug();
  if (FsMakePath("/dev/wifisim") != 0) return -1;
  char path[4096];
  if (SysRootPath(("/dev/wifisim/" + ifname_).c_str(), path, sizeof path) < 0) return -1;
  path_ = path;
  struct sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path is a short fixed array, so a deep root can make the path too long; equality is
  // refused as well, since the terminating zero needs a byte.
  if (path_.size() >= sizeof addr.sun_path) return -1;
  memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
  // bind fails on a path that exists, such as a socket file left by a run that was killed.
  unlink(path_.c_str());
  // SEQPACKET keeps message boundaries, so one recv in Serve yields one whole request with no
  // length framing.
  listenFd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || bind(listenFd_, (struct sockaddr*)&addr, sizeof addr) != 0 ||
      listen(listenFd_, 8) != 0) {
    Unplug();
    return -1;
  }
  const WifiAdapterRow& row = kWifiAdapters[c_.row];
  // The device is plugged after the socket listens, so a program that reacts to the device finds
  // the interface there; early connections wait in the backlog until the thread runs.
  usb_ = std::make_unique<UsbSimDevice>(row.vendor, row.product, [](int, const uint8_t*, int) {});
  if (usb_->Plug() != 0) {
    Unplug();
    return -1;
  }
  // Unplug above left this true, and Run would return at once if it were not cleared before the
  // thread starts.
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return 0;
}

void WifiSimAdapter::Unplug() {
  stop_ = true;
  // The join comes before the close because Run polls listenFd_ without a lock. It can take a poll
  // interval, or about a second if Serve is waiting for a silent client.
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
  if (!path_.empty()) unlink(path_.c_str());
  if (usb_) usb_->Unplug();
  usb_.reset();
}

void WifiSimAdapter::Run() {
  while (!stop_) {
    struct pollfd p{listenFd_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the stop_ test, which is why the wait is not
    // endless.
    if (poll(&p, 1, kPollMs) <= 0) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) Serve(fd);
  }
}

void WifiSimAdapter::Serve(int fd) {
  std::vector<uint8_t> packet(sizeof(WifiSimRequest) + WIFI_SIM_DATA_MAX);
  struct pollfd p{fd, POLLIN, 0};
  // The wait is limited because requests are served in turn: a client that connects and sends
  // nothing holds up the others for a second at most.
  if (poll(&p, 1, 1000) > 0) {
    ssize_t n = recv(fd, packet.data(), packet.size(), 0);
    if (n > 0) {
      std::vector<uint8_t> answer = Answer(packet.data(), size_t(n));
      // MSG_NOSIGNAL turns a client that has already gone into an ignored error instead of a
      // SIGPIPE that would end the process.
      send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
  }
  close(fd);
}

std::vector<uint8_t> WifiSimAdapter::Answer(const uint8_t* packet, size_t length) {
  requests_++;
  WifiSimAnswer a{};
  std::vector<uint8_t> data;
  WifiSimRequest r{};
  // Sends the head, followed on success by data cut to WIFI_SIM_DATA_MAX. On an error the data is
  // dropped and the length stays 0, so set a.value, a.flags and data before calling it.
  auto reply = [&](int error) {
    a.error = error;
    if (error == 0) a.length = uint16_t(std::min<size_t>(data.size(), WIFI_SIM_DATA_MAX));
    std::vector<uint8_t> out(sizeof a);
    memcpy(out.data(), &a, sizeof a);
    if (error == 0) out.insert(out.end(), data.begin(), data.begin() + a.length);
    return out;
  };
  // The packet must hold a whole request before it is copied into r; the copy also avoids reading
  // the struct from a buffer not typed for it.
  if (length < sizeof r) return reply(EINVAL);
  memcpy(&r, packet, sizeof r);
  union iwreq_data v{};
  auto value = [&](const void* p, size_t n) { memcpy(a.value, p, n); };
  switch (r.request) {
    // Flags and hardware address belong to any network interface, so they are answered ahead of
    // the wireless test; with nowireless, everything after it gets EOPNOTSUPP.
    case SIOCGIFFLAGS: {
      short f = IFF_UP | IFF_BROADCAST | IFF_MULTICAST;
      value(&f, sizeof f);
      return reply(0);
    }
    case SIOCGIFHWADDR: value(c_.mac, sizeof c_.mac); return reply(0);
    default: break;
  }
  if (!c_.wireless) return reply(EOPNOTSUPP);
  switch (r.request) {
    case SIOCGIWNAME: snprintf(v.name, sizeof v.name, "IEEE 802.11bg"); value(&v, sizeof v); return reply(0);
    case SIOCGIWESSID:
      a.flags = uint16_t(c_.essidFlags);
      // The name goes out without a terminating zero; the answer's length is what delimits it.
      data.assign(c_.essid.begin(), c_.essid.end());
      return reply(0);
    case SIOCGIWMODE: value(&c_.mode, sizeof c_.mode); return reply(0);
    case SIOCGIWFREQ: v.freq = Freq(c_.freq); value(&v, sizeof v); return reply(0);
    case SIOCGIWAP: v.ap_addr = EtherAddr(c_.ap); value(&v, sizeof v); return reply(0);
    case SIOCGIWRATE: v.bitrate.value = c_.rate; value(&v, sizeof v); return reply(0);
    case SIOCGIWSTATS: {
      if (!c_.hasStats) return reply(EOPNOTSUPP);
      struct iw_statistics s{};
      s.qual = {c_.quality, c_.level, c_.noise, c_.updated};
      const auto* p = reinterpret_cast<const uint8_t*>(&s);
      data.assign(p, p + sizeof s);
      return reply(0);
    }
    case SIOCGIWRANGE: {
      if (!c_.hasRange) return reply(EOPNOTSUPP);
      struct iw_range g;
      WifiSimRange(c_.maxQual, c_.maxLevel, c_.weVersion, &g);
      const auto* p = reinterpret_cast<const uint8_t*>(&g);
      data.assign(p, p + sizeof g);
      return reply(0);
    }
    case SIOCSIWSCAN:
      if (c_.scan == WIFISIM_SCAN_REFUSE) return reply(EOPNOTSUPP);
      if (c_.scan == WIFISIM_SCAN_EPERM) return reply(EPERM);
      // A new trigger restarts the wait: with delay=1500, triggers at 0 and 1000 ms make the
      // results ready at 2500 ms. In the never mode the trigger succeeds too, but the results stay
      // at EAGAIN.
      triggeredMs_ = NowMs();
      return reply(0);
    case SIOCGIWSCAN: {
      scanReads_++;
      // Bypasses reply, because the point is an answer too small to hold even the WifiSimAnswer
      // head.
      if (c_.scan == WIFISIM_SCAN_SHORT) return std::vector<uint8_t>(kShortAnswer, 0);
      // EPERM mode needs no trigger, as it stands for results left by someone else's scan. In
      // ready mode a read before the first trigger gets EAGAIN, since triggeredMs_ is still -1.
      bool ready = c_.scan == WIFISIM_SCAN_EPERM ||
                   (c_.scan == WIFISIM_SCAN_READY && triggeredMs_ >= 0 &&
                    NowMs() - triggeredMs_ >= c_.scanDelayMs);
      if (!ready) return reply(EAGAIN);
      data = WifiSimEncodeCells(c_.cells);
      // The cut may fall inside an event, which gives the reader a stream whose last event is
      // incomplete.
      if (c_.scanCut >= 0 && size_t(c_.scanCut) < data.size()) data.resize(size_t(c_.scanCut));
      if (data.size() > r.capacity) {
        // Built by hand because reply leaves the length at 0 on errors, and here the length tells
        // the caller how large a buffer to retry with.
        a.length = uint16_t(std::min<size_t>(data.size(), WIFI_SIM_DATA_MAX));
        a.error = E2BIG;
        std::vector<uint8_t> out(sizeof a);
        memcpy(out.data(), &a, sizeof a);
        return out;
      }
      return reply(0);
    }
    case SIOCGIWAPLIST: {
      size_t n = std::min<size_t>(c_.apList.size(), IW_MAX_AP);
      for (size_t i = 0; i < n; i++) {
        struct sockaddr s = EtherAddr(c_.apList[i].ap);
        const auto* p = reinterpret_cast<const uint8_t*>(&s);
        data.insert(data.end(), p, p + sizeof s);
      }
      // The qualities follow as a second block after all the addresses, not interleaved: two
      // entries give 2 * 16 + 2 * 4 = 40 bytes.
      if (c_.apListStats) {
        for (size_t i = 0; i < n; i++) {
          const WifiSimApEntry& e = c_.apList[i];
          struct iw_quality q{e.quality, e.level, e.noise, e.updated};
          const auto* p = reinterpret_cast<const uint8_t*>(&q);
          data.insert(data.end(), p, p + sizeof q);
        }
      }
      // reply sets the length in bytes, so the head is patched afterwards: for those two entries
      // 40 becomes 2, and flags 1 says that the quality block is present.
      std::vector<uint8_t> out = reply(0);
      WifiSimAnswer head;
      memcpy(&head, out.data(), sizeof head);
      head.length = uint16_t(n);  // counted in addresses
      head.flags = c_.apListStats ? 1 : 0;
      memcpy(out.data(), &head, sizeof head);
      return out;
    }
    default: return reply(EOPNOTSUPP);
  }
}
